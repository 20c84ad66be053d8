#include "rightsfixture.h"
#include "tavro/core/operatorpassword.h"

#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::core;

namespace {

class RightsTest : public coretest::RightsFixture {
protected:
    // JBClient belongs to the master data; a test account set may not have it yet.
    void ensureClientTable()
    {
        if (!db().tableExists(QStringLiteral("JBClient")))
            db().exec(QStringLiteral("CREATE TABLE JBClient (ClientNo VARCHAR(20) NOT NULL PRIMARY KEY, ClientName VARCHAR(50), OperatorRight VARCHAR(500))"));
    }

    QVariant ownerOf(const QString &client)
    {
        return db().scalar(QStringLiteral("SELECT OperatorRight FROM JBClient WHERE ClientNo=?"), Params{client});
    }

    QStringList visibleClients(const QString &condition)
    {
        Dataset rows = db().query(QStringLiteral("SELECT ClientNo FROM JBClient WHERE") + condition + QStringLiteral("ORDER BY ClientNo"));
        QStringList out;
        for (rows.first(); !rows.eof(); rows.next())
            out << rows.text(QStringLiteral("ClientNo"));
        return out;
    }
};

TEST_P(RightsTest, AdministratorAndPasswordChecksBindTheirValues)
{
    EXPECT_TRUE(IsAdminByCode(QStringLiteral("admin")));
    EXPECT_TRUE(IsAdminByName(QStringLiteral("管理员")));
    EXPECT_TRUE(IsAdminByNo(QStringLiteral("900")));
    EXPECT_FALSE(IsAdminByCode(QStringLiteral("op1")));
    EXPECT_FALSE(IsAdminByCode(QString()));
    // A typed text never becomes SQL.
    EXPECT_FALSE(IsAdminByCode(QStringLiteral("x' OR '1'='1")));
    EXPECT_FALSE(IsAdminByName(QStringLiteral("' OR SystemFlag=1 --")));

    EXPECT_TRUE(CheckUserPassword(QStringLiteral("op1"), QStringLiteral("pw'1")));
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("op2"), QString()));
    EXPECT_FALSE(CheckUserPassword(QStringLiteral("op1"), QStringLiteral("PW'1")));
    EXPECT_FALSE(CheckUserPassword(QStringLiteral("op1"), QStringLiteral("' OR '1'='1")));
    EXPECT_FALSE(CheckUserPassword(QStringLiteral("nobody"), QString()));
    // Stored as a salted hash, the password still checks; the hash itself does not.
    const QString hash = HashOperatorPassword(QStringLiteral("s3cret"));
    db().exec(QStringLiteral("UPDATE JBUser SET Password=? WHERE UserCode='op11'"), Params{hash});
    EXPECT_TRUE(CheckUserPassword(QStringLiteral("op11"), QStringLiteral("s3cret")));
    EXPECT_FALSE(CheckUserPassword(QStringLiteral("op11"), hash));
}

TEST_P(RightsTest, MainModuleNameAndRegistration)
{
    QString name = QStringLiteral("stale");
    EXPECT_TRUE(GetMainModuleName(QStringLiteral("frmBuyOrder"), name));
    EXPECT_EQ(name, QStringLiteral("采购订单"));
    // A module with rows but none marked main has no display name, yet is registered.
    EXPECT_FALSE(GetMainModuleName(QStringLiteral("frmNoMain"), name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(IsModuleRegistered(QStringLiteral("frmNoMain")));
    EXPECT_FALSE(IsModuleRegistered(QStringLiteral("frmUnknown")));
    EXPECT_TRUE(GetMainModuleName(QStringLiteral("frmUnknown")).isEmpty());
}

TEST_P(RightsTest, HasRightAnswersForTheOperatorAskedAbout)
{
    struct Case {
        const char *user, *module, *right;
        bool expected;
    };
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
    // Whoever is logged in must not change the answers: first an administrator, then an
    // operator without rights.
    for (const auto &[no, code] : {std::pair{"900", "admin"}, std::pair{"02", "op2"}}) {
        loginAs(QString::fromLatin1(no), QString::fromLatin1(code), QStringLiteral("x"));
        for (const Case &c : cases)
            EXPECT_EQ(HasRight(QString::fromLatin1(c.user), QString::fromLatin1(c.module), QString::fromLatin1(c.right)), c.expected)
                << "logged in " << no << ", asked " << c.user << " " << c.module << " " << c.right;
    }
}

TEST_P(RightsTest, ViewAndOperationRightsAreTold)
{
    EXPECT_TRUE(HasViewRight(QStringLiteral("01"), QStringLiteral("frmBuyOrder")));
    EXPECT_FALSE(HasViewRight(QStringLiteral("02"), QStringLiteral("frmBuyOrder")));
    QStringList ops = OperationRights(QStringLiteral("01"), QStringLiteral("frmBuyOrder"));
    ops.sort();
    EXPECT_EQ(ops, (QStringList{QStringLiteral("bAdd"), QStringLiteral("bCollate")}));
    EXPECT_TRUE(OperationRights(QStringLiteral("02"), QStringLiteral("frmBuyOrder")).isEmpty());
}

TEST_P(RightsTest, PseudoModuleRightsAndPriceMasking)
{
    Dataset lines = coretest::datasetOf({QStringLiteral("GoodsCode"), QStringLiteral("CostPrice"), QStringLiteral("BRefPrice")},
                                        {{QStringLiteral("G1"), 12.5, 8.25}}, true);
    DataGrid grid;
    grid.setDataset(&lines);
    const auto shown = [&](const char *field) {
        return grid.model()->data(grid.model()->index(0, grid.columnIndex(QString::fromLatin1(field))), Qt::DisplayRole).toString();
    };

    // Operator 01 holds CostPriceView but not BPriceView.
    loginOp1();
    EXPECT_TRUE(HasModuleRight(CostPriceViewModule));
    EXPECT_FALSE(HasModuleRight(BuyPriceViewModule));
    ApplyCostPriceView(grid, QStringLiteral("CostPrice"), QString(), QString());
    ApplyBuyPriceView(grid, QStringLiteral("BRefPrice"));
    EXPECT_EQ(shown("CostPrice"), QStringLiteral("12.5"));
    EXPECT_EQ(shown("BRefPrice"), PriceMaskedFormat);

    loginOp2();
    ApplyCostPriceView(grid, QStringLiteral("CostPrice"));
    EXPECT_EQ(shown("CostPrice"), QStringLiteral("******"));
    // Masking changes what is shown, never the value.
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("CostPrice")).toDouble(), 12.5);

    loginAdmin();
    EXPECT_TRUE(HasModuleRight(SeeMonthMoneyModule));
    ApplyBuyPriceView(grid, QStringLiteral("BRefPrice"));
    EXPECT_EQ(shown("BRefPrice"), QStringLiteral("8.25"));
    // Another operator's pseudo-module right, asked by number.
    EXPECT_TRUE(HasModuleRight(QStringLiteral("01"), CostPriceViewModule));
    EXPECT_FALSE(HasModuleRight(QStringLiteral("011"), CostPriceViewModule));
}

TEST_P(RightsTest, OwnershipGrantAndRevoke)
{
    ensureClientTable();
    db().exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientName) VALUES ('C1', 'a')"));

    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("01"), false);
    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("01"), false);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P01P"));   // granted once
    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("011"), false);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P01PP011P"));

    // The token of the operator named goes, whoever is logged in.
    loginOp2();
    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("01"), true);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P011P"));
    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("011"), true);
    const QVariant last = ownerOf(QStringLiteral("C1"));
    EXPECT_FALSE(last.isNull());
    EXPECT_TRUE(last.toString().isEmpty());

    // A wildcard in a user number matches only itself.
    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("0%"), false);
    SetClientOperatorRight(QStringLiteral("C1"), QStringLiteral("0_"), false);
    EXPECT_EQ(ownerOf(QStringLiteral("C1")).toString(), QStringLiteral("P0%PP0_P"));
}

TEST_P(RightsTest, VisibilityFilterSelectsOwnAndUnownedClients)
{
    ensureClientTable();
    const QList<QVariantList> clients{{"C1", QVariant()},   {"C2", ""},          {"C3", "P01P"},
                                      {"C4", "P011P"},      {"C5", "P02PP01P"},  {"C6", "P0'1P"},
                                      {"C7", "P0x1P"}};
    for (const QVariantList &c : clients)
        db().exec(QStringLiteral("INSERT INTO JBClient (ClientNo, OperatorRight) VALUES (?,?)"), c);

    struct Case {
        const char *no, *code;
        QStringList expected;
    };
    const QList<Case> cases{
        {"01", "op1", {"C1", "C3", "C5"}},
        {"011", "op11", {"C1", "C4"}},
        {"0'1", "q", {"C1", "C6"}},            // a quote in the number stays inside its literal
        {"0_1", "u", {"C1"}},                  // '_' is no wildcard
        {"900", "admin", {"C1", "C2", "C3", "C4", "C5", "C6", "C7"}},
    };
    for (const Case &c : cases) {
        const QString cond = ClientVisibilityFilter(QString::fromUtf8(c.no), QString::fromUtf8(c.code));
        EXPECT_EQ(visibleClients(cond), c.expected) << c.no << ": " << cond.toStdString();
    }
    EXPECT_EQ(ClientVisibilityFilter(QStringLiteral("900"), QStringLiteral("admin")), QStringLiteral(" 1=1 "));

    // The doubled form, read back as a string literal, is the plain condition.
    QString doubled;
    ClientVisibilityFilter(QStringLiteral("0'1"), QStringLiteral("q"), true, doubled);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT '") + doubled + QStringLiteral("'")).toString(),
              ClientVisibilityFilter(QStringLiteral("0'1"), QStringLiteral("q")));
}

TAVRO_INSTANTIATE_ENGINES(RightsTest);

} // namespace
