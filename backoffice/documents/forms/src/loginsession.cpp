/*
 * Builds the session a document works with from the shared connection and the current login state.
 */
#include "tavro/documentforms/loginsession.h"

#include "tavro/core/billno.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"

namespace tavro::documentforms {

documents::Session loginSession()
{
    const core::LoginState &l = core::Login();
    documents::Session s;
    s.conn = &core::DMFM().PADOConnetion1;
    s.userName = l.CurrentUserName;
    s.minusStorage = l.AccMinusStorage;
    s.underCostSale = l.AccUnderCostSale;
    s.getBillType = l.AccGetBillType;
    s.billNumber = [](Connection &conn, const QString &billName, bool commit) {
        return core::BillNumberer(conn).next(billName, commit);
    };
    // The user name is copied into the closure, so the log lines keep the user who was logged in
    // when this session was built.
    s.writeLog = [user = l.CurrentUserName](const QString &moduleNo, const QString &text) { core::WriteModuleLog(moduleNo, user, text); };
    return s;
}

} // namespace tavro::documentforms
