/*
 * Loads the WeChat settings of the connected account set from one WXSysSet row into the shared
 * login state. Without a row the texts become empty and the flag false, so values from a
 * previously connected set do not linger.
 */
#include "tavro/core/wechatinfo.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/scrambler.h"

namespace tavro::core {

void GetSystemWXInfo()
{
    const Dataset settings = DMFM().PADOConnetion1.query(
        QStringLiteral("SELECT WXNo, ClientServer, ClientSAPSW, Use2 FROM WXSysSet LIMIT 1"));
    LoginState &state = Login();
    state.WeChatPublicId = settings.isEmpty() ? QString() : settings.text(QStringLiteral("WXNo"));
    state.WeChatClientServer = settings.isEmpty() ? QString() : settings.text(QStringLiteral("ClientServer"));
    // The account set keeps the password scrambled.
    state.WeChatClientSAPSW = settings.isEmpty() ? QString() : UnscrambleText(settings.text(QStringLiteral("ClientSAPSW")));
    // Only the value 1 switches this on; any other number counts as off.
    state.UseSecondCentralServer = !settings.isEmpty() && settings.toInt(QStringLiteral("Use2")) == 1;
}

} // namespace tavro::core
