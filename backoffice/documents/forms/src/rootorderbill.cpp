/*
 * Drives bill entry for order windows: header choosers, settlement boxes, goods lines and their
 * arithmetic, the colour x size rows behind a line, defaults for a new bill, and printing. Much of
 * it starts from field handlers: writing a name, goods code or unit into dtsMain or dtsDetail runs
 * a chooser or a calculation, which writes the related columns while handlers are removed or
 * suspended. Code that removes a handler has to finish by installing it again, through
 * InstallHeaderHandlers, AttachLineLookups or AttachAmountHandlers. Rows of dtsDetailCS belong to
 * a dtsDetail line through SerialNo, which is handed out from the counter intSeria.
 */
#include "tavro/documentforms/rootorderbill.h"

#include "billrows.h"
#include "fieldedit.h"
#include "guard.h"

#include "tavro/core/billno.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/goodsquery.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/printing.h"
#include "tavro/core/rights.h"
#include "tavro/documentforms/csentry.h"
#include "tavro/documents/document.h"
#include "tavro/documents/linecalc.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/services/figures.h"
#include "tavro/services/goodsline.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <cmath>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// Columns copied from a chosen partner to the header when the chooser's contacts flag is set. A
// column is copied only if both the header and the found row have it, so a bill without, say,
// SendAddress is simply left alone.
const QStringList kContactFields{QStringLiteral("Address"), QStringLiteral("SendAddress"), QStringLiteral("TelePhone"),
                                 QStringLiteral("LinkMan"), QStringLiteral("NeedRecive")};


// Registered replacements for the built-in lookups, keyed by chooser tag. The table is shared by
// all windows of the process, so a replacement set for one window applies to the others too.
QHash<int, ChooserLookup> &chooserLookups()
{
    // A function-local static is built at the first call, so a lookup may be registered from
    // another file's static initialiser without depending on initialisation order.
    static QHash<int, ChooserLookup> lookups;
    return lookups;
}

// Picks the built-in lookup for a chooser tag. The three store choosers (3, 7, 8) share one
// lookup, because they differ only in which header columns receive the result. An unknown tag
// gives an empty function, which a caller must test before calling.
ChooserLookup defaultLookup(int tag)
{
    using namespace tavro::masterdata;
    switch (tag) {
    case 1:
        return [](const QString &c, const QString &t, Dataset &d) { return LookupOrSelectSupplier(c, t, {}, d); };
    case 2:
        return [](const QString &c, const QString &t, Dataset &d) { return LookupOrSelectClient(c, t, {}, d); };
    case 3:
    case 7:
    case 8:
        return [](const QString &c, const QString &t, Dataset &d) { return LookupOrSelectStore(c, t, {}, d); };
    case 4:
        return [](const QString &c, const QString &t, Dataset &d) { return LookupOrSelectAccount(c, t, {}, d); };
    case 5:
        // The department lookup takes no search column or text, so whatever was typed is ignored
        // here and the hit is judged by whether the dataset came back with rows.
        return [](const QString &, const QString &, Dataset &d) {
            LookupDepartment(d);
            return !d.isEmpty();
        };
    case 6:
        return [](const QString &c, const QString &t, Dataset &d) { return LookupOrSelectSalesman(c, t, {}, d); };
    case 60:
        return [](const QString &c, const QString &t, Dataset &d) { return LookupOrSelectEmployee(c, t, {}, d); };
    default:
        return {};
    }
}


// A value of the goods row by column name; 0 / empty when the column is absent.
QVariant goodsValue(const Dataset &goods, const QString &field)
{
    return goods.hasField(field) && !goods.isEmpty() ? goods.value(field) : QVariant();
}

} // namespace

// Appends one posted row from name/value pairs. Columns the dataset lacks are skipped silently, so
// the same call can serve datasets with different column sets; a misspelt column name therefore
// shows up as a missing value, not as an error.
void appendRow(Dataset &ds, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    ds.append();
    for (const auto &[field, value] : values)
        if (ds.hasField(QLatin1String(field)))
            ds.setValue(QLatin1String(field), value);
    ds.post();
}

// The table behind the header choosers. Each row gives the tag, the chooser's name, the column
// searched, then the header's key, name and code columns, then the columns of the found row that
// feed those three, and finally whether contact columns are copied. For tag 7, a found StoreNo
// goes into OutStoreNo. An empty code column means there is no code to write.
const QList<ChooserSpec> &ChooserSpecs()
{
    static const QList<ChooserSpec> specs{
        {1, "ChooseSupplier", "SupplierCode", "SupplierNo", "SupplierName", "", "SupplierNo", "SupplierName", "", true},
        {2, "ChooseClient", "ClientCode", "ClientNo", "ClientName", "", "ClientNo", "ClientName", "", true},
        {3, "ChooseStore", "StoreCode", "StoreNo", "StoreName", "StoreCode", "StoreNo", "StoreName", "StoreCode", false},
        {4, "ChooseAccount", "AccSubjectCode", "RePayType", "RePayName", "", "AccSubjectNo", "AccSubjectName", "", false},
        {5, "ChooseDepartment", "", "DepartmentNo", "DepartmentName", "", "DepartmentNo", "DepartmentName", "", false},
        {6, "ChooseSalesman", "EmployeeCode", "EmployeeNo", "EmployeeName", "", "EmployeeNo", "EmployeeName", "", false},
        {7, "ChooseOutStore", "StoreCode", "OutStoreNo", "OutStoreName", "OutStoreCode", "StoreNo", "StoreName", "StoreCode", false},
        {8, "ChooseInStore", "StoreCode", "InStoreNo", "InStoreName", "InStoreCode", "StoreNo", "StoreName", "StoreCode", false},
        {60, "ChooseEmployee", "EmployeeCode", "EmployeeNo", "EmployeeName", "", "EmployeeNo", "EmployeeName", "", false},
    };
    return specs;
}

// Returns a pointer into the static table, so it stays valid and must not be deleted; null for a
// tag that is no chooser. FormCreate relies on the null, since a widget without a Tag property
// reads as 0.
const ChooserSpec *FindChooser(int tag)
{
    for (const ChooserSpec &s : ChooserSpecs())
        if (s.tag == tag)
            return &s;
    return nullptr;
}

// Replaces the lookup of one chooser for the whole process. Passing an empty function removes the
// replacement, and GetChooserLookup then falls back to the built-in one.
void SetChooserLookup(int tag, ChooserLookup lookup)
{
    if (lookup)
        chooserLookups().insert(tag, std::move(lookup));
    else
        chooserLookups().remove(tag);
}

// A registered replacement wins over the built-in lookup. The result can still be empty, for a tag
// that has neither.
ChooserLookup GetChooserLookup(int tag)
{
    const ChooserLookup l = chooserLookups().value(tag);
    return l ? l : defaultLookup(tag);
}

// ============================================================== construction

TfrmRootOrderBill::TfrmRootOrderBill(const FormCreateArgs &args) : TfrmRootOrder(args)
{
    buildBillComponents();
}

TfrmRootOrderBill::~TfrmRootOrderBill() = default;

// Builds the widgets this class adds to the base window: the barcode bar, the toolbar buttons, the
// menu entries and the grid's delegate and value check. It runs from the constructor and needs the
// base class to have created dbgDetail, suitbHead, bQuit and the menus already.
void TfrmRootOrderBill::buildBillComponents()
{
    // The cast is unchecked: the window's layout has to be a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    pnlBarcodeInput = new QFrame(this);
    pnlBarcodeInput->setObjectName(QStringLiteral("pnlBarcodeInput"));
    auto *bar = new QHBoxLayout(pnlBarcodeInput);
    bar->setContentsMargins(4, 0, 4, 0);
    suiEdtBarcodeQty = new QLineEdit(QStringLiteral("1"), pnlBarcodeInput);
    suiEdtBarcodeQty->setObjectName(QStringLiteral("suiEdtBarcodeQty"));
    suiEdtBarcodeQty->setMaximumWidth(60);
    suiEdtBarcode = new QLineEdit(pnlBarcodeInput);
    suiEdtBarcode->setObjectName(QStringLiteral("suiEdtBarcode"));
    suiEdtBarcode->setProperty(kHandlesEnterKey, true);
    bar->addWidget(new QLabel(QStringLiteral("数量："), pnlBarcodeInput));
    bar->addWidget(suiEdtBarcodeQty);
    bar->addWidget(new QLabel(QStringLiteral("条形码："), pnlBarcodeInput));
    bar->addWidget(suiEdtBarcode, 1);
    suiEdtBarcodeQty->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), suiEdtBarcodeQty));
    suiEdtBarcodeQty->setProperty(kHandlesEnterKey, true);
    SpeedButton1 = new QToolButton(pnlBarcodeInput);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("快速扫描"));
    bar->addWidget(SpeedButton1);
    pnlBarcodeInput->hide();
    // Looking up the grid's index places the barcode bar directly above the detail grid, whatever
    // else the layout holds.
    layout->insertWidget(layout->indexOf(dbgDetail), pnlBarcodeInput);
    connect(suiEdtBarcode, &QLineEdit::returnPressed, this, [this] { RunAction([this] { suiEdtBarcodeKeyPress(); }); });
    // Enter in the quantity box goes on to the barcode box and empties it, so the next scan does
    // not append to an old code.
    connect(suiEdtBarcodeQty, &QLineEdit::returnPressed, this, [this] {
        suiEdtBarcode->clear();
        suiEdtBarcode->setFocus();
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunAction([this] { SpeedButton1Click(); }); });

    btImport = new QToolButton(this);
    btImport->setObjectName(QStringLiteral("btImport"));
    btImport->setText(QStringLiteral("导入"));
    btColorSize = new QToolButton(this);
    btColorSize->setObjectName(QStringLiteral("btColorSize"));
    btColorSize->setText(QStringLiteral("颜色尺码"));
    btColorSize->setPopupMode(QToolButton::InstantPopup);
    mnuColorSize = new QMenu(btColorSize);
    mnuSizeHorizontal = mnuColorSize->addAction(QStringLiteral("尺码横排"));
    mnuSizeHorizontal->setObjectName(QStringLiteral("mnuSizeHorizontal"));
    mnuColorHorizontal = mnuColorSize->addAction(QStringLiteral("颜色横排"));
    mnuColorHorizontal->setObjectName(QStringLiteral("mnuColorHorizontal"));
    mnuTotalColorSize = mnuColorSize->addAction(QStringLiteral("汇总显示"));
    mnuTotalColorSize->setObjectName(QStringLiteral("mnuTotalColorSize"));
    btColorSize->setMenu(mnuColorSize);
    // Both widgets are inserted before bQuit, so the toolbar order becomes colour x size, import,
    // quit. The action returned for the import button is kept, because a toolbar widget is shown
    // and hidden through its action.
    suitbHead->insertWidget(bQuit, btColorSize);
    m_importAction = suitbHead->insertWidget(bQuit, btImport);
    m_importAction->setVisible(false);
    connect(btImport, &QToolButton::clicked, this, [this] { RunAction([this] { btAAClick(); }); });
    connect(mnuSizeHorizontal, &QAction::triggered, this, [this] { RunAction([this] { ShowSizesAcross(); }); });
    connect(mnuColorHorizontal, &QAction::triggered, this, [this] { RunAction([this] { ShowColorsAcross(); }); });
    connect(mnuTotalColorSize, &QAction::triggered, this, [this] { RunAction([this] { ShowLineSummary(); }); });

    NOne = suiDetailMenu->addAction(QStringLiteral("一手拿货"));
    NOne->setObjectName(QStringLiteral("NOne"));
    NOne->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // With this context the shortcut fires only while the focus is in a widget that owns the
    // action or in one of its children. The action is therefore also added to dbgDetail below;
    // Ctrl+N and Ctrl+F then work from inside the grid.
    NOne->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    dbgDetail->addAction(NOne);
    NAllDiscount = suiDetailMenu->addAction(QStringLiteral("整单打折"));
    NAllDiscount->setObjectName(QStringLiteral("NAllDiscount"));
    NFindGoods = suiDetailMenu->addAction(QStringLiteral("查找商品"));
    NFindGoods->setObjectName(QStringLiteral("NFindGoods"));
    NFindGoods->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    NFindGoods->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    dbgDetail->addAction(NFindGoods);
    NFindGoods->setVisible(false);
    N18 = suiHeadMenu->addAction(QStringLiteral("条形码"));
    N18->setObjectName(QStringLiteral("N18"));
    N18->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+B")));
    // A menu entry's shortcut needs a widget of the window to own the action, so N18 is added to
    // the form itself and can open the barcode bar from anywhere in the window.
    addAction(N18);
    NImportCheck = suiHeadMenu->addAction(QStringLiteral("导入盘点"));
    NImportCheck->setObjectName(QStringLiteral("NImportCheck"));
    NImportCheck->setVisible(false);
    connect(NImportCheck, &QAction::triggered, this, [this] { RunAction([this] { N19Click(); }); });
    connect(NOne, &QAction::triggered, this, [this] { RunAction([this] { NOneClick(); }); });
    connect(NAllDiscount, &QAction::triggered, this, [this] { RunAction([this] { NAllDiscountClick(); }); });
    connect(NFindGoods, &QAction::triggered, this, [this] { RunAction([this] { NFindGoodsClick(); }); });
    connect(N18, &QAction::triggered, this, [this] { N18Click(); });

    connect(dbgDetail, &DataGrid::cellDoubleClicked, this, [this](int r, int c) { RunAction([this, r, c] { dbgDetailDblClick(r, c); }); });
    m_ellipsis = new EllipsisDelegate(this);
    connect(m_ellipsis, &EllipsisDelegate::buttonClicked, this,
            [this](const QModelIndex &cell) { RunAction([this, cell] { LineButtonClick(cell); }); });
    // The filter sits on the view and on its viewport, since key events go to the view while mouse
    // events go to the viewport. The eventFilter below acts on the view's keys and hands the rest
    // to the base class.
    dbgDetail->view()->installEventFilter(this);
    dbgDetail->view()->viewport()->installEventFilter(this);
    // A typed figure is refused at once, by the check the document's save applies as well.
    // A quantity (a line's, a count's) takes no more places than stock keeps.
    dbgDetail->model()->setValueCheck([](const GridColumn &column, double value, const QString &typed) {
        QString caption = column.title.isEmpty() ? column.fieldName : column.title;
        // Captions may carry a bar or line breaks for the header layout; they are taken out so the
        // message reads as one line. A title "A|B" is reported as "AB".
        caption.remove(QLatin1Char('|')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        // Quantity columns are checked from the typed text, because the number of decimal places
        // cannot be told reliably from the converted double. The other columns are checked by
        // value.
        if (column.fieldName.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0
            || column.fieldName.compare(QLatin1String("RealQuantity"), Qt::CaseInsensitive) == 0) {
            double typedValue = 0;
            return services::TypedFigureFault(caption, typed, typedValue, services::kQuantityRange);
        }
        return services::FigureFault(caption, value);
    });
    // std::exchange clears the pending move whether or not the edit was accepted. Otherwise an
    // Enter whose value was refused would still move the cursor after some later, unrelated edit.
    connect(dbgDetail, &DataGrid::editFinished, this, [this](bool accepted) {
        // A refused value keeps the cell, so the user can type it again.
        if (std::exchange(m_moveAfterEdit, false) && accepted)
            MoveToNextCell();
    });
    // Red reversal, copying and the approval panel show as the kind says (UseKind).
    bRed->setVisible(false);
    pnlBottom->hide();
}

void TfrmRootOrderBill::FormCreate()
{
    // The base class runs first, so the scan below also finds widgets it may add. Widgets are
    // matched to choosers by their Tag property, which lets a derived window add a chooser by
    // tagging a button and an edit.
    TfrmRootOrder::FormCreate();
    // Buttons and edits carrying a chooser's tag run that chooser.
    for (QWidget *w : findChildren<QWidget *>()) {
        const int tag = w->property("Tag").toInt();
        if (!FindChooser(tag))
            continue;
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // The button passes fromButton = true, which lets RunChooser drop text that merely
            // repeats the present choice.
            connect(button, &QPushButton::clicked, this, [this, tag] { RunAction([this, tag] { RunChooser(tag, true); }); });
        } else if (auto *edit = qobject_cast<FieldEdit *>(w)) {
            connect(edit, &QLineEdit::returnPressed, this, [this, tag, edit] {
                RunAction([this, tag, edit] {
                    // Writing the edit into its field comes first. If that changes the name, the
                    // field handler has already run the chooser by the next line, and the null and
                    // empty tests below then keep a successful choice from opening it twice.
                    edit->commit();
                    const ChooserSpec *c = FindChooser(tag);
                    const QString key = QLatin1String(c->keyField), name = QLatin1String(c->nameField);
                    if (dtsMain.isEmpty() || !dtsMain.hasField(key) || edit->isReadOnly())
                        return;
                    // The field handler ignores a header whose key and name are both empty, so
                    // Enter in an empty edit would do nothing; this call opens the picker for that
                    // case.
                    if (dtsMain.isNull(key) && dtsMain.text(name).isEmpty())
                        RunChooser(tag);
                });
            });
        }
    }
}

void TfrmRootOrderBill::FormShow()
{
    // Visibility is settled after the base class has shown the window, since it depends on the
    // kind of document and on the columns of dtsMain.
    TfrmRootOrder::FormShow();
    // Scanning and importing fill goods lines; money documents offer neither.
    const bool goods = GoodsLinesOffered();
    m_importAction->setVisible(goods);
    btImport->setVisible(goods);
    NImportCheck->setVisible(goods);
    N18->setVisible(goods);
    if (!goods) {
        pnlBarcodeInput->hide();
        // The colour x size views lay out goods lines; a money document has none. A toolbar
        // widget is shown and hidden through its action.
        for (QAction *a : suitbHead->actions())
            if (suitbHead->widgetForAction(a) == btColorSize)
                a->setVisible(false);
    }
    // The one-hand pattern is applied against a header with StoreNo (see ApplyOneHandPattern), so
    // the entry is offered only there. AfterGoodsLineAdded reads this visibility as well.
    NOne->setVisible(dtsMain.hasField(QStringLiteral("StoreNo")));
    // A pattern chosen earlier must not carry over to a window that is shown again.
    BillBlnOneQty = false;
}

namespace {

// The three settlement boxes of order windows: the right each needs, the settlement mode it
// stands for, and what unticking it also unticks and switches off.
struct SettleBox {
    const char *name = nullptr;
    const char *right = nullptr;
    // The number stored in SettleTypeFlag while this box is ticked; 0 stands for no box.
    int mode;
    const char *alsoUnticked = nullptr;   // by unticking
    bool offClearsPrepay;       // unticking clears and disables the prepayment
    bool offClearsAccount;      // unticking disables and clears the settlement account
};

// SettleBoxClick works from this table, so the differences between the boxes live here. Unticking
// chkSelectPay, for instance, unticks chkSelectPayNStore, clears and disables the prepayment, and
// disables and clears the account; unticking chkSelectStore touches neither of the last two.
const SettleBox kSettleBoxes[] = {
    {"chkSelectStore", "bGoods", 1, "chkSelectPayNStore", false, false},
    {"chkSelectPay", "bMoney", 2, "chkSelectPayNStore", true, true},
    {"chkSelectPayNStore", "bGoodsNMoney", 3, "chkSelectStore", false, true},
};

} // namespace

// Resets the line layout and wires the settlement and collation boxes if the window has them. It
// may run more than once for a window, so the wiring is guarded by a property on the box.
void TfrmRootOrderBill::IniForm()
{
    TfrmRootOrder::IniForm();
    // Without the right to view, nothing is wired or reset.
    if (OpNoViewRight)
        return;
    // 0 is the plain line list; dtsDetailCSAfterOpen reads 1 as sizes across and 2 as colours
    // across. The line handlers act only while it is 0.
    intShow = 0;
    // The settlement boxes show the record's mode; a click (mouse or key) asks for the right and
    // writes the mode, which they then show.
    for (const SettleBox &b : kSettleBoxes) {
        if (auto *box = findChild<QCheckBox *>(QLatin1String(b.name))) {
            // Without this mark a second run would connect the click again, and one click would
            // then write the mode twice.
            if (!box->property("tavroSettleWired").toBool()) {
                box->setProperty("tavroSettleWired", true);
                binder->bindShown(box, QStringLiteral("SettleTypeFlag"), b.mode);
                // The clicked signal comes from the user's mouse or key and not from setChecked,
                // so showing a record's mode cannot be mistaken for a request to change it.
                connect(box, &QCheckBox::clicked, this, [this, box] { RunAction([this, box] { SettleBoxClick(box); }); });
            }
        }
    }
    // The group starts disabled; bAddExecute and bEditExecute enable it when a bill is being
    // entered.
    if (auto *grb = findChild<QGroupBox *>(QStringLiteral("grbSelectType")))
        grb->setEnabled(false);
    if (auto *chk = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))) {
        chk->setEnabled(false);
        if (!chk->property("tavroSettleWired").toBool()) {
            chk->setProperty("tavroSettleWired", true);
            binder->bindShown(chk, QStringLiteral("CollateType"));
            connect(chk, &QCheckBox::clicked, this, [this] { RunAction([this] { CollateMoneyClick(); }); });
        }
    }
}

// Names without a widget in this window are passed over, so one list serves windows with different
// sets of controls.
void TfrmRootOrderBill::EnableNamed(std::initializer_list<const char *> names, bool on)
{
    for (const char *n : names)
        if (auto *w = findChild<QWidget *>(QLatin1String(n)))
            w->setEnabled(on);
}

// Sets which payment controls are enabled from the record being shown, not from clicks. A missing
// column or an empty header counts as 0, which leaves them disabled.
void TfrmRootOrderBill::ShowRecord()
{
    auto flag = [this](const char *field) {
        return dtsMain.isEmpty() || !dtsMain.hasField(QLatin1String(field)) ? 0 : dtsMain.toInt(QLatin1String(field));
    };
    // What a settlement uses is offered while the record holds it: the prepayment in money
    // only, the account where money moves.
    if (findChild<QGroupBox *>(QStringLiteral("grbSelectType")) && dtsMain.hasField(QStringLiteral("SettleTypeFlag"))) {
        const int mode = flag("SettleTypeFlag");
        // Mode 2 enables both the prepayment and the account, mode 3 the account alone, and modes
        // 0 and 1 neither.
        EnableNamed({"lblPreAmount", "suidbPreAmount"}, mode == 2);
        EnableNamed({"lblRePayType", "suidbRePayType", "btSelectRePay"}, mode >= 2);
    }
    if (findChild<QCheckBox *>(QStringLiteral("chkCollateMoney")) && dtsMain.hasField(QStringLiteral("CollateType")))
        EnableNamed({"lblRePayType", "suidbRePayType", "btSelectRePay", "lblPayAmount", "suiThisPatchAmount", "lblAdjAmount", "suiDBAdjAmt"},
               flag("CollateType") == 1);
}

// ============================================================== header choosers

void TfrmRootOrderBill::InstallHeaderHandlers()
{
    // Installs the handlers that turn a change of a header name into a chooser run. It can be
    // called repeatedly, as setting a handler replaces the one before, and RunChooser and the
    // SetDefault methods depend on it to restore what they removed.
    for (const ChooserSpec &c : ChooserSpecs()) {
        if (c.tag == 6)
            continue;  // the salesman chooser takes over EmployeeName once it has run
        const QString name = QLatin1String(c.nameField), key = QLatin1String(c.keyField);
        if (!dtsMain.hasField(name) || !dtsMain.hasField(key))
            continue;
        // Tags 6 and 60 write the same EmployeeNo and EmployeeName columns, so one handler serves
        // both and must know which lookup to use. m_employeeChooser remembers the one that ran
        // last.
        const int tag = c.tag == 60 ? m_employeeChooser : c.tag;
        // The handler ignores a change that leaves key and name empty, so clearing an already
        // empty choice does not open a picker. Clearing the name while a key is still held does
        // run the chooser.
        dtsMain.setFieldHandler(name, [this, tag, key, name](Dataset &ds, const QString &) {
            if (ds.isNull(key) && ds.text(name).isEmpty())
                return;
            RunChooser(tag);
        });
    }
    // The amount paid is derived from these two, so a change to either recomputes it.
    for (const char *f : {"PatchAmount", "ThisAdjAmount"}) {
        if (dtsMain.hasField(QLatin1String(f)))
            dtsMain.setFieldHandler(QLatin1String(f), [this](Dataset &, const QString &) { RecalcThisPayAmount(); });
    }
}

// Runs one header chooser: takes the text of the edit with the same tag, looks it up, and writes
// key, name, code and contacts into dtsMain. A miss or a cancelled pick empties the key, name and
// code, so the header never keeps a typed name beside a key belonging to something else. The early
// returns come before the handler is removed and so need no restoring.
void TfrmRootOrderBill::RunChooser(int tag, bool fromButton)
{
    const ChooserSpec *c = FindChooser(tag);
    if (!c || dtsMain.fieldCount() == 0)
        return;
    const QString key = QLatin1String(c->keyField), name = QLatin1String(c->nameField), code = QLatin1String(c->codeField);
    if (!dtsMain.hasField(key) || !dtsMain.hasField(name))
        return;
    QString text;
    QLineEdit *source = nullptr;
    // If several edits carry the tag, the last one found supplies the text. Without one the search
    // text stays empty.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e->property("Tag").toInt() == tag)
            source = e;
    if (source) {
        if (source->isReadOnly())
            return;
        text = source->text();
    }
    // Text typed over the choice still narrows the picker.
    if (fromButton && !dtsMain.isEmpty() && !dtsMain.isNull(key) && text == dtsMain.text(name))
        text.clear();
    const ChooserLookup lookup = GetChooserLookup(tag);
    if (!lookup)
        return;
    Dataset found;
    // The name's handler is off from here on, as the lookup may open a window and the writes below
    // change the name; either could start the chooser again from within itself.
    dtsMain.setFieldHandler(name, {});
    // A destructor restores the handlers, so they come back even if the lookup throws. It also
    // records which of the two employee choosers ran before InstallHeaderHandlers reads that
    // value.
    struct Reinstall {
        TfrmRootOrderBill *self = nullptr;
        int tag;
        ~Reinstall()
        {
            if (tag == 6 || tag == 60)
                self->m_employeeChooser = tag;
            self->InstallHeaderHandlers();
        }
    } reinstall{this, tag};
    const bool hit = lookup(QLatin1String(c->searchColumn), text, found) && !found.isEmpty();
    // A header without a row gets one, so a partner can be chosen before anything else has been
    // entered.
    if (dtsMain.isEmpty())
        dtsMain.append();
    else
        dtsMain.edit();
    // Removing the name's handler covers only that column. Suspending holds back the handlers of
    // the key, code and contact columns as well, until the header is consistent again.
    dtsMain.suspendHandlers();
    if (hit) {
        found.first();
        dtsMain.setValue(key, found.value(QLatin1String(c->sourceKey)));
        dtsMain.setValue(name, found.value(QLatin1String(c->sourceName)));
        // The code is written only if the chooser has one, the header has the column and the found
        // row supplies it.
        if (!code.isEmpty() && dtsMain.hasField(code) && found.hasField(QLatin1String(c->sourceCode)))
            dtsMain.setValue(code, found.value(QLatin1String(c->sourceCode)));
        if (c->contacts) {
            for (const QString &f : kContactFields)
                if (dtsMain.hasField(f) && found.hasField(f))
                    dtsMain.setValue(f, found.value(f));
        }
    } else {
        dtsMain.setValue(key, QVariant());
        dtsMain.setValue(name, QString());
        if (!code.isEmpty() && dtsMain.hasField(code))
            dtsMain.setValue(code, QString());
    }
    dtsMain.resumeHandlers();
    // Runs after handlers are resumed, but before the name's own handler is back, since that is
    // restored when this method returns.
    ChooserDone(tag);
}

QWidget *TfrmRootOrderBill::FieldControl(const QString &field) const
{
    // The base class answers for fields bound directly. A key such as ClientNo has no edit of its
    // own, so the edit tagged with its chooser (here tag 2) is returned in its place.
    if (QWidget *w = TfrmRootOrder::FieldControl(field))
        return w;
    // A key column is entered through the edit of its chooser.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        const ChooserSpec *c = FindChooser(e->property("Tag").toInt());
        if (c && field.compare(QLatin1String(c->keyField), Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

void TfrmRootOrderBill::ChooseClient()
{
    RunChooser(2);
}

// Runs when SettleTypeFlag changes in the record and lets the binder show the new mode in the
// boxes. SettleBoxClick suspends handlers while it writes, so a click does not come back through
// here.
void TfrmRootOrderBill::SettleTypeFlagChange()
{
    auto *grb = findChild<QGroupBox *>(QStringLiteral("grbSelectType"));
    if (!grb || dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("SettleTypeFlag")))
        return;
    binder->refresh();
}

// Applies a click on a settlement box: checks the right, brings the other boxes and controls in
// line, and stores the mode. Ticking chkSelectPay, for example, unticks the other two, empties and
// enables the prepayment, enables the account and stores 2; unticking it stores 0.
void TfrmRootOrderBill::SettleBoxClick(QCheckBox *box)
{
    const SettleBox *rule = nullptr;
    for (const SettleBox &b : kSettleBoxes)
        if (box->objectName() == QLatin1String(b.name))
            rule = &b;
    if (!rule)
        return;
    // The box has already changed when the click arrives, so this is the new state, and a refusal
    // has to turn it back.
    const bool checked = box->isChecked();
    if (!core::HasRight(Login().CurrentUserNo, strModuleNo, QLatin1String(rule->right))) {
        ShowHintBox(QStringLiteral("对不起，你没有权限使用改功能!"));
        // Signals are blocked while the box is turned back, so the refused change is not announced
        // to anything listening to it.
        const QSignalBlocker block(box);
        box->setChecked(!checked);
        return;
    }
    auto tick = [this](const char *n, bool on) {
        if (auto *b = findChild<QCheckBox *>(QLatin1String(n))) {
            const QSignalBlocker block(b);
            b->setChecked(on);
        }
    };
    auto clearPrepay = [this] {
        if (auto *e = findChild<QLineEdit *>(QStringLiteral("suidbPreAmount")))
            e->clear();
    };
    // Writes a header column if it exists, adding a header row first when there is none. Handlers
    // are held back because writing RePayName would otherwise start the account chooser and
    // SettleTypeFlag would refresh the boxes.
    auto write = [this](const char *field, const QVariant &v) {
        if (!dtsMain.hasField(QLatin1String(field)))
            return;
        if (dtsMain.isEmpty())
            dtsMain.append();
        dtsMain.suspendHandlers();
        dtsMain.setValue(QLatin1String(field), v);
        dtsMain.resumeHandlers();
    };
    const auto account = {"lblRePayType", "suidbRePayType", "btSelectRePay"};
    if (checked) {
        // The modes exclude one another, as the record stores a single number; the comparison by
        // address leaves out the clicked box itself.
        for (const SettleBox &b : kSettleBoxes)
            if (&b != rule)
                tick(b.name, false);
        clearPrepay();
        // Prepayment belongs to mode 2 alone, while modes 2 and 3 both need an account. Mode 1
        // moves no money, so an account chosen earlier is removed from the record below.
        EnableNamed({"lblPreAmount", "suidbPreAmount"}, rule->mode == 2);
        EnableNamed(account, rule->mode != 1);
        if (rule->mode == 1) {
            write("RePayType", QVariant());
            write("RePayName", QVariant());
        }
        write("SettleTypeFlag", rule->mode);
        return;
    }
    // From here on the box was unticked; the columns of its table row decide what else is switched
    // off, and the mode returns to 0.
    tick(rule->alsoUnticked, false);
    if (rule->offClearsPrepay) {
        clearPrepay();
        EnableNamed({"lblPreAmount", "suidbPreAmount"}, false);
    }
    if (rule->offClearsAccount) {
        EnableNamed(account, false);
        write("RePayType", QVariant());
        write("RePayName", QVariant());
    }
    write("SettleTypeFlag", 0);
}

// Applies a click on chkCollateMoney. Ticking enables the payment controls, proposes the amount
// still to pay and sets CollateType to 1; unticking disables them, zeroes the amounts, drops the
// account and sets CollateType to 0. The amounts are touched only while the bill can be saved.
void TfrmRootOrderBill::CollateMoneyClick()
{
    auto *chk = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"));
    if (!chk)
        return;
    // The right is asked for only while the bill is being edited, which the save button's state
    // stands for.
    if (bSave->isEnabled() && !core::HasRight(Login().CurrentUserNo, strModuleNo, QStringLiteral("bCollate"))) {
        ShowHintBox(QStringLiteral("对不起，你没有权限使用改功能!"));
        const QSignalBlocker block(chk);
        chk->setChecked(!chk->isChecked());
        return;
    }
    const bool patch = dtsMain.hasField(QStringLiteral("PatchAmount"));
    // There is no record to write to, so the boxes are shown again from the data, which undoes the
    // click on screen.
    if (dtsMain.isEmpty()) {
        binder->refresh();
        return;
    }
    dtsMain.edit();
    if (chk->isChecked()) {
        EnableNamed({"lblRePayType", "suidbRePayType", "btSelectRePay"}, true);
        if (patch) {
            EnableNamed({"lblPayAmount", "suiThisPatchAmount", "lblAdjAmount", "suiDBAdjAmt"}, true);
            if (bSave->isEnabled()) {
                // The line being edited is posted first, so that its amount is part of the footer
                // total read next.
                dtsDetail.post();
                const double total = dbgDetail->footerValue(QStringLiteral("Amount")).toDouble();
                const double pre = dtsMain.hasField(QStringLiteral("OrderPreAmt")) ? dtsMain.toDouble(QStringLiteral("OrderPreAmt")) : 0;
                // The prepayment already made is taken off the proposal. With lines of 500 and
                // OrderPreAmt 120, PatchAmount becomes 380; its handler then sets ThisPayAmount to
                // 380 + 0 + 120 = 500. Handlers are left active here for that reason.
                dtsMain.setValue(QStringLiteral("PatchAmount"), pre != 0 ? total - pre : total);
            }
        }
        if (dtsMain.hasField(QStringLiteral("CollateType")))
            dtsMain.setValue(QStringLiteral("CollateType"), 1);
    } else {
        EnableNamed({"lblRePayType", "suidbRePayType", "btSelectRePay", "lblPayAmount", "suiThisPatchAmount", "lblAdjAmount", "suiDBAdjAmt"},
               false);
        if (patch && bSave->isEnabled()) {
            // The three amounts are zeroed together with handlers off, since RecalcThisPayAmount
            // would otherwise add OrderPreAmt back into ThisPayAmount.
            dtsMain.suspendHandlers();
            for (const char *f : {"PatchAmount", "ThisPayAmount", "ThisAdjAmount"})
                if (dtsMain.hasField(QLatin1String(f)))
                    dtsMain.setValue(QLatin1String(f), 0);
            dtsMain.resumeHandlers();
        }
        if (dtsMain.hasField(QStringLiteral("CollateType"))) {
            // Handlers are off because emptying RePayName while RePayType is set would be taken as
            // a request to choose an account.
            dtsMain.suspendHandlers();
            dtsMain.setValue(QStringLiteral("RePayType"), QVariant());
            dtsMain.setValue(QStringLiteral("RePayName"), QVariant());
            dtsMain.setValue(QStringLiteral("CollateType"), 0);
            dtsMain.resumeHandlers();
        }
    }
}

void TfrmRootOrderBill::RecalcThisPayAmount()
{
    // Sums PatchAmount, ThisAdjAmount and OrderPreAmt into ThisPayAmount; a column the header
    // lacks counts as 0. With 380, -5 and 120 the result is 495. Handlers are suspended so that
    // writing the sum starts no further calculation.
    if (dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("ThisPayAmount")))
        return;
    dtsMain.suspendHandlers();
    auto num = [this](const char *f) { return dtsMain.hasField(QLatin1String(f)) ? dtsMain.toDouble(QLatin1String(f)) : 0.0; };
    dtsMain.setValue(QStringLiteral("ThisPayAmount"), num("PatchAmount") + num("ThisAdjAmount") + num("OrderPreAmt"));
    dtsMain.resumeHandlers();
}

// ============================================================== loading

void TfrmRootOrderBill::dtsMainAfterOpen()
{
    TfrmRootOrder::dtsMainAfterOpen();
    // Handlers are installed after the header has been opened, because the columns to watch are
    // known only then.
    InstallHeaderHandlers();
    if (!findChild<QGroupBox *>(QStringLiteral("grbSelectType")) || !dtsMain.hasField(QStringLiteral("SettleTypeFlag")))
        return;
    dtsMain.setFieldHandler(QStringLiteral("SettleTypeFlag"), [this](Dataset &, const QString &) { SettleTypeFlagChange(); });
}

// Creates the settlement group with the object names that kSettleBoxes and IniForm search for; a
// changed name would leave its box without wiring. The group is owned by pnlMain, while placing it
// in a layout is left to the caller.
QGroupBox *TfrmRootOrderBill::AddSettleBoxes(const QString &prepayCaption)
{
    auto *group = new QGroupBox(QStringLiteral("结算方式"), pnlMain);
    group->setObjectName(QStringLiteral("grbSelectType"));
    auto *modes = new QHBoxLayout(group);
    modes->setContentsMargins(4, 0, 4, 0);
    const std::pair<const char *, QString> boxes[] = {
        {"chkSelectStore", QStringLiteral("清货")}, {"chkSelectPay", prepayCaption}, {"chkSelectPayNStore", QStringLiteral("货款结清")}};
    for (const auto &[name, caption] : boxes) {
        auto *b = new QCheckBox(caption, group);
        b->setObjectName(QLatin1String(name));
        modes->addWidget(b);
        // Only the prepayment is offered; the other modes come from stored orders.
        b->setVisible(QLatin1String(name) == QLatin1String("chkSelectPay"));
    }
    return group;
}

// Goes through the lines that hold goods and makes each one current, because
// SyncGenericColorSizeRow works on the current line. Padding lines without GoodsNo are skipped,
// and the user's position is restored at the end.
void TfrmRootOrderBill::PrepareSave()
{
    // Lines of goods without colours and sizes keep their one generic row.
    const int current = dtsDetail.recNo();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        if (dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        dtsDetail.moveTo(r);
        SyncGenericColorSizeRow();
    }
    dtsDetail.moveTo(current);
}

// New lines added to a copied bill continue from the last serial number the copy used.
void TfrmRootOrderBill::AfterCopy(int lastSerial)
{
    intSeria = lastSerial;
}

// Prepares freshly loaded lines: installs the lookups, sets the serial counter, pads the list and
// attaches unit and amount handlers. The counter is set to the highest SerialNo before PadLines
// runs, so numbers given out later do not repeat a loaded one.
void TfrmRootOrderBill::dtsDetailAfterOpen()
{
    AttachLineLookups();
    NFindGoods->setVisible(dtsDetail.hasField(QStringLiteral("GoodsCode")));
    intSeria = int(MaxIntInDataset(dtsDetail, QStringLiteral("SerialNo")));
    PadLines();
    if (dtsDetail.hasField(QStringLiteral("Unit")))
        dtsDetail.setFieldHandler(QStringLiteral("Unit"), [this](Dataset &, const QString &f) { LineUnitChange(f); });
    // A whole-bill discount entered for the previous bill does not apply to this one.
    fltNAllDiscount = 0;
    NAllDiscount->setVisible(dtsDetail.hasField(QStringLiteral("Discount")));
    BindLineFieldEvents();
}

// When the rows are opened again while a colour x size view is showing, that view is rebuilt from
// the new rows. In the plain list nothing needs doing.
void TfrmRootOrderBill::dtsDetailCSAfterOpen()
{
    if (intShow == 1)
        ShowSizesAcross();
    else if (intShow == 2)
        ShowColorsAcross();
}

// Gives the current line the next serial number: with intSeria at 5 the line gets 6. Code in this
// class that appends a line calls it straight after append, before the row is posted.
void TfrmRootOrderBill::dtsDetailAfterInsert()
{
    if (dtsDetail.hasField(QStringLiteral("SerialNo")))
        dtsDetail.setValue(QStringLiteral("SerialNo"), ++intSeria);
}

// Installs the handlers that turn a change in a line's name or code column into a lookup. The
// choosers below remove their own handler while they run and call this at the end to get it back;
// calling it again does no harm, as a handler is replaced.
void TfrmRootOrderBill::AttachLineLookups()
{
    for (const char *f : {"GoodsName", "GoodsCode"}) {
        if (dtsDetail.hasField(QLatin1String(f)))
            dtsDetail.setFieldHandler(QLatin1String(f), [this](Dataset &, const QString &field) { GoodsTextChange(field); });
    }
    // The store and expense lookups need the key column as well as the name, as a chosen name
    // could not be stored without its key.
    if (dtsDetail.hasField(QStringLiteral("StoreName")) && dtsDetail.hasField(QStringLiteral("StoreNo")))
        dtsDetail.setFieldHandler(QStringLiteral("StoreName"), [this](Dataset &, const QString &) { ChooseLineStore(); });
    if (dtsDetail.hasField(QStringLiteral("ExpenseName")) && dtsDetail.hasField(QStringLiteral("ExpenseNo")))
        dtsDetail.setFieldHandler(QStringLiteral("ExpenseName"), [this](Dataset &, const QString &) { ChooseLineExpense(); });
    for (const char *f : {"OutRePayName", "InRePayName"}) {
        if (dtsDetail.hasField(QLatin1String(f)))
            dtsDetail.setFieldHandler(QLatin1String(f), [this](Dataset &, const QString &field) { ChooseLineAccount(field); });
    }
    for (const char *f : {"NowCollated", "Adjust"}) {
        if (dtsDetail.hasField(QLatin1String(f)))
            dtsDetail.setFieldHandler(QLatin1String(f), [this](Dataset &, const QString &field) { CollateFieldChange(field); });
    }
}

// Writes the listed columns of the current line from the found row (source:target pairs), the
// line's change handlers held back.
static void writeLine(Dataset &lines, const Dataset &found, std::initializer_list<std::pair<const char *, const char *>> columns)
{
    // The store and expense names have handlers that open a picker, so the writes must not reach
    // them. An empty source row would write nulls; the callers here pass a row only after a hit.
    lines.suspendHandlers();
    for (const auto &[source, target] : columns)
        if (lines.hasField(QLatin1String(target)))
            lines.setValue(QLatin1String(target), found.isEmpty() ? QVariant() : found.value(QLatin1String(source)));
    lines.resumeHandlers();
}

// Opens the store lookup for the current line with no search text, so typed text does not narrow
// it. Without a choice the line's store columns are left as they are.
void TfrmRootOrderBill::ChooseLineStore()
{
    dtsDetail.setFieldHandler(QStringLiteral("StoreName"), {});
    Dataset found;
    if (masterdata::LookupOrSelectStore(QStringLiteral("StoreName"), QString(), {}, found) && !found.isEmpty())
        writeLine(dtsDetail, found, {{"StoreNo", "StoreNo"}, {"StoreCode", "StoreCode"}, {"StoreName", "StoreName"}});
    AttachLineLookups();
}

// The button does not call the lookup itself: writing a null StoreName sets off the field's
// handler, which runs ChooseLineStore. The other line buttons work the same way.
void TfrmRootOrderBill::LineStoreButtonClick()
{
    if (dbgDetail->isReadOnly())
        return;
    dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("StoreName"), QVariant());
}

// Looks up an expense item by the typed name. Kinds flagged expenseItemsAreIncome choose from
// income items instead. As with the store, a miss writes nothing to the line.
void TfrmRootOrderBill::ChooseLineExpense()
{
    dtsDetail.setFieldHandler(QStringLiteral("ExpenseName"), {});
    Dataset found;
    const QString typed = dtsDetail.text(QStringLiteral("ExpenseName"));
    const bool income = Kind() && Kind()->expenseItemsAreIncome;
    if (masterdata::LookupOrSelectExpenseItem(income, QStringLiteral("ExpenseName"), typed, {}, found) && !found.isEmpty())
        writeLine(dtsDetail, found, {{"ExpenseNo", "ExpenseNo"}, {"ExpenseCode", "ExpenseCode"}, {"ExpenseName", "ExpenseName"}});
    AttachLineLookups();
}

void TfrmRootOrderBill::LineExpenseButtonClick()
{
    if (dbgDetail->isReadOnly())
        return;
    dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("ExpenseName"), QVariant());
}

// Chooses the account for one side of a transfer line, or for RePayName if the changed field is
// neither side. Choosing the account already on the other side is refused: with A in OutRePayName,
// picking A for InRePayName empties the incoming side and shows a hint. A cancelled pick empties
// the side as well.
void TfrmRootOrderBill::ChooseLineAccount(const QString &changedField)
{
    QString nameField = QStringLiteral("RePayName"), keyField = QStringLiteral("RePayType"), otherName;
    if (changedField.compare(QLatin1String("OutRePayName"), Qt::CaseInsensitive) == 0) {
        nameField = QStringLiteral("OutRePayName");
        keyField = QStringLiteral("OutRePayType");
        otherName = QStringLiteral("InRePayName");
    } else if (changedField.compare(QLatin1String("InRePayName"), Qt::CaseInsensitive) == 0) {
        nameField = QStringLiteral("InRePayName");
        keyField = QStringLiteral("InRePayType");
        otherName = QStringLiteral("OutRePayName");
    }
    dtsDetail.setFieldHandler(nameField, {});
    Dataset found;
    masterdata::LookupOrSelectAccount(QStringLiteral("AccSubjectName"), QString(), {}, found);
    // Accounts are compared by name, not by number, because the name is what is at hand for both
    // sides.
    const bool same = !found.isEmpty() && !otherName.isEmpty() && dtsDetail.hasField(otherName)
                      && found.text(QStringLiteral("AccSubjectName")) == dtsDetail.text(otherName);
    dtsDetail.suspendHandlers();
    if (found.isEmpty() || same) {
        if (dtsDetail.hasField(keyField))
            dtsDetail.setValue(keyField, QVariant());
        dtsDetail.setValue(nameField, QString());
    } else {
        if (dtsDetail.hasField(keyField))
            dtsDetail.setValue(keyField, found.value(QStringLiteral("AccSubjectNo")));
        dtsDetail.setValue(nameField, found.value(QStringLiteral("AccSubjectName")));
    }
    dtsDetail.resumeHandlers();
    AttachLineLookups();
    // The hint comes last, when the line is consistent and its handlers are back.
    if (same)
        ShowHintBox(QStringLiteral("转出帐户与转入帐户不能相同！"));
}

// ============================================================== line arithmetic

void TfrmRootOrderBill::BindLineFieldEvents()
{
    // The base step attaches the amount and tax handlers; dtsDetailAfterOpen calls it once the
    // lines' columns are known.
    AttachAmountHandlers();
}

// Installs the arithmetic handlers on those amount and tax columns the lines have. CKPrice takes
// part only for kinds flagged costPriceAmount. RunLineCalc and AddGoodsLine call it again, because
// a calculation or a line filling may have taken handlers off.
void TfrmRootOrderBill::AttachAmountHandlers()
{
    for (const QString &f : documents::lineAmountFields())
        if (dtsDetail.hasField(f))
            dtsDetail.setFieldHandler(f, [this](Dataset &, const QString &field) { LineAmountChange(field); });
    if (Kind() && Kind()->costPriceAmount && dtsDetail.hasField(QStringLiteral("CKPrice")))
        dtsDetail.setFieldHandler(QStringLiteral("CKPrice"), [this](Dataset &, const QString &field) { LineAmountChange(field); });
    for (const QString &f : documents::lineTaxFields())
        if (dtsDetail.hasField(f))
            dtsDetail.setFieldHandler(f, [this](Dataset &, const QString &field) { LineTaxChange(field); });
}

// An empty handler removes the one installed. Whoever calls this must attach the handlers again
// before returning.
void TfrmRootOrderBill::DetachLineHandlers(const QStringList &fields)
{
    for (const QString &f : fields)
        if (dtsDetail.hasField(f))
            dtsDetail.setFieldHandler(f, {});
}

// Returns a goods item's purchase limit and discount flag, reading them from the database on first
// use and from m_goodsLimits afterwards. AddGoodsLine fills the same cache from the row it has
// just read. The reference points into the cache, where a later insert may invalidate it, so both
// callers copy their value at once.
const TfrmRootOrderBill::GoodsLimits &TfrmRootOrderBill::LimitsOf(const QString &goodsNo)
{
    auto it = m_goodsLimits.constFind(goodsNo);
    if (it == m_goodsLimits.constEnd()) {
        GoodsLimits l;
        l.maxBuyPrice = core::GetGoodsPrice(db(), QString(), goodsNo, 8);
        l.nonDiscount = core::GoodsHasFlag(db(), goodsNo, 2);
        it = m_goodsLimits.insert(goodsNo, l);
    }
    return it.value();
}

double TfrmRootOrderBill::GoodsMaxBuyPrice(const QString &goodsNo)
{
    return LimitsOf(goodsNo).maxBuyPrice;
}

bool TfrmRootOrderBill::GoodsIsNonDiscount(const QString &goodsNo)
{
    return LimitsOf(goodsNo).nonDiscount;
}

// Recalculates the current line after one of its amount columns changed. The rules come from the
// document's kind through the context, with no kind counting as no special rule. The context's
// callbacks let the calculation ask for goods limits and unit quantity when it needs them.
void TfrmRootOrderBill::LineAmountChange(const QString &field)
{
    documents::LineCalcContext ctx;
    ctx.maxBuyPriceHint = Kind() && Kind()->maxBuyPriceHint;
    ctx.unitQuantityIsRealQuantity = Kind() && Kind()->countsStock;
    ctx.priceAmount = Kind() && Kind()->priceAmount;
    ctx.maxBuyPrice = [this](const QString &goods) { return GoodsMaxBuyPrice(goods); };
    ctx.isNonDiscount = [this](const QString &goods) { return GoodsIsNonDiscount(goods); };
    ctx.syncUnitQuantity = [this](documents::LineFields &) { SyncUnitQuantity(); };
    RunLineCalc([&](documents::LineFields &line) { return documents::LineAmountChange(line, field, ctx); });
    // These two changes can alter the line's quantity, which the generic colour x size row must
    // repeat. The sync runs after the calculation so that it copies the final quantity.
    if (field.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("UnitQuantity"), Qt::CaseInsensitive) == 0)
        SyncGenericColorSizeRow();
}

// Tax columns go through a calculation of their own but share RunLineCalc, so handlers and
// messages are treated alike.
void TfrmRootOrderBill::LineTaxChange(const QString &field)
{
    RunLineCalc([&](documents::LineFields &line) { return documents::LineTaxChange(line, field); });
}

// Runs one calculation on the current line through an adapter over dtsDetail. The handlers are
// attached again on both ways out, also when the calculation throws; otherwise the line would stop
// reacting to input. Errors and hints are shown only after that.
void TfrmRootOrderBill::RunLineCalc(const std::function<documents::LineCalcResult(documents::LineFields &)> &calc)
{
    documents::DatasetLine line(dtsDetail);
    documents::LineCalcResult r;
    try {
        r = calc(line);
    } catch (...) {
        AttachAmountHandlers();
        throw;
    }
    // The handlers are all installed again, also those a line filling had taken off.
    AttachAmountHandlers();
    if (!r.error.isEmpty())
        ShowErrorBox(r.error);
    if (!r.hint.isEmpty())
        ShowHintBox(r.hint);
}

// Settlement lines have their own rules for NowCollated and Adjust. They do not pass through
// RunLineCalc, so the amount handlers are not attached again here.
void TfrmRootOrderBill::CollateFieldChange(const QString &field)
{
    documents::DatasetLine line(dtsDetail);
    documents::CollateFieldChange(line, field);
}

// ============================================================== goods lines

void TfrmRootOrderBill::GoodsTextChange(const QString &field)
{
    // Resolves text typed into a goods name or code cell. An exact name, code or barcode of goods
    // not stopped wins, then a unique pinyin code if the organisation uses them, and otherwise the
    // picker opens with the text. Empty text goes straight to the picker, which is how the cell's
    // button opens it.
    const QString text = dtsDetail.text(field);
    if (!text.isEmpty()) {
        Dataset goods = db().query(QStringLiteral("Select * From JBGoods Where StopFlag=0 And (GoodsName=? Or GoodsCode=? Or BarCode=?) "
                                                  "Order By GoodsNo LIMIT 1"),
                                   Params{text, text, text});
        if (!goods.isEmpty()) {
            goods.first();
            AddGoodsLine(goods, goods.text(QStringLiteral("BarCode")));
            return;
        }
        if (Login().OrganPinyinFlag != 0) {
            // Two rows are enough to tell a unique code from an ambiguous one: a single row is
            // taken, while two rows leave the choice to the picker. The typed text is upper-cased
            // before it is compared.
            Dataset byPinyin = db().query(QStringLiteral("Select * From JBGoods Where StopFlag=0 And PinyinCode=? LIMIT 2"),
                                          Params{text.toUpper()});
            if (byPinyin.rowCount() == 1) {
                byPinyin.first();
                AddGoodsLine(byPinyin, byPinyin.text(QStringLiteral("BarCode")));
                return;
            }
        }
    }
    OpenGoodsPicker(text);
}

// Opens the picker, which hands each chosen item to WMSelectGoods with a number saying how to go
// on from that line.
void TfrmRootOrderBill::OpenGoodsPicker(const QString &text)
{
    const int tap = masterdata::PickGoods(this, text, QStringLiteral(" a.StopFlag=0"),
                                          [this](const QString &goodsNo, int last) { WMSelectGoods(goodsNo, last); });
    // Picked with the button or a double-click: the cursor leaves the goods cell as Tab would,
    // unless the Enter that ended the cell's edit moves it already.
    if (tap == 2 && dbgDetail && !m_moveAfterEdit)
        QCoreApplication::postEvent(dbgDetail->view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

// Moves to the next line, adding a numbered one when the current line is the last. With three
// lines, recNo 2 is the last (2 >= 3 - 1), so a fourth is appended.
void TfrmRootOrderBill::MoveToNextLine()
{
    if (dtsDetail.recNo() >= dtsDetail.rowCount() - 1) {
        dtsDetail.append();
        dtsDetailAfterInsert();
        dtsDetail.post();
    } else {
        dtsDetail.next();
    }
}

// Puts a picked item on the current line and then positions the list. 1 posts and goes on to the
// next line; 2 keeps the line and adds a spare only at the end of the list; other values append a
// spare line and return to the filled one in edit mode. An unknown goods number fills nothing, but
// the positioning still happens.
void TfrmRootOrderBill::WMSelectGoods(const QString &goodsNo, int lParam)
{
    Dataset goods = db().query(QStringLiteral("Select * From JBGoods Where GoodsNo=?"), Params{goodsNo});
    if (!goods.isEmpty()) {
        goods.first();
        AddGoodsLine(goods, QString());
    }
    if (lParam == 1) {
        dtsDetail.post();
        MoveToNextLine();
    } else if (lParam == 2) {
        if (dtsDetail.eof()) {
            dtsDetail.append();
            dtsDetailAfterInsert();
            dtsDetail.post();
        }
    } else {
        dtsDetail.post();
        // The bookmark brings the cursor back to the filled line, since append makes the new row
        // current.
        const auto mark = dtsDetail.bookmark();
        dtsDetail.append();
        dtsDetailAfterInsert();
        dtsDetail.post();
        dtsDetail.gotoBookmark(mark);
        dtsDetail.edit();
    }
}

// Fills the current line from a goods row and returns its serial number; an empty goods row clears
// the goods columns and returns 0. Handlers are detached while columns are filled, old colour x
// size rows are dropped, prices are filled in, and then quantity and discount are written so that
// the arithmetic runs. The header's store and the one-hand pattern follow last.
int TfrmRootOrderBill::AddGoodsLine(const Dataset &goods, const QString &barcode)
{
    static const QStringList detached{QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("Unit"),
                                      QStringLiteral("UnitQuantity"), QStringLiteral("Discount"), QStringLiteral("OrigPrice"),
                                      QStringLiteral("Price"), QStringLiteral("UnitPrice")};
    DetachLineHandlers(detached);
    // Restores lookups, unit and amount handlers on every way out, including the early return for
    // empty goods and an exception from the price lookup.
    struct Reattach {
        TfrmRootOrderBill *self = nullptr;
        ~Reattach()
        {
            self->AttachLineLookups();
            if (self->dtsDetail.hasField(QStringLiteral("Unit")))
                self->dtsDetail.setFieldHandler(QStringLiteral("Unit"),
                                                [s = self](Dataset &, const QString &f) { s->LineUnitChange(f); });
            self->AttachAmountHandlers();
        }
    } reattach{this};

    auto put = [this](const QString &f, const QVariant &v) {
        if (dtsDetail.hasField(f))
            dtsDetail.setValue(f, v);
    };
    // An empty list gets its first line here, with a serial number, so the colour x size rows have
    // something to refer to.
    if (dtsDetail.isEmpty()) {
        dtsDetail.append();
        dtsDetailAfterInsert();
    }
    if (goods.isEmpty()) {
        dtsDetail.edit();
        put(QStringLiteral("GoodsNo"), QVariant());
        put(QStringLiteral("GoodsCode"), QVariant());
        put(QStringLiteral("GoodsName"), QString());
        put(QStringLiteral("Model"), QString());
        put(QStringLiteral("BaseUnit"), QString());
        return 0;
    }
    // The goods row just read carries its purchase limit and discount flag: no second read.
    if (goods.hasField(QStringLiteral("MaxBPrice")) && goods.hasField(QStringLiteral("DiscountFlag")))
        m_goodsLimits.insert(goodsValue(goods, QStringLiteral("GoodsNo")).toString(),
                             GoodsLimits{goodsValue(goods, QStringLiteral("MaxBPrice")).toDouble(),
                                         goodsValue(goods, QStringLiteral("DiscountFlag")).toInt() == 1});
    const int serial = dtsDetail.hasField(QStringLiteral("SerialNo")) ? dtsDetail.toInt(QStringLiteral("SerialNo")) : 0;
    if (!dtsDetail.isNull(QStringLiteral("GoodsNo")) && dtsDetailCS.hasField(QStringLiteral("SerialNo"))) {
        // The line held other goods, whose colours and sizes do not fit the new ones. Going from
        // the last row to the first keeps the indexes still to be visited valid while rows are
        // deleted.
        for (int r = dtsDetailCS.rowCount() - 1; r >= 0; --r) {
            if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial) {
                dtsDetailCS.moveTo(r);
                dtsDetailCS.deleteRow();
            }
        }
    }
    const double discount = services::FillGoodsLine(db(), dtsDetail, goods, barcode, LineFillContext());
    // Quantity runs the arithmetic (its handler stays installed), which re-attaches the others;
    // the client's discount then prices the line through it.
    put(QStringLiteral("Quantity"), 0);
    if (discount != 0)
        put(QStringLiteral("Discount"), discount);
    // The store comes before AfterGoodsLineAdded, which may set the line's quantity and so run the
    // arithmetic again.
    CopyHeaderStoreToLine();
    AfterGoodsLineAdded();
    return serial;
}

// Gathers what pricing needs to know: the login's price options, the side of the trade and the
// partner. The partner is the supplier for purchases and the client for sales; for other kinds, or
// without a kind, it stays at its default.
services::GoodsLineContext TfrmRootOrderBill::LineFillContext() const
{
    services::GoodsLineContext ctx;
    ctx.prices = PriceOptions();
    if (const documents::DocumentKind *k = Kind()) {
        ctx.side = k->side;
        ctx.referenceSalePrice = k->referenceSalePrice;
        ctx.clientLevelDiscount = k->clientLevelDiscount;
        if (ctx.side == services::TradeSide::Purchase)
            ctx.partnerNo = HeaderText(QStringLiteral("SupplierNo"));
        else if (ctx.side == services::TradeSide::Sale)
            ctx.partnerNo = HeaderText(QStringLiteral("ClientNo"));
    }
    return ctx;
}

services::PriceOptions TfrmRootOrderBill::PriceOptions()
{
    const LoginState &login = Login();
    // The values are matched by position, so their order must follow the members of
    // services::PriceOptions.
    return services::PriceOptions{login.AccBuyPriceType, login.AccSGetPriceType, login.CurrentAccountNo};
}

// Prices the current line from a goods row without refilling its other goods data, using the same
// context as AddGoodsLine.
void TfrmRootOrderBill::ApplyGoodsPrice(const Dataset &goods)
{
    services::ApplyGoodsPrice(db(), dtsDetail, goods, LineFillContext());
}

// This and the five price methods after it only fix the side of the trade and pass the question on
// to the pricing service, so purchase and sale share one set of rules.
double TfrmRootOrderBill::GetLastPurchasePrice(const QString &supplierNo, const QString &goodsNo)
{
    return services::LastPartnerPrice(db(), services::TradeSide::Purchase, supplierNo, goodsNo);
}

double TfrmRootOrderBill::GetLastSalePrice(const QString &clientNo, const QString &goodsNo)
{
    return services::LastPartnerPrice(db(), services::TradeSide::Sale, clientNo, goodsNo);
}

double TfrmRootOrderBill::GetSupplierLevelPrice(const Dataset &goods, const QString &supplierNo)
{
    return services::PartnerLevelPrice(db(), services::TradeSide::Purchase, goods, supplierNo);
}

double TfrmRootOrderBill::GetClientLevelPrice(const Dataset &goods, const QString &clientNo)
{
    return services::PartnerLevelPrice(db(), services::TradeSide::Sale, goods, clientNo);
}

double TfrmRootOrderBill::GetPurchasePrice(const Dataset &goods, const QString &supplierNo, const QString &)
{
    return services::PolicyPrice(db(), services::TradeSide::Purchase, PriceOptions(), goods, supplierNo);
}

double TfrmRootOrderBill::GetSalePrice(const Dataset &goods, const QString &clientNo, const QString &)
{
    return services::PolicyPrice(db(), services::TradeSide::Sale, PriceOptions(), goods, clientNo);
}

// Gives the line the header's store as its starting value; without a header store the line's
// StoreNo becomes null. Handlers are suspended because writing StoreName would otherwise open the
// store lookup.
void TfrmRootOrderBill::CopyHeaderStoreToLine()
{
    if (!dtsDetail.hasField(QStringLiteral("StoreNo")) || !dtsDetail.hasField(QStringLiteral("StoreName")))
        return;
    dtsDetail.suspendHandlers();
    dtsDetail.setValue(QStringLiteral("StoreNo"), dtsMain.hasField(QStringLiteral("StoreNo")) && !dtsMain.isEmpty()
                                                      ? dtsMain.value(QStringLiteral("StoreNo"))
                                                      : QVariant());
    if (dtsDetail.hasField(QStringLiteral("StoreCode")) && dtsMain.hasField(QStringLiteral("StoreCode")))
        dtsDetail.setValue(QStringLiteral("StoreCode"), HeaderText(QStringLiteral("StoreCode")));
    dtsDetail.setValue(QStringLiteral("StoreName"), HeaderText(QStringLiteral("StoreName")));
    dtsDetail.resumeHandlers();
}

void TfrmRootOrderBill::SyncUnitQuantity()
{
    services::SyncUnitQuantity(dtsDetail);
}

// Asks for one of the goods' units and converts the line to it. Runs as the handler of Unit, so
// that handler is off while the method writes the column, and the destructor below puts it back on
// each return.
void TfrmRootOrderBill::LineUnitChange(const QString &)
{
    if (!dtsDetail.hasField(QStringLiteral("Unit")))
        return;
    dtsDetail.setFieldHandler(QStringLiteral("Unit"), {});
    struct Reattach {
        TfrmRootOrderBill *self = nullptr;
        ~Reattach()
        {
            self->dtsDetail.setFieldHandler(QStringLiteral("Unit"), [s = self](Dataset &, const QString &f) { s->LineUnitChange(f); });
        }
    } reattach{this};
    Dataset units = db().query(QStringLiteral("Select BaseUnit,SmallUnit,BigUnit,SmallUnitQty,BigUnitQty,SUBRefPRice,SUSRefPrice,"
                                              "BUBRefPRice,BUSRefPrice From JBGoods Where GoodsNo=?"),
                               Params{dtsDetail.text(QStringLiteral("GoodsNo"))});
    if (units.isEmpty())
        return;
    units.first();
    {
        TfrmSelectUnit picker(this);
        // Goods may define one, two or three units; empty ones are not offered.
        for (const char *f : {"BaseUnit", "SmallUnit", "BigUnit"})
            if (!units.text(QLatin1String(f)).isEmpty())
                picker.AddUnit(units.text(QLatin1String(f)));
        ShowModalForm(&picker);
        if (picker.blnSelect && !picker.strSelectValue.isEmpty()) {
            // The unit is written before ChangeLineUnit is called, which then works on the line as
            // it stands. That call also follows a cancelled pick.
            dtsDetail.edit();
            dtsDetail.setValue(QStringLiteral("Unit"), picker.strSelectValue);
        }
    }
    // A count's unit measures what was counted; elsewhere the line's quantity.
    services::ChangeLineUnit(dtsDetail, units, Kind() ? Kind()->side : services::TradeSide::None,
                             Kind() && Kind()->countsStock ? QStringLiteral("RealQuantity") : QStringLiteral("Quantity"));
}

void TfrmRootOrderBill::GoodsCodeButtonClick()
{
    if (dbgDetail->isReadOnly())
        return;
    dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("GoodsCode"), QVariant());
}

void TfrmRootOrderBill::UnitButtonClick()
{
    if (dbgDetail->isReadOnly())
        return;
    dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("Unit"), QVariant());
}

// Hides or shows cost and purchase price columns by the lists of the document's kind; without a
// kind the grid stays as configured.
void TfrmRootOrderBill::MaskLineColumns()
{
    if (Kind())
        core::ApplyPriceViews(*dbgDetail, Kind()->costFields, Kind()->buyPriceFields);
}

// Finishes the detail grid once the base class has set up its columns. Other grids pass through
// unchanged.
void TfrmRootOrderBill::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    TfrmRootOrder::initDbGrid(grid, dataSql);
    if (grid != dbgDetail)
        return;
    MaskLineColumns();
    // The picker columns get their "..." buttons where they are writable.
    const QVector<GridColumn> cols = grid->columns();
    const auto writable = [&](const QString &field) {
        const int c = grid->columnIndex(field);
        return c >= 0 && !cols.at(c).readOnly;
    };
    for (int c = 0; c < cols.size(); ++c) {
        const QString &f = cols.at(c).fieldName;
        // StoreName gets its button when GoodsCode is writable too, so a bill whose goods are
        // fixed does not offer another store either. Double-clicking a store cell applies the same
        // test on GoodsCode.
        const bool picker = !cols.at(c).readOnly
                            && (f.compare(QLatin1String("GoodsCode"), Qt::CaseInsensitive) == 0
                                || f.compare(QLatin1String("Unit"), Qt::CaseInsensitive) == 0
                                || f.compare(QLatin1String("ExpenseName"), Qt::CaseInsensitive) == 0
                                || (f.compare(QLatin1String("StoreName"), Qt::CaseInsensitive) == 0 && writable(QStringLiteral("GoodsCode"))));
        // Columns that are no picker get a null delegate, so a button does not remain on a column
        // index that held a picker in an earlier layout.
        grid->setColumnDelegate(c, picker ? m_ellipsis : nullptr);
    }
}

void TfrmRootOrderBill::LineButtonClick(const QModelIndex &cell)
{
    const QVector<GridColumn> cols = dbgDetail->columns();
    // In the colour x size views the grid's rows and columns no longer match those of dtsDetail,
    // so a cell could not be mapped to its line.
    if (intShow != 0 || !cell.isValid() || cell.column() >= cols.size())
        return;
    // The clicked line is made current first, because the button methods act on the current line.
    dtsDetail.moveTo(cell.row());
    const QString f = cols.at(cell.column()).fieldName;
    if (f.compare(QLatin1String("GoodsCode"), Qt::CaseInsensitive) == 0)
        GoodsCodeButtonClick();
    else if (f.compare(QLatin1String("Unit"), Qt::CaseInsensitive) == 0)
        UnitButtonClick();
    else if (f.compare(QLatin1String("StoreName"), Qt::CaseInsensitive) == 0)
        LineStoreButtonClick();
    else if (f.compare(QLatin1String("ExpenseName"), Qt::CaseInsensitive) == 0)
        LineExpenseButtonClick();
}

// Field name of the current cell, or empty when no cell is current or its column is outside the
// configured ones.
QString TfrmRootOrderBill::selectedField() const
{
    const QModelIndex idx = dbgDetail->view()->currentIndex();
    if (!idx.isValid())
        return {};
    const QVector<GridColumn> cols = dbgDetail->columns();
    return idx.column() < cols.size() ? cols.at(idx.column()).fieldName : QString();
}

// Opens whatever belongs to the double-clicked cell: the goods, unit, store, expense or account
// picker, or the colour x size window for a quantity. The pickers need a writable column, while
// the quantity also opens on a read-only bill, where ColorSizeEditMode makes it view only.
void TfrmRootOrderBill::dbgDetailDblClick(int row, int column)
{
    if (intShow != 0)
        return;
    const QVector<GridColumn> cols = dbgDetail->columns();
    const QString field = column >= 0 && column < cols.size() ? cols.at(column).fieldName : selectedField();
    if (dbgDetail->isReadOnly() && field.compare(QLatin1String("GoodsCode"), Qt::CaseInsensitive) == 0)
        return;
    if (row >= 0)
        dtsDetail.moveTo(row);
    // Tests the column and the grid together, since a writable column in a read-only grid cannot
    // be edited.
    auto columnWritable = [&](const QString &f) {
        const int c = dbgDetail->columnIndex(f);
        return c >= 0 && !cols.at(c).readOnly && !dbgDetail->isReadOnly();
    };
    if (field.compare(QLatin1String("GoodsCode"), Qt::CaseInsensitive) == 0 && columnWritable(field)) {
        GoodsCodeButtonClick();
        return;
    }
    if (field.compare(QLatin1String("Unit"), Qt::CaseInsensitive) == 0 && columnWritable(field) && !dtsDetail.isNull(QStringLiteral("GoodsNo"))) {
        UnitButtonClick();
        return;
    }
    if (field.compare(QLatin1String("StoreName"), Qt::CaseInsensitive) == 0 && columnWritable(QStringLiteral("GoodsCode"))) {
        LineStoreButtonClick();
        return;
    }
    for (const char *picker : {"ExpenseName", "OutRePayName", "InRePayName"}) {
        if (field.compare(QLatin1String(picker), Qt::CaseInsensitive) == 0 && columnWritable(field)) {
            // Writing null sets off the column's handler, which runs the expense or account
            // chooser.
            dtsDetail.edit();
            dtsDetail.setValue(QLatin1String(picker), QVariant());
            return;
        }
    }
    // The window opens only for goods with colour x size options (CSOptions above 0) and where the
    // bill loads such rows at all; otherwise the quantity is typed straight into the cell.
    if ((!Kind() || Kind()->quantityOpensMatrix) && field.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0
        && dtsDetail.hasField(QStringLiteral("GoodsNo")) && !dtsDetail.isNull(QStringLiteral("GoodsNo"))
        && dtsDetail.hasField(QStringLiteral("CSOptions")) && dtsDetail.toInt(QStringLiteral("CSOptions")) > 0 && !strDCSDataSQL.isEmpty())
        EditLineColorSize(QStringLiteral("Quantity"), ColorSizeEditMode());
}

// Handles keys in the line list. On the quantity of goods with colours and sizes, Enter opens the
// colour x size window and typing is refused, because the quantity must equal the sum of its
// cells. Elsewhere Enter moves to the next cell. Returning true stops the grid from handling the
// key itself.
bool TfrmRootOrderBill::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == dbgDetail->view() && intShow == 0) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool csLine = dtsDetail.hasField(QStringLiteral("GoodsNo")) && !dtsDetail.isEmpty()
                            && !dtsDetail.isNull(QStringLiteral("GoodsNo")) && !strDCSDataSQL.isEmpty()
                            && selectedField().compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0
                            && dtsDetail.hasField(QStringLiteral("CSOptions")) && dtsDetail.toInt(QStringLiteral("CSOptions")) > 0;
        if (csLine) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                RunAction([this] { EditLineColorSize(QStringLiteral("Quantity"), ColorSizeEditMode()); });
                return true;
            }
            // Keys that produce no text, such as the arrows, fall through, as do Tab and Backtab,
            // so the user can still leave the cell. On a read-only grid the key is swallowed
            // without a hint.
            if (!key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
                if (!dbgDetail->isReadOnly())
                    ShowHintBox(QStringLiteral("请双击或按回车录入颜色尺码数量！"));
                return true;
            }
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // Enter in a cell editor reaches the grid too: the editor is still open, so the move
            // waits until its edit is written and it is gone.
            if (dbgDetail->isEditing())
                m_moveAfterEdit = true;
            else
                MoveToNextCell();
            return true;
        }
    }
    return TfrmRootOrder::eventFilter(watched, event);
}

// ============================================================== colour x size

int TfrmRootOrderBill::ColorSizeEditMode()
{
    // Chooses the state passed to the colour x size window: 0 for a read-only grid, 1 when intEdit
    // is 1, and 2 for any other editing state.
    if (dbgDetail->isReadOnly())
        return 0;
    return intEdit == 1 ? 1 : 2;
}

// Opens the colour x size window for the current line and writes the total back into the given
// field. The window receives a pointer to dtsDetailCS and works on this bill's own rows, found
// through the serial number. The line is posted first, and its quantity changes only if the window
// was confirmed.
void TfrmRootOrderBill::EditLineColorSize(const QString &field, int mode)
{
    if (dtsDetail.isEmpty() || dtsDetail.isNull(QStringLiteral("GoodsNo")))
        return;
    dtsDetail.post();
    TfrmCSShowForm form(this);
    form.setWindowTitle(QStringLiteral("颜色尺码明细-〖货品: ") + dtsDetail.text(QStringLiteral("GoodsName")) + QStringLiteral("〗"));
    form.intState = mode;
    form.strOrderNo = HeaderText(QStringLiteral("OrderNo"));
    form.intSerailNo = dtsDetail.toInt(QStringLiteral("SerialNo"));
    form.strGoodsNo = dtsDetail.text(QStringLiteral("GoodsNo"));
    form.dtsCSDetail = &dtsDetailCS;
    form.strFieldName = field;
    // The header's StoreNo is preferred, and a transfer without one uses its outgoing store. With
    // neither, the form keeps its own default.
    if (dtsMain.hasField(QStringLiteral("StoreNo")) && !HeaderText(QStringLiteral("StoreNo")).isEmpty())
        form.strStoreNo = HeaderText(QStringLiteral("StoreNo"));
    else if (dtsMain.hasField(QStringLiteral("OutStoreNo")) && !HeaderText(QStringLiteral("OutStoreNo")).isEmpty())
        form.strStoreNo = HeaderText(QStringLiteral("OutStoreNo"));
    form.blnStockVisible = !(Kind() && Kind()->countsStock);
    ShowModalForm(&form);
    if (form.blnOK) {
        dtsDetail.edit();
        // A sum of cells is held to the quantity precision: 0.1 + 0.2 is 0.3.
        dtsDetail.setValue(field, services::RoundQuantity(form.dblTotalQty));
        dtsDetail.post();
    }
}

void TfrmRootOrderBill::SyncGenericColorSizeRow()
{
    if (dtsDetailCS.fieldCount() == 0 || dtsDetail.isEmpty() || !dtsDetail.hasField(QStringLiteral("CSOptions")))
        return;
    if (dtsDetail.isNull(QStringLiteral("GoodsNo")) || dtsDetail.toInt(QStringLiteral("CSOptions")) != 0)
        return;
    const int serial = dtsDetail.toInt(QStringLiteral("SerialNo"));
    const double q = dtsDetail.toDouble(QStringLiteral("Quantity"));
    for (int r = 0; r < dtsDetailCS.rowCount(); ++r) {
        if (dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial) {
            dtsDetailCS.setValue(r, QStringLiteral("Quantity"), q);
            return;
        }
    }
    appendRow(dtsDetailCS, {{"OrderNo", HeaderText(QStringLiteral("OrderNo"))}, {"SerialNo", serial},
                            {"GoodsNo", dtsDetail.value(QStringLiteral("GoodsNo"))}, {"ColorNo", QStringLiteral("001")},
                            {"SizeNo", QStringLiteral("001")}, {"ColorName", QStringLiteral("通用色")},
                            {"SizeName", QStringLiteral("通用码")}, {"Quantity", q}});
}

// Lets a callback fill the bill from another document: the three datasets are copied into a
// temporary document, changed there and copied back. It needs a document kind, since Kind() is
// dereferenced without a test.
bool TfrmRootOrderBill::FillFromSource(const std::function<bool(documents::Document &)> &fill)
{
    // Pending edits are posted first, so the copies handed to the callback contain what the user
    // last typed.
    dtsMain.post();
    dtsDetail.post();
    dtsDetailCS.post();
    documents::Document doc(DocumentSession(), *Kind());
    doc.newDocument();
    doc.header() = dtsMain;
    doc.lines() = dtsDetail;
    doc.colorSize() = dtsDetailCS;
    const bool found = fill(doc);
    // The whole datasets are replaced with handlers off, so the exchange is not taken for user
    // input. Lines and colour x size rows are copied back in either case, the header only when the
    // callback reports success.
    dtsDetail.suspendHandlers();
    dtsDetailCS.suspendHandlers();
    dtsMain.suspendHandlers();
    dtsDetail = doc.lines();
    dtsDetailCS = doc.colorSize();
    if (found)
        dtsMain = doc.header();
    dtsMain.resumeHandlers();
    dtsDetailCS.resumeHandlers();
    dtsDetail.resumeHandlers();
    // The counter is taken from the number of filled lines before PadLines runs, so padding lines
    // are not counted.
    intSeria = dtsDetail.rowCount();
    PadLines();
    return found;
}

// Copies the colour x size rows of one source line under a new serial number, with the quantity
// still open, and returns the sum. A row ordered at 10 with 4 already delivered is copied with 6.
// Rows with nothing left open are copied too, with 0.
double TfrmRootOrderBill::CopyOpenColorSizeRows(const QString &orderNo, const QString &goodsNo, Dataset &target, const Dataset &source,
                                                int newSerial, int sourceSerial)
{
    // The source's own columns tell whether progress is counted as goods going out or coming in.
    // If it has neither column, the full quantity is open.
    const QString done = source.hasField(QStringLiteral("OutStoreQty")) ? QStringLiteral("OutStoreQty") : QStringLiteral("InStoreQty");
    double total = 0;
    for (int r = 0; r < source.rowCount(); ++r) {
        if (source.value(r, QStringLiteral("SerialNo")).toInt() != sourceSerial)
            continue;
        const double open = source.value(r, QStringLiteral("Quantity")).toDouble()
                            - (source.hasField(done) ? source.value(r, done).toDouble() : 0);
        auto src = [&](const char *f) { return source.hasField(QLatin1String(f)) ? source.value(r, QLatin1String(f)) : QVariant(); };
        appendRow(target, {{"OrderNo", orderNo}, {"SerialNo", newSerial}, {"GoodsNo", goodsNo}, {"ColorNo", src("ColorNo")},
                           {"ColorName", src("ColorName")}, {"SizeNo", src("SizeNo")}, {"SizeName", src("SizeName")},
                           {"Quantity", open}});
        total += open;
    }
    return total;
}

// Lets the user enter a one-hand pattern, a quantity per colour or per size, and keeps it in
// dtsBillOneQty. Goods added afterwards receive it through AfterGoodsLineAdded; lines already
// present do not change. Leaving the dialog without a pattern switches the mode off.
void TfrmRootOrderBill::NOneClick()
{
    if (!bSave->isEnabled()) {
        ShowHintBox(QStringLiteral("单据在非编辑装不可用！"));
        return;
    }
    TfrmOneQuantity dialog(this);
    ShowModalForm(&dialog);
    BillBlnOneQty = dialog.blnOneQuantity;
    if (!BillBlnOneQty)
        return;
    dialog.dtsOneQuery.post();
    // The pattern is copied into a dataset of the form, because the dialog and its data are gone
    // when this method returns.
    dtsBillOneQty = Dataset();
    for (const char *f : {"CS", "CSNo", "CSName", "Quantity"})
        dtsBillOneQty.addField(QLatin1String(f));
    AppendRowsFrom(dialog.dtsOneQuery, dtsBillOneQty);
    dtsBillOneQty.post();
}

// Hook called at the end of AddGoodsLine. The visibility test restricts the pattern to bills that
// offer the menu entry.
void TfrmRootOrderBill::AfterGoodsLineAdded()
{
    if (NOne->isVisible() && BillBlnOneQty)
        ApplyOneHandPattern(dtsBillOneQty);
}

// Quantity the pattern gives to one colour and size. The CS value of the first row decides for the
// whole pattern whether its CSNo values are colours (C) or sizes (S). In a size pattern with 002 =
// 2, size 002 gets 2 in whatever colour; a number not listed gets 0.
double TfrmRootOrderBill::GetOneHandQuantity(const Dataset &pattern, const QString &colorNo, const QString &sizeNo)
{
    if (pattern.isEmpty())
        return 0;
    const QString cs = pattern.value(0, QStringLiteral("CS")).toString();
    QString wanted;
    if (cs == QLatin1String("C"))
        wanted = colorNo;
    else if (cs == QLatin1String("S"))
        wanted = sizeNo;
    else
        return 0;
    for (int r = 0; r < pattern.rowCount(); ++r)
        if (pattern.value(r, QStringLiteral("CSNo")).toString() == wanted)
            return pattern.value(r, QStringLiteral("Quantity")).toDouble();
    return 0;
}

// Appends one row for each colour and size combination of the line's goods and sets the line's
// quantity to the total. With two colours and a size pattern of 1, 2, 1 this gives six rows and a
// quantity of 8. Combinations the pattern does not mention are appended with 0.
void TfrmRootOrderBill::ApplyOneHandPattern(const Dataset &pattern)
{
    if (pattern.isEmpty() || !dtsMain.hasField(QStringLiteral("StoreNo")) || !dtsDetail.hasField(QStringLiteral("Quantity"))
        || !dtsDetailCS.hasField(QStringLiteral("Quantity")))
        return;
    const QString goodsNo = dtsDetail.text(QStringLiteral("GoodsNo"));
    const Dataset sizes = db().query(QStringLiteral("select b.SizeNo,b.SizeName from JBSGroupDetail a join JBSize b on a.SizeNo=b.SizeNo "
                                                    "join JBGoods c on c.SGroupNo=a.SGroupNo where c.GoodsNo=? order by a.SizeNo"),
                                     Params{goodsNo});
    const Dataset colors = db().query(QStringLiteral("select b.ColorNo,b.ColorName from JBCGroupDetail a join JBColor b on a.ColorNo=b.ColorNo "
                                                     "join JBGoods c on c.CGroupNo=a.CGroupNo where c.GoodsNo=? order by a.ColorNo"),
                                      Params{goodsNo});
    const int serial = dtsDetail.toInt(QStringLiteral("SerialNo"));
    double total = 0;
    // Controls are disabled during the loops so that views are not refreshed for each appended
    // row.
    dtsDetailCS.disableControls();
    for (int c = 0; c < colors.rowCount(); ++c) {
        for (int s = 0; s < sizes.rowCount(); ++s) {
            const QString colorNo = colors.value(c, QStringLiteral("ColorNo")).toString();
            const QString sizeNo = sizes.value(s, QStringLiteral("SizeNo")).toString();
            const double q = GetOneHandQuantity(pattern, colorNo, sizeNo);
            appendRow(dtsDetailCS, {{"OrderNo", HeaderText(QStringLiteral("OrderNo"))}, {"SerialNo", serial}, {"GoodsNo", goodsNo},
                                    {"ColorNo", colorNo}, {"ColorName", colors.value(c, QStringLiteral("ColorName"))},
                                    {"SizeNo", sizeNo}, {"SizeName", sizes.value(s, QStringLiteral("SizeName"))}, {"Quantity", q}});
            total += q;
        }
    }
    dtsDetailCS.enableControls();
    dtsDetail.edit();
    // The total is written with handlers active, so the line's amounts follow. Rounding removes
    // the residue of adding binary fractions.
    dtsDetail.setValue(QStringLiteral("Quantity"), services::RoundQuantity(total));
}

// ============================================================== bill helpers

namespace {

// A one-line question, shown through the modal runner; empty when cancelled.
QString askText(QWidget *owner, const char *name, const QString &title, const QString &label)
{
    QInputDialog ask(owner);
    ask.setObjectName(QLatin1String(name));
    ask.setWindowTitle(title);
    ask.setLabelText(label);
    // An empty answer looks the same as a cancelled one, and both callers treat it as nothing to
    // do.
    return ShowModalForm(&ask) == QDialog::Accepted ? ask.textValue() : QString();
}

} // namespace

// Moves the cursor to the next visible cell in the order shown on screen, which may differ from
// the model's if columns were moved. At the end of a row it goes on in the next row; after the
// last cell it stays where it is.
void TfrmRootOrderBill::MoveToNextCell()
{
    QTableView *view = dbgDetail->view();
    const QAbstractItemModel *model = view->model();
    if (!model || model->rowCount() == 0)
        return;
    const QHeaderView *header = view->horizontalHeader();
    const QModelIndex current = view->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // Without a current cell the search starts at -1, so the first step lands on the first column.
    int visual = current.isValid() ? header->visualIndex(current.column()) : -1;
    // The limit ends the search if no column is visible. Two passes over the columns are enough to
    // finish the current row and look through the whole next one.
    for (int guard = 0; guard <= model->columnCount() * 2; ++guard) {
        if (++visual >= header->count()) {
            visual = 0;
            if (++row >= model->rowCount())
                return;
        }
        const int column = header->logicalIndex(visual);
        if (!view->isColumnHidden(column)) {
            view->setCurrentIndex(model->index(row, column));
            return;
        }
    }
}

// Goes to the first line whose code equals the typed text, and only if no code matches looks
// through the names. A name equal to some other line's code therefore finds the line with the
// code. Without a match the cursor does not move.
void TfrmRootOrderBill::NFindGoodsClick()
{
    if (!dtsDetail.hasField(QStringLiteral("GoodsCode")) || !dtsDetail.hasField(QStringLiteral("GoodsName")))
        return;
    const QString text = askText(this, "frmFindGoods", QStringLiteral("查询商品"), QStringLiteral("请输入要查询的商品编号或名称"));
    if (text.isEmpty())
        return;
    // The first line by code, failing that by name; whole values as typed.
    for (const char *field : {"GoodsCode", "GoodsName"}) {
        for (int r = 0; r < dtsDetail.rowCount(); ++r) {
            if (dtsDetail.value(r, QLatin1String(field)).toString() == text) {
                dtsDetail.moveTo(r);
                return;
            }
        }
    }
}

// Asks for a percentage and writes it as the discount of each goods line. It is available only
// while the bill can be saved. Rejected input resets fltNAllDiscount to 0 and leaves the lines
// unchanged.
void TfrmRootOrderBill::NAllDiscountClick()
{
    if (!bSave->isEnabled())
        return;
    if (!dtsDetail.hasField(QStringLiteral("GoodsCode")) || !dtsDetail.hasField(QStringLiteral("GoodsName")))
        return;
    const QString text = askText(this, "frmAllDiscount", QStringLiteral("整单打折"), QStringLiteral("请输入折扣(%)"));
    if (text.isEmpty())
        return;
    bool number = false;
    const double d = text.trimmed().toDouble(&number);
    if (!number || !std::isfinite(d)) {
        ShowHintBox(QStringLiteral("请输入数值！"));
        fltNAllDiscount = 0;
        return;
    }
    // A percentage of the price: more than the whole price, or less than nothing, is no discount.
    if (d < 0 || d > 100) {
        ShowHintBox(QStringLiteral("折扣必须在0到100之间！"));
        fltNAllDiscount = 0;
        return;
    }
    fltNAllDiscount = d;
    dtsDetail.post();
    dtsDetail.disableControls();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        // Goods lines come first and padding lines follow, so the first line without GoodsNo ends
        // the loop.
        if (dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            break;
        // The line is made current before the write, so that the Discount handler calculates the
        // line being changed and not the one the cursor was on.
        dtsDetail.moveTo(r);
        dtsDetail.setValue(QStringLiteral("Discount"), d);
        dtsDetail.post();
    }
    dtsDetail.enableControls();
}

void TfrmRootOrderBill::N18Click()
{
    pnlBarcodeInput->setVisible(!pnlBarcodeInput->isVisible());
    if (pnlBarcodeInput->isVisible())
        suiEdtBarcode->setFocus();
}

namespace {
// Fills one header choice from a default number, using the same lookups and table as RunChooser.
// keyNameCode lists the header's key, name and, optionally, code column in that order. It removes
// the name's handler and does not restore it, so a caller has to run InstallHeaderHandlers
// afterwards. The tag must be one from the chooser table.
void setDefault(TfrmRootOrderBill &f, int tag, const QString &byField, const QString &code, bool clearOnMiss,
                const QStringList &keyNameCode)
{
    const ChooserSpec *c = FindChooser(tag);
    Dataset found;
    const QString nameField = keyNameCode.at(1);
    f.dtsMain.setFieldHandler(nameField, {});
    const bool hit = GetChooserLookup(tag)(byField, code, found) && !found.isEmpty();
    f.dtsMain.suspendHandlers();
    if (hit) {
        found.first();
        f.dtsMain.setValue(keyNameCode.at(0), found.value(QLatin1String(c->sourceKey)));
        f.dtsMain.setValue(nameField, found.value(QLatin1String(c->sourceName)));
        if (keyNameCode.size() > 2 && f.dtsMain.hasField(keyNameCode.at(2)))
            f.dtsMain.setValue(keyNameCode.at(2), found.value(QLatin1String(c->sourceCode)));
        // Contacts come along as with a manual choice, except that a default supplier does not set
        // NeedRecive.
        if (c->contacts)
            for (const QString &x : kContactFields)
                if (f.dtsMain.hasField(x) && found.hasField(x) && !(tag == 1 && x == QLatin1String("NeedRecive")))
                    f.dtsMain.setValue(x, found.value(x));
    } else if (clearOnMiss) {
        for (const QString &x : keyNameCode)
            if (f.dtsMain.hasField(x))
                f.dtsMain.setValue(x, QVariant());
    }
    f.dtsMain.resumeHandlers();
}
} // namespace

// Unlike the other defaults, a store that is not found leaves the header's store columns
// untouched. The lookup goes by StoreNo, although the parameter is called code.
void TfrmRootOrderBill::SetDefaultStore(const QString &code)
{
    setDefault(*this, 3, QStringLiteral("StoreNo"), code, false, {QStringLiteral("StoreNo"), QStringLiteral("StoreName"), QStringLiteral("StoreCode")});
    InstallHeaderHandlers();
}

void TfrmRootOrderBill::SetDefaultOutStore(const QString &code)
{
    setDefault(*this, 7, QStringLiteral("StoreNo"), code, true,
               {QStringLiteral("OutStoreNo"), QStringLiteral("OutStoreName"), QStringLiteral("OutStoreCode")});
    InstallHeaderHandlers();
}

void TfrmRootOrderBill::SetDefaultClient(const QString &code)
{
    setDefault(*this, 2, QStringLiteral("ClientNo"), code, true, {QStringLiteral("ClientNo"), QStringLiteral("ClientName")});
    InstallHeaderHandlers();
}

void TfrmRootOrderBill::SetDefaultSupplier(const QString &code)
{
    setDefault(*this, 1, QStringLiteral("SupplierNo"), code, true, {QStringLiteral("SupplierNo"), QStringLiteral("SupplierName")});
    InstallHeaderHandlers();
}

// The account's source columns are AccSubjectNo and AccSubjectName, but the header keeps them as
// RePayType and RePayName.
void TfrmRootOrderBill::SetDefaultAccount(const QString &code)
{
    setDefault(*this, 4, QStringLiteral("AccSubjectNo"), code, true, {QStringLiteral("RePayType"), QStringLiteral("RePayName")});
    InstallHeaderHandlers();
}

// ============================================================== actions

void TfrmRootOrderBill::bAddExecute()
{
    // Starts a new bill. The serial counter is reset before the base class runs, so the lines it
    // sets up are numbered from 1. After that come the header row, number, date and operator, and
    // finally the login's default store, partners and account.
    intSeria = 0;
    TfrmRootOrder::bAddExecute();
    // A new bill always starts in the plain line list, where lines can be entered.
    ShowLineSummary();
    // Handlers are held back while the new header receives its first values, so none of them is
    // taken for a user's change.
    dtsMain.suspendHandlers();
    dtsMain.append();
    if (dtsMain.hasField(QStringLiteral("SettleTypeFlag")))
        dtsMain.setValue(QStringLiteral("SettleTypeFlag"), 0);
    const LoginState &login = Login();
    // No number is fetched if the form has no bill name or the login's AccGetBillType is 2;
    // OrderNo then stays as append left it.
    if (!strJBBillName.isEmpty() && login.AccGetBillType != 2) {
        QString number;
        bool passed = false;
        try {
            number = NewBillNumber(strJBBillName, false);
        } catch (const UserError &e) {
            // A lost connection may already have been dealt with by PassConnectionLoss; in that
            // case the message about the missing number is left out, so one failure is not
            // reported twice.
            passed = PassConnectionLoss(e);
            number.clear();
        }
        if (!number.isEmpty())
            dtsMain.setValue(QStringLiteral("OrderNo"), number);
        else if (!passed)
            ShowErrorBox(QStringLiteral("取单号失败！"));
    }
    if (dtsMain.hasField(QStringLiteral("OrderDate")))
        dtsMain.setValue(QStringLiteral("OrderDate"), GetServerTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (dtsMain.hasField(QStringLiteral("Operator")))
        dtsMain.setValue(QStringLiteral("Operator"), login.CurrentUserName);
    // Handlers are resumed before the defaults are filled in, since each SetDefault method
    // suspends and resumes them for itself.
    dtsMain.resumeHandlers();
    for (const char *name : {"grbSelectType", "chkCollateMoney"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(true);
    bDeleteLine->setEnabled(true);
    // A bill with a single store and a transfer's outgoing side both start from the same default
    // store. A transfer's incoming store has no default and must be chosen.
    if (!login.DefaultStoreNo.isEmpty()) {
        if (dtsMain.hasField(QStringLiteral("StoreNo")))
            SetDefaultStore(login.DefaultStoreNo);
        if (dtsMain.hasField(QStringLiteral("OutStoreNo")))
            SetDefaultOutStore(login.DefaultStoreNo);
    }
    if (!login.DefaultClientNo.isEmpty() && dtsMain.hasField(QStringLiteral("ClientNo")))
        SetDefaultClient(login.DefaultClientNo);
    if (!login.DefaultSupplierNo.isEmpty() && dtsMain.hasField(QStringLiteral("SupplierNo")))
        SetDefaultSupplier(login.DefaultSupplierNo);
    if (!login.DefaultRePayTypeNo.isEmpty() && dtsMain.hasField(QStringLiteral("RePayType")))
        SetDefaultAccount(login.DefaultRePayTypeNo);
    // Covers a login without defaults, where none of the calls above has installed the handlers.
    InstallHeaderHandlers();
}

void TfrmRootOrderBill::bEditExecute()
{
    TfrmRootOrder::bEditExecute();
    // The base class may refuse to start editing, for instance without opening the save button;
    // the controls below are then left disabled.
    if (intEdit != 2 || !bSave->isEnabled())
        return;
    ShowLineSummary();
    bDeleteLine->setEnabled(true);
    for (const char *name : {"grbSelectType", "chkCollateMoney"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(true);
}

void TfrmRootOrderBill::bCheckExecute()
{
    // Goes back to the plain line list first, so the base class checks the bill with its ordinary
    // lines on screen. Unchecking does the same.
    ShowLineSummary();
    TfrmRootOrder::bCheckExecute();
}

void TfrmRootOrderBill::bUnCheckExecute()
{
    ShowLineSummary();
    TfrmRootOrder::bUnCheckExecute();
}

// ---- printing

void TfrmRootOrderBill::PrintReport(const core::PrintTemplate &t)
{
    // Prints the bill with its detail rows in the order the template asks for in its variable
    // StortStr. The name is spelt like that in the templates' data and must match exactly.
    std::vector<report::DataSource> sources = PrintSources();
    QString order;
    try {
        order = report::ReportTemplate::fromXml(t.report).variable(QStringLiteral("StortStr")).trimmed();
    } catch (const report::ReportError &) {
        // RunPrintTemplate names the template that cannot be read.
    }
    // The variable may hold a quoted text: 'GoodsNo' becomes GoodsNo. The length test keeps a lone
    // quote from counting as both the opening and the closing one.
    if (order.size() >= 2 && order.startsWith(QLatin1Char('\'')) && order.endsWith(QLatin1Char('\'')))
        order = order.mid(1, order.size() - 2).trimmed();
    // Only the source named Detail is sorted. An empty order is assigned as well and replaces any
    // sort the source came with.
    for (report::DataSource &s : sources)
        if (s.name == QLatin1String("Detail"))
            s.sort = order;
    core::RunPrintTemplate(t, sources, this);
}

} // namespace tavro::documentforms

#include "tavro/documentforms/moc_rootorderbill.cpp"
