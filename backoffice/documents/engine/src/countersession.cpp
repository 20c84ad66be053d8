/*
 * Fills a session by hand from its arguments; writeLog stays unset, so documents run on it log
 * nothing.
 */
#include "tavro/documents/session.h"

#include "tavro/services/numbering.h"

namespace tavro::documents {

Session counterSession(Connection &conn, const QString &userName, int orderNoLength)
{
    Session s;
    // Only the address is kept, so conn must outlive the session.
    s.conn = &conn;
    s.userName = userName;
    s.billNumber = [orderNoLength](Connection &on, const QString &billName, bool commit) {
        return services::BillNumberer(on, services::BillNumbering{1, orderNoLength, QString()}).next(billName, commit);
    };
    return s;
}

} // namespace tavro::documents
