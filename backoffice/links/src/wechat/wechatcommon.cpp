// What the WeChat windows share: the reply-message choices, the public account, pictures.

#include "common/linkforms.h"
#include "wechat/wechatwindows.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/platform/dataset.h"
#include "tavro/widgets/messages.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace tavro::links {

const QString kWeChatPictureFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");

void FillReplyMessages(QComboBox *combo, const QString &sql, const QString &msgId)
{
    combo->clear();
    const Dataset rows = core::DMFM().PADOConnetion1.query(sql);
    for (int r = 0; r < rows.rowCount(); ++r)
        combo->addItem(rows.value(r, QStringLiteral("MsgName")).toString(), rows.value(r, QStringLiteral("MsgID")).toString());
    // An unknown msgId gives index -1, which leaves the box with no choice instead of the first
    // message. The query must return the columns MsgName and MsgID.
    combo->setCurrentIndex(combo->findData(msgId));
}

QString CurrentWXNo()
{
    return core::Login().WeChatPublicId;
}

QByteArray AskPictureAsJpeg(QWidget *parent, const QString &title, QString *file)
{
    const QString name = core::AskOpenFileName(parent, title, kWeChatPictureFilter);
    // The caller gets the name even when it is empty or the picture turns out unreadable, so the
    // returned bytes decide success.
    if (file)
        *file = name;
    if (name.isEmpty())
        return {};
    const QImage image(name);
    if (image.isNull()) {
        ShowHintBox(u("无法读取图片：") + name);
        return {};
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoded anew whatever the source was, so a bitmap is returned as JPEG too.
    image.save(&buffer, "JPEG");
    return jpeg;
}

void ShowStoredPicture(QLabel *box, const QByteArray &bytes)
{
    QImage image;
    // Scaled to the label's minimum size, which must therefore be set: 400x200 in a 100x100 box
    // shows as 100x50. Empty or unreadable bytes clear the box, so no earlier picture stays.
    if (!bytes.isEmpty() && image.loadFromData(bytes))
        box->setPixmap(QPixmap::fromImage(image.scaled(box->minimumSize(), Qt::KeepAspectRatio)));
    else
        box->clear();
}

} // namespace tavro::links
