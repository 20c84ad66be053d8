/*
 * Turns a plain password into the form to be stored, either scrambled, which UnscrambleText can
 * undo, or through HashPassword. Both ways first check the column against one fixed list and throw
 * DbError when it is missing, so a new password column must be listed before it can be written.
 */
#include "tavro/platform/secretcolumns.h"

#include "tavro/platform/dberror.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/platform/scrambler.h"

namespace tavro {

namespace {

void requireSecret(const QString &table, const QString &column)
{
    if (!isSecretColumn(table, column))
        throw DbError(QStringLiteral("%1.%2不是密码列，不能保存密码！").arg(table, column), DbError::Kind::General);
}

} // namespace

QStringList secretColumns()
{
    return {QStringLiteral("jbuser.password"),   QStringLiteral("qtcashier.password"),  QStringLiteral("qtcards.password"),
            QStringLiteral("smset.cmppassword"), QStringLiteral("wxpayset.partnerkey"), QStringLiteral("b2csysset.b2caccountpsw"),
            QStringLiteral("wxsysset.clientsapsw"), QStringLiteral("jbclient.b2cuserpsw")};
}

bool isSecretColumn(const QString &table, const QString &column)
{
    static const QStringList secrets = secretColumns();
    // The list is in lower case, so the joined name is folded to match: JBUser and Password give
    // jbuser.password.
    return secrets.contains((table + QLatin1Char('.') + column).toLower());
}

QString ScrambledSecret(const QString &table, const QString &column, const QString &plain)
{
    requireSecret(table, column);
    return ScrambleText(plain);
}

QString HashedSecret(const QString &table, const QString &column, const QString &password)
{
    requireSecret(table, column);
    return HashPassword(password);
}

} // namespace tavro
