/*
 * Builds the Session that the documents code works through, either from a given connection and
 * user name or from the global login state, each with its own way of drawing bill numbers.
 */
#include "tavro/documents/session.h"

#include "tavro/core/billno.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"

namespace tavro::documents {

Session counterSession(Connection &conn, const QString &userName, int orderNoLength)
{
    // The settings not assigned here, such as minusStorage and writeLog, keep the defaults of
    // Session.
    Session s;
    s.conn = &conn;
    s.userName = userName;
    s.billNumber = [orderNoLength](Connection &on, const QString &billName, bool commit) {
        core::BillNumbering n;
        n.getBillType = 1;
        n.orderNoLength = orderNoLength;
        return core::BillNumberer(on, n).next(billName, commit);
    };
    return s;
}

Session loginSession()
{
    const core::LoginState &l = core::Login();
    Session s;
    // Only the address is kept, so the connection must outlive the session.
    s.conn = &core::DMFM().PADOConnetion1;
    s.userName = l.CurrentUserName;
    s.minusStorage = l.AccMinusStorage;
    s.underCostSale = l.AccUnderCostSale;
    s.getBillType = l.AccGetBillType;
    s.billNumber = [](Connection &conn, const QString &billName, bool commit) {
        return core::BillNumberer(conn).next(billName, commit);
    };
    s.writeLog = [user = l.CurrentUserName](const QString &moduleNo, const QString &text) { core::WriteModuleLog(moduleNo, user, text); };
    return s;
}

} // namespace tavro::documents
