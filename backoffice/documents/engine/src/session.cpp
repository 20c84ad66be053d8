/*
 * Gives documents their open connection, new bill numbers and the server's clock, and turns a
 * missing connection into a DbError.
 */
#include "tavro/documents/session.h"

#include "tavro/platform/dberror.h"

namespace tavro::documents {

Connection &Session::db() const
{
    if (!conn)
        throw DbError(QStringLiteral("数据库连接未打开！"), DbError::Kind::Connection);
    return *conn;
}

QString Session::newNumber(const QString &billName, bool commit) const
{
    return billNumber ? billNumber(db(), billName, commit) : QString();
}

QDateTime Session::serverTime() const
{
    const QVariant v = db().scalar(QStringLiteral("SELECT GetDate()"));
    // An engine may return the time as text. Its first 19 characters reach to the seconds, which
    // cuts off a fraction that would break the format.
    QDateTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(v.toString().left(19), Qt::ISODate);
    const QTime tm = t.time();
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second()));
    return t;
}

} // namespace tavro::documents
