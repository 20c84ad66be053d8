// Operators' rights without windows, on the shipped modules and right types.
#include "adminfixture.h"
#include "operators/rightsdata.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::admin;

namespace {

// Checks the functions behind the operators' rights editor on plain datasets, without a window.
// GroupRightTypes supplies one row per right type with a Y or N in SelectStr, ToggleRightMark and
// MarkUserRights change those marks in memory, and SaveModuleRights writes the rows of XTOPRight.
// The two helpers make both sides easy to compare: marks() joins the letters into a string,
// rightsOf() reads back what was saved.
class RightsData : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one must stop by
        // itself before it touches db().
        if (IsSkipped())
            return;
        // Only 900 has SystemFlag 1. The last test relies on that for the administrator, and on 01
        // and 02 being plain operators.
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES "
                                 "('900','admin','管理员','',1), ('01','op1','张三','',0), ('02','op2','李四','',0)"));
    }

    QStringList rightsOf(const QString &user, const QString &module)
    {
        // The fixed order lets the result be compared with a literal list.
        Dataset ds = db().query(QStringLiteral("SELECT RightTypeNo FROM XTOPRight WHERE UserNo=? AND ModuleId=? ORDER BY RightTypeNo"),
                                Params{user, module});
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, QStringLiteral("RightTypeNo")).toString();
        return out;
    }

    static QString marks(const Dataset &rights)
    {
        QString out;
        // The letter at position r belongs to row r, so YYYNNN means that rows 0 to 2 are marked.
        for (int r = 0; r < rights.rowCount(); ++r)
            out += rights.value(r, QStringLiteral("SelectStr")).toString();
        return out;
    }
};

TEST_P(RightsData, TheGroupTreeAndItsModulesComeFromTheShippedRows)
{
    const QList<ModuleGroupNode> tree = ModuleGroupTree(db());
    QStringList top;
    for (const ModuleGroupNode &n : tree)
        top << n.groupNo;
    EXPECT_TRUE(top.contains(QStringLiteral("4100")));
    EXPECT_TRUE(top.contains(QStringLiteral("9200")));

    const Dataset modules = ModuleList(db(), QStringLiteral("9200"));
    EXPECT_EQ(modules.value(0, QStringLiteral("ModuleId")).toString(), QStringLiteral("920001"));
    EXPECT_EQ(modules.value(0, QStringLiteral("SelectFlag")).toInt(), 0);
    // A path code is data: a hostile one finds nothing.
    EXPECT_TRUE(ModuleList(db(), QStringLiteral("' OR '1'='1")).isEmpty());

    const Dataset types = GroupRightTypes(db(), QStringLiteral("920099"));
    // An assertion that stops the test, because the lines after it read row 0 and expect one
    // letter for each of six rows.
    ASSERT_EQ(types.rowCount(), 6);
    EXPECT_EQ(types.value(0, QStringLiteral("SysFlag")).toInt(), 1);
    EXPECT_EQ(marks(types), QStringLiteral("NNNNNN"));
}

// Granting any right grants the use right; revoking the use right revokes them all.
TEST_P(RightsData, TheUseRightGoesWithEveryOtherRight)
{
    // Both strings hold one letter per right type in row order; the loop below indexes before by
    // row number, so it may not be shorter than the row count.
    struct Case {
        const char *before;
        int clicked;
        const char *after;
    };
    // Row 0 is the use right (01), rows 1.. are add, edit, delete, print, export.
    const Case cases[] = {
        {"NNNNNN", 2, "YNYNNN"},   // edit marks the use right too
        {"YNYNNN", 2, "YNNNNN"},   // unmarking edit keeps the use right
        {"YYYNYN", 0, "NNNNNN"},   // unmarking the use right clears all
        {"NNNNNN", 0, "YNNNNN"},   // marking the use right alone
        {"YNNNNN", 5, "YNNNNY"},
    };
    for (const Case &c : cases) {
        Dataset rights = GroupRightTypes(db(), QStringLiteral("9200"));
        for (int r = 0; r < rights.rowCount(); ++r)
            rights.setValue(r, QStringLiteral("SelectStr"), QString(QLatin1Char(c.before[r])));
        // With YYYNYN and a click on row 0, the use mark goes off and takes the marks on rows 1, 2
        // and 4 with it.
        ToggleRightMark(rights, c.clicked);
        EXPECT_EQ(marks(rights), QString::fromLatin1(c.after)) << c.before << " click " << c.clicked;
        // The toggle may change several rows, but the clicked one must be the current row
        // afterwards.
        EXPECT_EQ(rights.recNo(), c.clicked);
    }
}

TEST_P(RightsData, OneRightSetForEveryMarkedModuleAndOthersKeepTheirs)
{
    // This module is not named in the later saves, so its 01 and 05 must survive them.
    SaveModuleRights(db(), QStringLiteral("01"), {QStringLiteral("920004")}, {QStringLiteral("01"), QStringLiteral("05")});
    // 920001 starts with 06, which the next save does not contain. Finding exactly 01, 02, 03
    // afterwards shows that a save replaces a module's rights instead of adding to them.
    SaveModuleRights(db(), QStringLiteral("01"), {QStringLiteral("920001")}, {QStringLiteral("01"), QStringLiteral("06")});
    SaveModuleRights(db(), QStringLiteral("01"), {QStringLiteral("920001"), QStringLiteral("920002"), QStringLiteral("920003")},
                     {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    for (const char *m : {"920001", "920002", "920003"})
        EXPECT_EQ(rightsOf(QStringLiteral("01"), QString::fromLatin1(m)), (QStringList{"01", "02", "03"})) << m;
    EXPECT_EQ(rightsOf(QStringLiteral("01"), QStringLiteral("920004")), (QStringList{"01", "05"}));
    // Nothing was saved for operator 02, so rights written for 01 must not show up here.
    EXPECT_TRUE(rightsOf(QStringLiteral("02"), QStringLiteral("920001")).isEmpty());

    Dataset rights = GroupRightTypes(db(), QStringLiteral("9200"));
    MarkUserRights(db(), rights, QStringLiteral("01"), QStringLiteral("920002"));
    EXPECT_EQ(marks(rights), QStringLiteral("YYYNNN"));
    // An administrator holds every right without rows.
    MarkUserRights(db(), rights, QStringLiteral("900"), QStringLiteral("920002"));
    // The dataset still carried the marks of operator 01, so the call has to overwrite them for
    // the new user.
    EXPECT_EQ(marks(rights), QStringLiteral("YYYYYY"));
}

// TEST_P bodies do not run until they are instantiated, so this line must stay.
TAVRO_INSTANTIATE_ENGINES(RightsData);

} // namespace
