/*
 * Keeps a list of barcodes with a print count per line and turns it into labels, an Excel sheet or
 * text files. FormShow loads the list, from a document's colour-size rows or from one goods, so
 * the caller must set the source fields before the window is shown; AddGoods appends more later.
 * Printing and the Excel and text exports go through LabelCopies, which repeats each line by its
 * count and applies the buy price right. The PDA export stands apart and reads the whole barcode
 * table. The menu print works on the snapshot m_printRows, the direct print on a local database
 * file.
 */
#include "tavro/masterdata/printbarcode.h"

#include "../common/areas.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/printing.h"
#include "tavro/core/rights.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/sqltext.h"
#include "tavro/report/expression.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

namespace tavro::masterdata {

using namespace tavro::core;

namespace {

// Shared by the goods query and the document query, so both give the same fields and AddGoods can
// copy rows by field name whichever of them filled the list. Each query must itself supply the
// alias b; kJoins supplies the others.
const QString kColumns = QStringLiteral(
    "d.GoodsCode, d.GoodsName, e.GoodsTypeName, g.BrandName, d.Clolor AS PL, d.BRefPrice, d.SRefPrice, b.BarCode, "
    "c1.ColorName, s1.SizeName");
// Left joins keep a barcode in the list even when its colour, size or goods row is missing; those
// fields are then null. The text must stand after the table that carries alias b.
const QString kJoins = QStringLiteral(
    " LEFT JOIN JBColor c1 ON b.ColorNo=c1.ColorNo LEFT JOIN JBSize s1 ON b.SizeNo=s1.SizeNo"
    " LEFT JOIN JBGoods d ON b.GoodsNo=d.GoodsNo LEFT JOIN JBGoodsType e ON d.GoodsTypeNo=e.GoodsTypeNo"
    " LEFT JOIN JBBrand g ON d.BrandNo=g.BrandNo");

// The label store's columns and the list fields they take.
const char *const kStoreColumns[][2] = {
    {"条形码", "BarCode"}, {"商品编号", "GoodsCode"}, {"商品名称", "GoodsName"}, {"皮料", "PL"},      {"类别", "GoodsTypeName"},
    {"品牌", "BrandName"}, {"颜色", "ColorName"},     {"尺码", "SizeName"},       {"参考进价", "BRefPrice"}, {"参考销价", "SRefPrice"},
};

// The Excel sheet's column order.
const char *const kExcelColumns[][2] = {
    {"BarCode", "条形码"}, {"GoodsCode", "商品编号"}, {"GoodsTypeName", "类别"}, {"BrandName", "品牌"},      {"PL", "皮料"},
    {"GoodsName", "商品名称"}, {"ColorName", "颜色"}, {"SizeName", "尺码"},      {"BRefPrice", "参考进价"}, {"SRefPrice", "参考销价"},
};

// Gives one line per barcode of the goods, each with a print count of 1, and no lines for a goods
// without barcodes.
Dataset goodsRows(const QString &goodsNo)
{
    return DMFM().PADOConnetion1.query(QStringLiteral("SELECT %1, 1 AS Num FROM JBClothBarCode b%2 WHERE b.GoodsNo=? "
                                                      "ORDER BY b.ColorNo, b.SizeNo, b.BarCode").arg(kColumns, kJoins),
                                       Params{goodsNo});
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter belongs to the goods box: a dialog's default button would add the goods a second time.
    b->setAutoDefault(false);
    return b;
}

// The comparison ignores case: "list.XML" stays as it is, while "list" becomes "list.xml".
QString withEnding(const QString &name, const QString &ending)
{
    return name.endsWith(ending, Qt::CaseInsensitive) ? name : name + ending;
}

} // namespace

TfrmPrintBarcode::TfrmPrintBarcode(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    build();
}

void TfrmPrintBarcode::build()
{
    setObjectName(QStringLiteral("frmPrintBarcode"));
    setWindowTitle(QStringLiteral("条码打印"));
    suiEdtGoods = new QLineEdit(this);
    suiEdtGoods->setObjectName(QStringLiteral("suiEdtGoods"));
    suiEdtGoods->setPlaceholderText(QStringLiteral("输入编号或名称按回车"));
    suiEdtGoods->setToolTip(QStringLiteral("输入编号或名称按回车"));
    suiButton4 = button(this, "suiButton4", QStringLiteral("选商品"));
    suiButton2 = button(this, "suiButton2", QStringLiteral("删除行"));
    suibtPrint = button(this, "suibtPrint", QStringLiteral("打印"));
    suiButton6 = button(this, "suiButton6", QStringLiteral("直接打印"));
    suiButton1 = button(this, "suiButton1", QStringLiteral("导出Excel"));
    suiButton5 = button(this, "suiButton5", QStringLiteral("导出文本"));
    suiButton7 = button(this, "suiButton7", QStringLiteral("导出PDA"));
    suiButton3 = button(this, "suiButton3", QStringLiteral("退出"));
    core::PressOnEnter(suiEdtGoods, suiButton4);
    connect(suiButton4, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton4Click(); }); });
    connect(suiButton2, &QPushButton::clicked, this, &TfrmPrintBarcode::suiButton2Click);
    connect(suibtPrint, &QPushButton::clicked, this, &TfrmPrintBarcode::suibtPrintMouseDown);
    connect(suiButton6, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton6Click(); }); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
    connect(suiButton5, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton5Click(); }); });
    connect(suiButton7, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton7Click(); }); });
    connect(suiButton3, &QPushButton::clicked, this, &TfrmPrintBarcode::suiButton3Click);

    dbgBarCode = new DataGrid(this);
    dbgBarCode->setObjectName(QStringLiteral("dbgBarCode"));
    auto *top = new QHBoxLayout;
    top->addWidget(suiEdtGoods, 1);
    for (QPushButton *b : {suiButton4, suiButton2})
        top->addWidget(b);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton *b : {suibtPrint, suiButton6, suiButton1, suiButton5, suiButton7, suiButton3})
        bottom->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgBarCode, 1);
    layout->addLayout(bottom);
    resize(900, 520);
}

// The list is loaded here and not in the constructor, because strGoodsNo and the document fields
// are set on a form that already exists.
void TfrmPrintBarcode::FormShow()
{
    TfrmRootDialog::FormShow();
    RunGuarded([this] {
        loadList();
        BuildPrintMenu();
    });
}

void TfrmPrintBarcode::loadList()
{
    // A document wins over a goods, but only when both tables and the order number are given. This
    // matters because the registered factory always sets strGoodsNo to "01", also for a window
    // opened by PrintDocumentBarcodes.
    if (!strBTableDetail.isEmpty() && !strBTableDetailCS.isEmpty() && !strBOrderNo.isEmpty()) {
        // Table names come from the calling form; only plain identifiers reach the SQL text.
        sql::requireIdentifier(strBTableDetail);
        sql::requireIdentifier(strBTableDetailCS);
        // The barcode table is joined with a left join, so a colour-size row without a barcode
        // still gets a line, with BarCode null. A row with several barcodes gives one line for
        // each, and each line carries the row's full quantity. OrderNo and SerialNo together tie a
        // colour-size row to its detail row, which supplies the GoodsNo.
        dtsBarCode = DMFM().PADOConnetion1.query(
            QStringLiteral("SELECT %1, cs.Quantity AS Num FROM %2 cs JOIN %3 dl ON cs.OrderNo=dl.OrderNo AND cs.SerialNo=dl.SerialNo "
                           "LEFT JOIN JBClothBarCode b ON b.GoodsNo=dl.GoodsNo AND b.ColorNo=cs.ColorNo AND b.SizeNo=cs.SizeNo%4 "
                           "WHERE cs.OrderNo=? ORDER BY cs.SerialNo, cs.ColorNo, cs.SizeNo, b.BarCode")
                .arg(kColumns, strBTableDetailCS, strBTableDetail, kJoins),
            Params{strBOrderNo});
    } else {
        dtsBarCode = goodsRows(strGoodsNo);
    }
    dbgBarCode->setDataset(&dtsBarCode);
    dbgBarCode->setColumns({
        GridColumn{QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 100, true, true},
        GridColumn{QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160, true, true},
        GridColumn{QStringLiteral("GoodsTypeName"), QStringLiteral("类别"), 80, true, true},
        GridColumn{QStringLiteral("BrandName"), QStringLiteral("品牌"), 80, true, true},
        GridColumn{QStringLiteral("PL"), QStringLiteral("皮料"), 70, true, true},
        GridColumn{QStringLiteral("BarCode"), QStringLiteral("条形码"), 130, true, true},
        GridColumn{QStringLiteral("ColorName"), QStringLiteral("颜色"), 70, true, true},
        GridColumn{QStringLiteral("SizeName"), QStringLiteral("尺码"), 60, true, true},
        GridColumn{QStringLiteral("Num"), QStringLiteral("打印数"), 60, true, false},
        GridColumn{QStringLiteral("BRefPrice"), QStringLiteral("参考进价"), 70, false, true},
        GridColumn{QStringLiteral("SRefPrice"), QStringLiteral("参考销价"), 70, true, true},
    });
}

// Appends without looking for lines already there: adding a goods with 4 barcodes twice gives 8
// lines. An unknown GoodsNo adds nothing.
void TfrmPrintBarcode::AddGoods(const QString &goodsNo)
{
    const Dataset rows = goodsRows(goodsNo);
    // Controls stay off for the whole loop, so the grid need not follow each appended row; the
    // enabling call below must match this one.
    dtsBarCode.disableControls();
    for (int r = 0; r < rows.rowCount(); ++r) {
        dtsBarCode.append();
        for (const QString &f : rows.fieldNames())
            dtsBarCode.setValue(f, rows.value(r, f));
        dtsBarCode.post();
    }
    dtsBarCode.enableControls();
}

// Expands the list into one row per label: lines with counts 2, 0 and 3 give 5 rows. The count is
// cut to a whole number, so 2.7 gives 2, and a zero or negative count gives no row. The list
// itself is not changed.
Dataset TfrmPrintBarcode::LabelCopies()
{
    Dataset copies;
    const QStringList fields = dtsBarCode.fieldNames();
    for (const QString &f : fields)
        copies.addField(f);
    // Without the right to see buy prices BRefPrice is emptied in the copies, so outputs built
    // from them do not carry it. The right is asked once for all rows.
    const bool buyPriceShown = HasModuleRight(BuyPriceViewModule);
    for (int r = 0; r < dtsBarCode.rowCount(); ++r) {
        const int n = int(report::toNumber(dtsBarCode.value(r, QStringLiteral("Num"))));
        for (int c = 0; c < n; ++c) {
            copies.append();
            for (const QString &f : fields)
                copies.setValue(f, dtsBarCode.value(r, f));
            // Each row now stands for a single label, so the line's original count must not be
            // carried along.
            copies.setValue(QStringLiteral("Num"), 1);
            if (!buyPriceShown)
                copies.setValue(QStringLiteral("BRefPrice"), QVariant());
            copies.post();
        }
    }
    copies.mergeChanges();
    return copies;
}

// ---- outputs

void TfrmPrintBarcode::suibtPrintMouseDown()
{
    // Opens the menu at the lower left corner of the button; the chosen entry is handled by
    // PrintMenuClick.
    suiPrintMenu->popup(suibtPrint->mapToGlobal(QPoint(0, suibtPrint->height())));
}

std::vector<report::DataSource> TfrmPrintBarcode::PrintSources()
{
    // Hands out the address of a member, not of a local, so the rows outlive this call.
    // PrintMenuClick must fill m_printRows before the base class asks for the sources.
    return {{QStringLiteral("Master"), &m_printRows, QStringLiteral("BarCode")}};
}

void TfrmPrintBarcode::PrintMenuClick(QAction *item)
{
    // Taken anew at each click, so counts edited since the last print are used.
    m_printRows = LabelCopies();
    // With no labels to print the command ends here, except for "Designer", since a template can
    // be edited without data.
    if (m_printRows.isEmpty() && item && item->objectName() != QLatin1String("Designer"))
        return;
    dtsBarCode.disableControls();
    try {
        TfrmRootDialog::PrintMenuClick(item);
    } catch (...) {
        // The controls are enabled on the failing path as well, or the grid would stay cut off
        // from its dataset after a print error.
        dtsBarCode.enableControls();
        throw;
    }
    dtsBarCode.enableControls();
}

QString TfrmPrintBarcode::LabelStoreFile()
{
    return QDir(programHome()).filePath(QStringLiteral("barcode.db"));
}

// The file may be absent: suiButton6Click then takes the default template from the database.
QString TfrmPrintBarcode::LabelTemplateFile()
{
    return QDir(programHome()).filePath(QStringLiteral("m.frf"));
}

// Prints without the menu, in three steps: the copies fill the local store, are read back under
// the list's field names, and are rendered with the template.
void TfrmPrintBarcode::suiButton6Click()
{
    const Dataset copies = LabelCopies();
    // The label store: one row per copy, replaced on every print.
    Connection store;
    ConnectParams params;
    params.file = LabelStoreFile();
    store.open(params);
    store.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS barcode (条形码 TEXT, 商品编号 TEXT, 商品名称 TEXT, 皮料 TEXT, 类别 TEXT, "
                              "品牌 TEXT, 颜色 TEXT, 尺码 TEXT, 参考进价 REAL, 参考销价 REAL)"));
    {
        // Clearing and refilling share one transaction, committed after the last row, so another
        // reader of the store does not find it half filled.
        Transaction t(store);
        store.exec(QStringLiteral("DELETE FROM barcode"));
        QStringList columns, marks;
        for (const auto &c : kStoreColumns) {
            columns << QString::fromUtf8(c[0]);
            marks << QStringLiteral("?");
        }
        // Prepared once and run for each copy. The values are bound by position, so column names,
        // marks and values must all be built in the order of kStoreColumns.
        Connection::Statement insert(store, QStringLiteral("INSERT INTO barcode (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')));
        for (int r = 0; r < copies.rowCount(); ++r) {
            Params row;
            for (const auto &c : kStoreColumns)
                row << copies.value(r, QString::fromLatin1(c[1]));
            insert.exec(row);
        }
        t.commit();
    }
    // The labels print from the store, through the label template beside the program or else
    // the form's default template; both read the list's field names.
    QStringList select;
    // Maps the Chinese column names back, for example "条形码 AS BarCode".
    for (const auto &c : kStoreColumns)
        select << QString::fromUtf8(c[0]) + QStringLiteral(" AS ") + QString::fromLatin1(c[1]);
    // The rows are held in the dataset from here on; the store is closed before the labels are
    // rendered.
    const Dataset labels = store.query(QStringLiteral("SELECT %1 FROM barcode").arg(select.join(u',')));
    store.close();
    // Report errors get their own message here; other exceptions pass on to RunGuarded around the
    // button's handler.
    try {
        QByteArray body;
        QFile file(LabelTemplateFile());
        if (file.exists()) {
            // A template file that exists but cannot be opened is an error and does not fall back
            // to the default template, which would print labels of another layout unnoticed.
            if (!file.open(QIODevice::ReadOnly))
                throw report::ReportError(QStringLiteral("无法读取标签模板：%1").arg(file.fileName()));
            body = file.readAll();
        } else {
            // If several templates of the module are marked as default, the one with the lowest
            // ReportNo is used.
            body = DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo=? AND IsDefault=1 ORDER BY ReportNo"),
                                                Params{strModuleNo}).toByteArray();
        }
        InstallReportServices();
        QHash<QString, QString> variables;
        SetReportOperatorVariable(variables);
        PrintOrPreview(report::render(report::ReportTemplate::fromXml(body), {{QStringLiteral("Master"), &labels}}, variables), false, this);
    } catch (const report::ReportError &e) {
        ShowMessageBox(QStringLiteral("打印出错！原因：") + e.text(), QString(), QMessageBox::Critical);
    }
}

// Writes one sheet row per label, so a line with count 3 appears three times.
void TfrmPrintBarcode::suiButton1Click()
{
    if (dtsBarCode.isEmpty()) {
        ShowHintBox(QStringLiteral("数据为空，不能导出"));
        return;
    }
    const Dataset copies = LabelCopies();
    Dataset sheet;
    QStringList captions;
    // The copies are rebuilt field by field to give the sheet the order of kExcelColumns and to
    // leave Num out. Fields and captions are filled in the same pass, so each caption stays with
    // its column.
    for (const auto &c : kExcelColumns) {
        sheet.addField(QString::fromLatin1(c[0]));
        captions << QString::fromUtf8(c[1]);
    }
    for (int r = 0; r < copies.rowCount(); ++r) {
        sheet.append();
        for (const auto &c : kExcelColumns)
            sheet.setValue(QString::fromLatin1(c[0]), copies.value(r, QString::fromLatin1(c[0])));
        sheet.post();
    }
    const QString file = AskXlsFileName(this, QStringLiteral("导出文件"));
    if (file.isEmpty())
        return;
    ExportDatasetToXls(file, true, sheet, captions);
}

// Writes five text files side by side, one per label property; line n of each file belongs to the
// same label.
void TfrmPrintBarcode::suiButton5Click()
{
    const QString chosen = AskSaveFileName(this, QStringLiteral("导出文本"), QStringLiteral("文本文件(*.txt)"));
    if (chosen.isEmpty())
        return;
    // Only the folder of the chosen name is used. The files have fixed names and replace those of
    // an earlier export there.
    const QDir folder = QFileInfo(chosen).absoluteDir();
    const Dataset copies = LabelCopies();
    // The functions refer to the local copies and so are usable only inside this method.
    const struct {
        const char *file = nullptr;
        std::function<QString(int)> text;
    } outputs[] = {
        {"Style.txt", [&](int r) { return copies.value(r, QStringLiteral("GoodsCode")).toString(); }},
        {"Price.txt", [&](int r) { return report::toText(copies.value(r, QStringLiteral("SRefPrice")).isNull() ? QVariant() : QVariant(copies.value(r, QStringLiteral("SRefPrice")).toDouble())); }},
        {"Color.txt", [&](int r) { return copies.value(r, QStringLiteral("ColorName")).toString(); }},
        {"Size.txt", [&](int r) { return copies.value(r, QStringLiteral("SizeName")).toString(); }},
        {"BarCode.txt", [&](int r) { return copies.value(r, QStringLiteral("BarCode")).toString(); }},
    };
    for (const auto &out : outputs) {
        // Each file is put together in memory as GBK text with Windows line ends, then written in
        // one go and checked against its full length. An empty value still takes a line, which
        // keeps the files in step.
        QByteArray bytes;
        for (int r = 0; r < copies.rowCount(); ++r)
            bytes += ToGbk(out.text(r)) + "\r\n";
        QFile f(folder.filePath(QLatin1String(out.file)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            ShowErrorBox(QStringLiteral("无法写入文件：%1").arg(f.fileName()));
            // The export stops at the first file that fails; files written before it stay on disk.
            return;
        }
    }
    // The number shown counts labels, not list lines or files.
    ShowHintBox(QStringLiteral("共导出%1 个条码数据！").arg(copies.rowCount()));
}

// Exports every barcode in the table, whatever the list shows; the print counts play no part and
// Quantity is written as 0 in each record.
void TfrmPrintBarcode::suiButton7Click()
{
    const Dataset rows = DMFM().PADOConnetion1.query(
        QStringLiteral("SELECT a.GoodsNo, a.BarCode, a.ColorNo, a.SizeNo, b.GoodsCode, b.GoodsName, c.ColorName, d.SizeName, 0 AS Quantity "
                       "FROM JBClothBarCode a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo LEFT JOIN JBColor c ON a.ColorNo=c.ColorNo "
                       "LEFT JOIN JBSize d ON a.SizeNo=d.SizeNo ORDER BY a.GoodsNo, a.ColorNo, a.SizeNo, a.BarCode"));
    QString file = AskSaveFileName(this, QStringLiteral("导出文件"), QStringLiteral("XML Files(*.XML)"));
    if (file.isEmpty())
        return;
    // The ending is added after the dialog, so the file written can have a longer name than the
    // one typed.
    file = withEnding(file, QStringLiteral(".xml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowErrorBox(QStringLiteral("无法写入文件：%1").arg(file));
        return;
    }
    QXmlStreamWriter xml(&f);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Record"));
    // These names serve both as query fields and as element names, so a name added here must also
    // be selected above. Each row becomes a ReNo element inside Record.
    const QStringList fields = {QStringLiteral("GoodsNo"),  QStringLiteral("BarCode"),   QStringLiteral("ColorNo"),
                                QStringLiteral("SizeNo"),   QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                QStringLiteral("ColorName"), QStringLiteral("SizeName"), QStringLiteral("Quantity")};
    for (int r = 0; r < rows.rowCount(); ++r) {
        xml.writeStartElement(QStringLiteral("ReNo"));
        for (const QString &field : fields)
            xml.writeTextElement(field, report::toText(rows.value(r, field)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
}

// A typed code that matches exactly adds its goods at once; empty or other text opens the picker.
// StopFlag is a condition of the picker alone, not of the exact match.
void TfrmPrintBarcode::suiButton4Click()
{
    const QString text = suiEdtGoods->text().trimmed();
    const QVariant hit = text.isEmpty() ? QVariant()
                                        : DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT GoodsNo FROM JBGoods WHERE GoodsCode=?"), Params{text});
    // Both no matching row and a null GoodsNo lead on to the picker.
    if (hit.isValid() && !hit.isNull()) {
        AddGoods(hit.toString());
        return;
    }
    // Anything but an exact code is chosen in the multi-select goods picker: each goods picked
    // adds its barcodes.
    PickGoods(this, text, QStringLiteral(" a.StopFlag=0"), [this](const QString &goodsNo, int) { AddGoods(goodsNo); });
}

void TfrmPrintBarcode::suiButton2Click()
{
    // Takes the line out of the list only; this class does not write the list back to the
    // database.
    if (!dtsBarCode.isEmpty())
        dtsBarCode.deleteRow();
}

void TfrmPrintBarcode::suiButton3Click()
{
    close();
}

void RegisterLabelForms(core::FormRegistry &registry)
{
    // Registered through its own factory because the form needs a starting goods.
    // PrintDocumentBarcodes opens the same registration, and its document fields then take
    // precedence in loadList.
    registry.registerForm(QStringLiteral("TfrmPrintBarcode"), [](const FormCreateArgs &args) -> QWidget * {
        auto *form = new TfrmPrintBarcode(args);
        // The main menu's command opens the labels of the goods numbered "01", if any.
        form->strGoodsNo = QStringLiteral("01");
        return form;
    });
}

// The detail table must have OrderNo, SerialNo and GoodsNo, and the colour-size table OrderNo,
// SerialNo, ColorNo, SizeNo and Quantity, as loadList joins and selects by these names.
void PrintDocumentBarcodes(QWidget *owner, bool hasColorSizeRows, const QString &detailTable, const QString &csTable, const QString &orderNo)
{
    if (!hasColorSizeRows) {
        ShowHintBox(QStringLiteral("数据为空，没有条码！"));
        return;
    }
    // The callback gets the created form and passes the document on to it; loadList reads these
    // fields when the form is shown.
    core::formRegistry().runModal(QStringLiteral("TfrmPrintBarcode"), owner, [&](QWidget *w) {
        if (auto *labels = dynamic_cast<TfrmPrintBarcode *>(w)) {
            labels->strBTableDetail = detailTable;
            labels->strBTableDetailCS = csTable;
            labels->strBOrderNo = orderNo;
        }
    });
}

} // namespace tavro::masterdata

#include "tavro/masterdata/moc_printbarcode.cpp"
