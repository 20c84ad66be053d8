// Scanning into the warehouse documents, through their windows opened by menu command as a plain
// operator, on both engines: a count counts, the other documents add.
#include "openingstock.h"
#include "warehousefixture.h"

#include "tavro/warehouse/registerforms.h"

#include <QLineEdit>
#include <QToolButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

class StockScanWindows : public warehousetest::WarehouseFixture {
protected:
    void SetUp() override
    {
        WarehouseFixture::SetUp();
        if (IsSkipped())
            return;
        coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z01"), 5}, {QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z02"), 7}});
        exec("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES (?,?,?,?)", {{"G1", "690001C02Z02", "C02", "Z02"}});
    }
    static void scan(TfrmRootOrderBill &w, const QString &code)
    {
        w.suiEdtBarcodeQty->setText(QStringLiteral("1"));
        w.suiEdtBarcode->setText(code);
        emit w.suiEdtBarcode->returnPressed();
    }
    // Column values of the colour x size row of a cell.
    static double cell(const TfrmRootOrderBill &w, const char *color, const char *size, const char *field)
    {
        for (int r = 0; r < w.dtsDetailCS.rowCount(); ++r)
            if (w.dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString() == QLatin1String(color)
                && w.dtsDetailCS.value(r, QStringLiteral("SizeNo")).toString() == QLatin1String(size))
                return w.dtsDetailCS.value(r, QLatin1String(field)).toDouble();
        return -999;
    }
};

} // namespace

// A count: each scan adds to the counted quantity of its cell and the difference follows the book
// quantity; a cell without stock starts from a book quantity of 0. Nothing is entered before the
// store is chosen.
TEST_P(StockScanWindows, ACountCountsScannedBarcodes)
{
    TfrmRootOrderBill *w = open("NCKCheck", documents::stockCheckKind());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->btImport->isVisible());
    w->bAdd->trigger();
    w->N18->trigger();
    messages.clear();
    scan(*w, QStringLiteral("690001C02Z02"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择盘点仓库！")});
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    scan(*w, QStringLiteral("690001C02Z02"));
    scan(*w, QStringLiteral("690001C02Z02"));
    scan(*w, QStringLiteral("690001C01Z02"));
    EXPECT_EQ(cell(*w, "C02", "Z02", "AccountQuantity"), 7) << messages.texts().join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(cell(*w, "C02", "Z02", "RealQuantity"), 2);
    EXPECT_EQ(cell(*w, "C02", "Z02", "Quantity"), -5);
    EXPECT_EQ(cell(*w, "C01", "Z02", "AccountQuantity"), 0);
    EXPECT_EQ(cell(*w, "C01", "Z02", "Quantity"), 1);
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("GoodsNo")), QStringLiteral("G1"));
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("RealQuantity")), 3);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 3 - w->dtsDetail.toDouble(QStringLiteral("AccountQuantity")));
    save(*w);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(RealQuantity) FROM CKCheckDetailCS")).toDouble(), 3);
}

// A transfer adds the scans to its lines like the purchase and sales documents.
TEST_P(StockScanWindows, ATransferAddsScannedBarcodes)
{
    TfrmRootOrderBill *w = open("NCKMove", documents::transferKind());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->btImport->isVisible());
    w->N18->trigger();
    ASSERT_TRUE(w->SpeedButton1->isVisibleTo(w));
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("OutStoreName"), QStringLiteral("CK01"));
    w->dtsMain.setValue(QStringLiteral("InStoreName"), QStringLiteral("CK02"));
    scan(*w, QStringLiteral("690001C02Z02"));
    scan(*w, QStringLiteral("690001C02Z02"));
    EXPECT_EQ(cell(*w, "C02", "Z02", "Quantity"), 2);
    w->dtsDetail.moveTo(0);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 2);
    save(*w);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKMoveDetailCS")).toDouble(), 2);
}

TAVRO_INSTANTIATE_ENGINES(StockScanWindows);
