#include "shippedsetfixture.h"

#include "matrix/sizematrix.h"

#include "tavro/core/printing.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <QAbstractButton>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QLineEdit>

using namespace tavro;
using coretest::pumpEvents;
using reports::TfrmQrySizeMatrix;

namespace {

// Four sizes, one of them named with a double quote; a shirt whose size group holds S and M, in
// stock in two of its cells and delivered this month; a plain operator with the matrices' rights.
class SizeMatrices : public reportstest::ShippedSetReports {
protected:
    QStringList modules() const override { return {QStringLiteral("830108"), QStringLiteral("820103"), QStringLiteral("820106")}; }

    void SetUp() override
    {
        ShippedSetReports::SetUp();
        if (IsSkipped())
            return;
        rows("INSERT INTO JBSize (SizeNo, SizeCode, SizeName, Memo) VALUES (?,?,?,?)",
             {{"Z1", "01", "S", "1"}, {"Z2", "02", "M", "2"}, {"Z3", "03", "XL", "3"}, {"Z4", "04", "6\"寸", "4"}});
        rows("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES (?,?)", {{"SG1", "Z1"}, {"SG1", "Z2"}});
        rows("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C1", "01", "红色"}});
        rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?,?,?)", {{"K1", "01", "总仓"}});
        rows("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, SGroupNo) VALUES (?,?,?,?,?)", {{"G1", "SP001", "衬衫", "件", "SG1"}});
        rows("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)",
             {{"G1", "K1", "C1", "Z1", 3.0}, {"G1", "K1", "C1", "Z2", 4.0}});
        const QDateTime now = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime();
        rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,1,1)", {{"X1", now, "K1"}});
        rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,?,?,?,?)", {{"X1", 1, "G1", 2.0, 50.0, 100.0}});
        rows("INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)", {{"X1", 1, "C1", "Z2", 2.0}});
    }

    TfrmQrySizeMatrix *open(const char *command, const char *form)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return qobject_cast<TfrmQrySizeMatrix *>(host->findMdiForm(QString::fromLatin1(form)));
    }

    // Every text "打   印" prints, page after page.
    static QStringList printedTexts(TfrmQrySizeMatrix &w)
    {
        QStringList printed;
        auto previous = core::setDirectPrinter([&](const report::RenderedReport &rendered) {
            for (int page = 0; page < rendered.pageCount(); ++page)
                printed += rendered.pageTexts(page);
        });
        w.suitbPrint->click();
        core::setDirectPrinter(previous);
        return printed;
    }

    static QStringList sizeColumns(const TfrmQrySizeMatrix &w, int from)
    {
        QStringList out = w.dtsReport.fieldNames().mid(from);
        return out;
    }
};

// The stock matrix opens with a column per size and no rows; a goods code limits the columns to
// that goods' sizes, and a code matching no goods brings every size back. A cell an earlier build
// left a hair below nothing holds no stock and makes no row.
TEST_P(SizeMatrices, StockColumnsFollowTheGoodsFilter)
{
    rows("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C2", "02", "蓝色"}});
    rows("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)", {{"G1", "K1", "C2", "Z1", -2.8e-17}});
    TfrmQrySizeMatrix *w = open("N34", "frmQryCKCurrStoreCS");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("库存数量明细表(颜色尺码)"));
    EXPECT_EQ(w->dtsReport.rowCount(), 0);
    // The shipped generic size first, then the test's in their order; the quote leaves the title.
    const QStringList all = {QStringLiteral("通用码"), QStringLiteral("S"),   QStringLiteral("M"),
                             QStringLiteral("XL"),     QStringLiteral("6寸"), QStringLiteral("合计")};
    EXPECT_EQ(sizeColumns(*w, 7), all);

    w->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsCode"))->setText(QStringLiteral("SP001"));
    w->suiBtQuery->click();
    EXPECT_EQ(sizeColumns(*w, 7), (QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("合计")}));
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, QStringLiteral("S")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, QStringLiteral("M")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(w->dbgReport->footerValue(QStringLiteral("合计")).toDouble(), 7);
    EXPECT_EQ(w->dbgReport->footerText(w->dtsReport.fieldIndex(QStringLiteral("商品编号"))), QStringLiteral("合计"));

    w->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsCode"))->setText(QStringLiteral("没有"));
    w->suiBtQuery->click();
    EXPECT_EQ(sizeColumns(*w, 7), all);
    EXPECT_EQ(w->dtsReport.rowCount(), 0);
}

// The sales matrix: a quantity and an amount column per size and the totals, over the month's
// approved deliveries. A colour sold 0.1 and 0.2 and taken back 0.3 adds up to a binary hair of
// nothing, and makes no row.
TEST_P(SizeMatrices, SalesQuantityAndAmountPerSize)
{
    rows("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C2", "02", "蓝色"}});
    const QDateTime now = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime();
    rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,'K1',?,1)", {{"X2", now, 1}, {"X3", now, 2}});
    rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,'G1',?,10,?)",
         {{"X2", 1, 0.1, 1.0}, {"X2", 2, 0.2, 2.0}, {"X3", 1, 0.3, 3.0}});
    rows("INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,'C2','Z1',?)",
         {{"X2", 1, 0.1}, {"X2", 2, 0.2}, {"X3", 1, 0.3}});
    TfrmQrySizeMatrix *w = open("N36", "frmQryGoodsSaleCS");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dtsReport.rowCount(), 0);
    w->findChild<QLineEdit *>(QStringLiteral("suiGoodsName"))->setText(QStringLiteral("衬衫"));
    w->suiBtQuery->click();
    EXPECT_EQ(sizeColumns(*w, 4), (QStringList{QStringLiteral("S|数量"), QStringLiteral("S|金额"), QStringLiteral("M|数量"), QStringLiteral("M|金额"),
                                              QStringLiteral("合计|数量"), QStringLiteral("合计|金额")}));
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, QStringLiteral("M|金额")).toDouble(), 100);
    EXPECT_TRUE(w->dtsReport.value(0, QStringLiteral("S|数量")).isNull());
}

// The store matrix: a quantity column per store, named by the store, over the approved deliveries.
TEST_P(SizeMatrices, SalesPerStoreColumns)
{
    rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?,?,?)", {{"K2", "02", "门店\"一"}});
    TfrmQrySizeMatrix *w = open("N29", "frmQryCKSalesHP");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dtsReport.rowCount(), 0);
    EXPECT_EQ(w->dtsReport.fieldNames(),
              (QStringList{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("总仓"), QStringLiteral("门店一"), QStringLiteral("合计")}));
    w->suiBtQuery->click();
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, QStringLiteral("总仓")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, QStringLiteral("门店一")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(w->dbgReport->footerValue(QStringLiteral("合计")).toDouble(), 2);
}

// A store's column is as wide as its name needs, however narrow the figures under it.
TEST_P(SizeMatrices, StoreColumnsShowTheirWholeNames)
{
    rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?,?,?)", {{"K2", "02", "天河店仓"}, {"K3", "03", "北京路旗舰店仓库"}});
    TfrmQrySizeMatrix *w = open("N29", "frmQryCKSalesHP");
    ASSERT_NE(w, nullptr);
    w->suiBtQuery->setFocus();
    QTest::keyClick(w->suiBtQuery, Qt::Key_Space);
    pumpEvents();
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    const QHeaderView *header = w->dbgReport->view()->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (const QString &store : {QStringLiteral("总仓"), QStringLiteral("天河店仓"), QStringLiteral("北京路旗舰店仓库")}) {
        SCOPED_TRACE(store.toStdString());
        const int column = w->dbgReport->columnIndex(store);
        ASSERT_GE(column, 0);
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(store) + margins);
    }
}

// Columns of one title (a second size "M" under another code, a stopped store named as another)
// each show their own figures and footer under that title, and a row's total equals its cells.
TEST_P(SizeMatrices, ColumnsOfOneTitleKeepTheirOwnFigures)
{
    rows("INSERT INTO JBSize (SizeNo, SizeCode, SizeName, Memo) VALUES ('Z5', '05', 'M', '5')", {{}});
    rows("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG1', 'Z5')", {{}});
    rows("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G1', 'K1', 'C1', 'Z5', 5)", {{}});
    TfrmQrySizeMatrix *w = open("N34", "frmQryCKCurrStoreCS");
    ASSERT_NE(w, nullptr);
    w->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsCode"))->setText(QStringLiteral("SP001"));
    w->suiBtQuery->click();
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    const QStringList fields = sizeColumns(*w, 7);
    ASSERT_EQ(fields.size(), 4);
    QStringList titles;
    for (const QString &f : fields)
        titles << w->dbgReport->columns().at(w->dbgReport->columnIndex(f)).title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("合计")}));
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, fields.at(1)).toDouble(), 4);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, fields.at(2)).toDouble(), 5);
    EXPECT_DOUBLE_EQ(w->dbgReport->footerValue(fields.at(2)).toDouble(), 5);
    EXPECT_DOUBLE_EQ(w->dtsReport.value(0, QStringLiteral("合计")).toDouble(), 12);

    rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K3', '03', '总仓', 1)", {{}});
    const QDateTime now = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime();
    rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, CheckFlag) VALUES ('X3', ?, 'K3', 1, 1)", {{now}});
    rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES ('X3', 1, 'G1', 7, 50, 350)", {{}});
    TfrmQrySizeMatrix *s = open("N29", "frmQryCKSalesHP");
    ASSERT_NE(s, nullptr);
    s->suiBtQuery->click();
    ASSERT_EQ(s->dtsReport.rowCount(), 1);
    const QStringList stores = s->dtsReport.fieldNames().mid(2, 2);
    ASSERT_EQ(stores.size(), 2);
    for (const QString &f : stores)
        EXPECT_EQ(s->dbgReport->columns().at(s->dbgReport->columnIndex(f)).title, QStringLiteral("总仓"));
    EXPECT_DOUBLE_EQ(s->dtsReport.value(0, stores.at(0)).toDouble(), 2);
    EXPECT_DOUBLE_EQ(s->dtsReport.value(0, stores.at(1)).toDouble(), 7);
    EXPECT_DOUBLE_EQ(s->dbgReport->footerValue(stores.at(1)).toDouble(), 7);
    EXPECT_DOUBLE_EQ(s->dtsReport.value(0, QStringLiteral("合计")).toDouble(), 9);
}

// The stock matrix shows the photo of the current goods and colour once its panel is shown.
TEST_P(SizeMatrices, PhotoOfTheCurrentGoodsAndColour)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    rows("INSERT INTO JBGoodsPhoto (GoodsNo, ColorNo, Picture) VALUES (?,?,?)", {{"G1", "C1", jpeg}});
    TfrmQrySizeMatrix *w = open("N34", "frmQryCKCurrStoreCS");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->pnlPhoto, nullptr);
    EXPECT_TRUE(w->pnlPhoto->isHidden());
    w->suiBtQuery->click();
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    EXPECT_FALSE(w->imgPhoto->pixmap().isNull());
    w->dbgReportDblClick();
    EXPECT_FALSE(w->pnlPhoto->isHidden());
    w->tbPhoto->click();
    EXPECT_TRUE(w->pnlPhoto->isHidden());
    // The sales matrix has no photos: a double click does nothing there.
    TfrmQrySizeMatrix *sales = open("N36", "frmQryGoodsSaleCS");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->pnlPhoto, nullptr);
    sales->dbgReportDblClick();
}

// "打   印" prints the built columns as a list under the matrix's title.
TEST_P(SizeMatrices, PrintsTheGridAsAList)
{
    TfrmQrySizeMatrix *w = open("N34", "frmQryCKCurrStoreCS");
    ASSERT_NE(w, nullptr);
    w->suiBtQuery->click();
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    const QStringList printed = printedTexts(*w);
    const QString all = printed.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("库存数量明细表(分颜色/尺码)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("SP001"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("通用码"))) << all.toStdString();
    // Every size the grid shows, "M" too; the goods and colour keys the grid hides are not printed.
    for (const char *size : {"S", "M"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(size))) << size << " in " << all.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("GoodsNo"))) << all.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("ColorNo"))) << all.toStdString();
}

// A size column empty in the first row prints its total as the footer shows it: whether a column
// holds figures is its query's word, never its first row's, on both engines.
TEST_P(SizeMatrices, ASizeEmptyInTheFirstRowPrintsItsTotal)
{
    rows("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C0", "W0", "白色"}});
    rows("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)", {{"G1", "K1", "C0", "Z2", 5.0}});
    TfrmQrySizeMatrix *w = open("N34", "frmQryCKCurrStoreCS");
    ASSERT_NE(w, nullptr);
    w->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsCode"))->setText(QStringLiteral("SP001"));
    w->suiBtQuery->click();
    ASSERT_EQ(w->dtsReport.rowCount(), 2);
    ASSERT_TRUE(w->dtsReport.value(0, QStringLiteral("S")).isNull());
    QStringList totals;
    for (const char *field : {"S", "M", "合计"}) {
        const int c = w->dtsReport.fieldIndex(QString::fromUtf8(field));
        EXPECT_TRUE(isFigureType(w->dtsReport.fieldType(c))) << field;
        totals << w->dbgReport->footerText(w->dbgReport->columnIndex(QString::fromUtf8(field)));
    }
    EXPECT_EQ(totals, (QStringList{QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("12")}));
    const QStringList printed = printedTexts(*w);
    // The totals line: its caption, then a total under every figure column; the page's foot after.
    const qsizetype caption = printed.lastIndexOf(QStringLiteral("合计"));
    ASSERT_GE(caption, 0);
    EXPECT_EQ(printed.mid(caption + 1, totals.size()), totals) << printed.join(QLatin1Char('|')).toStdString();
}

TAVRO_INSTANTIATE_ENGINES(SizeMatrices);

} // namespace
