// A figure withheld from its reader (Dataset::withhold) prints as the mask wherever a page is
// built on it: its cells, its totals, what is reckoned, spelled or formatted from it; the same
// page over the same rows, nothing withheld, prints every figure.
#include "reportfixture.h"

#include "tavro/report/expression.h"
#include "tavro/report/listtemplate.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace tavro::report::test {
namespace {

QStringList pdfWords(const RenderedReport &r, const QString &name)
{
    const QString file = scratchFile(name);
    r.writePdf(file);
    return pdfText(file).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

TEST(WithheldFigures, PrintAsTheMaskInCellsTotalsAndWhatIsReckonedFromThem)
{
    registerFunction(QStringLiteral("Spelled"), [](const QVariantList &a) { return QVariant(QStringLiteral("整%1").arg(toNumber(a.value(0)))); });
    Dataset rows = makeDataset({QStringLiteral("Goods"), QStringLiteral("Qty"), QStringLiteral("CostAmount"), QStringLiteral("Margin")},
                               {{QStringLiteral("甲"), 3, 731.25, 118.5}, {QStringLiteral("乙"), 4, 268.75, 61.5}});
    ReportTemplate t = makeListTemplate(QStringLiteral("毛利"), {{QStringLiteral("Goods"), QStringLiteral("商品"), 90, false},
                                                              {QStringLiteral("Qty"), QStringLiteral("数量"), 90, true},
                                                              {QStringLiteral("CostAmount"), QStringLiteral("成本"), 90, true, QStringLiteral("0.00")},
                                                              {QStringLiteral("Margin"), QStringLiteral("毛利"), 90, true, QStringLiteral("0.00")}});
    // A page's own expressions over the figures: reckoned, spelled, formatted, averaged.
    Band summary = band(BandKind::Summary, {textObject(QStringLiteral("均[AVG(Master.CostAmount)]"), 0, 60),
                                            textObject(QStringLiteral("差[SUM(Master.CostAmount) - 1]"), 60, 60),
                                            textObject(QStringLiteral("[Spelled(SUM(Master.Margin))]"), 120, 60),
                                            textObject(QStringLiteral("[FormatFloat('0.0', SUM(Master.CostAmount) * 2)]"), 180, 60)});
    t.bands.push_back(summary);

    const QStringList figures = {QStringLiteral("731.25"), QStringLiteral("268.75"), QStringLiteral("1000.00"), QStringLiteral("118.50"),
                                 QStringLiteral("180.00"), QStringLiteral("均500"), QStringLiteral("差999"), QStringLiteral("整180"),
                                 QStringLiteral("2000.0")};
    const QStringList shown = pdfWords(render(t, {{QStringLiteral("Master"), &rows}}), QStringLiteral("shown.pdf"));
    for (const QString &f : figures)
        EXPECT_TRUE(shown.contains(f)) << f.toStdString() << "\n" << shown.join(u' ').toStdString();

    rows.withhold({QStringLiteral("costamount"), QStringLiteral("Margin"), QStringLiteral("NoSuchField")});
    const Dataset copy(rows);  // a copy handed to a print carries the mark
    const QStringList withheld = pdfWords(render(t, {{QStringLiteral("Master"), &copy}}), QStringLiteral("withheld.pdf"));
    for (const QString &f : figures)
        EXPECT_FALSE(withheld.contains(f)) << f.toStdString() << "\n" << withheld.join(u' ').toStdString();
    // Two lines and two totals of two columns, and the four expressions of the summary.
    EXPECT_EQ(withheld.count(withheldText()), 2 * 2 + 2 + 2);
    for (const QString &w : {QStringLiteral("均******"), QStringLiteral("差******")})
        EXPECT_TRUE(withheld.contains(w)) << w.toStdString();
    // What is not withheld prints whole: the quantities and their total.
    for (const QString &w : {QStringLiteral("甲"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("7")})
        EXPECT_TRUE(withheld.contains(w)) << w.toStdString();
}

} // namespace
} // namespace tavro::report::test
