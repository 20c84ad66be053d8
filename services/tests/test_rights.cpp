/*
 * Checks who may see, do and change what: administrator tests, passwords, module rights, ownership
 * of clients and the saving and deleting of operators. The fixture writes a small set of operators
 * and rights rows, and the tests ask the services about them or let them change the rows and then
 * read the tables directly. Operators 01 and 011 differ by one digit on purpose, which exposes a
 * comparison by prefix or by part of a text. Texts with quotes and wildcards run through most
 * areas to show that they are treated as values.
 */
#include "servicestest.h"

#include "tavro/services/passwords.h"
#include "tavro/services/rights.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;
using tavro::test::thrownBy;

namespace {

// Operators 900 (administrator "admin"), 01 ("op1"), 011 ("op11"), 02 ("op2"); frmBuyOrder is the
// shipped purchase order module (410001, display name 采购订单); frmNoMain (M2), which no set
// ships, stands for a module an older set registered only by a row that is not the main
// one; 01 may view frmBuyOrder, add and collate there, and see cost prices (pseudo-module 90001);
// 011 may only view frmBuyOrder; 02 holds nothing.
class RightsTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (IsSkipped())
            return;
        // The passwords are stored as plain text, the older form, and the one of op1 contains a
        // quote. Both 900 and op2 have an empty one.
        insert("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,?,?)",
               {{"900", "admin", "管理员", "", 1}, {"01", "op1", "张三", "pw'1", 0}, {"011", "op11", "李四", "x", 0},
                {"02", "op2", "王五", "", 0}});
        // IsMain 0 is the point of this row: the module exists but has no main entry to take a
        // name from.
        insert("INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES (?,?,?,?,?)",
               {{"M2", "1", "frmNoMain", "辅助", 0}});
        insert("INSERT INTO XTSysRight (RightTypeNo, AsRightName, RightTypeName, SysFlag) VALUES (?,?,?,?)",
               {{"20", "bCollate", "核对", 0}});
        // Right types: 01 view, 02 bAdd, 20 bCollate.
        insert("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES (?,?,?)",
               {{"01", "410001", "01"}, {"01", "410001", "02"}, {"01", "410001", "20"}, {"01", "90001", "01"}, {"011", "410001", "01"}});
    }

    // Runs the statement once per row with bound values, so the quote in a password needs no
    // escaping.
    void insert(const char *sql, const QList<QVariantList> &rows)
    {
        for (const QVariantList &r : rows)
            conn->exec(QString::fromUtf8(sql), r);
    }

    // Every row of "table [WHERE ...]" as text, in key order.
    QStringList tableRows(const QString &from)
    {
        // The text is pasted into the statement, which lets a caller add a WHERE, so it must come
        // from constants of the tests.
        Dataset rows = conn->query(QStringLiteral("SELECT * FROM ") + from);
        QStringList out;
        for (rows.first(); !rows.eof(); rows.next()) {
            QStringList cells;
            // Takes every column, so that comparing two such lists shows a change in any of them.
            for (const QString &f : rows.fieldNames())
                cells << rows.text(f);
            out << cells.join(QLatin1Char('|'));
        }
        // The query asks for no order, and without sorting two equal tables could compare as
        // different.
        out.sort();
        return out;
    }

    // Returns the variant as it is, because NULL and an empty text mean different things in this
    // column.
    QVariant ownerOf(const QString &client)
    {
        return conn->scalar(QStringLiteral("SELECT OperatorRight FROM JBClient WHERE ClientNo=?"), Params{client});
    }

    // The condition is joined without spaces of its own, so the filter has to begin and end with a
    // blank, as " 1=1 " does.
    QStringList visibleClients(const QString &condition)
    {
        Dataset rows = conn->query(QStringLiteral("SELECT ClientNo FROM JBClient WHERE") + condition + QStringLiteral("ORDER BY ClientNo"));
        QStringList out;
        for (rows.first(); !rows.eof(); rows.next())
            out << rows.text(QStringLiteral("ClientNo"));
        return out;
    }
};

// Asks for the administrator by code, name and number, then checks passwords in their plain and
// their hashed form.
TEST_P(RightsTest, AdministratorAndPasswordChecksBindTheirValues)
{
    EXPECT_TRUE(IsAdminByCode(*conn, QStringLiteral("admin")));
    EXPECT_TRUE(IsAdminByName(*conn, QStringLiteral("管理员")));
    EXPECT_TRUE(IsAdminByNo(*conn, QStringLiteral("900")));
    EXPECT_FALSE(IsAdminByCode(*conn, QStringLiteral("op1")));
    // A missing code belongs to nobody.
    EXPECT_FALSE(IsAdminByCode(*conn, QString()));
    // A typed text never becomes SQL.
    EXPECT_FALSE(IsAdminByCode(*conn, QStringLiteral("x' OR '1'='1")));
    EXPECT_FALSE(IsAdminByName(*conn, QStringLiteral("' OR SystemFlag=1 --")));

    EXPECT_TRUE(CheckUserPassword(*conn, QStringLiteral("op1"), QStringLiteral("pw'1")));
    // An operator with an empty password logs in with an empty input.
    EXPECT_TRUE(CheckUserPassword(*conn, QStringLiteral("op2"), QString()));
    // Upper and lower case must differ here even if the engine compares text without regard to
    // case.
    EXPECT_FALSE(CheckUserPassword(*conn, QStringLiteral("op1"), QStringLiteral("PW'1")));
    EXPECT_FALSE(CheckUserPassword(*conn, QStringLiteral("op1"), QStringLiteral("' OR '1'='1")));
    // An unknown code gives no password to compare, and that must not count as an empty password
    // that matches.
    EXPECT_FALSE(CheckUserPassword(*conn, QStringLiteral("nobody"), QString()));
    // Stored as a salted hash, the password still checks; the hash itself does not.
    const QString hash = HashOperatorPassword(QStringLiteral("s3cret"));
    // Written past the service, so that the check is tried on a hash of known origin.
    conn->exec(QStringLiteral("UPDATE JBUser SET Password=? WHERE UserCode='op11'"), Params{hash});
    EXPECT_TRUE(CheckUserPassword(*conn, QStringLiteral("op11"), QStringLiteral("s3cret")));
    // A stored text that is a hash must not be compared as plain text, or whoever read the table
    // could log in with what it shows.
    EXPECT_FALSE(CheckUserPassword(*conn, QStringLiteral("op11"), hash));
}


// The display name comes from the main row alone, while any row is enough for a module to count as
// registered.
TEST_P(RightsTest, MainModuleNameAndRegistration)
{
    EXPECT_EQ(GetMainModuleName(*conn, QStringLiteral("frmBuyOrder")), QStringLiteral("采购订单"));
    // A module with rows but none marked main has no display name, yet is registered.
    EXPECT_TRUE(GetMainModuleName(*conn, QStringLiteral("frmNoMain")).isEmpty());
    EXPECT_TRUE(IsModuleRegistered(*conn, QStringLiteral("frmNoMain")));
    // Unknown modules give an empty name as well, so only the registration check can tell them
    // from a module without a main row.
    EXPECT_FALSE(IsModuleRegistered(*conn, QStringLiteral("frmUnknown")));
    EXPECT_TRUE(GetMainModuleName(*conn, QStringLiteral("frmUnknown")).isEmpty());
}


TEST_P(RightsTest, HasRightAnswersForTheOperatorAskedAbout)
{
    // right is the name of an operation as the forms use it, not the number kept in XTOPRight.
    struct Case {
        const char *user, *module, *right;
        bool expected;
    };
    // Holding nothing on a module is an answer of false, not an error, for 02 as for 01 on
    // frmNoMain. The row of 011 would turn true if its number were matched by its first two
    // digits.
    const Case cases[] = {
        {"01", "frmBuyOrder", "bAdd", true},
        {"01", "frmBuyOrder", "bCollate", true},   // a right beyond the eight managed ones
        {"01", "frmBuyOrder", "bEdit", false},
        {"01", "frmNoMain", "bAdd", false},
        {"011", "frmBuyOrder", "bAdd", false},     // no prefix matching of user numbers
        {"02", "frmBuyOrder", "bAdd", false},
        {"900", "frmUnknown", "bAnything", true},  // administrators, even without any rows
        {"01", "frmBuyOrder'--", "bAdd", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HasRight(*conn, QString::fromLatin1(c.user), QString::fromLatin1(c.module), QString::fromLatin1(c.right)), c.expected)
            << c.user << " " << c.module << " " << c.right;
}


// The view right and the operations come from the same table but are answered by separate
// functions.
TEST_P(RightsTest, ViewAndOperationRightsAreTold)
{
    EXPECT_TRUE(HasViewRight(*conn, QStringLiteral("01"), QStringLiteral("frmBuyOrder")));
    EXPECT_FALSE(HasViewRight(*conn, QStringLiteral("02"), QStringLiteral("frmBuyOrder")));
    // Type 01 is the view right and must not appear among the operations, so of the three rows of
    // operator 01 two remain.
    QStringList ops = OperationRights(*conn, QStringLiteral("01"), QStringLiteral("frmBuyOrder"));
    // Sorted here because the order of the result is not part of what is tested.
    ops.sort();
    EXPECT_EQ(ops, (QStringList{QStringLiteral("bAdd"), QStringLiteral("bCollate")}));
    EXPECT_TRUE(OperationRights(*conn, QStringLiteral("02"), QStringLiteral("frmBuyOrder")).isEmpty());
}


// Ownership is one text per client made of tokens, the operator number between two letters P. The
// closing letter keeps 01 apart from 011: P01P does not occur in P011P.
TEST_P(RightsTest, OwnershipGrantAndRevoke)
{
    conn->exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientName) VALUES ('C1', 'a')"));

    // The last argument is true to revoke, so false grants. The client starts with NULL in the
    // column, and the first grant has to turn that into a token.
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("01"), false);
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("01"), false);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P01P"));   // granted once
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("011"), false);
    // Tokens are joined with no separator, so the letters of neighbours stand side by side.
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P01PP011P"));

    // The token of the operator named goes.
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("01"), true);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P011P"));
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("011"), true);
    const QVariant last = ownerOf(QStringLiteral("C1"));
    // The last revoke leaves an empty text and not NULL. That matters for visibility: NULL marks a
    // client open to all operators, whereas an empty one is shown to administrators alone.
    EXPECT_FALSE(last.isNull());
    EXPECT_TRUE(last.toString().isEmpty());

    // A wildcard in a user number matches only itself.
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("0%"), false);
    // Used unescaped in a LIKE, the underscore would match the percent sign of the token P0%P, and
    // this grant would be taken for one already made.
    SetClientOperatorRight(*conn, QStringLiteral("C1"), QStringLiteral("0_"), false);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P0%PP0_P"));
}


// Runs the condition for several operators over the same seven clients and compares the numbers
// found.
TEST_P(RightsTest, VisibilityFilterSelectsOwnAndUnownedClients)
{
    // C1 has NULL and C2 an empty text, which are told apart below. C5 holds the token of 01 in
    // second place, and C7 is the client that an unescaped underscore would find.
    const QList<QVariantList> clients{{"C1", QVariant()},   {"C2", ""},          {"C3", "P01P"},
                                      {"C4", "P011P"},      {"C5", "P02PP01P"},  {"C6", "P0'1P"},
                                      {"C7", "P0x1P"}};
    for (const QVariantList &c : clients)
        conn->exec(QStringLiteral("INSERT INTO JBClient (ClientNo, OperatorRight) VALUES (?,?)"), c);

    struct Case {
        const char *no, *code;
        QStringList expected;
    };
    // An ordinary operator sees the clients with NULL and those carrying his own token. Neither
    // 0'1 nor 0_1 needs to exist as an operator, since the filter builds the token from the number
    // it is given. C2 shows up for the administrator alone.
    const QList<Case> cases{
        {"01", "op1", {"C1", "C3", "C5"}},
        {"011", "op11", {"C1", "C4"}},
        {"0'1", "q", {"C1", "C6"}},            // a quote in the number stays inside its literal
        {"0_1", "u", {"C1"}},                  // '_' is no wildcard
        {"900", "admin", {"C1", "C2", "C3", "C4", "C5", "C6", "C7"}},
    };
    for (const Case &c : cases) {
        // The result is SQL text and not bound values, which is why quotes and wildcards in the
        // number need testing here.
        const QString cond = ClientVisibilityFilter(*conn, QString::fromUtf8(c.no), QString::fromUtf8(c.code));
        EXPECT_EQ(visibleClients(cond), c.expected) << c.no << ": " << cond.toStdString();
    }
    // An administrator gets a condition that is true for each row, so callers can paste it in
    // without a special case.
    EXPECT_EQ(ClientVisibilityFilter(*conn, QStringLiteral("900"), QStringLiteral("admin")), QStringLiteral(" 1=1 "));

    // The doubled form, read back as a string literal, is the plain condition.
    const QString doubled = ClientVisibilityFilter(*conn, QStringLiteral("0'1"), QStringLiteral("q"), true);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT '") + doubled + QStringLiteral("'")).toString(),
              ClientVisibilityFilter(*conn, QStringLiteral("0'1"), QStringLiteral("q")));
}


// The session function takes both code and number: the code decides whether it is the
// administrator, the number finds the rights rows.
TEST_P(RightsTest, SessionRightsGoByTheAdministratorsCodeAndTheOperatorsNumber)
{
    const QString cost = CostPriceViewModule;
    EXPECT_TRUE(SessionHasModuleRight(*conn, QStringLiteral("op1"), QStringLiteral("01"), cost));
    EXPECT_FALSE(SessionHasModuleRight(*conn, QStringLiteral("op11"), QStringLiteral("011"), cost));
    // The administrator's code is enough, with no number given.
    EXPECT_TRUE(SessionHasModuleRight(*conn, QStringLiteral("admin"), QString(), cost));
    // With neither code nor number there is no right, so a session without a login sees no cost
    // price.
    EXPECT_FALSE(SessionHasModuleRight(*conn, QString(), QString(), cost));
    // The variant without a code recognises the administrator by number.
    EXPECT_TRUE(HasModuleRight(*conn, QStringLiteral("900"), BuyPriceViewModule));
    // The row for cost prices does not open purchase prices, as each is a module of its own.
    EXPECT_FALSE(HasModuleRight(*conn, QStringLiteral("01"), BuyPriceViewModule));
}

// Passwords are stored as salted hashes of the trimmed text; an older plain-text password still
// logs in once and is replaced by its hash.
TEST_P(RightsTest, OperatorPasswordsAreStoredHashedAndPlainOnesUpgradeAtLogin)
{
    // The blanks around the text are cut before hashing, so n3w without them must log in.
    SetOperatorPassword(*conn, QStringLiteral("02"), QStringLiteral("  n3w "));
    const QString stored = conn->scalar(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo='02'")).toString();
    EXPECT_TRUE(IsHashedOperatorPassword(stored));
    EXPECT_TRUE(CheckOperatorPassword(*conn, QStringLiteral("02"), QStringLiteral("n3w")));
    EXPECT_FALSE(CheckOperatorPassword(*conn, QStringLiteral("02"), QStringLiteral("n3")));
    // An unknown number fails even with an empty password.
    EXPECT_FALSE(CheckOperatorPassword(*conn, QStringLiteral("99"), QString()));
    // An update that meets no row is reported, or the caller would believe the password was set.
    EXPECT_THROW(SetOperatorPassword(*conn, QStringLiteral("99"), QStringLiteral("x")), DbError);

    // Names need not be unique, so the lookup gives a set of rows and the password then picks the
    // operator among them.
    Dataset rows = OperatorsNamed(*conn, QStringLiteral("张三"), OperatorScope::Active);
    ASSERT_EQ(rows.rowCount(), 1);
    // The failed attempt comes first, to show that the plain password is still in place for the
    // right one.
    EXPECT_FALSE(LocateOperatorByPassword(*conn, rows, QStringLiteral("wrong")));
    // Success also rewrites the stored password as a hash, which the next two lines read back and
    // try again.
    EXPECT_TRUE(LocateOperatorByPassword(*conn, rows, QStringLiteral("pw'1")));
    EXPECT_TRUE(IsHashedOperatorPassword(conn->scalar(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo='01'")).toString()));
    EXPECT_TRUE(CheckOperatorPassword(*conn, QStringLiteral("01"), QStringLiteral("pw'1")));
    EXPECT_EQ(OperatorsNamed(*conn, QStringLiteral("管理员"), OperatorScope::Administrators).rowCount(), 1);
    // The name is a value here too, so the quoted text finds nobody.
    EXPECT_EQ(OperatorsNamed(*conn, QStringLiteral("' OR '1'='1"), OperatorScope::Administrators).rowCount(), 0);
}

// Whoever writes operator rows: a plain operator keeps plain operators, never an administrator,
// and makes none; an administrator does both. A refusal changes nothing.
TEST_P(RightsTest, OnlyAnAdministratorChangesOrMakesAnAdministrator)
{
    // systemFlag is the value to be saved, not the one the operator has now.
    struct Case {
        const char *what, *actor, *userNo; // userNo empty: a new operator
        int systemFlag;
        bool refused;
    };
    // The rule looks at both sides of a change. Operator 900 is protected whether the flag stays 1
    // or drops to 0, and a plain operator cannot be raised to 1 by another plain one. An empty
    // actor counts as a plain operator.
    const Case cases[] = {
        {"plain keeps plain", "01", "02", 0, false},
        {"plain renames the administrator", "01", "900", 1, true},
        {"plain takes the administrator's flag away", "01", "900", 0, true},
        {"plain makes an administrator", "01", "02", 1, true},
        {"plain adds an administrator", "01", "", 1, true},
        {"plain adds a plain operator", "01", "", 0, false},
        {"nobody renames the administrator", "", "900", 1, true},
        {"administrator renames himself", "900", "900", 1, false},
        {"administrator makes an administrator", "900", "02", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString userNo = QString::fromUtf8(c.userNo);
        // Taken before the change, to prove that a refusal leaves the table as it was.
        const QStringList before = tableRows(QStringLiteral("JBUser"));
        // No case commits, so its change is undone when t goes out of scope and the next one
        // starts from the rows of the fixture. Otherwise 02, once made an administrator, would
        // stay one.
        Transaction t(*conn);
        // For a new operator the number is empty and no row is found, but the result still brings
        // the columns that the appended row needs.
        Dataset rows = conn->query(QStringLiteral("SELECT * FROM JBUser WHERE UserNo=?"), Params{userNo});
        if (userNo.isEmpty()) {
            rows.append();
            rows.setValue(QStringLiteral("UserNo"), QStringLiteral("05"));
            rows.setValue(QStringLiteral("UserCode"), QStringLiteral("op5"));
        } else {
            rows.edit();
        }
        rows.setValue(QStringLiteral("UserName"), QStringLiteral("新名"));
        rows.setValue(QStringLiteral("SystemFlag"), c.systemFlag);
        // Posting closes the edit in the dataset. The database is not touched before
        // SaveOperatorRows.
        rows.post();
        if (c.refused) {
            EXPECT_EQ(thrownBy([&] { SaveOperatorRows(*conn, QString::fromUtf8(c.actor), rows); }).text(),
                      QStringLiteral("对不起，只有系统管理员才能修改系统管理员！"));
            EXPECT_EQ(tableRows(QStringLiteral("JBUser")), before);
        } else {
            SaveOperatorRows(*conn, QString::fromUtf8(c.actor), rows);
            const QString saved = userNo.isEmpty() ? QStringLiteral("05") : userNo;
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT UserName FROM JBUser WHERE UserNo=?"), Params{saved}).toString(), QStringLiteral("新名"));
            // Checks the flag as stored, for a plain save as well as for the one that makes an
            // administrator.
            EXPECT_EQ(IsAdminByNo(*conn, saved), c.systemFlag == 1);
        }
    }

    // Operators go one by one, each through the delete's own rule.
    Dataset all = conn->query(QStringLiteral("SELECT * FROM JBUser WHERE UserNo='02'"));
    all.deleteRow();
    // Even an administrator is refused when a deleted row comes in through saving, since that way
    // would go around DeleteOperator and leave the rights rows behind.
    EXPECT_THROW(SaveOperatorRows(*conn, QStringLiteral("900"), all), DbError);
    EXPECT_EQ(tableRows(QStringLiteral("JBUser WHERE UserNo='02'")).size(), 1);
}

// An administrator is never deleted, so the last one always stays; an operator goes with his rights.
TEST_P(RightsTest, AnAdministratorIsNeverDeletedAnOperatorGoesWithHisRights)
{
    // The refusal depends on the row and not on who asks, as the call takes no acting operator.
    EXPECT_EQ(thrownBy([&] { DeleteOperator(*conn, QStringLiteral("900")); }).text(), QStringLiteral("系统默认，不能删除"));
    EXPECT_TRUE(IsAdminByNo(*conn, QStringLiteral("900")));
    DeleteOperator(*conn, QStringLiteral("01"));
    EXPECT_TRUE(tableRows(QStringLiteral("JBUser WHERE UserNo='01'")).isEmpty());
    EXPECT_TRUE(tableRows(QStringLiteral("XTOPRight WHERE UserNo='01'")).isEmpty());
    // The row of 011 must survive the deletion of 01, which a match by prefix would not allow.
    EXPECT_EQ(tableRows(QStringLiteral("XTOPRight WHERE UserNo='011'")).size(), 1);
}

// Needed for the tests above to run at all, since they are parameterised by engine.
TAVRO_INSTANTIATE_ENGINES(RightsTest);

} // namespace
