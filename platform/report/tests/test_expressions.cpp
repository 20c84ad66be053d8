// Variables, fields and functions of templates, evaluated through a rendered report.
#include "reportfixture.h"
#include "tavro/report/expression.h"

#include <QDate>

using namespace tavro;
using namespace tavro::report;
using namespace tavro::report::test;

namespace {

// One row of the table: the object's text, its display format (empty for none) and the text the
// page must show.
struct Case {
    const char *text;
    const char *format;
    const char *expected;
};

// Puts the text into a single master band and returns the first text of the first page, so an
// expression is tested through the whole rendering path. value(0) gives an empty string when the
// page holds no text.
QString renderOne(const QString &text, const QString &format, const Dataset &data)
{
    ReportTemplate t;
    ReportObject o = textObject(text);
    o.format = format;
    t.bands.push_back(band(BandKind::MasterData, {o}, QStringLiteral("Master")));
    t.variables.push_back({QStringLiteral("Rate"), QStringLiteral("0.5")});
    // A variable is itself an expression over fields and other variables: with Amount 1234.5 and
    // Rate 0.5, [Ref] prints 617.25.
    t.variables.push_back({QStringLiteral("Ref"), QStringLiteral("Amount * Rate")});
    t.variables.push_back({QStringLiteral("操作员"), QStringLiteral("'模板里的名字'")});
    // Passed variables are expressions too, so plain text goes through quoteText, which also has
    // to cope with the apostrophe in "it's". 操作员 is defined in the template as well; the expected
    // 张三 shows that the caller's value wins.
    const QHash<QString, QString> vars = {{QStringLiteral("操作员"), quoteText(QStringLiteral("张三"))},
                                          {QStringLiteral("查询条件"), quoteText(QStringLiteral("【时间段：本月】 it's"))}};
    const RenderedReport r = render(t, {{QStringLiteral("Master"), &data}}, vars);
    return r.pageTexts(0).value(0);
}

} // namespace

TEST(ReportExpressions, VariablesFieldsAndFunctions)
{
    // The name is found in any letter case, as [TWICE(2)] shows. a.value(0) gives an invalid
    // QVariant, not an out-of-range access, when the argument is missing.
    registerFunction(QStringLiteral("Twice"), [](const QVariantList &a) { return QVariant(toNumber(a.value(0)) * 2); });
    // GoodsCode is text, so its leading zeros must survive printing, yet it equals the number 7 in
    // a comparison. Memo is null: it prints as nothing and counts as 0 in [Memo + 1].
    const Dataset data = makeDataset(
        {QStringLiteral("OrderNo"), QStringLiteral("Amount"), QStringLiteral("Qty"), QStringLiteral("Name"),
         QStringLiteral("GoodsCode"), QStringLiteral("OrderDate"), QStringLiteral("Memo")},
        {{QStringLiteral("A001"), 1234.5, 3, QStringLiteral("布鞋"), QStringLiteral("007"), QDate(2024, 3, 5), QVariant()}});

    // Halves round away from zero: 10.625 gives 10.63, not the even 10.62, while 14.25495 stays
    // 14.25. A value that rounds to zero loses its minus sign, and division by zero yields 0
    // instead of an error.
    const Case cases[] = {
        {"[OrderNo]", "", "A001"},
        {"[Master.OrderNo]", "", "A001"},
        {"[Master.\"OrderNo\"]", "", "A001"},
        {"[orderno]", "", "A001"},
        {"单号：[OrderNo]，数量[Qty]", "", "单号：A001，数量3"},
        {"[Amount * 2]", "", "2469"},
        {"[Qty + 1]", "", "4"},
        {"[Name + '-' + GoodsCode]", "", "布鞋-007"},
        {"[Memo]|[Memo + 1]", "", "|1"},
        {"[操作员]", "", "张三"},
        {"[查询条件]", "", "【时间段：本月】 it's"},
        {"[Ref]", "", "617.25"},
        {"[IIF(Qty > 2, '多', '少')]", "", "多"},
        {"[IIF(Qty > 5, '多', '少')]", "", "少"},
        {"[FormatFloat('#,##0.00', Amount)]", "", "1,234.50"},
        {"[FormatFloat('0.##', 2.5)]", "", "2.5"},
        {"[FormatFloat('0.00', -0.001)]", "", "0.00"},
        {"[FormatFloat('0.##', 395.325)]|[FormatFloat('0.00', 10.625)]|[FormatFloat('0.##', 14.25495)]", "", "395.33|10.63|14.25"},
        {"金额：[395.325]", "0.##", "金额：395.33"},
        {"[FormatDateTime('yyyy年mm月dd日', OrderDate)]", "", "2024年03月05日"},
        {"[Amount]", "#,##0.00", "1,234.50"},
        {"[Amount]", "¥0.0", "¥1234.5"},
        {"[OrderDate]", "yyyy-mm-dd", "2024-03-05"},
        {"[OrderDate]", "", "2024-03-05"},
        {"[Copy(Name, 2, 1)]", "", "鞋"},
        {"[Length(OrderNo)]", "", "4"},
        {"[Pos('0', OrderNo)]", "", "2"},
        {"[Round(2.345, 2)]", "", "2.35"},
        {"[10 mod 3]|[7 div 2]|[7 / 2]|[1 / 0]", "", "1|3|3.5|0"},
        {"[(1 + 2) * 3 - -1]", "", "10"},
        {"[not (Qty = 3)]", "", "False"},
        {"[(Qty >= 3) and (Name <> '')]", "", "True"},
        {"[GoodsCode = '007']|[GoodsCode = 7]", "", "True|True"},
        {"[Twice(Qty)]|[TWICE(2)]", "", "6|4"},
        {"['it''s']", "", "it's"},
        {"[Page#]/[TotalPages#]", "", "1/1"},
        {"[Line#]", "", "1"},
        {"没有表达式", "", "没有表达式"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(renderOne(QString::fromUtf8(c.text), QString::fromUtf8(c.format), data), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(ReportExpressions, FaultsNameTheCulprit)
{
    const Dataset data = makeDataset({QStringLiteral("Qty")}, {{1}});
    // The messages are matched as parts of the error text, so the error may say more around them,
    // but it must name the unknown field, function or character.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"[Nope]", "未知的变量或字段：Nope"},
        {"[Master.Nope]", "未知的变量或字段：Master.Nope"},
        {"[Qty +]", "表达式不完整"},
        {"[Foo(1)]", "未知的函数：Foo"},
        {"[Qty", "缺少“]”"},
        {"['abc]", "缺少“]”"},
        {"[FormatFloat('0')]", "FormatFloat 需要 2 个参数"},
        {"[(Qty]", "缺少“)”"},
        {"[Qty ; 1]", "无法识别的字符“;”"},
    };
    for (const auto &c : cases) {
        try {
            // A fault must leave renderOne as a ReportError; reaching the next line means that the
            // text was accepted.
            renderOne(QString::fromUtf8(c.text), QString(), data);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << c.text << " -> " << e.text().toStdString();
        }
    }
}

TEST(ReportExpressions, VariableThatUsesItselfIsRefused)
{
    // A needs B and B needs A, so evaluation has to notice the loop and throw instead of recursing
    // without end. The title band names no dataset, which is why render can be given no sources.
    ReportTemplate t;
    t.variables.push_back({QStringLiteral("A"), QStringLiteral("B + 1")});
    t.variables.push_back({QStringLiteral("B"), QStringLiteral("A + 1")});
    t.bands.push_back(band(BandKind::ReportTitle, {textObject(QStringLiteral("[A]"))}));
    EXPECT_THROW(render(t, {}), ReportError);
}
