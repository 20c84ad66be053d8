/*
 * Collects scanned barcodes with quantities in a list and hands the caller their totals. Enter in
 * the barcode input looks the code up in the database and appends a row to dtsBarCode, which the
 * grid shows; a scan file can add rows as well. The list or its totals can be written to a text
 * file. The button suiButton1 puts the totals into dtsTotal, sets blnOK and accepts the dialog, so
 * a caller tests blnOK before it reads dtsTotal.
 */
#include "tavro/documentforms/quickscan.h"

#include "guard.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/platform/dberror.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// The list's quantity column is spelled "Quanity" here, in the grid columns, the footer, ListRows
// and appendRow, and these must agree. dtsTotal is a separate dataset and spells its column
// "Quantity".
const char *const kListFields[] = {"BarCode", "GoodsCode", "GoodsName", "ColorName", "SizeName", "Quanity"};

// The chosen name + ".txt", as the files are always named.
QString withTxt(const QString &name)
{
    // The test ignores case: "count" becomes "count.txt", "count.TXT" stays as it is, and
    // "count.csv" becomes "count.csv.txt".
    return name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".txt");
}

void writeText(const QString &name, const QString &text)
{
    QFile f(withTxt(name));
    // An existing file is emptied as it opens. A failed open or write is thrown as a DbError
    // carrying the file name and the system's reason, and travels up to the RunGuarded call around
    // the menu handler.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(services::EncodeScanText(text)) < 0)
        throw DbError(QStringLiteral("无法写入文件 ") + f.fileName() + QStringLiteral("：") + f.errorString());
}

} // namespace

TfrmQucikScan::TfrmQucikScan(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmQucikScan"));
    setWindowTitle(QStringLiteral("快速扫描"));
    resize(640, 420);
    for (const char *f : kListFields)
        dtsBarCode.addField(QLatin1String(f));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    suiEdtBarcodeQty = new QLineEdit(QStringLiteral("1"), this);
    suiEdtBarcodeQty->setObjectName(QStringLiteral("suiEdtBarcodeQty"));
    suiEdtBarcodeQty->setMaximumWidth(70);
    // Restricts the characters, not the form of the number. Empty text passes too, so Enter still
    // works in an empty input and suiEdtBarcodeEnter is the one to ask for a quantity.
    suiEdtBarcodeQty->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), suiEdtBarcodeQty));
    suiEdtBarcode = new QLineEdit(this);
    suiEdtBarcode->setObjectName(QStringLiteral("suiEdtBarcode"));
    top->addWidget(new QLabel(QStringLiteral("条形码："), this));
    top->addWidget(suiEdtBarcode, 1);
    top->addWidget(new QLabel(QStringLiteral("数量："), this));
    top->addWidget(suiEdtBarcodeQty);
    layout->addLayout(top);
    dbgReport = new DataGrid(this);
    dbgReport->setObjectName(QStringLiteral("dbgReport"));
    dbgReport->setDataset(&dtsBarCode);
    dbgReport->setColumns({{QStringLiteral("BarCode"), QStringLiteral("条形码"), 140},
                           {QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 100},
                           {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 140},
                           {QStringLiteral("ColorName"), QStringLiteral("颜色"), 70},
                           {QStringLiteral("SizeName"), QStringLiteral("尺码"), 70},
                           {QStringLiteral("Quanity"), QStringLiteral("数量"), 70}});
    dbgReport->setReadOnly(true);
    dbgReport->setRowNumbersVisible(true);
    layout->addWidget(dbgReport, 1);
    auto *buttons = new QHBoxLayout;
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("导入/导出"));
    // The button has no action of its own, so a click opens the menu at once.
    SpeedButton1->setPopupMode(QToolButton::InstantPopup);
    suiPopupMenu1 = new QMenu(SpeedButton1);
    N1 = suiPopupMenu1->addAction(QStringLiteral("导出扫描数据"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = suiPopupMenu1->addAction(QStringLiteral("导入扫描数据"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = suiPopupMenu1->addAction(QStringLiteral("导出盘点文件"));
    N3->setObjectName(QStringLiteral("N3"));
    SpeedButton1->setMenu(suiPopupMenu1);
    suiButton1 = new QPushButton(QStringLiteral("汇总生成"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("关闭"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    layout->addLayout(buttons);

    connect(suiEdtBarcode, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { suiEdtBarcodeEnter(); }); });
    // Enter in the quantity leads back to the barcode input, emptied for the next scan. The
    // quantity stays, so it applies to the following scans until it is changed.
    connect(suiEdtBarcodeQty, &QLineEdit::returnPressed, this, [this] {
        suiEdtBarcode->clear();
        suiEdtBarcode->setFocus();
    });
    connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
    connect(suiButton2, &QPushButton::clicked, this, [this] { suiButton2Click(); });
    connect(N1, &QAction::triggered, this, [this] { RunGuarded([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { RunGuarded([this] { N2Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { RunGuarded([this] { N3Click(); }); });
}

void TfrmQucikScan::FormShow()
{
    TfrmRootDialog::FormShow();
    // A showing starts with an empty list and blnOK off. dtsTotal is not reset here, so blnOK is
    // what tells new totals from those of an earlier showing.
    blnOK = false;
    dtsBarCode.clear();
    dbgReport->setFooter(QStringLiteral("BarCode"), FooterKind::Text, QStringLiteral("合计"));
    dbgReport->setFooter(QStringLiteral("Quanity"), FooterKind::Sum);
    dbgReport->setFooterVisible(true);
    suiEdtBarcode->setFocus();
}

QList<services::ScanListRow> TfrmQucikScan::ListRows() const
{
    QList<services::ScanListRow> rows;
    // Rows are read by index, which leaves the dataset's current row alone and lets the method be
    // const.
    for (int r = 0; r < dtsBarCode.rowCount(); ++r) {
        auto t = [&](const char *f) { return dtsBarCode.value(r, QLatin1String(f)).toString(); };
        rows.append({t("BarCode"), t("GoodsCode"), t("GoodsName"), t("ColorName"), t("SizeName"),
                     dtsBarCode.value(r, QStringLiteral("Quanity")).toDouble()});
    }
    return rows;
}

void TfrmQucikScan::appendRow(const services::ScanListRow &row)
{
    // Adds a row without looking for the same code in the list: a code scanned twice with quantity
    // 1 gives two rows of 1.
    dtsBarCode.append();
    dtsBarCode.setValue(QStringLiteral("BarCode"), row.barCode);
    dtsBarCode.setValue(QStringLiteral("GoodsCode"), row.goodsCode);
    dtsBarCode.setValue(QStringLiteral("GoodsName"), row.goodsName);
    dtsBarCode.setValue(QStringLiteral("ColorName"), row.colorName);
    dtsBarCode.setValue(QStringLiteral("SizeName"), row.sizeName);
    dtsBarCode.setValue(QStringLiteral("Quanity"), row.quantity);
    dtsBarCode.post();
}

void TfrmQucikScan::suiEdtBarcodeEnter()
{
    // Both inputs are checked before the database is asked, and the focus goes to the one that is
    // missing.
    if (suiEdtBarcode->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入条形码！"), QString(), QMessageBox::Information);
        suiEdtBarcode->setFocus();
        return;
    }
    if (suiEdtBarcodeQty->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入数量！"), QString(), QMessageBox::Information);
        suiEdtBarcodeQty->setFocus();
        return;
    }
    const double qty = services::ParseLineQuantity(suiEdtBarcodeQty->text(), 0);
    const LoginState &login = Login();
    // The login's two lengths steer what is cut from the scanned text. The lookup and the stored
    // row both use the shortened code, not the text as scanned.
    const QString code = services::TrimScanCode(suiEdtBarcode->text(), login.OrganFirstLen, login.OrganLastLen);
    const Dataset hit = services::LookupScanBarcode(DMFM().PADOConnetion1, code);
    if (hit.isEmpty()) {
        // An unknown code adds nothing and stays in the input, where it can be corrected.
        ShowMessageBox(QStringLiteral("没有找到该条形码！"), QStringLiteral("提示"), QMessageBox::Information);
        return;
    }
    auto t = [&](const char *f) { return hit.value(0, QLatin1String(f)).toString(); };
    appendRow({code, t("GoodsCode"), t("GoodsName"), t("ColorName"), t("SizeName"), qty});
    suiEdtBarcode->clear();
    suiEdtBarcode->setFocus();
}

void TfrmQucikScan::suiButton1Click()
{
    blnOK = true;
    // A new dataset drops the fields and rows of an earlier run before the two columns are added
    // again.
    dtsTotal = Dataset();
    dtsTotal.addField(QStringLiteral("BarCode"));
    dtsTotal.addField(QStringLiteral("Quantity"));
    for (const services::ScanTotal &t : Totals()) {
        dtsTotal.append();
        dtsTotal.setValue(QStringLiteral("BarCode"), t.barCode);
        dtsTotal.setValue(QStringLiteral("Quantity"), t.quantity);
        dtsTotal.post();
    }
    accept();
}

void TfrmQucikScan::suiButton2Click()
{
    reject();
}

void TfrmQucikScan::N1Click()
{
    // With an empty list there is nothing to write, so no file name is asked for.
    if (dtsBarCode.isEmpty())
        return;
    const QString name = AskSaveFileName(this, QStringLiteral("导出扫描数据"), QStringLiteral("扫描数据(*.Txt)"));
    if (!name.isEmpty())
        writeText(name, services::FormatScanFile(ListRows()));
}

void TfrmQucikScan::N3Click()
{
    if (dtsBarCode.isEmpty())
        return;
    const QString name = AskSaveFileName(this, QStringLiteral("导出盘点文件"), QStringLiteral("盘点文件(*.Txt)"));
    if (!name.isEmpty())
        writeText(name, services::FormatStockTakeFile(Totals()));
}

void TfrmQucikScan::N2Click()
{
    const QString name = AskOpenFileName(this, QStringLiteral("导入扫描数据"), QStringLiteral("扫描数据(*.Txt *.txt)"));
    if (name.isEmpty())
        return;
    // Failures are caught here rather than left to RunGuarded, so that the message can say that
    // the import failed and why.
    try {
        // Every line is read before the list changes: a bad line adds nothing.
        const QList<services::ScanListRow> rows = services::ParseScanFile(services::ReadScanTextFile(name));
        // Imported rows join those already in the list, without a database lookup. The controls
        // are held off so that the grid is not redrawn for each of them.
        dtsBarCode.disableControls();
        for (const services::ScanListRow &r : rows)
            appendRow(r);
        dtsBarCode.enableControls();
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("导入数据失败！原因：") + ErrorMessageOf(e), QString(), QMessageBox::Critical);
    }
}

} // namespace tavro::documentforms

#include "tavro/documentforms/moc_quickscan.cpp"
