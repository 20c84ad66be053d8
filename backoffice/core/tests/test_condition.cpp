/*
 * Checks how rows of query conditions become an SQL condition and a readable explanation, and how
 * the filter dialog collects those rows. The tests climb in layers: first the number and date text
 * checks, then the builder fed with hand-made rows, then the dialog's controls, and last the built
 * conditions run as queries on the database engines. The same nine-column row shape links these
 * layers: the dialog appends such rows to a dataset, and the builder reads them from one. A
 * condition comes out of the builder with a leading " and ", so it can follow a fixed part of a
 * WHERE clause, while the routine that opens the dialog for a form hands it over without that
 * connector. Expected texts are compared character by character, blanks included.
 */
#include "coretestsupport.h"

#include "tavro/core/condition.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/rootform.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/test/errors.h"
#include "tavro/widgets/messages.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include "tavro/widgets/dateinput.h"
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

using namespace tavro;
using namespace tavro::core;

namespace {

// Turns a UTF-8 literal into a QString. The captions, operators and connectors here are Chinese,
// so a Latin-1 conversion would garble them and no comparison would match.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------------------- condition rows

const QStringList kRowColumns = {u("FieldsName"), u("CFieldName"), u("DataType"), u("TypeValue"), u("Operator"),
                                 u("AndOr"),      u("CValue1"),    u("CValue2"),  u("CValue")};

// One condition in the short form the tables use. The members after v1 have defaults, so a plain
// row stops there; a row that needs a later member has to spell out the ones before it. The
// pointers are only borrowed, so text that is not a literal must outlive the use of the row.
struct CondRow {
    const char *field;
    const char *caption;
    int dataType;
    const char *op;
    const char *v1;
    const char *v2 = "";
    const char *andOr = "并且";
    const char *shown = nullptr;   // the value as shown; v1 when not given
};

// Lays the rows out as a condition dataset. The values go in by position, so their order has to
// follow kRowColumns exactly. TypeValue is 1 in each row, which means the builder tests tell types
// apart by DataType alone.
Dataset conditionRows(const QList<CondRow> &rows)
{
    QList<QVariantList> values;
    for (const CondRow &r : rows)
        values << QVariantList{u(r.field), u(r.caption), r.dataType, 1, u(r.op), u(r.andOr), u(r.v1), u(r.v2),
                               u(r.shown ? r.shown : r.v1)};
    return coretest::datasetOf(kRowColumns, values);
}

// Outcome of one run of the builder. ok is derived from refused: a row that raised leaves its
// message there, and an empty message counts as success.
struct Built {
    bool ok = false;
    QString condition, explanation;
    QString refused;  // the message of a row that cannot be built
};

// Runs the builder and turns a raised error into data the tests can compare. The two output
// strings belong to b and are passed by reference, so anything written before a raise would still
// be visible afterwards; the refusal test depends on that to prove that nothing is left over.
Built build(const QList<CondRow> &rows)
{
    Built b;
    b.refused = tavro::test::raisedText([&] { FilterRowsToWhere(conditionRows(rows), b.condition, b.explanation); });
    b.ok = b.refused.isEmpty();
    return b;
}

// ---------------------------------------------------------------------------- typed values

TEST(ConditionValues, NumberTexts)
{
    // The accepted form is an optional sign, digits, and optionally a point with digits on both
    // sides, with blanks allowed around the whole. Hence ".5", "12." and "1e5" fail. The range is
    // not symmetric: 2147483647 passes and 2147483648 fails, but on the negative side -99999998 is
    // still accepted and -99999999 no longer is.
    const struct {
        const char *text;
        bool numeric;
    } cases[] = {
        {"12", true},          {"12.5", true},        {" 12 ", true},       {"-3", true},          {"+3", true},
        {"-0.5", true},        {"0.05", true},        {"-99999998", true},  {"2147483647", true},  {"12.a", false},
        {"", false},           {" ", false},          {".5", false},        {"12.", false},        {"1.2.3", false},
        {"1e5", false},        {"$10", false},        {"0x10", false},      {"12.-5", false},      {"12.+5", false},
        {"-99999999", false},  {"-100000000", false}, {"2147483648", false}, {"1 2", false},       {"12;drop", false},
        {"1'--", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNumberText(u(c.text), kConditionNumbers), c.numeric) << c.text;
}

// A date must exist in the calendar and not merely look like one: 2024-02-29 passes because 2024
// is a leap year, 2023-02-29 does not. One-digit months and days are accepted, as are blanks
// around the text, but a time of day or any other tail is not.
TEST(ConditionValues, DateTexts)
{
    const struct {
        const char *text;
        bool date;
    } cases[] = {
        {"2024-03-01", true},  {"2024-3-1", true},    {" 2024-03-01 ", true}, {"2024-02-29", true},
        {"2023-02-29", false}, {"2024-13-01", false}, {"2024/03/01", false},  {"03-01-2024", false},
        {"", false},           {"2024-03-01 10:00", false}, {"2024-03-01' or '1'='1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsDateText(u(c.text)), c.date) << c.text;
}

// ---------------------------------------------------------------------------- the builder

TEST(ConditionBuilder, EachDataTypeAndComparisonGivesItsClauseAndExplanation)
{
    RecordingScope messages;
    // Types 1 and 5 give quoted text, 2 and 6 bare numbers, 3 a range of days and 4 a prefix match
    // whatever the operator. 左包含 puts the wildcard in front, so the value must end with the text;
    // 右包含 puts it behind, so the value must begin with it. Numbers are normalised in the SQL, "+4"
    // to 4 and "10.50" to 10.5, while the explanation keeps them as typed. The upper bound of a
    // date range is the day after the end, exclusive: 2024-3-31 becomes <'2024-04-01', which keeps
    // times late on the last day inside.
    const struct {
        int dataType;
        const char *op;
        const char *v1;
        const char *v2;
        const char *sql;       // after " and "
        const char *explain;   // between 【 and 】
    } cases[] = {
        {1, "等于", "张", "", "F='张'", "名 等于 张"},
        {1, "不等于", "张", "", "F<>'张'", "名 不等于 张"},
        {1, "包含", "张", "", "F like '%张%' ESCAPE '\\'", "名 包含 张"},
        {1, "不包含", "张", "", "F Not like '%张%' ESCAPE '\\'", "名 不包含 张"},
        {1, "左包含", "张", "", "F like '%张' ESCAPE '\\'", "名 左包含 张"},
        {1, "右包含", "张", "", "F like '张%' ESCAPE '\\'", "名 右包含 张"},
        // typed quotes stay inside the literal; % _ and \ match themselves
        {1, "等于", "O'Brien", "", "F='O''Brien'", "名 等于 O'Brien"},
        {1, "等于", "x'; DROP TABLE JBUser; --", "", "F='x''; DROP TABLE JBUser; --'", "名 等于 x'; DROP TABLE JBUser; --"},
        {1, "包含", "50%", "", "F like '%50\\%%' ESCAPE '\\'", "名 包含 50%"},
        {1, "右包含", "a_b", "", "F like 'a\\_b%' ESCAPE '\\'", "名 右包含 a_b"},
        {1, "左包含", "a\\b", "", "F like '%a\\\\b' ESCAPE '\\'", "名 左包含 a\\b"},
        {1, "不包含", "' or ''='", "", "F Not like '%'' or ''''=''%' ESCAPE '\\'", "名 不包含 ' or ''='"},
        {2, "大于", "12.5", "", "F>12.5", "名 大于 12.5"},
        {2, "小于", "-3", "", "F<-3", "名 小于 -3"},
        {2, "大于等于", " 7 ", "", "F>=7", "名 大于等于  7 "},
        {2, "小于等于", "0.25", "", "F<=0.25", "名 小于等于 0.25"},
        {2, "等于", "+4", "", "F=4", "名 等于 +4"},
        {2, "不等于", "10.50", "", "F<>10.5", "名 不等于 10.50"},
        {3, "属于", "2024-03-01", "2024-3-31", "F>='2024-03-01' and F<'2024-04-01' ",
         "时间段：2024-03-01至2024-3-31"},
        {3, "等于", "2024-03-05", "", "F>='2024-03-05' and F<'2024-03-06' ", " 等于 2024-03-05"},
        {3, "等于", "", "2024-03-06", "F>='2024-03-06' and F<'2024-03-07' ", " 等于 "},
        {4, "右包含", "00010002", "", "F like '00010002%' ESCAPE '\\'", "名 属于 00010002"},
        {4, "等于", "00_1", "", "F like '00\\_1%' ESCAPE '\\'", "名 属于 00_1"},
        {5, "等于", "A'1", "", "F='A''1'", "名：A'1"},
        {6, "等于", "2", "", "F=2", "名：2"},
        {6, "等于", "-1.5", "", "F=-1.5", "名：-1.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.v1);
        // date rows show start + 至 + end, as the dialog writes them
        const QString shown = c.dataType == 3 && *c.v2 && *c.v1 ? u(c.v1) + u("至") + u(c.v2) : u(c.v1);
        // CondRow stores a bare pointer, so the converted bytes need an owner that lives through
        // the call to build.
        const QByteArray shownUtf8 = shown.toUtf8();
        const Built b = build({{"F", "名", c.dataType, c.op, c.v1, c.v2, "并且", shownUtf8.constData()}});
        ASSERT_TRUE(b.ok) << messages.texts().join(u("|")).toStdString();
        // Even a single row keeps its connector in front, because the clause is meant to be
        // appended to an existing WHERE part.
        EXPECT_EQ(b.condition, u(" and ") + u(c.sql));
        // The blank after the closing bracket belongs to the explanation and separates it from the
        // next row's connector.
        EXPECT_EQ(b.explanation, u("【") + u(c.explain) + u("】 "));
    }
}

// Refusal is all or nothing: one bad row discards the clauses of the good rows before it.
// Otherwise a query would run with fewer conditions than the user entered and return too many
// records.
TEST(ConditionBuilder, RowsThatCannotBecomeSqlAreRefusedWithAHintAndBuildNothing)
{
    // The hint names the row by its caption and falls back to the field name when the caption is
    // empty, as the Flag row shows. The field name itself goes into the SQL without quotes, so it
    // is checked as well; a blank, a semicolon or an empty name is refused. For a period either
    // bound can be the one reported.
    const struct {
        CondRow row;
        const char *message;
    } cases[] = {
        {{"Qty", "数量", 2, "大于", "12.a"}, "查询条件 [数量] 的值“12.a”不是数字，请输入数字！"},
        {{"Qty", "数量", 2, "等于", "1; DELETE FROM JBUser"}, "查询条件 [数量] 的值“1; DELETE FROM JBUser”不是数字，请输入数字！"},
        {{"Qty", "数量", 2, "大于", ""}, "查询条件 [数量] 的值“”不是数字，请输入数字！"},
        {{"Flag", "", 6, "等于", "1 or 1=1"}, "查询条件 [Flag] 的值“1 or 1=1”不是数字，请输入数字！"},
        {{"Made", "日期", 3, "属于", "2024-03-01", "2024-02-30"}, "查询条件 [日期] 的日期“2024-02-30”无效，请输入年-月-日格式的日期！"},
        {{"Made", "日期", 3, "属于", "2024-03-01' or '1'='1", "2024-03-31"},
         "查询条件 [日期] 的日期“2024-03-01' or '1'='1”无效，请输入年-月-日格式的日期！"},
        {{"Made", "日期", 3, "等于", "", ""}, "查询条件 [日期] 的日期“”无效，请输入年-月-日格式的日期！"},
        {{"Made", "日期", 3, "大于", "2024-03-01"}, "查询条件 [日期] 不能使用比较符“大于”！"},
        {{"Name", "名称", 1, "like", "x"}, "查询条件 [名称] 不能使用比较符“like”！"},
        {{"Qty", "数量", 2, "包含", "1"}, "查询条件 [数量] 不能使用比较符“包含”！"},
        {{"Name", "名称", 9, "等于", "x"}, "查询条件 [名称] 的数据类型9无效！"},
        {{"Name; DROP TABLE JBUser", "名称", 1, "等于", "x"}, "查询条件 [名称] 的字段“Name; DROP TABLE JBUser”无效！"},
        {{"Name --", "名称", 1, "等于", "x"}, "查询条件 [名称] 的字段“Name --”无效！"},
        {{"", "名称", 1, "等于", "x"}, "查询条件 [名称] 的字段“”无效！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        RecordingScope messages;
        // a good row in front: nothing of it may be left either
        const Built b = build({{"Code", "编号", 1, "等于", "A1"}, c.row});
        EXPECT_FALSE(b.ok);
        EXPECT_TRUE(b.condition.isEmpty());
        EXPECT_TRUE(b.explanation.isEmpty());
        EXPECT_EQ(b.refused, u(c.message));
        // The refusal travels to the caller as a raised error; the builder opens no message of its
        // own, so the caller decides how to show it.
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// A text of 60,000 characters compared by pattern is refused in the program's words, not handed
// to an engine that refuses it in its own.
TEST(ConditionBuilder, OverLongPatternTextsAreRefused)
{
    const QByteArray text(60000, 'x');
    // Only the operators that build a LIKE pattern are covered here. 60000 characters lie far
    // above the 1000 named in the message, so the test shows that a limit exists but does not pin
    // its exact edge.
    for (const char *op : {"包含", "不包含", "左包含", "右包含"}) {
        SCOPED_TRACE(op);
        const Built b = build({{"Name", "名称", 1, op, text.constData()}});
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.refused, u("查询内容不能超过1000个字符！"));
    }
}

// Each row's connector stands before its own clause and ties it to the rows above. As soon as one
// 或者 takes part, the whole condition is wrapped in a single pair of parentheses; with 并且 alone
// there are none.
TEST(ConditionBuilder, ConnectorsJoinRowsAndAnOrKeepsEverythingInOneGroup)
{
    RecordingScope messages;
    // the example: a text row and a date range joined by 并且
    Built b = build({{"c.ClientName", "客户名称", 1, "包含", "张"},
                     {"o.OrderDate", "日期", 3, "属于", "2024-03-01", "2024-03-31", "并且", "2024-03-01至2024-03-31"}});
    // A date clause ends with a blank of its own, so the expected text does too. Trimming it in
    // the builder would break this comparison and the later ones that contain a date row.
    EXPECT_EQ(b.condition, u(" and c.ClientName like '%张%' ESCAPE '\\' and o.OrderDate>='2024-03-01' and "
                             "o.OrderDate<'2024-04-01' "));
    EXPECT_EQ(b.explanation, u("【客户名称 包含 张】 并且【时间段：2024-03-01至2024-03-31】 "));

    // an empty connector counts as 并且; the first row's connector joins nothing
    b = build({{"A", "甲", 5, "等于", "1", "", "或者"}, {"B", "乙", 5, "等于", "2", "", ""}});
    EXPECT_EQ(b.condition, u(" and A='1' and B='2'"));
    EXPECT_EQ(b.explanation, u("【甲：1】 并且【乙：2】 "));

    // 或者 puts " Or " before its clause, and the whole condition in parentheses
    b = build({{"A", "甲", 5, "等于", "1"}, {"B", "乙", 5, "等于", "2", "", "或者"}, {"C", "丙", 6, "等于", "3"}});
    // The parentheses keep the Or inside the condition. Without them, "fixed and A='1' Or B='2'
    // and C=3" would also return records that fail the fixed part. Inside the group AND still
    // binds tighter than OR, so this reads as A='1', or else both B='2' and C=3.
    EXPECT_EQ(b.condition, u(" and (A='1' Or B='2' and C=3)"));
    EXPECT_EQ(b.explanation, u("【甲：1】 或者【乙：2】 并且【丙：3】 "));

    // no rows: nothing
    b = build({});
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.condition.isEmpty());
    EXPECT_TRUE(b.explanation.isEmpty());
}

// Removes one connector from the very start, whatever its letter case and the blanks before it.
// Connectors further in stay, as in "A=1 and B=2", and so do parentheses. "Brand=1" holds the
// letters of a connector inside a name and must come through unchanged.
TEST(ConditionBuilder, LeadingConnectorIsStripped)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {" and A=1", "A=1"},   {" Or A=1", "A=1"},     {"AND A=1", "A=1"},     {"  or (A=1)", "(A=1)"},
        {"A=1 and B=2", "A=1 and B=2"}, {"Brand=1", "Brand=1"}, {"", ""}, {" and (A=1 Or B=2)", "(A=1 Or B=2)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StripLeadingConnector(u(c.in)), u(c.out)) << c.in;
}

// ---------------------------------------------------------------------------- the dialog

// The query fields of a module as XTFCondition holds them.
Dataset queryFields()
{
    // TypeValue decides how a value is entered: 1 is typed text, 2 a period, 34 and 35 a list, 11,
    // 21 and 23 a picker. The order matters as well, since the test for mandatory fields reaches
    // Made by its row index 2. No field is mandatory until a test sets DemandFlag.
    return coretest::datasetOf({u("FieldsName"), u("CFieldName"), u("DataType"), u("TypeValue"), u("DemandFlag")},
                               {{u("Name"), u("名称"), 1, 1, 0},
                                {u("Qty"), u("数量"), 2, 1, 0},
                                {u("Made"), u("日期"), 3, 2, 0},
                                {u("Flag"), u("审核"), 2, 34, 0},
                                {u("ClientNo"), u("客户"), 1, 11, 0},
                                {u("TypeNo"), u("类别"), 4, 21, 0},
                                {u("Kind"), u("出入库"), 6, 35, 0},
                                {u("StoreType"), u("仓库类别"), 4, 23, 0}},
                               true);
}

// Binds a picker for the lifetime of the object.
class ScopedPicker {
public:
    // setConditionPicker hands back the picker it replaces, and that one is kept for the
    // destructor. Bindings are shared beyond a single dialog, so a picker left behind would change
    // what later tests see.
    ScopedPicker(int typeValue, ConditionPicker picker) : m_type(typeValue), m_previous(setConditionPicker(typeValue, std::move(picker))) {}
    // Puts the earlier picker back. Two objects for the same type must therefore be destroyed in
    // reverse order of creation, which nested scopes guarantee.
    ~ScopedPicker() { setConditionPicker(m_type, std::move(m_previous)); }

private:
    int m_type;
    ConditionPicker m_previous;
};

// Gives each test a fresh dialog working on two datasets the test can inspect directly. The
// members are public so that the lambdas in the case tables can reach them through a reference to
// the fixture. The dialog is declared last and so destroyed first, while the datasets it was given
// pointers to still exist.
class FilterDialogTest : public testing::Test {
public:
    void SetUp() override
    {
        dialog.setFields(&fields);
        dialog.setConditionRows(&rows);
    }

    // Selects a field as a user would, through the combo box, so the dialog's own reaction to the
    // change runs. A caption that is not in the list gives index -1 and leaves no field selected.
    void choose(const char *caption) { dialog.cmbFieldName->setCurrentIndex(dialog.cmbFieldName->findText(u(caption))); }

    // Reads a row in the order of kRowColumns and as text, so numeric columns such as DataType
    // compare with plain strings like "1".
    QStringList rowTexts(int r) const
    {
        QStringList out;
        for (const QString &c : kRowColumns)
            out << rows.value(r, c).toString();
        return out;
    }

    RecordingScope messages;
    Dataset fields = queryFields();
    Dataset rows;
    TfrmFilterCondition dialog;
};

TEST_F(FilterDialogTest, ControlsCarryTheirNames)
{
    // Controls are looked up by object name, so renaming one fails here even if the C++ member
    // keeps its name.
    for (const char *name : {"cmbFieldName", "cmbOperator", "edtValue", "btSelectType", "cmbValue", "pnlValue", "dteStart", "dteEnd",
                             "suiComboBox1", "grdCondition", "suitbAdd", "suitbSave", "suitbCancel", "suibtDelete", "suibtClear"})
        EXPECT_NE(dialog.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(dialog.windowTitle(), u("查找条件设置"));
    EXPECT_EQ(dialog.suitbAdd->text(), u("添  加"));
    EXPECT_EQ(dialog.suibtClear->text(), u("清  空"));
    // fields are chosen from the module's list, never typed
    EXPECT_FALSE(dialog.cmbFieldName->isEditable());
    EXPECT_EQ(dialog.cmbFieldName->count(), fields.rowCount());
    // No field is preselected, which makes choosing one the first thing the dialog has to ask for.
    // The connector, by contrast, starts with a usable value.
    EXPECT_EQ(dialog.cmbFieldName->currentIndex(), -1);
    EXPECT_EQ(dialog.suiComboBox1->currentText(), u("并且"));
}

// Walks through one field of each value kind: choosing it must set the operators and the visible
// entry control, and adding must append exactly the expected row. The rows pile up over the loop,
// so each case checks only the last one.
TEST_F(FilterDialogTest, EachValueKindOffersItsComparisonsAndEntryAndAddsItsRow)
{
    ScopedPicker client(11, [](QWidget *) { return std::optional<ConditionPick>({u("C01"), u("张三公司")}); });
    ScopedPicker goodsType(21, [](QWidget *) { return std::optional<ConditionPick>({u("0001"), u("0001")}); });
    const QString today = QDate::currentDate().toString(u("yyyy-MM-dd"));
    const QString start = TfrmFilterCondition::defaultStart().toString(u("yyyy-MM-dd"));
    const struct {
        const char *field;
        const char *operators;   // offered, separated by blanks
        const char *chosen;      // preselected
        const char *entry;       // "text", "picker", "list" or "dates"
        std::function<void(TfrmFilterCondition &)> enter;
        // The last three texts separate what is queried from what is shown. For the picked client
        // CValue1 is the code C01 and CValue the name 张三公司; for the list entry 未审核 they are 0 and
        // the caption. A period fills both value columns and shows them joined by 至.
        QStringList row;         // FieldsName ... CValue
    } cases[] = {
        {"名称", "等于 包含 不等于 不包含 左包含 右包含", "包含", "text", [](auto &d) { d.edtValue->setText(u("张")); },
         {u("Name"), u("名称"), u("1"), u("1"), u("包含"), u("并且"), u("张"), u(""), u("张")}},
        {"数量", "等于 大于 大于等于 小于 小于等于 不等于", "等于", "text",
         [](auto &d) {
             d.edtValue->setText(u("12.5"));
             d.cmbOperator->setCurrentText(u("大于"));
             d.suiComboBox1->setCurrentText(u("或者"));
         },
         {u("Qty"), u("数量"), u("2"), u("1"), u("大于"), u("或者"), u("12.5"), u(""), u("12.5")}},
        {"日期", "属于", "属于", "dates",
         [](auto &d) {
             EXPECT_EQ(d.dteStart->date(), TfrmFilterCondition::defaultStart());
             EXPECT_EQ(d.dteEnd->date(), QDate::currentDate());
         },
         {u("Made"), u("日期"), u("3"), u("2"), u("属于"), u("并且"), start, today, start + u("至") + today}},
        {"审核", "等于 大于 大于等于 小于 小于等于 不等于", "等于", "list",
         [](auto &d) {
             EXPECT_EQ(d.cmbValue->count(), 2);
             d.cmbValue->setCurrentText(u("未审核"));
         },
         {u("Flag"), u("审核"), u("2"), u("34"), u("等于"), u("并且"), u("0"), u(""), u("未审核")}},
        {"出入库", "等于", "等于", "list", [](auto &d) { d.cmbValue->setCurrentIndex(1); },
         {u("Kind"), u("出入库"), u("6"), u("35"), u("等于"), u("并且"), u("2"), u(""), u("销售退回")}},
        {"客户", "等于 包含 不等于 不包含 左包含 右包含", "包含", "picker",
         [](auto &d) {
             d.btSelectType->click();
             d.cmbOperator->setCurrentText(u("等于"));
         },
         {u("ClientNo"), u("客户"), u("1"), u("11"), u("等于"), u("并且"), u("C01"), u(""), u("张三公司")}},
        {"类别", "等于", "等于", "picker", [](auto &d) { d.btSelectType->click(); },
         {u("TypeNo"), u("类别"), u("4"), u("21"), u("等于"), u("并且"), u("0001"), u(""), u("0001")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        choose(c.field);
        QStringList offered;
        for (int i = 0; i < dialog.cmbOperator->count(); ++i)
            offered << dialog.cmbOperator->itemText(i);
        EXPECT_EQ(offered.join(u(" ")), u(c.operators));
        EXPECT_EQ(dialog.cmbOperator->currentText(), u(c.chosen));
        const QString entry = u(c.entry);
        // isHidden is used instead of isVisible because the dialog is not shown in this fixture,
        // and Qt reports children of an unshown window as not visible whatever their own state.
        EXPECT_EQ(!dialog.edtValue->isHidden(), entry == u("text") || entry == u("picker"));
        EXPECT_EQ(dialog.edtValue->isReadOnly(), entry == u("picker"));
        EXPECT_EQ(!dialog.btSelectType->isHidden(), entry == u("picker"));
        EXPECT_EQ(!dialog.cmbValue->isHidden(), entry == u("list"));
        EXPECT_EQ(!dialog.pnlValue->isHidden(), entry == u("dates"));
        c.enter(dialog);
        const int before = rows.rowCount();
        ASSERT_TRUE(dialog.suitbAddClick());
        ASSERT_EQ(rows.rowCount(), before + 1);
        EXPECT_EQ(rowTexts(before), c.row);
        // The next case expects 并且 unless it picks something else, so the 或者 chosen for 数量 must
        // not carry over.
        dialog.suiComboBox1->setCurrentText(u("并且"));
    }
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(dialog.grdCondition->model()->rowCount(), int(std::size(cases)));
}

// Each case breaks one requirement and fills in what the checks before it ask for. The connector
// case, for example, first supplies a field and a value, because otherwise an earlier message
// would come up.
TEST_F(FilterDialogTest, AddingIsRefusedInTheOrderOfTheChecks)
{
    const struct {
        std::function<void(FilterDialogTest &)> prepare;
        const char *message;
    } cases[] = {
        {[](auto &) {}, "请选择条件项目！ "},
        {[](auto &t) {
             t.choose("名称");
             t.dialog.cmbOperator->setCurrentIndex(-1);
         },
         "请选择比较符！ "},
        {[](auto &t) {
             t.choose("名称");
             t.dialog.edtValue->setText(u("   "));
         },
         "请输入条件值！ "},
        {[](auto &t) {
             t.choose("名称");
             t.dialog.edtValue->setText(u("x"));
             t.dialog.suiComboBox1->setCurrentIndex(-1);
         },
         "请选择连接符号！ "},
        {[](auto &t) {
             t.choose("数量");
             t.dialog.edtValue->setText(u("12.a"));
         },
         "你输入的不是数字类型,请输入数字！ "},
        {[](auto &t) {
             t.choose("数量");
             t.dialog.edtValue->setText(u("1 or 1=1"));
         },
         "你输入的不是数字类型,请输入数字！ "},
        {[](auto &t) { t.choose("审核"); }, "请输入条件值！ "},
        // a period with an emptied bound, or a typed day that does not exist
        {[](auto &t) {
             t.choose("日期");
             t.dialog.dteEnd->clear();
         },
         "请输入起止日期！ "},
        {[](auto &t) {
             t.choose("日期");
             t.dialog.dteStart->clear();
             QTest::keyClicks(t.dialog.dteStart, u("2026-02-30"));
         },
         "请输入起止日期！ "},
        // a picker field whose pick was cancelled, and one no picker serves
        {[](auto &t) {
             // The cancelling picker is bound only while the case is being prepared. It is gone by
             // the time the row is added, but the value it left empty is what the refusal depends
             // on.
             ScopedPicker cancelled(11, [](QWidget *) { return std::nullopt; });
             t.choose("客户");
             t.dialog.btSelectType->click();
         },
         "请输入条件值！ "},
        {[](auto &t) {
             // No picker is bound for type 23 here, so the button has nothing to fill in and the
             // value stays empty.
             t.choose("仓库类别");
             t.dialog.btSelectType->click();
         },
         "请输入条件值！ "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        // Cases share one dialog, so the field is deselected and the connector restored before
        // each of them. The first case relies on this state, since its preparation does nothing.
        dialog.cmbFieldName->setCurrentIndex(-1);
        dialog.suiComboBox1->setCurrentIndex(0);
        c.prepare(*this);
        EXPECT_FALSE(dialog.suitbAddClick());
        EXPECT_EQ(messages.texts(), QStringList{u(c.message)});
        EXPECT_EQ(messages.last().caption, u("提示"));
        // Holds after each refusal, so the dataset stays empty through the whole loop and no
        // half-filled row slips in.
        EXPECT_EQ(rows.rowCount(), 0);
    }
}

TEST_F(FilterDialogTest, PickingFillsTheValueAndACancelledPickEmptiesIt)
{
    bool cancel = false;
    // The flag is captured by reference, so flipping it changes what the next click returns
    // without binding another picker.
    ScopedPicker client(11, [&](QWidget *parent) {
        EXPECT_EQ(parent, &dialog);
        return cancel ? std::nullopt : std::optional<ConditionPick>({u("C01"), u("张三公司")});
    });
    choose("客户");
    dialog.btSelectType->click();
    EXPECT_EQ(dialog.edtValue->text(), u("张三公司"));
    // The edit shows the readable name while strRealValue keeps the code that ends up in the
    // condition. Both have to be emptied together; a leftover code behind an empty edit would
    // query a value the user no longer sees.
    EXPECT_EQ(dialog.strRealValue, u("C01"));
    cancel = true;
    dialog.btSelectType->click();
    EXPECT_TRUE(dialog.edtValue->text().isEmpty());
    EXPECT_TRUE(dialog.strRealValue.isEmpty());
    // choosing another field forgets the pick
    cancel = false;
    dialog.btSelectType->click();
    choose("名称");
    EXPECT_TRUE(dialog.strRealValue.isEmpty());
    EXPECT_TRUE(dialog.edtValue->text().isEmpty());
    EXPECT_FALSE(dialog.edtValue->isReadOnly());
}

TEST_F(FilterDialogTest, DeleteRemovesTheCurrentRowDoubleClickTooAndClearRemovesAll)
{
    for (const char *value : {"甲", "乙", "丙", "丁"}) {
        choose("名称");
        dialog.edtValue->setText(u(value));
        ASSERT_TRUE(dialog.suitbAddClick());
    }
    // Makes 乙 the current row, because the delete button acts on the dataset's current position.
    rows.moveTo(1);
    dialog.suibtDelete->click();
    const auto values = [this] {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, u("CValue")).toString();
        return out;
    };
    EXPECT_EQ(values(), (QStringList{u("甲"), u("丙"), u("丁")}));
    // The signal is emitted directly with row 2, which is 丁 now that 乙 is gone. The view must
    // follow the dataset, hence the check of the grid's own row count below.
    emit dialog.grdCondition->cellDoubleClicked(2, 0);
    EXPECT_EQ(values(), (QStringList{u("甲"), u("丙")}));
    EXPECT_EQ(dialog.grdCondition->model()->rowCount(), 2);
    dialog.suibtClear->click();
    EXPECT_EQ(rows.rowCount(), 0);
    // Clearing takes the rows but keeps the columns, so further conditions can be added to the
    // same dataset.
    EXPECT_EQ(rows.fieldCount(), kRowColumns.size());
    dialog.suibtDelete->click();   // nothing left: nothing happens
    EXPECT_EQ(rows.rowCount(), 0);
}

TEST_F(FilterDialogTest, ConfirmNeedsEveryMandatoryFieldThenBuildsTheCondition)
{
    // Row 2 of queryFields is Made. The flag is changed after the dialog received the fields, so
    // the check on confirming has to read the dataset as it stands at that moment.
    fields.moveTo(2);
    fields.setValue(u("DemandFlag"), 1);   // 日期 (Made) is mandatory
    fields.post();
    choose("名称");
    dialog.edtValue->setText(u("张"));
    ASSERT_TRUE(dialog.suitbAddClick());
    dialog.suitbSave->click();
    EXPECT_FALSE(dialog.blnIsOK);
    // The message names the field, Made, and not its caption. The refused confirm leaves the
    // filter string empty although one valid row is already there.
    EXPECT_EQ(messages.texts(), QStringList{u("查询条件 [Made] 为必须添加的条件！\r请将它添加到查询条件中。")});
    EXPECT_EQ(messages.last().caption, u("提示！"));
    EXPECT_TRUE(dialog.strFilterString.isEmpty());

    choose("日期");
    // Typed as the user types them, the shorter day taken as the row is added.
    for (TDateInput *d : {dialog.dteStart, dialog.dteEnd})
        d->clear();
    // The short form 2024-3-1 has to arrive in the condition as 2024-03-01. Real key presses are
    // used so that the text passes through the input's own handling of typing.
    QTest::keyClicks(dialog.dteStart, u("2024-3-1"));
    QTest::keyClicks(dialog.dteEnd, u("2024-03-31"));
    ASSERT_TRUE(dialog.suitbAddClick());
    dialog.suitbSave->click();
    EXPECT_TRUE(dialog.blnIsOK);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.strFilterString,
              u(" and Name like '%张%' ESCAPE '\\' and Made>='2024-03-01' and Made<'2024-04-01' "));
    EXPECT_EQ(dialog.strFilterExplain, u("【名称 包含 张】 并且【时间段：2024-03-01至2024-03-31】 "));
}

// Cancelling discards the result but not the entered rows, so the user finds them again the next
// time the dialog opens on the same dataset.
TEST_F(FilterDialogTest, CancelLeavesNothingBuiltButKeepsTheRows)
{
    choose("名称");
    dialog.edtValue->setText(u("张"));
    ASSERT_TRUE(dialog.suitbAddClick());
    dialog.suitbCancel->click();
    EXPECT_FALSE(dialog.blnIsOK);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.strFilterString.isEmpty());
    EXPECT_EQ(rows.rowCount(), 1);
}

// ---------------------------------------------------------------------------- on the engines

// Items to query: texts with quotes, % and _, numbers, dates (one without), type codes, flags.
class ConditionEngineTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip inside the base SetUp only returns from that function. Without this check the
        // code below would go on and use a session that was not set up.
        if (IsSkipped())
            return;
        db().execSchema(u("CREATE TABLE CondItem (Code VARCHAR(20) NOT NULL PRIMARY KEY, Name VARCHAR(50), Qty {DOUBLE}, "
                          "Made {DATETIME}, TypeNo VARCHAR(20), Flag SMALLINT)"));
        // The items sit on the edges of the comparisons. A2 falls in the last second of 31 March
        // and A3 on the midnight after it, so a period ending that day must take the first and
        // leave the second. A5 has no date and matches no period. a_b and aXb differ only where an
        // unescaped underscore would match both, and A3 and A7 do the same for the percent sign in
        // "50%".
        const QList<QVariantList> items = {
            {u("A1"), u("张三商行"), 12.5, QDateTime(QDate(2024, 3, 1), QTime(8, 0)), u("0001"), 1},
            {u("A2"), u("李四"), 3.0, QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)), u("00010002"), 0},
            {u("A3"), u("O'Brien 50% off"), -2.0, QDateTime(QDate(2024, 4, 1), QTime(0, 0)), u("000100020001"), 1},
            {u("A4"), u("a_b"), 100.0, QDateTime(QDate(2024, 2, 29), QTime(12, 0)), u("0002"), 0},
            {u("A5"), u("ab"), 0.1, QVariant(), u("0003"), 1},
            {u("A6"), u("aXb"), 7.0, QDateTime(QDate(2024, 3, 15), QTime(9, 30)), u("00019"), 0},
            {u("A7"), u("150 units"), 150.0, QDateTime(QDate(2024, 3, 2), QTime(0, 0)), u("0004"), 0},
        };
        for (const QVariantList &item : items)
            db().exec(u("INSERT INTO CondItem (Code, Name, Qty, Made, TypeNo, Flag) VALUES (?,?,?,?,?,?)"), item);
    }

    // Codes of the items the condition selects, behind a fixed part as the forms put one.
    QStringList select(const QString &condition, const QString &fixed = QStringLiteral("1=1"))
    {
        // The condition brings its own " and ", so the fixed part must never be empty. Sorting by
        // Code gives the result one order that can be compared as text.
        Dataset ds = db().query(u("SELECT Code FROM CondItem WHERE ") + fixed + u(" ") + condition + u(" ORDER BY Code"));
        QStringList codes;
        for (int r = 0; r < ds.rowCount(); ++r)
            codes << ds.value(r, u("Code")).toString();
        return codes;
    }
};

TEST_P(ConditionEngineTest, BuiltConditionsSelectTheExpectedRows)
{
    // The case with its own fixed part shows why the parentheses matter. 张 selects A1 and Qty
    // above 50 selects A4 and A7; excluding A1 and A7 leaves A4. Without the group the Or would
    // step past the exclusion and bring A7 back.
    const struct {
        QList<CondRow> rows;
        const char *codes;
        const char *fixed = "1=1";
    } cases[] = {
        {{{"Name", "名称", 1, "包含", "张"}}, "A1"},
        {{{"Name", "名称", 1, "不包含", "张"}}, "A2 A3 A4 A5 A6 A7"},
        {{{"Name", "名称", 1, "等于", "O'Brien 50% off"}}, "A3"},
        {{{"Name", "名称", 1, "不等于", "ab"}}, "A1 A2 A3 A4 A6 A7"},
        {{{"Name", "名称", 1, "左包含", "off"}}, "A3"},
        {{{"Name", "名称", 1, "右包含", "O'B"}}, "A3"},
        // typed % and _ match only themselves
        {{{"Name", "名称", 1, "包含", "50%"}}, "A3"},
        {{{"Name", "名称", 1, "包含", "a_b"}}, "A4"},
        {{{"Name", "名称", 1, "右包含", "a_"}}, "A4"},
        {{{"Name", "名称", 1, "包含", "%"}}, "A3"},
        // LIKE tells letter case apart on both engines
        {{{"Name", "名称", 1, "包含", "AB"}}, ""},
        {{{"Qty", "数量", 2, "大于", "12.5"}}, "A4 A7"},
        {{{"Qty", "数量", 2, "大于等于", "12.5"}}, "A1 A4 A7"},
        {{{"Qty", "数量", 2, "小于", "0"}}, "A3"},
        {{{"Qty", "数量", 2, "小于等于", "3"}}, "A2 A3 A5"},
        {{{"Qty", "数量", 2, "等于", "0.1"}}, "A5"},
        {{{"Qty", "数量", 2, "不等于", "-2"}}, "A1 A2 A4 A5 A6 A7"},
        {{{"Made", "日期", 3, "属于", "2024-03-01", "2024-03-31"}}, "A1 A2 A6 A7"},
        {{{"Made", "日期", 3, "属于", "2024-3-2", "2024-3-2"}}, "A7"},
        {{{"Made", "日期", 3, "等于", "2024-03-31"}}, "A2"},
        {{{"TypeNo", "类别", 4, "右包含", "0001"}}, "A1 A2 A3 A6"},
        {{{"TypeNo", "类别", 4, "右包含", "00010002"}}, "A2 A3"},
        {{{"TypeNo", "类别", 5, "等于", "0002"}}, "A4"},
        {{{"Flag", "审核", 6, "等于", "1"}}, "A1 A3 A5"},
        {{{"Name", "名称", 1, "包含", "张"}, {"Flag", "审核", 6, "等于", "1"}}, "A1"},
        {{{"Name", "名称", 1, "包含", "张"}, {"Qty", "数量", 2, "大于", "50", "", "或者"}}, "A1 A4 A7"},
        // the fixed part in front still holds when a row is joined by 或者
        {{{"Name", "名称", 1, "包含", "张"}, {"Qty", "数量", 2, "大于", "50", "", "或者"}}, "A4", "Code<>'A1' and Code<>'A7'"},
        {{{"Made", "日期", 3, "属于", "2024-03-01", "2024-03-10"}, {"Flag", "审核", 6, "等于", "0", "", "或者"}}, "A1 A2 A4 A6 A7"},
        // attempts to leave the literal select nothing and break nothing
        {{{"Name", "名称", 1, "等于", "x' OR '1'='1"}}, ""},
        {{{"Name", "名称", 1, "包含", "'; DROP TABLE CondItem; --"}}, ""},
        {{{"Name", "名称", 1, "不包含", "' or ''='"}}, "A1 A2 A3 A4 A5 A6 A7"},
        {{{"TypeNo", "类别", 5, "等于", "0002' OR 1=1 --"}}, ""},
        {{{"TypeNo", "类别", 4, "右包含", "' OR 1=1; --"}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rows.first().op) + " " + c.rows.first().v1 + " -> " + c.codes);
        const Built b = build(c.rows);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(select(b.condition, u(c.fixed)).join(u(" ")), u(c.codes));
    }
    // All seven items are still there, so the values that contain SQL text were only compared and
    // not executed.
    EXPECT_EQ(count(db(), u("CondItem")), 7);
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A list form of the module frmCondList.
std::unique_ptr<TfrmRoot> listForm()
{
    auto form = std::make_unique<TfrmRoot>();
    // The object name is what ties the form to its saved fields: it matches ModuleNo in
    // XTFCondition.
    form->setObjectName(u("frmCondList"));
    return form;
}

// Opens the dialog three times on one form to show what survives between calls: the rows stay with
// the form, while the condition and explanation are built anew each time.
TEST_P(ConditionEngineTest, SavedFieldsReachTheDialogAndItsConditionRuns)
{
    // The field of frmOther is mandatory on purpose. If the selection by module failed, it would
    // appear among the captions and also block the confirm.
    const QList<QVariantList> saved = {
        {u("frmCondList"), u("Name"), u("名称"), 1, 1, 0},  {u("frmOther"), u("Other"), u("别的"), 1, 1, 1},
        {u("frmCondList"), u("Qty"), u("数量"), 2, 1, 0},   {u("frmCondList"), u("Made"), u("日期"), 3, 2, 1},
        {u("frmCondList"), u("Flag"), u("审核"), 2, 34, 0},
    };
    for (const QVariantList &f : saved)
        db().exec(u("INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES (?,?,?,?,?,?)"), f);

    auto form = listForm();
    std::function<void(TfrmFilterCondition &)> script;
    int runs = 0;
    // Takes the place of the modal loop: instead of waiting for a user, it runs the current script
    // on the dialog and returns the dialog's result. The script is captured by reference, so each
    // call below can assign a new one.
    ScopedModalRunner runner([&](QWidget *w) {
        auto *dialog = qobject_cast<TfrmFilterCondition *>(w);
        EXPECT_NE(dialog, nullptr);
        // EXPECT_NE records the failure but does not stop, so the null case has to leave before
        // the pointer is used.
        if (!dialog)
            return 0;
        ++runs;
        EXPECT_EQ(dialog->parentWidget(), form.get());
        // Showing the dialog is what makes the isVisible checks in the script meaningful: it must
        // stay open after a refused confirm and close after an accepted one.
        dialog->show();
        script(*dialog);
        return dialog->result();
    });
    const auto choose = [](TfrmFilterCondition &d, const char *caption) {
        d.cmbFieldName->setCurrentIndex(d.cmbFieldName->findText(u(caption)));
    };

    // first call: the module's own fields in their order; the mandatory date is missing at first
    script = [&](TfrmFilterCondition &d) {
        QStringList captions;
        for (int i = 0; i < d.cmbFieldName->count(); ++i)
            captions << d.cmbFieldName->itemText(i);
        EXPECT_EQ(captions, (QStringList{u("名称"), u("数量"), u("日期"), u("审核")}));
        choose(d, "名称");
        d.edtValue->setText(u("张"));
        EXPECT_TRUE(d.suitbAddClick());
        d.suitbSave->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(messages.texts().value(0), u("查询条件 [Made] 为必须添加的条件！\r请将它添加到查询条件中。"));
        choose(d, "日期");
        d.dteStart->setDate(QDate(2024, 3, 1));
        d.dteEnd->setDate(QDate(2024, 3, 31));
        d.suiComboBox1->setCurrentText(u("或者"));
        EXPECT_TRUE(d.suitbAddClick());
        d.suitbSave->click();
        EXPECT_FALSE(d.isVisible());
    };
    QString condition, explanation;
    ShowFilterDialog(*form, condition, explanation);
    // The leading " and " is gone here, which is why the query below puts it back. The blank
    // before the closing parenthesis is the one that ends the date clause.
    EXPECT_EQ(condition, u("(Name like '%张%' ESCAPE '\\' Or Made>='2024-03-01' and Made<'2024-04-01' )"));
    EXPECT_EQ(explanation, u("【名称 包含 张】 或者【时间段：2024-03-01至2024-03-31】 "));
    EXPECT_EQ(select(u(" and ") + condition).join(u(" ")), u("A1 A2 A6 A7"));
    // the form keeps the rows, in the shape of XTFilterTemp
    EXPECT_EQ(form->dtsQuery.rowCount(), 2);
    for (const QString &column : kRowColumns)
        EXPECT_TRUE(form->dtsQuery.hasField(column)) << column.toStdString();
    EXPECT_EQ(form->dtsQuery.fieldCount(), kRowColumns.size());

    // second call: the rows are there again; Cancel builds nothing and keeps them
    script = [&](TfrmFilterCondition &d) {
        EXPECT_EQ(d.grdCondition->model()->rowCount(), 2);
        choose(d, "审核");
        d.cmbValue->setCurrentText(u("已审核"));
        EXPECT_TRUE(d.suitbAddClick());
        d.suitbCancel->click();
    };
    ShowFilterDialog(*form, condition, explanation);
    EXPECT_TRUE(condition.isEmpty());
    EXPECT_TRUE(explanation.isEmpty());
    // The row added just before the cancel counts too, so the third call starts with three rows.
    EXPECT_EQ(form->dtsQuery.rowCount(), 3);

    // third call: confirming now includes the row added before the cancel
    script = [&](TfrmFilterCondition &d) { d.suitbSave->click(); };
    ShowFilterDialog(*form, condition, explanation);
    // Two blanks meet before "and Flag=1", one ending the date clause and one opening the
    // connector. AND binds first: the period gives A1, A2, A6 and A7, of which only A1 has Flag 1,
    // and 张 selects A1 again, so A1 alone remains.
    EXPECT_EQ(condition, u("(Name like '%张%' ESCAPE '\\' Or Made>='2024-03-01' and Made<'2024-04-01'  and Flag=1)"));
    EXPECT_EQ(select(u(" and ") + condition).join(u(" ")), u("A1"));
    EXPECT_EQ(runs, 3);
}

TEST_P(ConditionEngineTest, UnreadableFieldsRaiseForTheFormsGuardToShow)
{
    auto form = listForm();
    // Without the table the saved fields cannot be read, which makes the routine fail before any
    // dialog exists. The run counter below confirms that none was opened.
    db().exec(u("DROP TABLE XTFCondition"));
    int runs = 0;
    ScopedModalRunner runner([&](QWidget *) { return ++runs; });
    // Starting from non-empty texts proves that the routine clears its outputs even when it fails.
    // A caller that ignored the error would otherwise go on filtering with the previous condition.
    QString condition = u("old"), explanation = u("old");
    EXPECT_THROW(ShowFilterDialog(*form, condition, explanation), DbError);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(condition.isEmpty());
    EXPECT_TRUE(explanation.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty()) << "the routine shows nothing itself";
    // run as a form runs it, the one guard shows the error once
    EXPECT_FALSE(RunGuarded([&] { ShowFilterDialog(*form, condition, explanation); }));
    // Exactly one message: the routine raises, the guard reports, and neither repeats the other.
    EXPECT_EQ(messages.shown.size(), 1);
}

// The TEST_P bodies above run only through this instantiation, once for each engine it supplies.
TAVRO_INSTANTIATE_ENGINES(ConditionEngineTest);

} // namespace
