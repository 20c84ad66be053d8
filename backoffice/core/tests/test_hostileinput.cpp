// Hostile input met by the routines: every case is refused with a message or handled as the
// plain value it is, alike on both engines.
#include "coretestsupport.h"
#include "tavro/core/billno.h"
#include "tavro/platform/inifile.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/select.h"
#include "tavro/platform/sqltext.h"

#include <functional>
#include <limits>

using namespace tavro;
using namespace tavro::core;
using namespace tavro::test;

namespace {

class HostileInputTest : public coretest::SessionTest {
protected:
    void addUser(const QString &no, const QString &name = QStringLiteral("x"))
    {
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password) VALUES (?, ?, ?, '')"), Params{no, no, name});
    }
    // Whether fn was refused with a message, else its answer.
    static QString outcome(const std::function<QString()> &fn)
    {
        try {
            return fn();
        } catch (const DbError &e) {
            return e.text().isEmpty() ? QStringLiteral("refused without a message") : QStringLiteral("refused");
        }
    }
};

TEST_P(HostileInputTest, RefusedOrTakenAsPlainValues)
{
    for (const char *no : {"0007", "1E30", " 1e3", "9e99", "0105", "01E9", "+012", "1.50"})
        addUser(QString::fromLatin1(no));
    addUser(QStringLiteral("0200"), QStringLiteral("Äpfel"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *label;
        std::function<QString()> fn;
        QString expected;
    } cases[] = {
        // NUL characters and numbers that are not finite never reach SQL.
        {"NUL in a composed condition", [] { return sql::quote(QStringLiteral("a") + QChar(0)); }, QStringLiteral("refused")},
        {"NUL bound", [&] { return db().scalar(QStringLiteral("SELECT ?"), Params{QString(QChar(0))}).toString(); }, QStringLiteral("refused")},
        {"nan composed", [&] { return sql::quote(QVariant(nan)); }, QStringLiteral("refused")},
        {"inf bound", [&] { return db().scalar(QStringLiteral("SELECT ?"), Params{std::numeric_limits<double>::infinity()}).toString(); }, QStringLiteral("refused")},
        // Exponent-shaped and signed codes do not steer the next code.
        {"next numeric code", [&] { return NextNumericCode(db(), QStringLiteral("JBUser"), QStringLiteral("UserNo"), 4); }, QStringLiteral("0201")},
        {"next prefixed code", [&] { return NextCodeInTable(db(), QStringLiteral("01"), QStringLiteral("JBUser"), QStringLiteral("UserNo"), 2); }, QStringLiteral("0201")},
        // Reserved words and engine names are no account-set names.
        {"reserved set name", [&] { db::createAccountDatabase(*conn, QStringLiteral("select")); return QStringLiteral("made"); }, QStringLiteral("refused")},
        {"pg_ set name", [&] { db::createAccountDatabase(*conn, QStringLiteral("pg_shop")); return QStringLiteral("made"); }, QStringLiteral("refused")},
        // A password of blanks is a password.
        {"blank password set", [&] { SetOperatorPassword(QStringLiteral("0007"), QStringLiteral("   ")); return QStringLiteral("set"); }, QStringLiteral("set")},
        {"no password for it", [&] { return QString::number(CheckOperatorPassword(QStringLiteral("0007"), QString())); }, QStringLiteral("0")},
        {"the blanks for it", [&] { return QString::number(CheckOperatorPassword(QStringLiteral("0007"), QStringLiteral("   "))); }, QStringLiteral("1")},
        {"surrounding blanks dropped", [&] { SetOperatorPassword(QStringLiteral("0105"), QStringLiteral(" pw ")); return QString::number(CheckOperatorPassword(QStringLiteral("0105"), QStringLiteral("pw"))); }, QStringLiteral("1")},
        // Ini names with surrounding blanks read back under the name written.
        {"ini key with blanks", [&] {
             IniFile ini(scratchFolder() + QStringLiteral("/hostile.ini"));
             ini.WriteString(QStringLiteral(" 节 "), QStringLiteral(" 键 "), QStringLiteral("值"));
             return ini.ReadString(QStringLiteral(" 节 "), QStringLiteral(" 键 "), QStringLiteral("missing")) + ini.ReadString(QStringLiteral("节"), QStringLiteral("键")); }, QStringLiteral("值值")},
        // Case-insensitive search folds letters beyond ASCII.
        {"search folds non-ASCII letters", [&] {
             const SelectCondition c = TfrmSelect::ContainsCondition(QStringLiteral("UserName"), QStringLiteral("äPFEL"));
             return db().scalar(QStringLiteral("SELECT UserNo FROM JBUser WHERE ") + c.text, c.params).toString(); }, QStringLiteral("0200")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(c.fn), c.expected) << c.label;
    conn->useDatabase(dbName);
}

TAVRO_INSTANTIATE_ENGINES(HostileInputTest);

} // namespace
