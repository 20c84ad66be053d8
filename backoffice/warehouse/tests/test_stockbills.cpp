/*
 * Runs the warehouse's stock document windows (opening stock, transfer, other receipt and issue,
 * loss) from their menu commands against a test database. A typical case opens a window, enters a
 * line, saves, approves, and then compares stock per goods and per colour and size, the stored
 * rows and the messages shown. Figures go either into the window's datasets or through its cells,
 * and its actions are triggered as an operator would trigger them. Saving has to come before
 * approval, and cases that take goods out put 20 pairs of socks in stock before opening the
 * window. The message list is shared within a case, so checks read its last entry or clear it
 * first.
 */
#include "openingstock.h"
#include "warehousefixture.h"

#include "stockbills.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/test/screenshot.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>

using namespace tavro;
using documentforms::TfrmRootOrderBill;
using coretest::pumpEvents;

namespace {

class StockBillWindows : public warehousetest::WarehouseFixture {
protected:
    // 20 pairs of socks in CK01, goods and generic colour x size alike.
    void socksInStock()
    {
        // These 20 pairs are the base of the later figures: 15 after a transfer of 5, 16 after an
        // issue of 4, 18 after a loss of 2.
        coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 20}});
    }
    // Joins one module's user log texts in date order, one to a line, so that a test can count how
    // often a phrase occurs. The result is empty when the module has logged nothing.
    QString log(const char *module)
    {
        const Dataset d = db().query(QStringLiteral("SELECT ActionContent FROM XTUserLog WHERE ModuleNo=? ORDER BY ActionDate"), Params{QLatin1String(module)});
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r)
            out << d.value(r, 0).toString();
        return out.join(QLatin1Char('\n'));
    }
};

} // namespace

// Opening stock opens through its menu command for a plain operator; a document is saved,
// approved (goods and colour x size stock in), un-approved, approved again, red-reversed (the
// window shows the red copy, the stock is out again) and found through its picker.
TEST_P(StockBillWindows, OpeningStockLife)
{
    TfrmRootOrderBill *w = open("NJBInitStoreOrder", documents::openingStockKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("初始化库存商品录入"));
    newWith(*w, QStringLiteral("SP002"), 10);
    // At a cost price of 3, the ten pairs make the 30 expected in the stored header after the
    // save.
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("CKPrice")), 3);
    tavro::test::saveScreenshot(w, QStringLiteral("opening-stock"));
    save(*w);
    // Kept now because the window moves on to the red copy after the reversal. The copy's memo,
    // the log texts and the picker are all checked against this original number.
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CKAmount FROM CKInitStore WHERE OrderNo=?"), Params{no}).toDouble(), 30);
    w->bCheck->trigger();
    EXPECT_EQ(stock("G2"), 10);
    EXPECT_EQ(cells("G2"), 10);
    EXPECT_EQ(w->HeaderText(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    EXPECT_TRUE(w->bRed->isEnabled() && w->bUnCheck->isEnabled());
    w->bUnCheck->trigger();
    EXPECT_EQ(stock("G2"), 0);
    // The un-approval took the stock out again, so a second approval puts the 10 back. Without it,
    // the zero expected after the reversal would prove nothing.
    w->bCheck->trigger();
    messages.clear();
    w->bRed->trigger();
    // The whole list is compared, so the confirmation must be the only message the reversal gives.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    EXPECT_EQ(stock("G2"), 0);
    EXPECT_EQ(cells("G2"), 0);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("RedFlag")), 1);
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
    const QString lines = log("frmInitStoreGoods");
    // This counts substrings, so a log text in which a longer word ends in the same characters is
    // counted as well. The button approved this document twice and un-approved it once.
    EXPECT_EQ(lines.count(QStringLiteral("审核[期初库存录入单 ]完毕,单据编号为(") + no + QLatin1Char(')')), 3) << lines.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("冲红[期初库存录入单 ]完毕,单据编号为(") + no + QLatin1Char(')')), 1);

    QString title, picked;
    // The runner answers modal forms in place of an operator, so it must exist before the query
    // action is triggered. It fills title and picked by reference, and they are checked once the
    // action has returned.
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
        // Any other modal form is answered with 0, the value of QDialog::Rejected. title and
        // picked then stay empty and the checks below fail.
        if (!p)
            return 0;
        title = p->windowTitle();
        p->show();
        pumpEvents();
        // The status is chosen by position, so this step depends on the order of the items in the
        // box.
        p->suicmbStatus->setCurrentIndex(2);
        p->edtOrderNo->setText(no);
        p->btQueryClick();
        p->btSelectClick();
        picked = p->OrderNo();
        // The cast keeps the lambda's deduced return type int; a bare enumerator would disagree
        // with the 0 returned above and not compile.
        return int(QDialog::Accepted);
    });
    w->bQuery->trigger();
    EXPECT_EQ(title, QStringLiteral("选择期初库存录入单"));
    EXPECT_EQ(picked, no);
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), no);
}

// The stock windows' base: figures typed into the cost price cell are checked as every document
// window checks them.
TEST_P(StockBillWindows, FiguresTypedIntoTheCostCellAreChecked)
{
    TfrmRootOrderBill *w = open("NJBInitStoreOrder", documents::openingStockKind());
    ASSERT_NE(w, nullptr);
    newWith(*w, QStringLiteral("SP002"), 10);
    checkFigureCellTyping(*w, 0, QStringLiteral("CKPrice"), QStringLiteral("成本价"));
}

// A cost price typed into a line gives its cost amount, and the document's total follows.
TEST_P(StockBillWindows, TypedCostPriceGivesTheCostAmount)
{
    TfrmRootOrderBill *w = open("NJBInitStoreOrder", documents::openingStockKind());
    ASSERT_NE(w, nullptr);
    w->window()->show();
    newWith(*w, QStringLiteral("SP002"), 10);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("CKAmount")), 30);
    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("CKPrice"), QStringLiteral("4.5")), QStringList{});
    // With a quantity of 10 the amount goes from 3 x 10 = 30 to 4.5 x 10 = 45. As the document has
    // one line, the stored line, the stored header and the open header must all show the same 45.
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("CKAmount")).toDouble(), 45);
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT CKAmount FROM CKInitStoreDetail WHERE OrderNo=?"), Params{no}).toDouble(), 45);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT CKAmount FROM CKInitStore WHERE OrderNo=?"), Params{no}).toDouble(), 45);
    EXPECT_DOUBLE_EQ(w->dtsMain.toDouble(QStringLiteral("CKAmount")), 45);
}

// "导入期初": refused outside editing; a file with a bad quantity or a line naming a stopped goods
// changes nothing and names the line; otherwise an unknown barcode becomes goods in generic colour
// and size and every quantity lands on its line.
TEST_P(StockBillWindows, OpeningStockTextImport)
{
    // The cast gives null both when no window opened and when it is of another class, so the one
    // assertion below covers both.
    auto *w = qobject_cast<warehouse::TfrmInitStoreGoods *>(open("NJBInitStoreOrder", documents::openingStockKind()));
    ASSERT_NE(w, nullptr);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.txt")), bad = dir.filePath(QStringLiteral("bad.txt"));
    // A row holds barcode, quantity, price and name. The good file ends with a row of empty
    // fields, which must not stop the import. The bad file has a sound first row, so a refusal at
    // row 2 also shows whether earlier rows are kept.
    for (const auto &[name, text] : {std::pair{good, QByteArray("690001C01Z02,3,0,男装衬衫\r\n990001,5,12.5,新围巾\r\n,,,\r\n")},
                                     std::pair{bad, QByteArray("990001,5,12.5,新围巾\r\n990002,x,1,坏行\r\n")}}) {
        // The file object ends with the loop body, which closes it and writes out its rows before
        // an import reads them.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString chosen;
    // The replacement dialog reads chosen by reference, so assigning chosen decides which file the
    // next import gets.
    const core::OpenFileDialog previous = core::setOpenFileDialog([&chosen](QWidget *, const QString &, const QString &) { return chosen; });
    w->N20->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("单据不是在编辑状态，不能输入货品！"));

    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    chosen = bad;
    w->N20->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("导入数据失败！原因：第2行数量“x”不是有效的数字！"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE BarCode='990001'")).toInt(), 0);

    // G3 is stopped.
    exec("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES ('G3','690003','001','001')");
    const QString stoppedCode = QStringLiteral("690003");
    chosen = dir.filePath(QStringLiteral("stopped.txt"));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two sound rows come before the stopped goods, so the message must name row 3 and neither
        // earlier row may stay in the sheet.
        f.write("990001,5,12.5,新围巾\r\n690001C01Z02,3,0,男装衬衫\r\n" + stoppedCode.toUtf8() + ",2,0,袜子\r\n");
    }
    w->N20->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("导入数据失败！原因：第3行条形码“%1”的商品已停用！").arg(stoppedCode));
    int entered = 0;
    // Counting rows with a goods number, not all rows, leaves blank entry rows out of the result.
    for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
        entered += w->dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty() ? 0 : 1;
    EXPECT_EQ(entered, 0);

    chosen = good;
    w->N20->trigger();
    // the new goods is made by the document's save, not before: a document left unsaved makes none
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE BarCode='990001'")).toInt(), 0);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("GoodsName")).toString(), QStringLiteral("新围巾"));
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 5);
    w->bCancel->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE BarCode='990001'")).toInt(), 0);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    // chosen still names the good file, so the same import runs again into a new document, this
    // time one that is saved.
    w->N20->trigger();
    // Put back while chosen still exists, because the replacement refers to it.
    core::setOpenFileDialog(previous);
    save(*w);
    // The new goods takes its barcode as its code, and the price in the file, 12.5, as its sale
    // reference price.
    const Dataset created = db().query(QStringLiteral("SELECT GoodsNo, GoodsCode, GoodsName, SRefPrice, CSOptions FROM JBGoods WHERE BarCode='990001'"));
    ASSERT_EQ(created.rowCount(), 1);
    EXPECT_EQ(created.text(QStringLiteral("GoodsCode")), QStringLiteral("990001"));
    EXPECT_EQ(created.text(QStringLiteral("GoodsName")), QStringLiteral("新围巾"));
    EXPECT_EQ(created.toDouble(QStringLiteral("SRefPrice")), 12.5);
    EXPECT_EQ(created.toInt(QStringLiteral("CSOptions")), 0);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKInitStoreDetail WHERE OrderNo=? AND GoodsNo='G1'"), Params{no}).toDouble(), 3);
    // The goods is read from the line, joined by document and serial number. The 3 pieces must lie
    // in the one cell, C01 by Z02, that the barcode stands for.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT c.Quantity FROM CKInitStoreDetailCS c JOIN CKInitStoreDetail d ON d.OrderNo=c.OrderNo "
                                         "AND d.SerialNo=c.SerialNo WHERE c.OrderNo=? AND d.GoodsNo='G1' AND c.ColorNo='C01' AND c.SizeNo='Z02'"),
                          Params{no})
                  .toDouble(),
              3);
    // The number of the new goods is not known beforehand, so it is taken from the record just
    // read.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKInitStoreDetail WHERE OrderNo=? AND GoodsNo=?"),
                          Params{no, created.value(QStringLiteral("GoodsNo"))})
                  .toDouble(),
              5);
}

// A transfer moves stock out of CK01 into CK02 and back on un-approval; the same store on both
// sides is refused with its text.
TEST_P(StockBillWindows, TransferBetweenStores)
{
    socksInStock();
    TfrmRootOrderBill *w = open("NCKMove", documents::transferKind());
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("OutStoreName"), QStringLiteral("CK01"));
    w->dtsMain.setValue(QStringLiteral("InStoreName"), QStringLiteral("CK01"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 5);
    w->dtsDetail.post();
    // the transfer's price is the goods' sale reference price
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), 8);
    w->bSave->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("调入仓库与调出仓库不能相同！ "));
    // Save staying enabled shows that the refusal left the document in editing, so correcting the
    // store is enough to save it.
    EXPECT_TRUE(w->bSave->isEnabled());
    w->dtsMain.setValue(QStringLiteral("InStoreName"), QStringLiteral("CK02"));
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    // 5 pairs at the price of 8 make 40.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Amount FROM CKMove WHERE OrderNo=?"), Params{no}).toDouble(), 40);
    w->bCheck->trigger();
    EXPECT_EQ(stock("G2"), 15);
    EXPECT_EQ(stock("G2", "K2"), 5);
    EXPECT_EQ(cells("G2"), 15);
    EXPECT_EQ(cells("G2", "K2"), 5);
    w->bUnCheck->trigger();
    EXPECT_EQ(stock("G2"), 20);
    EXPECT_EQ(stock("G2", "K2"), 0);

    // labels of the transfer's colour x size rows
    QString labelsOf;
    {
        // The block limits the runner to this one command. The label form is only read, for the
        // table and document it was given, and then ended with 0.
        core::ScopedModalRunner runner([&](QWidget *form) {
            if (auto *labels = dynamic_cast<masterdata::TfrmPrintBarcode *>(form))
                labelsOf = labels->strBTableDetailCS + QLatin1Char(' ') + labels->strBOrderNo;
            return 0;
        });
        qobject_cast<warehouse::TfrmCKMove *>(w)->N20->trigger();
    }
    EXPECT_EQ(labelsOf, QStringLiteral("CKMoveDetailCS ") + no);
    // A document just begun has no colour and size rows yet, so the same command must answer with
    // a message.
    w->bAdd->trigger();
    qobject_cast<warehouse::TfrmCKMove *>(w)->N20->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("数据为空，没有条码！"));
}

// Other receipt and issue: "出库类" lists only the issue types, the save writes the direction, the
// approval issues; a document without a type is refused.
TEST_P(StockBillWindows, OtherIssueByDirectionAndType)
{
    socksInStock();
    auto *w = qobject_cast<warehouse::TfrmCKOtherInOut *>(open("NCKOtherInOut", documents::otherInOutKind()));
    ASSERT_NE(w, nullptr);
    newWith(*w, QStringLiteral("SP002"), 4);
    w->bSave->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("出入库类型不能为空！ "));
    w->suiCmbStoreType->setCurrentIndex(1);
    // Asserted, not merely expected, because the items are then addressed by position.
    ASSERT_EQ(w->suidblkbInOutType->count(), 2);
    EXPECT_EQ(w->suidblkbInOutType->itemText(0), QStringLiteral("样品出库"));
    w->bSave->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("收发货类型不能为空！ "));
    w->suidblkbInOutType->setCurrentIndex(1);
    save(*w);
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    // The direction is stored as 1 for an issue. The type is stored by its own number, 3 here, not
    // by its position 1 in the box.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT InOutFlag FROM CKOtherInOut WHERE OrderNo=?"), Params{no}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT InOutTypeNo FROM CKOtherInOut WHERE OrderNo=?"), Params{no}).toInt(), 3);
    EXPECT_EQ(w->suiCmbStoreType->currentText(), QStringLiteral("出库类"));
    w->bCheck->trigger();
    EXPECT_EQ(stock("G2"), 16);
    EXPECT_EQ(cells("G2"), 16);
}

// A loss issues its goods and records them in the store's LoseQty.
TEST_P(StockBillWindows, LossWritesOffStock)
{
    socksInStock();
    TfrmRootOrderBill *w = open("NCKLose", documents::lossKind());
    ASSERT_NE(w, nullptr);
    newWith(*w, QStringLiteral("SP002"), 2);
    save(*w);
    w->bCheck->trigger();
    EXPECT_EQ(stock("G2"), 18);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LoseQty FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble(), 2);
    // Un-approval must take back the lost quantity as well, from 2 to 0.
    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LoseQty FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble(), 0);
}

// The parameterised cases above run only through this instantiation, which supplies their
// parameter values.
TAVRO_INSTANTIATE_ENGINES(StockBillWindows);
