/*
 * Runs the stock counts of a store: a sheet counted goods by goods, a whole-store count whose
 * lines are loaded in one go, and an entry sheet that feeds a whole-store count. On the first
 * sheet a new goods line gets its book quantity, and a typed RealQuantity passes through
 * LineAmountChange, setDifferences and mergeRepeatedGoods before the sheet is approved. On the
 * second, the lines are loaded, entries are summed into the stored count by a button, and approval
 * follows. Lines (dtsDetail) and their colour and size cells (dtsDetailCS) are tied only by
 * SerialNo, so code that drops or renumbers a line must treat its cells alike. Field handlers are
 * suspended around bulk writes, because a change of RealQuantity can open a question.
 */
#include "stockcounts.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/billno.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/core/rootreport.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/documentforms/loginsession.h"
#include "tavro/documents/document.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/platform/sqltext.h"
#include "tavro/services/goodsline.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDataStream>
#include <QKeyEvent>
#include <QTableView>
#include <QFile>
#include <QToolBar>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavro::warehouse {

using namespace tavro::core;
using namespace tavro::documentforms;

// ============================================================== dialogs

TfrmCountChoice::TfrmCountChoice(QWidget *parent, const char *name, const QString &caption, const QString &title, const QString &first,
                                 const QString &second)
    : QDialog(parent)
{
    // The first option starts checked, so confirming without touching anything answers 0.
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    rgrpCheckOptions = new QGroupBox(title, this);
    rgrpCheckOptions->setObjectName(QStringLiteral("rgrpCheckOptions"));
    auto *group = new QVBoxLayout(rgrpCheckOptions);
    item0 = new QRadioButton(first, rgrpCheckOptions);
    item1 = new QRadioButton(second, rgrpCheckOptions);
    item0->setChecked(true);
    group->addWidget(item0);
    group->addWidget(item1);
    layout->addWidget(rgrpCheckOptions);
    auto *buttons = new QHBoxLayout;
    suiButton1 = new QPushButton(QStringLiteral("确定"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("取消"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    buttons->addStretch();
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    layout->addLayout(buttons);
    // The answer is stored before accept() closes the dialog, because askChoice reads intResult
    // afterwards. Cancelling writes nothing, which leaves intResult at its starting value.
    connect(suiButton1, &QPushButton::clicked, this, [this] {
        intResult = item1->isChecked() ? 1 : 0;
        accept();
    });
    connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

// Answer 0 is the partial count, where goods that were not counted keep their stock; answer 1 is
// the full count, where their stock is cleared to zero. TfrmCKCheck::ApproveOrder relies on this
// order when it compares with 1.
TfrmCountChoice *newCheckMethodDialog(QWidget *parent)
{
    return new TfrmCountChoice(parent, "frmCheckMethod", QStringLiteral("选择盘点方法"), QStringLiteral("盘点方式选择"),
                               QStringLiteral("商品部分盘点（没有盘到的商品库存保持不变）"), QStringLiteral("商品全部盘点（没有盘到的商品库存清为零）"));
}

// Answer 0 adds the earlier count to the new one, answer 1 lets the new count replace it.
// mergeRepeatedGoods tests these numbers, so the two texts must not change places.
TfrmCountChoice *newCheckOptionsDialog(QWidget *parent)
{
    return new TfrmCountChoice(parent, "frmCKCheckOptions", QStringLiteral("选择操作方式"), QStringLiteral("该商品已存在盘点记录，请选择操作方式："),
                               QStringLiteral("累加原来的盘点数量"), QStringLiteral("覆盖原来的盘点数量"));
}

namespace {

// Runs a choice dialog through the program's modal helper; -1 when cancelled.
int askChoice(TfrmCountChoice *dialog)
{
    // The dialog has a parent but is owned here, so it goes away at return and does not pile up
    // under the window. The result is read before the owner destroys it.
    std::unique_ptr<TfrmCountChoice> owned(dialog);
    ShowModalForm(dialog);
    return dialog->intResult;
}

// The box displays a header field the operator cannot type into. It is created and bound only; the
// caller still has to place it with PlaceHeaderControls.
QLineEdit *timeEdit(TfrmStockBill *w, const char *name, const QString &field)
{
    auto *e = new QLineEdit(w->pnlMain);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setProperty("tavroAlwaysReadOnly", true);
    w->binder->bind(e, field);
    return e;
}

const QString kTillSalesOpen = QStringLiteral("盘点前请先日结算您的零售数据,并且盘点时请盘确认您已停止任何业务！");
const QString kUnapprovedHint = QStringLiteral("有对应的仓库单据未审核，建议先审核未审核单据再盘点！");

} // namespace

// Opens the document list filtered to the unapproved documents of one store and runs its query. It
// needs a window with a CommandMenu as direct child; with a null widget or no such menu it returns
// without a message.
void ShowUnapprovedStoreDocuments(QWidget *from, const QString &storeNo)
{
    QWidget *main = from ? from->window() : nullptr;
    auto *menu = main ? main->findChild<CommandMenu *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!menu)
        return;
    const QString className = QStringLiteral("TfrmQryAllOrderMsg");
    // A list that is already open is closed first, so the dates and the filter below are applied
    // to a newly opened one.
    formRegistry().closeOpenForm(className, menu->host());
    auto *report = qobject_cast<TfrmRootReport *>(formRegistry().openSingle(className, menu->host(), from, FormCreateArgs()).form);
    if (!report)
        return;
    // The list shows what its dates select: they reach back to the oldest unapproved document of
    // the store (and on to the newest), so that every one the warning speaks of is listed.
    const QString where = QStringLiteral("COALESCE(StoreNo,'')=") + sql::quote(storeNo) + QStringLiteral(" AND COALESCE(CheckFlag,0)=0");
    const Dataset span = sharedConnection().query(
        QStringLiteral("SELECT MIN(OrderDate) AS First, MAX(OrderDate) AS Last FROM V_JXCAllOrder WHERE ") + where);
    if (report->dtBeginDate && report->dtEndDate && !span.isEmpty()) {
        // With no matching document the aggregate query still returns one row, of nulls, hence the
        // isValid tests. The range is only ever widened: if the list shows the 10th to the 20th
        // and the documents run from the 3rd to the 15th, the start moves to the 3rd and the end
        // stays at the 20th.
        const QDate first = span.toDateTime(QStringLiteral("First")).date(), last = span.toDateTime(QStringLiteral("Last")).date();
        if (first.isValid() && (!report->dtBeginDate->date().isValid() || first < report->dtBeginDate->date()))
            report->dtBeginDate->setDate(first);
        if (last.isValid() && (!report->dtEndDate->date().isValid() || last > report->dtEndDate->date()))
            report->dtEndDate->setDate(last);
    }
    // The filter is the same condition that gave the date span, so both speak of the same
    // documents. It has to be in place before the query button is clicked.
    report->HandFilter(where, {}, true);
    report->suiBtQuery->click();
}

// ============================================================== TfrmCKCheck

TfrmCKCheck::TfrmCKCheck(const FormCreateArgs &args)
    : TfrmStockBill(args, documents::stockCheckKind(), QStringLiteral("仓库盘点单（方法1）"), QStringLiteral("盘点仓库"))
{
    suidbBeginTime = timeEdit(this, "suidbBeginTime", QStringLiteral("BeginTime"));
    PlaceHeaderControls(QStringLiteral("开始时间"), 1, 1, {suidbBeginTime});
    suidbEndTime = timeEdit(this, "suidbEndTime", QStringLiteral("EndTime"));
    PlaceHeaderControls(QStringLiteral("结束时间"), 1, 2, {suidbEndTime});
    PlaceCommonRows(2);
    // The object names do not tell the roles: suitbCopyOrder reads the saved files into the sheet,
    // suitbRed writes them.
    suitbCopyOrder = new QAction(QStringLiteral("导入数据集"), this);
    suitbCopyOrder->setObjectName(QStringLiteral("suitbCopyOrder"));
    suitbRed = new QAction(QStringLiteral("导出数据集"), this);
    suitbRed->setObjectName(QStringLiteral("suitbRed"));
    connect(suitbCopyOrder, &QAction::triggered, this, [this] { suitbCopyOrderClick(); });
    connect(suitbRed, &QAction::triggered, this, [this] { suitbRedClick(); });
    suitbHead->addAction(suitbCopyOrder);
    suitbHead->addAction(suitbRed);
    connect(dbgDetail, &DataGrid::cellDoubleClicked, this, [this](int r, int c) { RunAction([this, r, c] { countCellsClick(r, c); }); });
}

// Opens the colour and size matrix for the double-clicked quantity. The cursor is moved first,
// because colorSizeLine and EditLineColorSize work on the current line; a negative row leaves the
// cursor where it is.
void TfrmCKCheck::countCellsClick(int row, int column)
{
    if (row >= 0)
        dtsDetail.moveTo(row);
    if (!colorSizeLine())
        return;
    const QString field = fieldAt(column);
    if (field.compare(QLatin1String("RealQuantity"), Qt::CaseInsensitive) == 0)
        EditLineColorSize(QStringLiteral("RealQuantity"), ColorSizeEditMode());
    else if (field.compare(QLatin1String("AccountQuantity"), Qt::CaseInsensitive) == 0 || field.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0)
        EditLineColorSize(fieldAt(column), 0);
}

// Gives the keyboard the same way into the matrix as the double click. On a line kept by colour
// and size the counted total must come from its cells, so typing straight into RealQuantity is
// swallowed with a hint. Other lines fall through to the base and can be typed in directly.
bool TfrmCKCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == dbgDetail->view() && colorSizeLine()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString field = fieldAt(dbgDetail->view()->currentIndex().column());
        const bool counted = field.compare(QLatin1String("RealQuantity"), Qt::CaseInsensitive) == 0;
        const bool book = field.compare(QLatin1String("AccountQuantity"), Qt::CaseInsensitive) == 0;
        if ((counted || book) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            RunAction([this, field] { EditLineColorSize(field, ColorSizeEditMode()); });
            return true;
        }
        // Keys that produce text are stopped, while arrow keys, which have none, pass. Tab is
        // named apart because it carries a text of its own and must still leave the cell.
        if (counted && !key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            ShowHintBox(QStringLiteral("请双击或按回车录入颜色尺码数量！"));
            return true;
        }
    }
    return TfrmStockBill::eventFilter(watched, event);
}

namespace {

// Header, lines, cells: export and import both address the files by this index, so the order must
// stay the same on both sides.
const char *const kSheetFiles[] = {"dtsMain.tmp", "dtsDetail.tmp", "dtsDetailCS.tmp"};

// The names are fixed, so a new export replaces the previous one and an import takes whatever was
// exported last.
QString sheetFile(int i)
{
    return programFolder(QStringLiteral("Temp")) + QLatin1Char('/') + QLatin1String(kSheetFiles[i]);
}

// A dataset as its field names and typed values.
void writeSheet(const Dataset &ds, const QString &name)
{
    // Writes the field names, the row count and then the values row by row without separators; 2
    // rows of 3 fields give 6 values after the count. readSheet depends on exactly this order.
    // Both sides use the default stream version, so a version set on one side must be set on the
    // other.
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("无法写入文件%1：%2").arg(name, f.errorString()));
    QDataStream out(&f);
    out << ds.fieldNames() << qint32(ds.rowCount());
    for (int r = 0; r < ds.rowCount(); ++r)
        for (int c = 0; c < ds.fieldCount(); ++c)
            out << ds.value(r, c);
}

Dataset readSheet(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件%1：%2").arg(name, f.errorString()));
    QDataStream in(&f);
    QStringList fields;
    qint32 rows = 0;
    in >> fields >> rows;
    // Fields are created from the names in the file, so the columns need not match those of the
    // sheet at this point.
    Dataset ds;
    for (const QString &field : fields)
        ds.addField(field);
    // A file that ends early sets the stream status and stops the loop, whatever row count it
    // announced. The error thrown afterwards discards the rows read so far, so a half-read file
    // never reaches the caller.
    for (int r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
        ds.append();
        for (const QString &field : fields) {
            QVariant v;
            in >> v;
            ds.setValue(field, v);
        }
        ds.post();
    }
    if (in.status() != QDataStream::Ok)
        throw DbError(QStringLiteral("文件%1已损坏！").arg(name));
    return ds;
}

} // namespace

void TfrmCKCheck::suitbRedClick()
{
    try {
        // The file holds what the window shows: a figure the operator may not see, masked.
        const Dataset *sets[] = {&dtsMain, &dtsDetail, &dtsDetailCS};
        // One index picks both the dataset and its file, so the array above must keep the order of
        // kSheetFiles.
        for (int i = 0; i < 3; ++i)
            writeSheet(ShownCopy(*sets[i]), sheetFile(i));
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
    }
}

// Adds an exported count to the sheet being edited. All three files are read into local datasets
// before the sheet is touched, so a missing or damaged file leaves it as it was.
void TfrmCKCheck::suitbCopyOrderClick()
{
    if (!Editing()) {
        ShowMessageBox(QStringLiteral("单据不是在编辑状态，不能输入货品！"), QString(), QMessageBox::Information);
        return;
    }
    Dataset header, lines, cells;
    try {
        header = readSheet(sheetFile(0));
        lines = readSheet(sheetFile(1));
        cells = readSheet(sheetFile(2));
        // A masked figure comes in as no figure: the count's own rules fill it.
        for (Dataset *ds : {&header, &lines, &cells})
            for (int r = 0; r < ds->rowCount(); ++r)
                for (const QString &f : ds->fieldNames())
                    if (ds->value(r, f).toString() == PriceMaskedFormat)
                        ds->setValue(r, f, QVariant());
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
        return;
    }
    // The number is kept aside now because copying the header row may overwrite it with that of
    // the exported sheet.
    const QString no = HeaderText(QStringLiteral("OrderNo"));
    // Without this, writing RealQuantity on the imported lines could run the handler set in
    // dtsDetailAfterOpen and ask about repeated goods in the middle of the import. The three
    // resume calls below must match.
    dtsMain.suspendHandlers();
    dtsDetail.suspendHandlers();
    dtsDetailCS.suspendHandlers();
    if (!header.isEmpty())
        CopyCurrentRow(header, dtsMain);
    // the sheet keeps its own number; its rows take it at the save
    dtsMain.setValue(QStringLiteral("OrderNo"), no);
    dtsMain.post();
    // Lines without goods are removed from both sides before the numbering starts, so they do not
    // push the offset up. Rows are walked from the end because a deletion shifts the ones after
    // it.
    for (Dataset *ds : {&lines, &dtsDetail})
        for (int r = ds->rowCount() - 1; r >= 0; --r)
            if (ds->value(r, QStringLiteral("GoodsNo")).toString().isEmpty()) {
                ds->moveTo(r);
                ds->deleteRow();
            }
    // The file's lines follow the sheet's own, numbered on from them with their cells.
    const int offset = int(MaxIntInDataset(dtsDetail, QStringLiteral("SerialNo")));
    for (Dataset *ds : {&lines, &cells})
        if (offset > 0 && ds->hasField(QStringLiteral("SerialNo")))
            for (int r = 0; r < ds->rowCount(); ++r)
                ds->setValue(r, QStringLiteral("SerialNo"), ds->value(r, QStringLiteral("SerialNo")).toInt() + offset);
    if (!lines.isEmpty()) {
        AppendRowsFrom(lines, dtsDetail);
        dtsDetail.post();
    }
    if (!cells.isEmpty()) {
        AppendRowsFrom(cells, dtsDetailCS);
        dtsDetailCS.post();
    }
    dtsMain.resumeHandlers();
    dtsDetail.resumeHandlers();
    dtsDetailCS.resumeHandlers();
    // The counter is taken from the merged lines, 6 in a sheet of 4 lines that received 2 more, so
    // that later numbers do not collide with imported ones.
    intSeria = int(MaxIntInDataset(dtsDetail, QStringLiteral("SerialNo")));
    PadLines();
}

// The till check comes before the base call, so a refused count never starts a new record.
void TfrmCKCheck::bAddExecute()
{
    if (documents::HasOpenTillSales(sharedConnection())) {
        ShowHintBox(kTillSalesOpen);
        return;
    }
    TfrmStockBill::bAddExecute();
}

// Hooks the counted quantity of a line. The order inside the handler matters: LineAmountChange
// first settles the line and its cells, then countPosted may merge it with another line of the
// same goods.
void TfrmCKCheck::dtsDetailAfterOpen()
{
    TfrmStockBill::dtsDetailAfterOpen();
    if (dtsDetail.hasField(QStringLiteral("RealQuantity")))
        dtsDetail.setFieldHandler(QStringLiteral("RealQuantity"), [this](Dataset &, const QString &f) {
            LineAmountChange(f);
            countPosted();
        });
}

// Looks for a repeated goods once a count has been entered. Merging writes RealQuantity itself,
// which can call the handler again; m_merging stops that second round, and it is cleared on an
// exception too, since otherwise no later count would be merged.
void TfrmCKCheck::countPosted()
{
    if (m_merging || dtsDetail.isEmpty() || dtsDetail.isNull(QStringLiteral("GoodsNo")))
        return;
    // The line is posted before the merge, which moves the cursor and deletes rows.
    dtsDetail.post();
    m_merging = true;
    try {
        mergeRepeatedGoods();
    } catch (...) {
        m_merging = false;
        throw;
    }
    m_merging = false;
}

// Fills a new line with the book stock of its goods and a count of zero. The book stock depends on
// the store, so without a store the line is taken out again.
void TfrmCKCheck::AfterGoodsLineAdded()
{
    TfrmStockBill::AfterGoodsLineAdded();
    const QString store = HeaderText(QStringLiteral("StoreNo"));
    if (store.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择盘点仓库！"));
        dtsDetail.deleteRow();
        return;
    }
    // The flag is raised before the notice, so adding further goods does not repeat it. While the
    // goods picker is open the store is only noted, and OpenGoodsPicker shows the notice once the
    // picker has closed.
    if (!blnHasHint && !IsFormOpen(QStringLiteral("frmQryAllOrderMsg")) && documents::HasUnapprovedStoreDocuments(sharedConnection(), store, false)) {
        blnHasHint = true;
        if (m_picking)
            m_noticeStore = store;
        else
            noticeUnapprovedDocuments(store);
    }
    // Cells already stored under this SerialNo are removed first; otherwise the rows appended next
    // would stand beside them and the line would hold its book stock twice.
    const int serial = dtsDetail.toInt(QStringLiteral("SerialNo"));
    dtsDetailCS.suspendHandlers();
    for (int r = dtsDetailCS.rowCount() - 1; r >= 0; --r)
        if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial) {
            dtsDetailCS.moveTo(r);
            dtsDetailCS.deleteRow();
        }
    const double book = documents::AppendBookQuantity(sharedConnection(), store, dtsDetail.text(QStringLiteral("GoodsNo")), HeaderText(QStringLiteral("OrderNo")),
                                                      serial, dtsDetailCS);
    dtsDetailCS.resumeHandlers();
    // Nothing is counted yet, so the whole book stock appears as missing: 12 pieces at a CKPrice
    // of 5 give Quantity -12 and CKAmount -60. Handlers are off because setting RealQuantity to 0
    // would otherwise count as an entered count and could bring up the merge question.
    dtsDetail.suspendHandlers();
    dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("AccountQuantity"), book);
    dtsDetail.setValue(QStringLiteral("RealQuantity"), 0.0);
    dtsDetail.setValue(QStringLiteral("Quantity"), -book);
    dtsDetail.setValue(QStringLiteral("CKAmount"), -book * dtsDetail.toDouble(QStringLiteral("CKPrice")));
    dtsDetail.post();
    dtsDetail.resumeHandlers();
}

// Marks the time the picker is open, so that AfterGoodsLineAdded holds back its notice instead of
// opening another window over the picker. The mark is removed on an exception as well.
void TfrmCKCheck::OpenGoodsPicker(const QString &text)
{
    m_picking = true;
    try {
        TfrmStockBill::OpenGoodsPicker(text);
    } catch (...) {
        m_picking = false;
        throw;
    }
    m_picking = false;
    // Taking the store also clears it, so the held notice appears once and not again after the
    // next picking.
    const QString store = std::exchange(m_noticeStore, QString());
    if (!store.isEmpty())
        noticeUnapprovedDocuments(store);
}

void TfrmCKCheck::noticeUnapprovedDocuments(const QString &store)
{
    ShowHintBox(kUnapprovedHint);
    ShowUnapprovedStoreDocuments(this, store);
}

// Sets the difference on each cell of one line as counted minus book: 7 counted against 10 gives
// -3. For goods with CSOptions 0 the line's own figures are copied into the cell first, so the
// line must be up to date before this is called.
void TfrmCKCheck::setDifferences(int serial)
{
    // A goods without colours and sizes has one generic row, which mirrors its line.
    const bool generic = dtsDetail.hasField(QStringLiteral("CSOptions")) && dtsDetail.toInt(QStringLiteral("CSOptions")) == 0;
    dtsDetailCS.suspendHandlers();
    for (int r = 0; r < dtsDetailCS.rowCount(); ++r) {
        if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() != serial)
            continue;
        if (generic) {
            dtsDetailCS.setValue(r, QStringLiteral("AccountQuantity"), dtsDetail.toDouble(QStringLiteral("AccountQuantity")));
            dtsDetailCS.setValue(r, QStringLiteral("RealQuantity"), dtsDetail.toDouble(QStringLiteral("RealQuantity")));
        }
        dtsDetailCS.setValue(r, QStringLiteral("Quantity"), dtsDetailCS.value(r, QStringLiteral("RealQuantity")).toDouble()
                                                               - dtsDetailCS.value(r, QStringLiteral("AccountQuantity")).toDouble());
    }
    dtsDetailCS.resumeHandlers();
}

// Recomputes what follows from a line's counted and book quantity. With 9 counted, 12 on the books
// and a CKPrice of 5, Quantity becomes -3 and CKAmount -15; a surplus gives positive figures.
// Handlers are suspended so these writes do not call back into the calculation.
void TfrmCKCheck::LineAmountChange(const QString &field)
{
    if (dtsDetail.isEmpty() || dtsDetail.isNull(QStringLiteral("GoodsNo")))
        return;
    dtsDetail.suspendHandlers();
    const double real = dtsDetail.toDouble(QStringLiteral("RealQuantity"));
    const double diff = real - dtsDetail.toDouble(QStringLiteral("AccountQuantity"));
    dtsDetail.setValue(QStringLiteral("Quantity"), diff);
    dtsDetail.setValue(QStringLiteral("CKAmount"), diff * dtsDetail.toDouble(QStringLiteral("CKPrice")));
    // The quantity in units depends on the count alone, so a change of another field leaves it
    // untouched. A missing UnitRate is taken as 1.
    if (field.compare(QLatin1String("RealQuantity"), Qt::CaseInsensitive) == 0 && dtsDetail.hasField(QStringLiteral("UnitQuantity"))) {
        const double rate = dtsDetail.isNull(QStringLiteral("UnitRate")) ? 1 : dtsDetail.toDouble(QStringLiteral("UnitRate"));
        const double unitQty = services::UnitQuantityOf(real, rate);
        dtsDetail.setValue(QStringLiteral("UnitQuantity"), unitQty);
        dtsDetail.setValue(QStringLiteral("MixUnit"), services::MixUnitText(unitQty, dtsDetail.text(QStringLiteral("Unit"))));
    }
    dtsDetail.resumeHandlers();
    // Comes last because setDifferences copies the line's figures for goods without colours and
    // sizes.
    setDifferences(dtsDetail.toInt(QStringLiteral("SerialNo")));
}

// Keeps one line per goods when a counted goods is already on the sheet. The line just counted
// survives and the other one is removed, after its count has been added to the new one or given
// up, as the operator chooses.
void TfrmCKCheck::mergeRepeatedGoods()
{
    const QString goods = dtsDetail.text(QStringLiteral("GoodsNo"));
    const int current = dtsDetail.recNo();
    const int serial = dtsDetail.toInt(QStringLiteral("SerialNo"));
    int earlier = -1;
    // The first other row with the same goods is taken as the earlier one, wherever it stands; it
    // may even lie below the current line.
    for (int r = 0; r < dtsDetail.rowCount(); ++r)
        if (r != current && dtsDetail.value(r, QStringLiteral("GoodsNo")).toString() == goods) {
            earlier = r;
            break;
        }
    if (earlier < 0)
        return;
    const int choice = askChoice(newCheckOptionsDialog(this));
    // Removes a line together with its cells. The SerialNo is read first, as it is the only link
    // to the cells and is gone once the line is deleted.
    auto dropLine = [this](int row) {
        const int s = dtsDetail.value(row, QStringLiteral("SerialNo")).toInt();
        for (int r = dtsDetailCS.rowCount() - 1; r >= 0; --r)
            if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == s) {
                dtsDetailCS.moveTo(r);
                dtsDetailCS.deleteRow();
            }
        dtsDetail.moveTo(row);
        dtsDetail.deleteRow();
    };
    // Cancelling withdraws the new line and leaves the earlier count as it was.
    if (choice < 0) {
        dropLine(current);
        return;
    }
    // These figures are read now because the earlier line is deleted before they are used.
    const int earlierSerial = dtsDetail.value(earlier, QStringLiteral("SerialNo")).toInt();
    const double earlierReal = dtsDetail.value(earlier, QStringLiteral("RealQuantity")).toDouble();
    // Goods with CSOptions 0 skip the cell merge: their single cell is copied from the line by the
    // LineAmountChange call at the end.
    if (choice == 0 && !(dtsDetail.hasField(QStringLiteral("CSOptions")) && dtsDetail.toInt(QStringLiteral("CSOptions")) == 0)) {
        // The earlier count per colour and size goes into the new line's rows.
        for (int r = 0; r < dtsDetailCS.rowCount(); ++r) {
            // Cells appended further down carry the new line's SerialNo, so this test skips them
            // even though the loop runs on into them.
            if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() != earlierSerial)
                continue;
            const QString color = dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString();
            const QString size = dtsDetailCS.value(r, QStringLiteral("SizeNo")).toString();
            const double counted = dtsDetailCS.value(r, QStringLiteral("RealQuantity")).toDouble();
            bool found = false;
            // Colour and size together identify a cell. An earlier count of 4 and a new one of 3
            // for the same pair give 7 in the new line's cell.
            for (int n = 0; n < dtsDetailCS.rowCount() && !found; ++n) {
                if (dtsDetailCS.value(n, QStringLiteral("SerialNo")).toInt() == serial && dtsDetailCS.value(n, QStringLiteral("ColorNo")).toString() == color
                    && dtsDetailCS.value(n, QStringLiteral("SizeNo")).toString() == size) {
                    dtsDetailCS.setValue(n, QStringLiteral("RealQuantity"), dtsDetailCS.value(n, QStringLiteral("RealQuantity")).toDouble() + counted);
                    found = true;
                }
            }
            // A pair counted earlier but missing from the new line gets its own cell with book
            // quantity 0, so the earlier count is not lost.
            if (!found) {
                const QVariant order = dtsDetailCS.value(r, QStringLiteral("OrderNo"));
                dtsDetailCS.append();
                dtsDetailCS.setValue(QStringLiteral("OrderNo"), order);
                dtsDetailCS.setValue(QStringLiteral("SerialNo"), serial);
                dtsDetailCS.setValue(QStringLiteral("ColorNo"), color);
                dtsDetailCS.setValue(QStringLiteral("SizeNo"), size);
                dtsDetailCS.setValue(QStringLiteral("AccountQuantity"), 0.0);
                dtsDetailCS.setValue(QStringLiteral("RealQuantity"), counted);
                dtsDetailCS.post();
            }
        }
    }
    // The earlier line goes in both cases; when overwriting, this removal is all that happens to
    // the old count.
    dropLine(earlier);
    // The deletion has shifted rows and cursor, so the surviving line is found again by its
    // SerialNo.
    for (int r = 0; r < dtsDetail.rowCount(); ++r)
        if (dtsDetail.value(r, QStringLiteral("SerialNo")).toInt() == serial) {
            dtsDetail.moveTo(r);
            break;
        }
    // Adds the earlier total to the line, 3 + 4 = 7, in step with the cells merged above. The
    // change of RealQuantity cannot start another merge, because countPosted holds m_merging.
    if (choice == 0) {
        dtsDetail.edit();
        dtsDetail.setValue(QStringLiteral("RealQuantity"), dtsDetail.toDouble(QStringLiteral("RealQuantity")) + earlierReal);
        dtsDetail.post();
    }
    // Brings difference, amount, units and cells into line with the final count, for the added and
    // the overwritten case alike.
    LineAmountChange(QStringLiteral("RealQuantity"));
}

// Asks how uncounted goods are to be treated, then approves. An empty number, an approved sheet
// and a cancelled question all return with errorText empty: the first two have shown their own
// message, and cancelling needs none.
void TfrmCKCheck::ApproveOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    if (HeaderText(QStringLiteral("OrderNo")).isEmpty()) {
        ShowMessageBox(QStringLiteral("空单不能审核！"), QString(), QMessageBox::Information);
        return;
    }
    if (dtsMain.toInt(QStringLiteral("CheckFlag")) == 1) {
        ShowMessageBox(QStringLiteral("该单已审核，不能再次审核。"), QString(), QMessageBox::Information);
        return;
    }
    const int method = askChoice(newCheckMethodDialog(this));
    if (method < 0)
        return;
    // The option is set on the document before approve(), so that it is there when the approval
    // runs. Only answer 1 switches the full count on.
    errorText = RunDocumentAction([method](documents::Document &d) {
        d.setActionOption(documents::kFullCountOption, method == 1);
        d.approve();
    });
}

// ============================================================== TfrmCKAllCheck

TfrmCKAllCheck::TfrmCKAllCheck(const FormCreateArgs &args)
    : TfrmStockBill(args, documents::wholeCheckKind(), QStringLiteral("仓库盘点单（方法2）"), QStringLiteral("盘点仓库"))
{
    suidbBeginTime = timeEdit(this, "suidbBeginTime", QStringLiteral("BeginTime"));
    PlaceHeaderControls(QStringLiteral("开始时间"), 1, 1, {suidbBeginTime});
    suidbEndTime = timeEdit(this, "suidbEndTime", QStringLiteral("EndTime"));
    PlaceHeaderControls(QStringLiteral("结束时间"), 1, 2, {suidbEndTime});
    PlaceCommonRows(2);
    auto *box = new QGroupBox(QStringLiteral("功能按扭"), pnlMain);
    box->setObjectName(QStringLiteral("grbFunctions"));
    auto *row = new QHBoxLayout(box);
    suibtCreateGoods = new QPushButton(QStringLiteral("开始盘点"), box);
    suibtCreateGoods->setObjectName(QStringLiteral("suibtCreateGoods"));
    // Loading the lines belongs to a new count only, so the button stays off until bAddExecute
    // turns it on.
    suibtCreateGoods->setEnabled(false);
    suibtDistrCheck = new QPushButton(QStringLiteral("盘点数据汇总"), box);
    suibtDistrCheck->setObjectName(QStringLiteral("suibtDistrCheck"));
    row->addWidget(suibtCreateGoods);
    row->addWidget(suibtDistrCheck);
    // The cast relies on the header panel having a grid layout. The box takes two rows and two
    // columns from row 2, column 4, beside the common rows placed above.
    static_cast<QGridLayout *>(pnlMain->layout())->addWidget(box, 2, 4, 2, 2);
    connect(suibtCreateGoods, &QPushButton::clicked, this, [this] { suibtCreateGoodsClick(); });
    connect(suibtDistrCheck, &QPushButton::clicked, this, [this] { suibtDistrCheckClick(); });
    connect(dbgDetail, &DataGrid::cellDoubleClicked, this, [this](int r, int c) { RunAction([this, r, c] { countCellsClick(r, c); }); });
}

// Only the book and counted columns of a line kept by colour and size open the matrix here; the
// difference column does not.
void TfrmCKAllCheck::countCellsClick(int row, int column)
{
    if (row >= 0)
        dtsDetail.moveTo(row);
    const QString field = fieldAt(column);
    if (colorSizeLine()
        && (field.compare(QLatin1String("AccountQuantity"), Qt::CaseInsensitive) == 0
            || field.compare(QLatin1String("RealQuantity"), Qt::CaseInsensitive) == 0))
        EditLineColorSize(field, 0);
}

// Summing needs a stored and still unapproved count, hence the tests on number and CheckFlag. The
// grid is locked because these lines are loaded and summed, not typed.
void TfrmCKAllCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    suibtDistrCheck->setEnabled(!dtsMain.isEmpty() && !HeaderText(QStringLiteral("OrderNo")).isEmpty() && dtsMain.toInt(QStringLiteral("CheckFlag")) == 0);
    dbgDetail->setReadOnly(true);
}

void TfrmCKAllCheck::bAddExecute()
{
    TfrmStockBill::bAddExecute();
    // The lock is set again after the base call, so that starting a new record does not leave the
    // grid open for typing.
    dbgDetail->setReadOnly(true);
    suibtCreateGoods->setEnabled(true);
    // The count entries are summed into a stored count.
    suibtDistrCheck->setEnabled(false);
}

// A stored count can have its header edited, but its lines are not loaded afresh, so the start
// button goes off.
void TfrmCKAllCheck::bEditExecute()
{
    TfrmStockBill::bEditExecute();
    dbgDetail->setReadOnly(true);
    suibtCreateGoods->setEnabled(false);
}

void TfrmCKAllCheck::bCancelExecute()
{
    TfrmStockBill::bCancelExecute();
    suibtCreateGoods->setEnabled(false);
}

// Fills the new count with the lines of the chosen store. A missing store or open till sales stop
// it with a hint.
void TfrmCKAllCheck::suibtCreateGoodsClick()
{
    if (!Editing())
        return;
    const QString store = HeaderText(QStringLiteral("StoreNo"));
    if (store.isEmpty()) {
        ShowHintBox(QStringLiteral("盘点仓库不能为空！"));
        return;
    }
    if (documents::HasOpenTillSales(sharedConnection())) {
        ShowHintBox(kTillSalesOpen);
        return;
    }
    // Unapproved documents only lead to a warning and the list; unlike the two checks above, this
    // one does not return and the lines are still loaded.
    if (documents::HasUnapprovedStoreDocuments(sharedConnection(), store, true)) {
        ShowHintBox(kUnapprovedHint);
        ShowUnapprovedStoreDocuments(this, store);
    }
    dtsDetail.disableControls();
    documents::LoadWholeCheckLines(sharedConnection(), store, HeaderText(QStringLiteral("OrderNo")), dtsDetail, dtsDetailCS);
    // The row count serves as the last number used, which holds as long as the loaded lines are
    // numbered from 1 without gaps.
    intSeria = dtsDetail.rowCount();
    dtsDetail.enableControls();
    SetupDetailFooter();
}

// Sums the count entries into the stored count and opens the document again. Only the stored
// number and store are passed on, so an empty document is turned away first.
void TfrmCKAllCheck::suibtDistrCheckClick()
{
    const QString no = HeaderText(QStringLiteral("OrderNo"));
    if (no.isEmpty() || dtsMain.isEmpty()) {
        ShowHintBox(QStringLiteral("空单不能进行盘点数据的汇总！"));
        return;
    }
    try {
        // Codes 1 and 2 mean the summing did not go through: their hint is shown and the document
        // is not reopened. Other codes go on to the reload below.
        const int code = documents::SummariseWholeCheck(documentforms::loginSession(), no, HeaderText(QStringLiteral("StoreNo")));
        if (code == 1 || code == 2) {
            ShowHintBox(documents::checkAllHint(code));
            return;
        }
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
        return;
    }
    // The summed counts are shown at once.
    OpenDocument(no);
}

// Approves without asking for a method, as this kind of count covers the whole store. A refusal
// that carries a detail is thrown again with the detail as its text, so that this is what
// RunDocumentAction reports.
void TfrmCKAllCheck::ApproveOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    QString hint;
    errorText = RunDocumentAction([&hint](documents::Document &d) {
        try {
            d.approve();
        } catch (const DbError &e) {
            // P_CheckAll's refusal shows its hint; the log has "检查有错,停止审核.".
            if (e.kind() == DbError::Kind::Refused && !e.detail().isEmpty())
                throw DbError(e.detail(), DbError::Kind::Refused);
            // Other errors, and a refusal without detail, pass on unchanged.
            throw;
        }
    });
}

// ============================================================== TfrmCKInputCheck

TfrmCKInputCheck::TfrmCKInputCheck(const FormCreateArgs &args)
    : TfrmStockBill(args, documents::countEntryKind(), QStringLiteral("盘点数录入单(方法2)"), QString())
{
    // The base gets no store label because the store is not chosen here: it follows from the count
    // picked in this box and is shown in a read-only field beside it.
    suidbCheckOrderNo = new QComboBox(pnlMain);
    suidbCheckOrderNo->setObjectName(QStringLiteral("suidbCheckOrderNo"));
    PlaceHeaderControls(QStringLiteral("盘点单号"), 1, 0, {suidbCheckOrderNo});
    suidbeditStore = new QLineEdit(pnlMain);
    suidbeditStore->setObjectName(QStringLiteral("suidbeditStore"));
    suidbeditStore->setReadOnly(true);
    suidbeditStore->setProperty("tavroAlwaysReadOnly", true);
    binder->bind(suidbeditStore, QStringLiteral("StoreName"));
    PlaceHeaderControls(QStringLiteral("盘点仓库"), 1, 1, {suidbeditStore});
    PlaceCommonRows(2);
    // A person's choice, the count already shown too: several entries in a row are for one count.
    connect(suidbCheckOrderNo, &QComboBox::activated, this, [this](int i) { WholeOrderNoChange(i); });
}

// Loads the counts that can still take entries, with their stores, which WholeOrderNoChange later
// looks up without another query. A header whose count is not in the list selects nothing here.
void TfrmCKInputCheck::FormShow()
{
    TfrmStockBill::FormShow();
    // The unapproved whole-store counts, read once per opening.
    dtsCheckOrderNo = sharedConnection().query(QStringLiteral("SELECT a.OrderNo, a.StoreNo, b.StoreName FROM CKWholeCheck a LEFT JOIN JBStore b "
                                                "ON a.StoreNo=b.StoreNo WHERE COALESCE(a.CheckFlag,0)=0 ORDER BY a.OrderNo"));
    // While this is set, WholeOrderNoChange ignores the box, so filling it cannot write to the
    // header.
    m_filling = true;
    suidbCheckOrderNo->clear();
    for (int r = 0; r < dtsCheckOrderNo.rowCount(); ++r)
        suidbCheckOrderNo->addItem(dtsCheckOrderNo.value(r, QStringLiteral("OrderNo")).toString());
    suidbCheckOrderNo->setCurrentIndex(suidbCheckOrderNo->findText(HeaderText(QStringLiteral("WholeOrderNo"))));
    m_filling = false;
}

void TfrmCKInputCheck::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    ShowWholeOrderNo();
}

void TfrmCKInputCheck::bAddExecute()
{
    TfrmStockBill::bAddExecute();
    // The new record holds no count yet, and the box says so.
    ShowWholeOrderNo();
}

// Makes the box follow the header. A count that has since been approved is not in the loaded list,
// so its number is added to let an older entry still show it; an empty header clears the
// selection.
void TfrmCKInputCheck::ShowWholeOrderNo()
{
    m_filling = true;
    const QString whole = HeaderText(QStringLiteral("WholeOrderNo"));
    if (!whole.isEmpty() && suidbCheckOrderNo->findText(whole) < 0)
        suidbCheckOrderNo->addItem(whole);
    suidbCheckOrderNo->setCurrentIndex(whole.isEmpty() ? -1 : suidbCheckOrderNo->findText(whole));
    m_filling = false;
}

// Writes the picked count and its store into the header. It acts only on a record being edited, so
// a choice made while merely viewing changes no data.
void TfrmCKInputCheck::WholeOrderNoChange(int index)
{
    if (m_filling || index < 0 || !Editing() || dtsMain.isEmpty())
        return;
    const QString no = suidbCheckOrderNo->itemText(index);
    QString store, storeName;
    for (int r = 0; r < dtsCheckOrderNo.rowCount(); ++r)
        if (dtsCheckOrderNo.value(r, QStringLiteral("OrderNo")).toString() == no) {
            store = dtsCheckOrderNo.value(r, QStringLiteral("StoreNo")).toString();
            storeName = dtsCheckOrderNo.value(r, QStringLiteral("StoreName")).toString();
        }
    // The number and the store belong together, so handlers stay off until all the fields are set
    // and none of them sees a new count with the old store.
    dtsMain.suspendHandlers();
    dtsMain.setValue(QStringLiteral("WholeOrderNo"), no);
    dtsMain.setValue(QStringLiteral("StoreNo"), store);
    if (dtsMain.hasField(QStringLiteral("StoreName")))
        dtsMain.setValue(QStringLiteral("StoreName"), storeName);
    dtsMain.resumeHandlers();
    // The header may lack a StoreName field, in which case the binding has nothing to show, so the
    // box is also set directly.
    suidbeditStore->setText(storeName);
}

} // namespace tavro::warehouse

#include "moc_stockcounts.cpp"
