// Barcode entry, the quick scan and the line imports of every goods document window.
#include "tavro/documentforms/rootorderbill.h"

#include "billrows.h"
#include "guard.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/documentforms/quickscan.h"
#include "tavro/documents/document.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/xlsreader.h"
#include "tavro/services/goodsquery.h"
#include "tavro/services/lineimport.h"
#include "tavro/services/scanentry.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/progress.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// Shared by the barcode box and the stocktake import, which both refuse to work outside editing.
const QString kNotEditing = QStringLiteral("单据不是在编辑状态，不能输入货品！");

void infoBox(const QString &text)
{
    ShowMessageBox(text, QString(), QMessageBox::Information);
}

} // namespace

// Stocktaking lines count: they hold the book and the counted quantity beside the difference.
bool TfrmRootOrderBill::LinesCountStock() const
{
    // Judged by the line columns and not by the document kind, so both must be present in the
    // opened line dataset for the counting rules to apply.
    return dtsDetail.hasField(QStringLiteral("RealQuantity")) && dtsDetail.hasField(QStringLiteral("AccountQuantity"));
}

// A count takes its book quantities from the store: nothing is entered before the store is chosen.
bool TfrmRootOrderBill::countWithoutStore()
{
    // True means entry is blocked and the user has been told, so callers return at once. A header
    // without a StoreNo column is let through, as there is no store to ask for.
    if (!LinesCountStock() || !dtsMain.hasField(QStringLiteral("StoreNo")) || !HeaderText(QStringLiteral("StoreNo")).isEmpty())
        return false;
    ShowHintBox(QStringLiteral("请选择盘点仓库！"));
    return true;
}

// With a known kind the answer comes from its definition: it needs a line table whose line
// reference is GoodsNo. Without one it is inferred from the colour and size button.
bool TfrmRootOrderBill::GoodsLinesOffered() const
{
    // A header-only document (a plan) has no lines at all.
    if (const documents::DocumentKind *k = Kind())
        return !k->lineTable.isEmpty() && k->lineRef.field.compare(QLatin1String("GoodsNo"), Qt::CaseInsensitive) == 0;
    // isVisibleTo tells whether the button would show once the window does, so the answer is also
    // right before the window is on screen.
    return btColorSize->isVisibleTo(const_cast<TfrmRootOrderBill *>(this));
}

// Checks run from the barcode to the quantity to the edit state, and each failure leaves the typed
// text in place so the user can correct it.
void TfrmRootOrderBill::suiEdtBarcodeKeyPress()
{
    if (suiEdtBarcode->text().trimmed().isEmpty()) {
        infoBox(QStringLiteral("请输入条形码！"));
        suiEdtBarcode->setFocus();
        return;
    }
    if (suiEdtBarcodeQty->text().trimmed().isEmpty()) {
        infoBox(QStringLiteral("请输入数量！"));
        suiEdtBarcodeQty->setFocus();
        return;
    }
    if (!Editing()) {
        infoBox(kNotEditing);
        return;
    }
    const double qty = services::ParseLineQuantity(suiEdtBarcodeQty->text(), 0);
    const LoginState &login = Login();
    InputBarcodeLine(services::TrimScanCode(suiEdtBarcode->text(), login.OrganFirstLen, login.OrganLastLen), qty);
    // Cleared whether or not the barcode was accepted, while the quantity stays, so the next code
    // can be scanned straight away with the same quantity.
    suiEdtBarcode->clear();
    suiEdtBarcode->setFocus();
}

// Prepares a blank line and puts the cursor on it before AddBarcodeToOrder runs, because that
// method writes new goods into the current row. The blank stays unused when the goods already have
// a line or the code is refused, and the next call finds it again.
bool TfrmRootOrderBill::InputBarcodeLine(const QString &barcode, double qty)
{
    // Closes a pending edit first, so the search below reads posted values and the cursor can
    // move.
    dtsDetail.post();
    int blank = -1;
    for (int r = 0; r < dtsDetail.rowCount() && blank < 0; ++r)
        if (dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            blank = r;
    // Only a document without a blank line grows. The new row gets the same after-insert treatment
    // as in the table import, then becomes the target.
    if (blank < 0) {
        dtsDetail.append();
        dtsDetailAfterInsert();
        dtsDetail.post();
        blank = dtsDetail.rowCount() - 1;
    }
    dtsDetail.moveTo(blank);
    if (!AddBarcodeToOrder(barcode, qty))
        return false;
    MoveToNextLine();
    return true;
}

// Precondition: the cursor stands on a line that may be overwritten, since goods not yet in the
// document are written there. Goods already present are merged into their first line, so one goods
// number keeps one line however many colours and sizes are scanned.
bool TfrmRootOrderBill::AddBarcodeToOrder(const QString &barcode, double qty)
{
    if (countWithoutStore())
        return false;
    const Dataset sku = services::LookupScanBarcode(db(), barcode);
    if (sku.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有找到该条形码！"), QStringLiteral("提示"), QMessageBox::Information);
        return false;
    }
    // Only the first row of the lookup result is used, here and in addScannedQuantity.
    const QString goodsNo = sku.value(0, QStringLiteral("GoodsNo")).toString();
    dtsDetail.post();
    int line = -1;
    for (int r = 0; r < dtsDetail.rowCount() && line < 0; ++r)
        if (dtsDetail.value(r, QStringLiteral("GoodsNo")).toString() == goodsNo)
            line = r;
    if (line >= 0) {
        dtsDetail.moveTo(line);
    } else {
        AddGoodsLine(sku, barcode);
        dtsDetail.post();
    }
    // SerialNo is read from the current row, so both branches above must leave the cursor on the
    // line that receives the quantity.
    addScannedQuantity(dtsDetail.toInt(QStringLiteral("SerialNo")), sku, qty);
    return true;
}

// Bulk counterpart of AddBarcodeToOrder for rows that already carry goods, colour and size, so no
// barcode lookup is made. It appends new lines instead of filling blank ones. A row with a missing
// key stops the run with false, and rows entered before it remain.
bool TfrmRootOrderBill::AddBarcodesFromDataSet(const Dataset &rows)
{
    if (countWithoutStore())
        return false;
    // A copy, because the loop moves the cursor and AddGoodsLine is handed the dataset positioned
    // on the row in hand.
    Dataset goods = rows;
    dtsDetail.post();
    QHash<QString, int> lineOf;
    // Walking backwards lets the first line win when goods occur twice: with G1 on rows 0 and 3,
    // row 3 is stored first and then replaced by row 0. This matches the choice AddBarcodeToOrder
    // makes.
    for (int r = dtsDetail.rowCount() - 1; r >= 0; --r) {
        const QString g = dtsDetail.value(r, QStringLiteral("GoodsNo")).toString();
        if (!g.isEmpty())
            lineOf.insert(g, r);
    }
    dtsDetail.disableControls();
    // The destructor switches the controls back on at every exit, including the early return below
    // and an exception.
    struct Enable {
        Dataset &ds;
        ~Enable() { ds.enableControls(); }
    } enable{dtsDetail};
    for (int r = 0; r < goods.rowCount(); ++r) {
        goods.moveTo(r);
        const QString code = goods.text(QStringLiteral("ClothBarCode"));
        const QString goodsNo = goods.text(QStringLiteral("GoodsNo"));
        if (code.isEmpty() || goodsNo.isEmpty() || goods.text(QStringLiteral("ColorNo")).isEmpty()
            || goods.text(QStringLiteral("SizeNo")).isEmpty()) {
            ShowHintBox(QStringLiteral("没有找到该条形码:") + code + QStringLiteral("！"));
            return false;
        }
        const auto it = lineOf.constFind(goodsNo);
        if (it != lineOf.cend()) {
            dtsDetail.moveTo(*it);
        } else {
            dtsDetail.append();
            dtsDetailAfterInsert();
            AddGoodsLine(goods, code);
            dtsDetail.post();
            // Registers the new line at once, so a later row with the same goods in another colour
            // or size joins it.
            lineOf.insert(goodsNo, dtsDetail.recNo());
        }
        // addScannedQuantity reads row 0 of its argument, so the current row is repacked into a
        // dataset of one row.
        Dataset sku;
        for (const char *f : {"GoodsNo", "ColorNo", "SizeNo", "ColorName", "SizeName"})
            sku.addField(QLatin1String(f));
        sku.append();
        for (const char *f : {"GoodsNo", "ColorNo", "SizeNo"})
            sku.setValue(QLatin1String(f), goods.value(QLatin1String(f)));
        sku.post();
        addScannedQuantity(dtsDetail.toInt(QStringLiteral("SerialNo")), sku, goods.toDouble(QStringLiteral("Quantity")));
    }
    return true;
}

// Keeps two levels in step: the colour and size row in dtsDetailCS and the total on the current
// line of dtsDetail. The caller must have placed the cursor on the line that carries this serial.
void TfrmRootOrderBill::addScannedQuantity(int serial, const Dataset &sku, double qty)
{
    auto skuText = [&](const char *f) { return sku.hasField(QLatin1String(f)) ? sku.value(0, QLatin1String(f)).toString() : QString(); };
    const QString goodsNo = skuText("GoodsNo");
    // The Sku columns take precedence; the plain ColorNo and SizeNo serve when those are absent or
    // empty, as with the rows repacked by the table import.
    QString colorNo = skuText("SkuColorNo"), sizeNo = skuText("SkuSizeNo");
    if (colorNo.isEmpty())
        colorNo = skuText("ColorNo");
    if (sizeNo.isEmpty())
        sizeNo = skuText("SizeNo");
    const bool counts = LinesCountStock();
    dtsDetail.edit();
    // Without a colour and size dataset the line itself is the only place for the quantity:
    // RealQuantity for a count, Quantity otherwise.
    if (dtsDetailCS.fieldCount() == 0) {
        const QString field = counts ? QStringLiteral("RealQuantity") : QStringLiteral("Quantity");
        dtsDetail.setValue(field, dtsDetail.toDouble(field) + qty);
        dtsDetail.post();
        return;
    }
    // The serial is part of the match, so the same colour and size under another line is left
    // alone.
    int row = -1;
    for (int r = 0; r < dtsDetailCS.rowCount() && row < 0; ++r)
        if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial
            && dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString() == colorNo
            && dtsDetailCS.value(r, QStringLiteral("SizeNo")).toString() == sizeNo)
            row = r;
    const QVariant orderNo = HeaderText(QStringLiteral("OrderNo"));
    if (!counts) {
        if (row >= 0)
            dtsDetailCS.setValue(row, QStringLiteral("Quantity"), dtsDetailCS.value(row, QStringLiteral("Quantity")).toDouble() + qty);
        else
            appendRow(dtsDetailCS, {{"OrderNo", orderNo}, {"SerialNo", serial}, {"GoodsNo", goodsNo}, {"ColorNo", colorNo},
                                    {"ColorName", skuText("ColorName")}, {"SizeNo", sizeNo}, {"SizeName", skuText("SizeName")},
                                    {"Quantity", qty}});
        // The line's change handler prices the new quantity.
        dtsDetail.setValue(QStringLiteral("Quantity"), dtsDetail.toDouble(QStringLiteral("Quantity")) + qty);
        dtsDetail.post();
        return;
    }
    // A count: the counted quantity grows, the difference follows the book quantity.
    dtsDetail.suspendHandlers();
    if (row >= 0) {
        const double real = dtsDetailCS.value(row, QStringLiteral("RealQuantity")).toDouble() + qty;
        dtsDetailCS.setValue(row, QStringLiteral("RealQuantity"), real);
        dtsDetailCS.setValue(row, QStringLiteral("Quantity"), real - dtsDetailCS.value(row, QStringLiteral("AccountQuantity")).toDouble());
    } else {
        // The book quantity is read from the store only for the first scan of a colour and size;
        // later scans reuse the stored one. With a book of 10, scanning 3 gives RealQuantity 3 and
        // Quantity -7, and scanning 4 more gives 7 and -3.
        const double book = services::GetStockQtyColorSize(db(), HeaderText(QStringLiteral("StoreNo")), goodsNo, colorNo, sizeNo);
        appendRow(dtsDetailCS, {{"OrderNo", orderNo}, {"SerialNo", serial}, {"GoodsNo", goodsNo}, {"ColorNo", colorNo},
                                {"ColorName", skuText("ColorName")}, {"SizeNo", sizeNo}, {"SizeName", skuText("SizeName")},
                                {"AccountQuantity", book}, {"RealQuantity", qty}, {"Quantity", qty - book}});
    }
    const double real = dtsDetail.toDouble(QStringLiteral("RealQuantity")) + qty;
    dtsDetail.setValue(QStringLiteral("RealQuantity"), real);
    dtsDetail.setValue(QStringLiteral("Quantity"), real - dtsDetail.toDouble(QStringLiteral("AccountQuantity")));
    dtsDetail.post();
    // Must follow the post, so that the difference just written is not reworked by the line's
    // change handlers.
    dtsDetail.resumeHandlers();
}

void TfrmRootOrderBill::SpeedButton1Click()
{
    if (!Editing()) {
        infoBox(QStringLiteral("单据不是在编辑状态，不能扫描！"));
        return;
    }
    TfrmQucikScan dialog(this);
    ShowModalForm(&dialog);
    if (!dialog.blnOK)
        return;
    // The results are ignored on purpose of continuing: a code that is not found shows its message
    // and the next total is still entered.
    for (int r = 0; r < dialog.dtsTotal.rowCount(); ++r)
        InputBarcodeLine(dialog.dtsTotal.value(r, QStringLiteral("BarCode")).toString(),
                         dialog.dtsTotal.value(r, QStringLiteral("Quantity")).toDouble());
}

void TfrmRootOrderBill::deleteBlankLines()
{
    dtsDetail.post();
    // From the end, because a deletion shifts the rows after it: with blanks on rows 1 and 2, row
    // 2 goes first and row 1 keeps its index.
    for (int r = dtsDetail.rowCount() - 1; r >= 0; --r) {
        if (!dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        dtsDetail.moveTo(r);
        dtsDetail.deleteRow();
    }
}

void TfrmRootOrderBill::btAAClick()
{
    if (!Editing()) {
        ShowErrorBox(QStringLiteral("单据不是新增单据，不能导入单据"));
        return;
    }
    // Any answer but Yes, closing the box included, selects the list layout.
    const services::ImportLayout layout =
        ShowMessageBox(QStringLiteral("是否选择尺码[横排]方式导入？"), QStringLiteral("提示"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes
            ? services::ImportLayout::SizeColumns
            : services::ImportLayout::List;
    const QString name = AskOpenFileName(this, QStringLiteral("导入"), QStringLiteral("EXCEL文件(*.xls);;所有文件(*.*)"));
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    QList<services::ImportRow> rows;
    Dataset lines;
    try {
        TfrmMsg progress(this);
        progress.setMessage(QStringLiteral("正在读取表格……"));
        rows = services::ReadImportSheet(ReadXlsSheet(name, 0), layout);
        const QString problem = services::CheckImportRows(rows);
        // The whole sheet is checked before the document is touched. The progress window is hidden
        // first because it is still alive while the message is shown.
        if (!problem.isEmpty()) {
            progress.hide();
            ShowMessageBox(problem, QStringLiteral("错误"), QMessageBox::Critical);
            return;
        }
        lines = services::ApplyImportedRows(db(), Login().OrganCode, rows, [&progress](int done, int total) {
            progress.setMessage(QStringLiteral("正在导入商品：%1/%2").arg(done).arg(total));
        });
        progress.setMessage(QStringLiteral("正在录入明细……"));
        // The import appends its lines, so blank ones left in place would end up between the old
        // and the new goods.
        deleteBlankLines();
        AddBarcodesFromDataSet(lines);
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("导入失败！原因：") + ErrorMessageOf(e), QStringLiteral("错误"), QMessageBox::Critical);
    }
    // Also reached after a caught failure, when the blank lines may already be gone, so the grid
    // is tidied and padded either way.
    deleteBlankLines();
    PadLines();
    // Still empty when reading or applying the sheet failed, in which case no success message
    // follows the error.
    if (!lines.isEmpty())
        ShowHintBox(QStringLiteral("导入完成：表格%1行，录入%2个颜色尺码。").arg(rows.size()).arg(lines.rowCount()));
}

void TfrmRootOrderBill::N19Click()
{
    if (!Editing()) {
        infoBox(kNotEditing);
        return;
    }
    // Asked before the file dialog, since every barcode of the file would otherwise be refused for
    // want of a store.
    if (countWithoutStore())
        return;
    ImportStockTakeFile();
}

// Checks neither the edit state nor the store itself; N19Click does both first.
void TfrmRootOrderBill::ImportStockTakeFile()
{
    const QString name = AskOpenFileName(this, QStringLiteral("导入盘点"), QStringLiteral("盘点文件(*.Txt *.txt)"));
    if (name.isEmpty())
        return;
    QList<services::ScanTotal> lines;
    try {
        // Every line is read before any is entered: a bad line enters nothing.
        lines = services::ParseStockTakeFile(services::ReadScanTextFile(name));
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("导入数据失败！原因：") + ErrorMessageOf(e), QString(), QMessageBox::Critical);
        return;
    }
    // Reading the file does not prove that its barcodes exist: an unknown one is reported during
    // entry and the remaining lines go on.
    for (const services::ScanTotal &l : lines)
        InputBarcodeLine(l.barCode, l.quantity);
}

} // namespace tavro::documentforms
