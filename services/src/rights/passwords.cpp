/*
 * Stores and checks passwords of operators and cards. Setting one writes a hash; checking one
 * through CheckStoredPassword also replaces a password still stored unhashed, once the typed text
 * has matched it. Card checks and the search through a list of operators go through that function,
 * whereas CheckOperatorPassword only reads. Key values and passwords are bound as parameters,
 * while table and field names pass through requireIdentifier.
 */
#include "tavro/services/passwords.h"

#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

namespace tavro::services {

namespace {

QString storedPasswordOf(const Dataset &rows)
{
    return rows.isNull(QStringLiteral("Password")) ? QString() : rows.text(QStringLiteral("Password"));
}

} // namespace

// Returns the number of rows changed; 0 means the key was not found, which SetOperatorPassword
// turns into an error.
int SetStoredPassword(Connection &conn, const QString &table, const QString &keyField, const QVariant &key, const QString &password)
{
    return conn.exec(QStringLiteral("UPDATE ") + sql::requireIdentifier(table) + QStringLiteral(" SET Password=? WHERE ")
                         + sql::requireIdentifier(keyField) + QStringLiteral("=?"),
                     Params{HashedSecret(table, QStringLiteral("Password"), password), key});
}

bool CheckStoredPassword(const QList<Connection *> &copies, const QString &table, const QString &keyField, const QVariant &key,
                         const QString &stored, const QString &typed)
{
    if (!VerifyPassword(stored, typed))
        return false;
    // An empty stored password is left empty and not replaced by a hash.
    if (!stored.isEmpty() && !IsHashedPassword(stored)) {
        const QString hash = HashedSecret(table, QStringLiteral("Password"), typed);
        // The condition on the old password limits the write to rows still holding the value just
        // verified, so a password changed meanwhile, or a differing copy, is not overwritten.
        const QString update = QStringLiteral("UPDATE ") + sql::requireIdentifier(table) + QStringLiteral(" SET Password=? WHERE ")
                               + sql::requireIdentifier(keyField) + QStringLiteral("=? AND Password=?");
        // Each copy is tried on its own. A UserError from one is dropped, because the password has
        // already matched and the result must not depend on the upgrade.
        for (Connection *c : copies) {
            try {
                // Under a savepoint when the caller holds a transaction: a refused write must not end it.
                c->guarded([&] { return c->exec(update, Params{hash, key, stored}); });
            } catch (const UserError &) {
            }
        }
    }
    return true;
}

bool CheckCardPassword(Connection &read, const QList<Connection *> &copies, const QString &code, const QString &typed)
{
    // The code is tried as a card number first, then as a telephone number. Several cards can come
    // back, and one matching password is enough; which card matched is not reported.
    for (const char *field : {"CardsCode", "Telephone"}) {
        const Dataset cards = read.query(QStringLiteral("SELECT CardNo, Password FROM QTCards WHERE %1=? ORDER BY CardsCode").arg(QLatin1String(field)),
                                         Params{code});
        for (int r = 0; r < cards.rowCount(); ++r) {
            const QVariant stored = cards.value(r, QStringLiteral("Password"));
            if (CheckStoredPassword(copies, QStringLiteral("QTCards"), QStringLiteral("CardNo"), cards.value(r, QStringLiteral("CardNo")),
                                    stored.isNull() ? QString() : stored.toString(), typed))
                return true;
        }
    }
    return false;
}

QString TypedPassword(const QString &typed)
{
    // Outer spaces are dropped, but text made only of spaces is kept: " 12 " becomes "12", while
    // three spaces stay three spaces. Setting and checking an operator's password both use this,
    // so they agree.
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? typed : trimmed;
}

void SetOperatorPassword(Connection &conn, const QString &userNo, const QString &password)
{
    if (SetStoredPassword(conn, QStringLiteral("JBUser"), QStringLiteral("UserNo"), userNo, TypedPassword(password)) == 0)
        throw DbError(QStringLiteral("操作员“%1”不存在！").arg(userNo));
}

bool CheckOperatorPassword(Connection &conn, const QString &userNo, const QString &password)
{
    const Dataset rows = conn.query(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo=?"), Params{userNo});
    // An unknown operator fails here, before an absent row could be read as an empty password.
    return !rows.isEmpty() && VerifyOperatorPassword(storedPasswordOf(rows), TypedPassword(password));
}

Dataset OperatorsNamed(Connection &conn, const QString &userName, OperatorScope scope)
{
    // Any scope other than Active selects administrators, and those are returned whether stopped
    // or not.
    const QString condition = scope == OperatorScope::Active ? QStringLiteral("StopFlag=0") : QStringLiteral("SystemFlag=1");
    return conn.query(QStringLiteral("SELECT UserNo, UserCode, UserName, Password, StopFlag, SystemFlag FROM JBUser WHERE ")
                          + condition + QStringLiteral(" AND UserName=? ORDER BY UserNo"),
                      Params{userName});
}

// On success the cursor of rows stays on the matching operator, which is how the caller learns who
// it is. Without a match it ends past the last row.
bool LocateOperatorByPassword(Connection &conn, Dataset &rows, const QString &typed)
{
    for (rows.first(); !rows.eof(); rows.next()) {
        if (CheckStoredPassword({&conn}, QStringLiteral("JBUser"), QStringLiteral("UserNo"), rows.value(QStringLiteral("UserNo")),
                                storedPasswordOf(rows), typed))
            return true;
    }
    return false;
}

} // namespace tavro::services
