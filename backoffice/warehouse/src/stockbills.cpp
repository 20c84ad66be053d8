/*
 * Builds the stock document windows on one shared base, which places the store, department,
 * salesman and memo controls and hands the document kind to the root form. The derived windows add
 * what sets them apart: an import of opening stock from a text file, two stores for a transfer, or
 * a direction that limits the types of a receipt or issue. In that last window the two boxes and
 * the document are kept in step through m_filling, raised while code and not the operator changes
 * a box.
 */
#include "stockbills.h"

#include "tavro/core/dmfm.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/core/rights.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/services/scanentry.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/progress.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolBar>

namespace tavro::warehouse {

using namespace tavro::core;
using namespace tavro::documentforms;

// ============================================================== TfrmStockBill

TfrmStockBill::TfrmStockBill(const FormCreateArgs &args, const documents::DocumentKind &kind, const QString &title, const QString &storeLabel)
    : TfrmRootOrderBill(args)
    , m_stockKind(kind)
{
    setWindowTitle(title);
    // The transfer passes an empty label because it places two stores of its own instead of this
    // one.
    if (!storeLabel.isEmpty()) {
        // The edit and its chooser button get the same number, as do the other such pairs below.
        suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
        btSelectStore = ChooserButton("btSelectStore", 3);
        PlaceHeaderControls(storeLabel, 1, 0, {suidbStoreName, btSelectStore});
    }
}

// Takes two rows: with 2, department and salesman go in row 2 and the memo in row 3. The caller
// keeps its own controls above the given row.
void TfrmStockBill::PlaceCommonRows(int row)
{
    suidbDepartment = LookupEdit("suidbDepartment", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), row, 0, {suidbDepartment, btSelectDepartment});
    suidbCounterMan = LookupEdit("suidbCounterMan", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("业务员"), row, 1, {suidbCounterMan, btSelectEmployee});
    suidbMemo = new QPlainTextEdit(pnlMain);
    suidbMemo->setObjectName(QStringLiteral("suidbMemo"));
    suidbMemo->setMaximumHeight(44);
    binder->bind(suidbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), row + 1, 0, {suidbMemo}, 3);
}

QString TfrmStockBill::fieldAt(int column) const
{
    const QVector<GridColumn> cols = dbgDetail->columns();
    // A column outside the grid, such as -1 for no current column, gives an empty name instead of
    // failing.
    return column >= 0 && column < cols.size() ? cols.at(column).fieldName : QString();
}

bool TfrmStockBill::colorSizeLine() const
{
    // The order matters: the line's fields are read only once a line is known to exist, and
    // CSOptions only if the dataset has it. A line without goods doesn't count.
    return intShow == 0 && !strDCSDataSQL.isEmpty() && !dtsDetail.isEmpty() && !dtsDetail.isNull(QStringLiteral("GoodsNo"))
        && dtsDetail.hasField(QStringLiteral("CSOptions")) && dtsDetail.toInt(QStringLiteral("CSOptions")) > 0;
}

void TfrmStockBill::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    // The constructor only stores the kind; it is applied here, once the root form's own creation
    // step is done.
    UseKind(m_stockKind);
}

// ============================================================== TfrmInitStoreGoods

TfrmInitStoreGoods::TfrmInitStoreGoods(const FormCreateArgs &args)
    : TfrmStockBill(args, documents::openingStockKind(), QStringLiteral("初始化库存商品录入"), QStringLiteral("仓库"))
{
    PlaceCommonRows(2);
    N20 = new QAction(QStringLiteral("导入期初"), this);
    N20->setObjectName(QStringLiteral("N20"));
    connect(N20, &QAction::triggered, this, [this] { N20Click(); });
    // Toolbar and menu share the one action, so its state and handler are the same in both.
    suitbHead->addAction(N20);
    suiHeadMenu->addAction(N20);
}

void TfrmInitStoreGoods::N20Click()
{
    if (!Editing()) {
        ShowMessageBox(QStringLiteral("单据不是在编辑状态，不能输入货品！"), QString(), QMessageBox::Information);
        return;
    }
    const QString name = AskOpenFileName(this, QStringLiteral("导入期初"), QStringLiteral("数据文件(*.Txt *.txt)"));
    // An empty name means the dialog was cancelled, so nothing is reported.
    if (name.isEmpty())
        return;
    try {
        // Every line is read and checked before anything is created: a bad line changes nothing.
        const QList<documents::OpeningStockLine> lines = documents::ParseOpeningStockText(services::ReadScanTextFile(name));
        TfrmMsg progress(this);
        progress.setMessage(QStringLiteral("正在导入期初数据……"));
        // The whole list is checked before the first line is entered, and the callback shows the
        // progress, such as 20/300.
        const QSet<QString> unknown = documents::UnknownBarcodes(sharedConnection(), lines, [&progress](int done, int total) {
            progress.setMessage(QStringLiteral("正在导入期初数据：%1/%2").arg(done).arg(total));
        });
        for (const documents::OpeningStockLine &l : lines) {
            if (!unknown.contains(l.barcode)) {
                // A known barcode takes the same way as a scanned one, with the quantity from the
                // file.
                InputBarcodeLine(l.barcode, l.quantity);
                continue;
            }
            // A goods the save makes: its line is entered from the row it will have.
            Dataset sku = services::LookupScanBarcode(sharedConnection(), l.barcode);
            // The lookup is used here for its columns: a row is added by hand, and the hasField()
            // test below leaves out values it has no column for.
            sku.append();
            // The returned key becomes the GoodsNo of the line, tying it to the goods that the
            // save will create.
            const QString key = documents::MakeGoodsAtSave(*Doc(), l, Login().OrganCode);
            // A missing name falls back to the barcode and a missing price to 0. Colour and size
            // get the generic 001, and CSOptions 0 makes it a plain line.
            for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"GoodsNo", key}, {"GoodsCode", l.barcode}, {"BarCode", l.barcode}, {"GoodsName", l.name.isEmpty() ? l.barcode : l.name},
                     {"SRefPrice", l.price.isEmpty() ? 0.0 : l.price.toDouble()}, {"CSOptions", 0}, {"BarcodeType", 1}, {"CGroupNo", QStringLiteral("001")},
                     {"SGroupNo", QStringLiteral("001")}, {"StopFlag", 0}, {"ClothBarCode", l.barcode}, {"SkuColorNo", QStringLiteral("001")},
                     {"SkuSizeNo", QStringLiteral("001")}})
                if (sku.hasField(QLatin1String(field)))
                    sku.setValue(QLatin1String(field), value);
            sku.post();
            // The prepared row is passed along because this barcode has no goods in the database
            // yet.
            InputBarcodeLine(l.barcode, l.quantity, &sku);
        }
    } catch (const std::exception &e) {
        // Reading the file is inside the same try, so a malformed line is reported here with its
        // reason.
        ShowMessageBox(QStringLiteral("导入数据失败！原因：") + ErrorMessageOf(e), QString(), QMessageBox::Critical);
    }
}

// ============================================================== TfrmCKMove

TfrmCKMove::TfrmCKMove(const FormCreateArgs &args) : TfrmStockBill(args, documents::transferKind(), QStringLiteral("仓库调拨单"), QString())
{
    suidbOutStoreName = LookupEdit("suidbOutStoreName", QStringLiteral("OutStoreName"), 7);
    btOutStore = ChooserButton("btOutStore", 7);
    PlaceHeaderControls(QStringLiteral("调出仓库"), 1, 0, {suidbOutStoreName, btOutStore});
    suidbInStoreName = LookupEdit("suidbInStoreName", QStringLiteral("InStoreName"), 8);
    btInStore = ChooserButton("btInStore", 8);
    PlaceHeaderControls(QStringLiteral("调入仓库"), 1, 1, {suidbInStoreName, btInStore});
    PlaceCommonRows(2);
    N20 = new QAction(QStringLiteral("条码打印"), this);
    N20->setObjectName(QStringLiteral("N20"));
    connect(N20, &QAction::triggered, this, [this] { N20Click(); });
    suitbHead->addAction(N20);
    suiHeadMenu->addAction(N20);
}

void TfrmCKMove::N20Click()
{
    // Passes the names of both detail tables, and whether the document has colour and size rows,
    // so the printing can tell which applies.
    masterdata::PrintDocumentBarcodes(this, !dtsDetailCS.isEmpty(), QStringLiteral("CKMoveDetail"), QStringLiteral("CKMoveDetailCS"),
                                      HeaderText(QStringLiteral("OrderNo")));
}

// ============================================================== TfrmCKOtherInOut

TfrmCKOtherInOut::TfrmCKOtherInOut(const FormCreateArgs &args)
    : TfrmStockBill(args, documents::otherInOutKind(), QStringLiteral("其他收发货单"), QStringLiteral("仓     库"))
{
    suiCmbStoreType = new QComboBox(pnlMain);
    suiCmbStoreType->setObjectName(QStringLiteral("suiCmbStoreType"));
    // The order of the entries is the stored InOutFlag: 0 for goods coming in, 1 for goods going
    // out.
    suiCmbStoreType->addItems({QStringLiteral("入库类"), QStringLiteral("出库类")});
    suiCmbStoreType->setCurrentIndex(-1);
    PlaceHeaderControls(QStringLiteral("出入库类型"), 1, 1, {suiCmbStoreType});
    suidblkbInOutType = new QComboBox(pnlMain);
    suidblkbInOutType->setObjectName(QStringLiteral("suidblkbInOutType"));
    PlaceHeaderControls(QStringLiteral("收发货类型"), 1, 2, {suidblkbInOutType});
    PlaceCommonRows(2);
    // Connected only after both boxes exist and the first has been set to -1, so no handler runs
    // during construction.
    connect(suiCmbStoreType, &QComboBox::currentIndexChanged, this, [this] { suiCmbStoreTypeChange(); });
    connect(suidblkbInOutType, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Filling the list moves the index as well; without this test, showing a document could
        // write a type into it.
        if (m_filling || i < 0 || !Editing() || dtsMain.isEmpty())
            return;
        dtsMain.setValue(QStringLiteral("InOutTypeNo"), suidblkbInOutType->itemData(i));
    });
}

void TfrmCKOtherInOut::listTypes(int direction)
{
    m_filling = true;
    // A negative direction lists all types and must then pass no parameter; 0 or 1 adds one
    // placeholder and one value. Condition and parameters have to change together.
    dtsListType = sharedConnection().query(strListSQL.arg(direction < 0 ? QStringLiteral("1=1") : QStringLiteral("InOutFlag=?")),
                             direction < 0 ? Params{} : Params{direction});
    suidblkbInOutType->clear();
    for (int r = 0; r < dtsListType.rowCount(); ++r)
        suidblkbInOutType->addItem(dtsListType.value(r, QStringLiteral("Name")).toString(), dtsListType.value(r, QStringLiteral("STInOutTypeNo")));
    const QVariant current = dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("InOutTypeNo")) ? QVariant() : dtsMain.value(QStringLiteral("InOutTypeNo"));
    // The document's type stays selected if the new list has it; otherwise nothing is selected, as
    // findData() returns -1.
    suidblkbInOutType->setCurrentIndex(current.isNull() ? -1 : suidblkbInOutType->findData(current.toInt()));
    m_filling = false;
}

void TfrmCKOtherInOut::suiCmbStoreTypeChange()
{
    if (m_filling || !Editing() || dtsMain.isEmpty())
        return;
    const int direction = suiCmbStoreType->currentIndex();
    // Adding and editing leave the type box disabled, so the operator gets to it by choosing a
    // direction.
    suidblkbInOutType->setEnabled(true);
    // A type of the other direction does not stay.
    dtsMain.setValue(QStringLiteral("InOutFlag"), direction < 0 ? QVariant() : QVariant(direction));
    // Has to be cleared before listTypes(), which reads this field to decide what to select.
    dtsMain.setValue(QStringLiteral("InOutTypeNo"), QVariant());
    listTypes(direction);
}

void TfrmCKOtherInOut::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    m_filling = true;
    const QVariant flag = dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("InOutFlag")) ? QVariant() : dtsMain.value(QStringLiteral("InOutFlag"));
    // toInt() would turn a missing flag into 0, which is a real direction, so null and empty
    // become -1 first.
    const int f = flag.isNull() || flag.toString().isEmpty() ? -1 : flag.toInt();
    suiCmbStoreType->setCurrentIndex(f == 0 || f == 1 ? f : -1);
    m_filling = false;
    // Lists the types of both directions, so the stored one can be shown whatever the flag says.
    listTypes(-1);
}

void TfrmCKOtherInOut::PrepareSave()
{
    TfrmStockBill::PrepareSave();
    // The direction on screen is written once more at saving; with nothing selected the field
    // keeps its value.
    const QString text = suiCmbStoreType->currentText().trimmed();
    if (text == QLatin1String("入库类"))
        dtsMain.setValue(QStringLiteral("InOutFlag"), 0);
    else if (text == QLatin1String("出库类"))
        dtsMain.setValue(QStringLiteral("InOutFlag"), 1);
}

void TfrmCKOtherInOut::bAddExecute()
{
    TfrmStockBill::bAddExecute();
    // Without the flag, resetting the direction would run suiCmbStoreTypeChange() and write nulls
    // into the new document. The type box stays disabled until a direction is chosen.
    m_filling = true;
    suiCmbStoreType->setEnabled(true);
    suiCmbStoreType->setCurrentIndex(-1);
    suidblkbInOutType->setCurrentIndex(-1);
    suidblkbInOutType->setEnabled(false);
    m_filling = false;
}

void TfrmCKOtherInOut::bEditExecute()
{
    TfrmStockBill::bEditExecute();
    suiCmbStoreType->setEnabled(true);
    // the type changes with a new direction
    suidblkbInOutType->setEnabled(false);
}

void TfrmCKOtherInOut::bCancelExecute()
{
    TfrmStockBill::bCancelExecute();
    // Set after the base class has cancelled, so neither box can be used until the next add or
    // edit.
    suiCmbStoreType->setEnabled(false);
    suidblkbInOutType->setEnabled(false);
}

// ============================================================== TfrmCKLose

TfrmCKLose::TfrmCKLose(const FormCreateArgs &args) : TfrmStockBill(args, documents::lossKind(), QStringLiteral("报损单"), QStringLiteral("报损仓库"))
{
    // The store sits in row 1, so the common rows follow directly beneath it.
    PlaceCommonRows(2);
}

} // namespace tavro::warehouse

#include "moc_stockbills.cpp"
