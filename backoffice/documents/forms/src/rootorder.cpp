/*
 * Drives a document window: header, lines and colour-size rows sit in dtsMain, dtsDetail and
 * dtsDetailCS, which the controls and the grid show. OpenOrder reads the module SQL texts,
 * OpenDocument then loads the number in strMTableIDValue, and dtsMainAfterOpen sets the buttons
 * from the document's status. After UseKind, documents::Document reads, saves and approves on
 * those same datasets; without a kind the window runs its own queries. An enabled bSave doubles as
 * the sign that a document is being edited. Saving and the engine's steps set strMTableIDValue
 * first and then reload.
 */
#include "tavro/documentforms/rootorder.h"

#include "tavro/documents/actionfailure.h"
#include "tavro/documentforms/rootselectorder.h"

#include "fieldedit.h"
#include "guard.h"
#include "maskedexport.h"

#include "tavro/core/billno.h"
#include "tavro/database/accountdb.h"
#include "tavro/documentforms/loginsession.h"
#include "tavro/documents/document.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/core/datasetsql.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/core/gridlayout.h"
#include "tavro/platform/xlswriter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// Captions and shortcut hints of the toolbar, in toolbar order.
struct ToolSpec {
    // A pointer to member, as the actions belong to the window object: buildComponents resolves it
    // with this->*member. The caption is UTF-8, and a null shortcut leaves the action without one.
    QAction *TfrmRoot::*member;
    const char *caption = nullptr;
    const char *shortcut = nullptr;
};

const ToolSpec kTools[] = {
    {&TfrmRoot::bAdd, " 新 增 ", "Ctrl+A"},
    {&TfrmRoot::bEdit, "修  改", "Ctrl+E"},
    {&TfrmRoot::bDeleteLine, " 删 行", "Ctrl+D"},
    {&TfrmRoot::bDeleteOrder, " 删 单 ", "Ctrl+Del"},
    {&TfrmRoot::bCancel, " 取 消 ", "Ctrl+B"},
    {&TfrmRoot::bSave, " 保 存 ", "Ctrl+S"},
    {&TfrmRoot::bCheck, " 审 核 ", "Ctrl+Alt+C"},
    {&TfrmRoot::bUnCheck, "反审核", "Ctrl+Alt+U"},
    {&TfrmRoot::bCopy, " 复 制 ", nullptr},
    {&TfrmRoot::bRed, " 冲 红 ", "Ctrl+Alt+R"},
    {&TfrmRoot::bQuery, " 查 询 ", "Ctrl+Q"},
    {&TfrmRoot::bPrint, " 打 印 ", nullptr},
    {&TfrmRoot::bExcel, " 导 出 ", nullptr},
    {&TfrmRoot::bQuit, " 退 出 ", nullptr},
};

// The header pop-up menu: the actions again with their shortcuts, then navigation.
struct MenuSpec {
    QAction *TfrmRoot::*member;
    const char *caption = nullptr;
};

const MenuSpec kHeadMenu[] = {
    {&TfrmRoot::bAdd, "新增"},          {&TfrmRoot::bEdit, "修改"},       {&TfrmRoot::bDeleteLine, "删除行"},
    {&TfrmRoot::bDeleteOrder, "删除单"}, {&TfrmRoot::bCancel, "取消"},     {&TfrmRoot::bSave, "保存"},
    {&TfrmRoot::bCheck, "审核"},        {&TfrmRoot::bUnCheck, "反审核"},  {&TfrmRoot::bRed, "冲红"},
    {&TfrmRoot::bQuery, "查询单"},      {&TfrmRoot::bFirOrder, "第一单"}, {&TfrmRoot::bPreOrder, "上一单"},
    {&TfrmRoot::bNextOrder, "下一单"},  {&TfrmRoot::bLastOrder, "最后单"},
};

// These four actions have no toolbar button, so buildComponents finds them by object name and
// gives them their shortcuts apart from kTools.
const char *const kNavShortcuts[][2] = {
    {"bFirOrder", "Ctrl+Home"}, {"bPreOrder", "Ctrl+PgUp"}, {"bNextOrder", "Ctrl+PgDown"}, {"bLastOrder", "Ctrl+End"}};

// Actions that stay off without their right, whatever the state.
const char *const kRightActions[] = {"bAdd", "bEdit", "bDeleteOrder", "bPrint", "bExcel", "bCheck", "bRed", "bUnCheck"};

// Why a module text did not read: what the read-only guard stopped says so, anything else is the
// text's fault.
QString ModuleTextFailure(const DbError &e)
{
    return GuardedReadFailure(e, QStringLiteral("该模块SQL语句有语法错误"));
}

} // namespace

// The starting state of the buttons, applied by SetsuiToolar. bRed and bUnCheck are off in both
// states, since they depend on the document shown: dtsMainAfterOpen or ApplyAllowedActions turns
// them on once its status is known.
const QList<ToolbarRule> &ToolbarRules()
{
    static const QList<ToolbarRule> rules{
        {"bAdd", false, true},        {"bEdit", false, true},      {"bCancel", true, false},
        {"bSave", true, false},       {"bCopy", true, true},       {"bDeleteLine", true, false},
        {"bDeleteOrder", false, true}, {"bPrint", false, true},    {"bQuery", false, true},
        {"bFirOrder", false, true},   {"bPreOrder", false, true},  {"bNextOrder", false, true},
        {"bLastOrder", false, true},  {"bQuit", true, true},       {"bCheck", false, true},
        {"bRed", false, false},       {"bUnCheck", false, false},
    };
    return rules;
}

TfrmRootOrder::TfrmRootOrder(const FormCreateArgs &args) : TfrmRootMDI(args)
{
    // The number a drill-down asked for; the registry took it from the login state already.
    strMTableIDValue = args.documentNo;
    // Runs while the base class is being constructed, so neither overrides nor members of a
    // derived window can take part yet.
    buildComponents();
}

// Defined here, where document.h is included: deleting the document held by the unique_ptr
// m_document needs its whole type.
TfrmRootOrder::~TfrmRootOrder() = default;

QGridLayout *TfrmRootOrder::headerGrid() const
{
    // The cast is unchecked and relies on buildComponents having given pnlMain a QGridLayout.
    // Another kind of layout on that panel would break the two placing methods.
    return static_cast<QGridLayout *>(pnlMain->layout());
}

// Builds the window from top to bottom and connects it. The order counts: shortcuts are set before
// the header menu copies them, pnlMain gets its grid before controls are placed in it, and binder
// exists before a control is bound.
void TfrmRootOrder::buildComponents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    suitbHead = new QToolBar(this);
    suitbHead->setObjectName(QStringLiteral("suitbHead"));
    suitbHead->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ToolSpec &t : kTools) {
        QAction *a = this->*t.member;
        a->setText(QString::fromUtf8(t.caption));
        if (t.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(t.shortcut)));
            a->setToolTip(QString::fromLatin1(t.shortcut));
        }
        suitbHead->addAction(a);
        // The button is named after its action with the leading "b" replaced: bAdd gives suitbAdd.
        if (auto *button = qobject_cast<QToolButton *>(suitbHead->widgetForAction(a)))
            button->setObjectName(QStringLiteral("suitb") + a->objectName().mid(1));
    }
    // Hidden until UseKind finds that the kind offers a copy.
    bCopy->setVisible(false);
    // The print button does nothing by itself: a click opens the print menu, and the chosen item
    // leads to PrintMenuClick.
    if (auto *print = qobject_cast<QToolButton *>(suitbHead->widgetForAction(bPrint))) {
        print->setMenu(suiPrintMenu);
        print->setPopupMode(QToolButton::InstantPopup);
    }
    for (const auto &nav : kNavShortcuts) {
        if (auto *a = findChild<QAction *>(QLatin1String(nav[0])))
            a->setShortcut(QKeySequence(QString::fromLatin1(nav[1])));
    }
    layout->addWidget(suitbHead);

    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(pnlMain);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    layout->addWidget(pnlMain);

    suiHeadMenu = new QMenu(this);
    suiHeadMenu->setObjectName(QStringLiteral("suiHeadMenu"));
    for (const MenuSpec &m : kHeadMenu) {
        QAction *a = this->*m.member;
        auto *item = suiHeadMenu->addAction(QString::fromUtf8(m.caption));
        item->setShortcut(a->shortcut());
        item->setShortcutVisibleInContextMenu(true);
        // A menu item triggers the real action instead of calling the handler, so a disabled
        // action stays without effect from here too. The second connection keeps the item's look
        // in step with the action.
        connect(item, &QAction::triggered, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, item, &QAction::setEnabled);
    }
    pnlMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { suiHeadMenu->popup(pnlMain->mapToGlobal(p)); });

    binder = new DataBinder(this);
    binder->setDataset(&dtsMain);

    dbOrderNo = new QLineEdit(pnlMain);
    dbOrderNo->setObjectName(QStringLiteral("dbOrderNo"));
    binder->bind(dbOrderNo, QStringLiteral("OrderNo"));
    PlaceHeaderControl(QStringLiteral("单据编号"), dbOrderNo, 0, 0);
    dbOrderDate = new TDateInput(pnlMain);
    dbOrderDate->setObjectName(QStringLiteral("dbOrderDate"));
    dbOrderDate->setCalendarPopup(true);
    binder->bindDateTime(dbOrderDate, nullptr, QStringLiteral("OrderDate"));
    PlaceHeaderControl(QStringLiteral("开单日期"), dbOrderDate, 0, 1);
    suidbOperator = new QLineEdit(pnlMain);
    suidbOperator->setObjectName(QStringLiteral("suidbOperator"));
    binder->bind(suidbOperator, QStringLiteral("Operator"));
    PlaceHeaderControl(QStringLiteral("制单人"), suidbOperator, 0, 2);
    imgRed = new QLabel(QStringLiteral("红单"), pnlMain);
    imgRed->setObjectName(QStringLiteral("imgRed"));
    imgRed->setStyleSheet(QStringLiteral("color: red; font-weight: bold; border: 2px solid red; padding: 2px;"));
    grid->addWidget(imgRed, 0, 7);

    dbgDetail = new DataGrid(this);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    // The window does its own sorting in dbgDetailSortMarkingChanged, which refuses while a
    // document is being edited.
    dbgDetail->setAutoSort(false);
    layout->addWidget(dbgDetail, 1);
    auto *gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("suiGridMenu"));
    btSaveDesk = gridMenu->addAction(QStringLiteral("保存列界面"));
    btSaveDesk->setObjectName(QStringLiteral("btSaveDesk"));
    NEdtColumn = gridMenu->addAction(QStringLiteral("修改模块列"));
    NEdtColumn->setObjectName(QStringLiteral("NEdtColumn"));
    dbgDetail->setPopupMenu(gridMenu);
    suiDetailMenu = gridMenu;

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    suidbCheckMan = new QLineEdit(pnlBottom);
    suidbCheckMan->setObjectName(QStringLiteral("suidbCheckMan"));
    binder->bind(suidbCheckMan, QStringLiteral("CheckMan"));
    dbCheckDate = new QLineEdit(pnlBottom);
    dbCheckDate->setObjectName(QStringLiteral("dbCheckDate"));
    // Wide enough for the whole approval time.
    dbCheckDate->setMinimumWidth(dbCheckDate->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    binder->bind(dbCheckDate, QStringLiteral("CheckDate"));
    imgCheck = new QLabel(QStringLiteral("已审核"), pnlBottom);
    imgCheck->setObjectName(QStringLiteral("imgCheck"));
    imgCheck->setStyleSheet(QStringLiteral("color: red; font-weight: bold; border: 2px solid red; padding: 2px;"));
    imgHasRed = new QLabel(QStringLiteral("已冲红"), pnlBottom);
    imgHasRed->setObjectName(QStringLiteral("imgHasRed"));
    imgHasRed->setStyleSheet(imgCheck->styleSheet());
    bottom->addWidget(new QLabel(QStringLiteral("审核人"), pnlBottom));
    bottom->addWidget(suidbCheckMan);
    bottom->addWidget(new QLabel(QStringLiteral("审核日期"), pnlBottom));
    bottom->addWidget(dbCheckDate);
    bottom->addWidget(imgCheck);
    bottom->addWidget(imgHasRed);
    bottom->addStretch(1);
    layout->addWidget(pnlBottom);
    // Who made and who approved a document, and when, are set by the program, never typed.
    for (QLineEdit *e : {suidbOperator, suidbCheckMan, dbCheckDate}) {
        // StateControls passes over controls with this property, so SetControlsWritable cannot
        // open them for typing when an edit starts.
        e->setProperty("tavroAlwaysReadOnly", true);
        e->setReadOnly(true);
    }

    // Wraps a handler so that it runs inside RunAction. An exception that a handler lets go, as
    // bCopyExecute does after a failed copy, ends up there and not in Qt's event loop.
    auto on = [this](QAction *a, auto fn) { connect(a, &QAction::triggered, this, [this, fn] { RunAction([this, fn] { (this->*fn)(); }); }); };
    on(bAdd, &TfrmRootOrder::bAddExecute);
    on(bEdit, &TfrmRootOrder::bEditExecute);
    on(bCancel, &TfrmRootOrder::bCancelExecute);
    on(bDeleteLine, &TfrmRootOrder::bDeleteLineExecute);
    on(bDeleteOrder, &TfrmRootOrder::bDeleteOrderExecute);
    on(bSave, &TfrmRootOrder::bSaveExecute);
    on(bCheck, &TfrmRootOrder::bCheckExecute);
    on(bRed, &TfrmRootOrder::bRedExecute);
    on(bUnCheck, &TfrmRootOrder::bUnCheckExecute);
    on(bCopy, &TfrmRootOrder::bCopyExecute);
    on(bExcel, &TfrmRootOrder::bExcelExecute);
    on(bQuery, &TfrmRootOrder::bQueryExecute);
    on(bFirOrder, &TfrmRootOrder::bFirOrderExecute);
    on(bPreOrder, &TfrmRootOrder::bPreOrderExecute);
    on(bNextOrder, &TfrmRootOrder::bNextOrderExecute);
    on(bLastOrder, &TfrmRootOrder::bLastOrderExecute);
    on(bQuit, &TfrmRootOrder::bQuitExecute);
    on(btSaveDesk, &TfrmRootOrder::btSaveDeskClick);
    on(NEdtColumn, &TfrmRootOrder::NEdtColumnClick);
    connect(dbgDetail, &DataGrid::sortMarkingChanged, this, [this] { RunAction([this] { dbgDetailSortMarkingChanged(); }); });
    dbgDetail->setDataset(&dtsDetail);
    resize(1000, 640);
}

void TfrmRootOrder::RunAction(const std::function<void()> &fn)
{
    RunGuarded(fn);
}

void TfrmRootOrder::PlaceHeaderControl(const QString &label, QWidget *control, int row, int column, int span)
{
    // A header column takes two grid columns, one for the label and one for the control, and span
    // counts header columns. Column 1 with span 2 puts the label in grid column 2 and the control
    // in 3 to 5 (2 * 2 - 1 = 3 columns). The control must have its object name by now, as the
    // label's name is made from it.
    auto *l = new QLabel(label, pnlMain);
    l->setObjectName(QStringLiteral("lbl") + control->objectName());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerGrid()->addWidget(l, row, column * 2);
    headerGrid()->addWidget(control, row, column * 2 + 1, 1, span * 2 - 1);
}

QLabel *TfrmRootOrder::PlaceHeaderControls(const QString &label, int row, int column, std::initializer_list<QWidget *> controls, int span)
{
    auto *l = new QLabel(label, pnlMain);
    // The label takes its name from the first control, so the list must not be empty. The controls
    // share one grid cell range, counted as in PlaceHeaderControl.
    l->setObjectName(QStringLiteral("lbl") + (*controls.begin())->objectName());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerGrid()->addWidget(l, row, column * 2);
    auto *box = new QHBoxLayout;
    box->setSpacing(1);
    for (QWidget *w : controls)
        box->addWidget(w);
    headerGrid()->addLayout(box, row, column * 2 + 1, 1, span * 2 - 1);
    return l;
}

QPushButton *TfrmRootOrder::ChooserButton(const char *name, int tag)
{
    auto *b = new QPushButton(QStringLiteral("..."), pnlMain);
    b->setObjectName(QLatin1String(name));
    b->setProperty("Tag", tag);
    b->setMaximumWidth(28);
    // Without focus of its own, a click on the button leaves the focus in the header input. A
    // FieldEdit being typed in therefore does not finish its entry just because the button was
    // pressed.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit *TfrmRootOrder::HeaderEdit(const char *name, const QString &field, int tag)
{
    // The input goes through binder, so its text is taken over with the other bound controls by
    // commitInputs at saving.
    auto *edit = new QLineEdit(pnlMain);
    edit->setObjectName(QLatin1String(name));
    edit->setProperty("Tag", tag);
    binder->bind(edit, field);
    return edit;
}

QLineEdit *TfrmRootOrder::LookupEdit(const char *name, const QString &field, int tag)
{
    // This input watches dtsMain by itself and is not known to binder. It is kept in lookupEdits
    // so that bSaveExecute can commit it and FieldControl can find it.
    auto *edit = new FieldEdit(&dtsMain, field, pnlMain);
    edit->setObjectName(QLatin1String(name));
    edit->setProperty("Tag", tag);
    lookupEdits << edit;
    return edit;
}

// ---- creation and start

void TfrmRootOrder::FormCreate()
{
    TfrmRootMDI::FormCreate();
    // OpenOrder takes this key from the module just when it is empty, so a window that wants
    // another key sets it after this point, as UseKind does.
    strDCSTableID.clear();
    // Made whole by now: the concrete window's own part of the header may be shown.
    connect(binder, &DataBinder::rowShown, this, [this] { ShowRecord(); });
    ShowRecord();
}

void TfrmRootOrder::FormShow()
{
    TfrmRootMDI::FormShow();
    if (OpNoViewRight)
        return;
    SetupDetailFooter();
}

void TfrmRootOrder::IniForm()
{
    TfrmRootMDI::IniForm();
    // Bill type 2 means that the operator types the number. SetControlsWritable applies the same
    // test again whenever the state changes.
    const bool manual = Login().AccGetBillType == 2;
    dbOrderNo->setEnabled(manual);
    dbOrderNo->setReadOnly(!manual);
    // The marks are hidden before OpenOrder, which shows those that fit the document it loads.
    // Hidden afterwards, they would be lost.
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
    OpenOrder();
    if (strDSql.isEmpty() && !strDDataSQL.isEmpty())
        initDbGrid(dbgDetail, strDDataSQL);  // the lines' opening has laid the grid out already
    // The header shows a hidden figure (a total of cost) as its print does.
    binder->setMaskedFields(HiddenFigureFields(), PriceMaskedFormat);
    // A read-only figure (已收款, 本单合计收款) reads as the footer and the print read it.
    binder->setFigureFormats(&core::FigureFormat);
    BuildPrintMenu();
}

// ---- loading

void TfrmRootOrder::OpenOrder()
{
    // The browse state comes first, so that the window is in a defined state even if a text is
    // missing, and the status of a loaded document can then narrow it.
    SetsuiToolar(BrowseState);
    // The module texts and keys; without all of them the window opens empty, having said what
    // is missing.
    const auto readModule = [](const QString &key) {
        const ModuleText text = ReadModuleSQL(key);
        return std::pair(text.sql, text.source);
    };
    // Reads the header's text, then those of the lines and the colour-size rows if the window
    // names such modules, and stops at the first one that is missing. The header's and lines' key
    // fields come from the module even if UseKind has set them; the colour-size key is kept when
    // there is one, since UseKind gives it the prefix "a.".
    const auto readModules = [this, &readModule] {
        std::tie(strMsql, msqlSource) = readModule(strMDataSQL);
        if (strMsql.isEmpty())
            return false;
        strMTableID = GetModuleKeyField(strMDataSQL);
        if (!strDDataSQL.isEmpty()) {
            std::tie(strDSql, dSqlSource) = readModule(strDDataSQL);
            if (strDSql.isEmpty())
                return false;
            strDTableID = GetModuleKeyField(strDDataSQL);
        }
        if (!strDCSDataSQL.isEmpty()) {
            std::tie(strDCSSql, dcsSqlSource) = readModule(strDCSDataSQL);
            if (strDCSSql.isEmpty())
                return false;
            if (strDCSTableID.isEmpty())
                strDCSTableID = GetModuleKeyField(strDCSDataSQL);
        }
        return true;
    };
    // It stays false unless readModules gets to its end, so no document is opened on texts that
    // were read in part.
    bool read = false;
    RunGuarded([&] { read = readModules(); });
    if (read)
        OpenDocument(strMTableIDValue);
}

void TfrmRootOrder::OpenDocument(const QString &number)
{
    // Shows the document with this number, or an empty one when the number is empty. Without the
    // header's text and key there is nothing to query, and the window stays as it is.
    if (strMsql.isEmpty() || strMTableID.isEmpty())
        return;
    if (m_document) {
        // The document reads its three parts through the module SQL texts the window shows.
        m_document->setSelects(strMsql, strDSql, strDCSSql, QStringLiteral("a.") + strMTableID, strDTableID, strDCSTableID,
                               {msqlSource, dSqlSource, dcsSqlSource});
        // The header is shown once, read whole.
        dtsMain.disableControls();
        dtsDetail.disableControls();
        // The error is put aside until the controls are on again. Reporting it inside the catch
        // would open a message box over a window whose datasets are still disconnected from their
        // controls.
        std::optional<DbError> failed;
        try {
            m_document->load(number);
        } catch (const DbError &e) {
            failed = e;
        }
        dtsDetail.enableControls();
        dtsMain.enableControls();
        if (failed) {
            // The header is emptied so that the data of the document shown before does not stand
            // there after a failed read.
            dtsMain.clear();
            showReadFailure(*failed);
            return;
        }
        dtsMain.first();
        dtsMainAfterOpen();
        return;
    }
    // The condition 1=2 matches no row but still brings the columns, which the bound controls and
    // a new document need. A real number is passed as a parameter against "a." plus the key, so
    // the module text must call its header table a.
    try {
        if (number.isEmpty())
            dtsMain = db().queryText(msqlSource, WithCondition(strMsql, QStringLiteral("1=2")));
        else
            dtsMain = db().queryText(msqlSource, WithCondition(strMsql, QStringLiteral("a.") + strMTableID + QStringLiteral("=?")), Params{number});
    } catch (const DbError &e) {
        dtsMain.clear();
        showReadFailure(e);
        return;
    }
    dtsMain.first();
    dtsMainAfterOpen();
}

void TfrmRootOrder::showReadFailure(const DbError &e)
{
    // A lost connection is dealt with elsewhere, and then no box follows. Otherwise the text is
    // shown unless RunDocumentAction has just shown the same one, as the reload after a failed
    // action often meets the same fault.
    if (PassConnectionLoss(e))
        return;
    const QString text = ModuleTextFailure(e);
    if (text != m_failureShown)
        ShowErrorBox(text);
}

void TfrmRootOrder::ReloadOrder()
{
    // Callers set strMTableIDValue first. A new document leaves it untouched until it is saved, so
    // cancelling one brings back the document shown before.
    OpenDocument(strMTableIDValue);
}

void TfrmRootOrder::dtsMainAfterOpen()
{
    // The lines are opened first, as they depend on the header's key; the buttons follow. With a
    // kind the engine decides what is allowed, without one the flags in the header do.
    OpenLines();
    if (m_kind) {
        ApplyAllowedActions();
        SetStatusImages();
        return;
    }
    // Status of the document refines what the browse state and the rights allow.
    const bool checked = dtsMain.hasField(QStringLiteral("CheckFlag")) && !dtsMain.isEmpty()
                         && dtsMain.toInt(QStringLiteral("CheckFlag")) == 1;
    // Approved documents can be reversed or unapproved, others edited, deleted or approved. An
    // action whose tag is not 1 stays off in both cases, because the operator has no right to it.
    if (checked) {
        bEdit->setEnabled(false);
        bDeleteOrder->setEnabled(false);
        bCheck->setEnabled(false);
        bRed->setEnabled(ActionTag(bRed) == 1);
        bUnCheck->setEnabled(ActionTag(bUnCheck) == 1);
    } else {
        bEdit->setEnabled(ActionTag(bEdit) == 1);
        bDeleteOrder->setEnabled(ActionTag(bDeleteOrder) == 1);
        bCheck->setEnabled(ActionTag(bCheck) == 1);
        bRed->setEnabled(false);
        bUnCheck->setEnabled(false);
    }
    // Runs after the approval test and overrides it. A document with CheckFlag 1 and HasRed 1 has
    // bRed turned on above and off again here, so it cannot be reversed a second time.
    for (const char *flag : {"RedFlag", "HasRed"}) {
        const QString f = QLatin1String(flag);
        if (dtsMain.hasField(f) && !dtsMain.isEmpty() && dtsMain.toInt(f) == 1) {
            bRed->setEnabled(false);
            bUnCheck->setEnabled(false);
        }
    }
    SetStatusImages();
}

void TfrmRootOrder::SetStatusImages()
{
    // A mark needs the column, a row and the value 1. A header table without the column, or an
    // empty header, simply shows no mark.
    auto shown = [this](const char *field) {
        const QString f = QLatin1String(field);
        return dtsMain.hasField(f) && !dtsMain.isEmpty() && dtsMain.toInt(f) == 1;
    };
    imgCheck->setVisible(shown("CheckFlag"));
    imgRed->setVisible(shown("RedFlag"));
    imgHasRed->setVisible(shown("HasRed"));
}

void TfrmRootOrder::OpenLines()
{
    // An empty header gives an empty key, and the queries below then bring the columns without
    // rows.
    const QString key = dtsMain.isEmpty() ? QString() : dtsMain.text(strMTableID);
    if (!strDSql.isEmpty()) {
        // Even when the document has filled dtsDetail already, this block is needed to lay out the
        // grid and its footer.
        dtsDetail.disableControls();
        std::optional<DbError> failed;
        // The order by SerialNo goes to WithCondition as its extra part, which is added just when
        // the module text has no "%s" of its own. A failure is kept and reported after the
        // controls are on again.
        try {
            if (m_document)
                ;  // the document has read its lines with its header
            else if (key.isEmpty())
                dtsDetail = db().queryText(dSqlSource, WithCondition(strDSql, QStringLiteral("1=2")));
            else
                dtsDetail = db().queryText(dSqlSource, WithCondition(strDSql, strDTableID + QStringLiteral("=?"), QStringLiteral(" Order By SerialNo")),
                                           Params{key});
        } catch (const DbError &e) {
            failed = e;
        }
        dtsDetail.enableControls();
        if (failed) {
            if (!PassConnectionLoss(*failed))
                ShowErrorBox(ModuleTextFailure(*failed));
        } else {
            // Lines open read-only; SetsuiToolar makes the grid writable when a new document or an
            // edit begins.
            dbgDetail->setReadOnly(true);
            initDbGrid(dbgDetail, strDDataSQL);
            if (!slstFieldNames.isEmpty())
                SetupDetailFooter();
            else
                dbgDetail->setFooterVisible(false);
            dtsDetailAfterOpen();
        }
    }
    if (!strDCSSql.isEmpty()) {
        if (m_document)
            ;  // read with the header
        else if (key.isEmpty())
            dtsDetailCS = db().queryText(dcsSqlSource, WithCondition(strDCSSql, QStringLiteral("1=2")));
        else
            dtsDetailCS = db().queryText(dcsSqlSource, WithCondition(strDCSSql, strDCSTableID + QStringLiteral("=?")), Params{key});
        dtsDetailCSAfterOpen();
    }
}

void TfrmRootOrder::SetupDetailFooter()
{
    dbgDetail->setFooterSums(slstFieldNames);
}

void TfrmRootOrder::PadLines()
{
    // A header-only document (a plan) has no grid to fill.
    if (m_kind && m_kind->lineTable.isEmpty())
        return;
    // Fills the grid with blank rows up to kDocumentGridRows, so that the operator can type into
    // the next line at once; a document that has that many rows gets none. The dataset's handlers
    // are suspended meanwhile, and dtsDetailAfterInsert is called directly for the rows added. It
    // ends on the first row, so a caller that wants another row must move there afterwards.
    dtsDetail.suspendHandlers();
    dtsDetail.disableControls();
    while (dtsDetail.rowCount() < kDocumentGridRows) {
        dtsDetail.append();
        dtsDetailAfterInsert();
        dtsDetail.post();
    }
    dtsDetail.first();
    dtsDetail.enableControls();
    dtsDetail.resumeHandlers();
}

QString TfrmRootOrder::HeaderText(const QString &field) const
{
    // An empty header or a missing column both give empty text, so callers may ask for a field
    // that their document type does not have.
    if (dtsMain.isEmpty() || !dtsMain.hasField(field))
        return {};
    return dtsMain.text(field);
}

bool TfrmRootOrder::Editing() const
{
    // bSave is not among kRightActions, so its state depends on the toolbar state alone. The
    // sorting, the copy and the question on closing read it for the same purpose.
    return bSave->isEnabled();
}

// ---- states

QList<QWidget *> TfrmRootOrder::StateControls() const
{
    QList<QWidget *> out;
    for (QFrame *panel : {pnlMain, pnlBottom}) {
        // Direct children only: a spin box or date input holds a line edit inside it, which a
        // deeper search would return as a control of its own. Inputs within a group box are not
        // reached either.
        for (QWidget *w : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->property("tavroAlwaysReadOnly").toBool())
                continue;
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QCheckBox *>(w)
                || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
                out << w;
        }
    }
    return out;
}

void TfrmRootOrder::SetControlsWritable(bool writable)
{
    for (QWidget *w : StateControls()) {
        // The number opens for typing if three things hold: a writable state, manual numbering and
        // intEdit 1. With manual numbering a new document allows it, while an edit (intEdit 2)
        // does not, so intEdit must be set before the state changes.
        if (w == dbOrderNo) {
            // The number is typed only with manual numbering.
            const bool manual = Login().AccGetBillType == 2;
            dbOrderNo->setReadOnly(!(writable && manual && intEdit == 1));
            continue;
        }
        // Line edits, memos and spin boxes become read-only, so their text can still be selected
        // and copied. A combo box has no such mode and is disabled.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!writable);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setReadOnly(!writable);
        else if (auto *d = qobject_cast<QAbstractSpinBox *>(w))
            d->setReadOnly(!writable);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setEnabled(writable);
        else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            // Check boxes have no read-only mode. Shutting out the mouse keeps their normal look,
            // which disabling would turn grey.
            if (!b->parentWidget() || !qobject_cast<QGroupBox *>(b->parentWidget()))
                b->setAttribute(Qt::WA_TransparentForMouseEvents, !writable);
        }
    }
}

void TfrmRootOrder::SetsuiToolar(int intType)
{
    // Other values of intType skip the rules and just take away the actions for which the operator
    // has no right.
    if (intType == NewState || intType == EditState || intType == BrowseState) {
        const bool browse = intType == BrowseState;
        for (const ToolbarRule &r : ToolbarRules()) {
            if (auto *a = findChild<QAction *>(QLatin1String(r.action)))
                a->setEnabled(browse ? r.inBrowse : r.inNewOrEdit);
        }
        SetControlsWritable(!browse);
        dbgDetail->setReadOnly(browse);
    }
    // This must come after the rules, since it can only turn actions off. In the browse state the
    // rules switch bEdit on, and a tag of 0 switches it off again here.
    for (const char *name : kRightActions) {
        auto *a = findChild<QAction *>(QLatin1String(name));
        if (a && ActionTag(a) == 0)
            a->setEnabled(false);
    }
}

void TfrmRootOrder::NewOrder()
{
    ClearDataset(dtsMain);
    ClearDataset(dtsDetail);
    ClearDataset(dtsDetailCS);
    dtsMain.mergeChanges();
    dtsDetail.mergeChanges();
    dtsDetailCS.mergeChanges();
    // Set before SetsuiToolar, which reads it to decide on the number input; SaveOrderData reads
    // it later to tell a new document from an edited one.
    intEdit = 1;
    PadLines();
    SetsuiToolar(NewState);
}

void TfrmRootOrder::EditOrder()
{
    if (dtsMain.isEmpty())
        return;
    intEdit = 2;
    dbOrderNo->setReadOnly(true);
    dtsMain.edit();
    // In browsing, the lines may have been sorted by a column the operator clicked. Editing goes
    // back to the order of the line numbers, and dbgDetailSortMarkingChanged then refuses to sort
    // until the edit ends.
    if (dtsDetail.hasField(QStringLiteral("SerialNo")))
        dtsDetail.setSort(QStringLiteral("SerialNo"));
    SetsuiToolar(EditState);
    dbOrderNo->setReadOnly(true);
    // The status marks describe the stored document, so they are hidden during an edit. The reload
    // after saving or cancelling shows them again.
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
}

// ---- the document's steps through the engine

void TfrmRootOrder::UseKind(const documents::DocumentKind &kind)
{
    // The window keeps the address, not a copy, so the kind must live as long as the window.
    // m_kind and m_document are set together here, and the other methods test either one to see
    // whether the engine does the work.
    m_kind = &kind;
    strMDataSQL = kind.mainSql;
    strDDataSQL = kind.detailSql;
    strDCSDataSQL = kind.detailCsSql;
    strMTableName = kind.headerTable;
    strDTableName = kind.lineTable;
    strDCSTableName = kind.csTable;
    strMTableID = kind.keyField;
    strDTableID = kind.keyField;
    // The colour-size key carries the prefix "a." because OpenLines puts it into the condition
    // unchanged: a key field OrderNo gives "a.OrderNo=?". It is empty for a kind without such a
    // table.
    strDCSTableID = kind.csTable.isEmpty() ? QString() : QStringLiteral("a.") + kind.keyField;
    strJBBillName = kind.billName;
    slstFieldNames = kind.footerFields;
    bRed->setVisible(kind.canRed);
    bCopy->setVisible(kind.offersCopy);
    pnlBottom->setVisible(kind.approvalPanel);
    // The document works on the window's own three datasets, so what it loads is what the controls
    // show, and what was typed is what it saves.
    m_document = std::make_unique<documents::Document>(DocumentSession(), kind, dtsMain, dtsDetail, dtsDetailCS);
}

documents::Session TfrmRootOrder::DocumentSession() const
{
    // Made anew for each step, so the engine gets the login's present user and settings and not
    // those from the time the window was opened.
    documents::Session s = documentforms::loginSession();
    s.logCaption = strModuleCName;
    return s;
}

void TfrmRootOrder::ApplyAllowedActions()
{
    // Needs m_document, so it is called just when there is a kind. The list depends on the
    // document now loaded and must be asked for again after each load.
    const QList<documents::DocAction> allowed = m_document->allowedActions();
    const std::pair<documents::DocAction, QAction *> actions[] = {
        {documents::DocAction::Add, bAdd},          {documents::DocAction::Edit, bEdit},
        {documents::DocAction::Delete, bDeleteOrder}, {documents::DocAction::Copy, bCopy},
        {documents::DocAction::Approve, bCheck},    {documents::DocAction::Red, bRed},
        {documents::DocAction::Unapprove, bUnCheck},
    };
    for (const auto &entry : actions) {
        const documents::DocAction action = entry.first;
        QAction *const a = entry.second;
        // An action needs the engine's consent and, if it is listed in kRightActions, a tag of 1
        // as well. bCopy is not listed, so the engine alone decides on its button; bCopyExecute
        // asks for the right to add by itself.
        const bool needsRight = std::any_of(std::begin(kRightActions), std::end(kRightActions),
                                            [&](const char *n) { return a->objectName() == QLatin1String(n); });
        a->setEnabled(allowed.contains(action) && (!needsRight || ActionTag(a) == 1));
    }
}

QWidget *TfrmRootOrder::FieldControl(const QString &field) const
{
    // The bound controls are searched first, then the lookup inputs, which binder does not know.
    // Null means that the header shows no control for the field.
    for (QWidget *w : binder->controls())
        if (binder->fieldOf(w).compare(field, Qt::CaseInsensitive) == 0)
            return w;
    for (FieldEdit *e : lookupEdits)
        if (e->field().compare(field, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void TfrmRootOrder::FocusInvalid(const documents::Invalid &invalid)
{
    using Part = documents::Invalid::Part;
    if (invalid.part == Part::Header) {
        // A field without a control in the header leaves the focus where it is.
        if (QWidget *w = FieldControl(invalid.field))
            w->setFocus();
        return;
    }
    int row = invalid.row;
    QString field = invalid.field;
    if (invalid.part == Part::ColorSize) {
        // A colour x size row is entered on its line.
        const QString serial = row >= 0 && row < dtsDetailCS.rowCount() ? dtsDetailCS.value(row, QStringLiteral("SerialNo")).toString() : QString();
        // The colour-size row is traced to its line by SerialNo. If the faulty row has SerialNo 2
        // and the line numbered 2 stands at index 1, the cursor goes to row 1, column Quantity.
        // With no such line, or no number, row stays -1 and the method returns below.
        row = -1;
        for (int r = 0; r < dtsDetail.rowCount() && !serial.isEmpty(); ++r)
            if (dtsDetail.value(r, QStringLiteral("SerialNo")).toString() == serial)
                row = r;
        field = QStringLiteral("Quantity");
    }
    if (row < 0 || row >= dtsDetail.rowCount())
        return;
    dtsDetail.moveTo(row);
    // The engine names GoodsNo, which a grid may not show. The GoodsCode column then stands in for
    // it, and if that is missing too, the grid just gets the focus on the row.
    int column = dbgDetail->columnIndex(field);
    if (column < 0 && field.compare(QLatin1String("GoodsNo"), Qt::CaseInsensitive) == 0)
        column = dbgDetail->columnIndex(QStringLiteral("GoodsCode"));
    if (column >= 0)
        dbgDetail->view()->setCurrentIndex(dbgDetail->view()->model()->index(row, column));
    dbgDetail->setFocus();
}

QString TfrmRootOrder::RunDocumentAction(const std::function<void(documents::Document &)> &action)
{
    // Taken before the action, which may load or remove the document in the same datasets. It
    // serves as the number to go back to on failure.
    const QString number = HeaderText(strMTableID);
    QString error;
    dtsDetail.disableControls();
    try {
        documents::Document &doc = *m_document;
        doc.setSession(DocumentSession());
        // The stored document is read again first, so the action works on its present state in the
        // database and not on what the window has been showing.
        if (!number.isEmpty())
            doc.load(number);
        action(doc);
        // An action may end on another document or on none. With no number left, the old one is
        // kept for the reload.
        strMTableIDValue = doc.number().isEmpty() ? number : doc.number();
    } catch (const std::exception &e) {
        strMTableIDValue = number;
        error = ErrorMessageOf(e);
        const auto *db = dynamic_cast<const DbError *>(&e);
        // A refusal by the engine is a normal answer and gets a plain information box. Other
        // errors, and refusals that isOrderActionFailure recognises, go to ShowError.
        if (db && db->kind() == DbError::Kind::Refused && !documents::isOrderActionFailure(db->text()))
            ShowMessageBox(db->text(), QString(), QMessageBox::Information);
        else
            ShowError(e);
    }
    dtsDetail.enableControls();
    // Remembered for the length of the reload, so that showReadFailure does not put up the same
    // message twice. It is cleared right after, and later failures are shown as usual.
    m_failureShown = error;
    ReloadOrder();
    m_failureShown.clear();
    return error;
}

void TfrmRootOrder::SaveOrderData(int, QString &errorText)
{
    errorText.clear();
    if (!m_kind)
        return;
    // Posting ends the edits still open in the three datasets, so that PrepareSave and the
    // document see the last typed values.
    dtsMain.post();
    dtsDetail.post();
    dtsDetailCS.post();
    PrepareSave();
    // The document saves the datasets the window shows; its stored state is checked again under
    // its lock.
    documents::Document &doc = *m_document;
    doc.setSession(DocumentSession());
    doc.setEditState(intEdit == 1 ? documents::Document::EditState::New : documents::Document::EditState::Edit);
    try {
        doc.save();
    } catch (const documents::InvalidDocument &e) {
        errorText = e.text();
        // The blank rows the save left out come back for the typing to go on.
        PadLines();
        ShowErrorBox(e.text());
        // This comes after PadLines, which moves to the first row and would undo the choice of the
        // faulty one, and after the message box, which would take the focus away.
        FocusInvalid(e.invalid());
        return;
    } catch (const std::exception &e) {
        // The window stays in its editing state with the typed data, so the operator can correct
        // it and save again. The text returned makes bSaveExecute log the failure.
        errorText = ErrorMessageOf(e);
        PadLines();
        ShowError(e);
        return;
    }
    // The number may have been given during the save, so it is taken from the document. The browse
    // state is set before the reload because the reload refines the buttons by status; the other
    // way round the plain rules would overwrite that.
    strMTableIDValue = doc.number();
    SetsuiToolar(BrowseState);
    ReloadOrder();
}

// Does nothing here. For a window without a kind, bDeleteOrderExecute calls it inside its own
// transaction.
void TfrmRootOrder::DeleteOrderData(const QString &, int) {}

void TfrmRootOrder::ApproveOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    // The dataset parameters are not used, as the document already holds the window's datasets.
    // Without a kind the call just clears the error text, and the same goes for the two methods
    // below.
    if (m_kind)
        errorText = RunDocumentAction([](documents::Document &d) { d.approve(); });
}

void TfrmRootOrder::RedReverseOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    if (m_kind)
        errorText = RunDocumentAction([](documents::Document &d) { d.redReverse(); });
}

void TfrmRootOrder::UnapproveOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    if (m_kind)
        errorText = RunDocumentAction([](documents::Document &d) { d.unapprove(); });
}

void TfrmRootOrder::BrowseOrder()
{
    SetsuiToolar(BrowseState);
}

// ---- navigation

void TfrmRootOrder::navigate(const QString &sql, const Params &params, int direction)
{
    // The direction is -2 for first, -1 for previous, 1 for next and 2 for last. The statement
    // must return one number, or NULL when there is no such document.
    if (strMTableID.isEmpty() || strMTableName.isEmpty())
        return;
    const QVariant v = db().scalar(sql, params);
    const QString number = v.isNull() ? QString() : v.toString();
    // Nothing lies further that way, so the button for it goes off and the document stays. With
    // A1, A2 and A3 stored and A2 shown, the first step back finds A1; the second finds no smaller
    // number and disables bPreOrder.
    if (number.isEmpty()) {
        if (direction < 0)
            bPreOrder->setEnabled(false);
        else if (direction > 0)
            bNextOrder->setEnabled(false);
        return;
    }
    strMTableIDValue = number;
    OpenDocument(number);
    // At either end the button that leads beyond it is turned off at once. After a single step the
    // opposite button is turned on, as the document just left lies that way.
    if (direction == -2) {          // first
        bPreOrder->setEnabled(false);
        bNextOrder->setEnabled(true);
    } else if (direction == 2) {    // last
        bNextOrder->setEnabled(false);
        bPreOrder->setEnabled(true);
    } else if (direction < 0) {
        bNextOrder->setEnabled(true);
    } else {
        bPreOrder->setEnabled(true);
    }
}

void TfrmRootOrder::bFirOrderExecute()
{
    navigate(QStringLiteral("Select Min(%1) As OrderNo From %2").arg(strMTableID, strMTableName), {}, -2);
}

void TfrmRootOrder::bLastOrderExecute()
{
    navigate(QStringLiteral("Select Max(%1) As OrderNo From %2").arg(strMTableID, strMTableName), {}, 2);
}

void TfrmRootOrder::bPreOrderExecute()
{
    // With no document shown there is nothing to compare with, so a step back starts at the
    // greatest number and bNextOrderExecute starts at the smallest.
    const QString current = HeaderText(strMTableID);
    if (current.isEmpty())
        navigate(QStringLiteral("select max(%1) As OrderNo from %2").arg(strMTableID, strMTableName), {}, -1);
    else
        navigate(QStringLiteral("select max(%1) As OrderNo from %2 where %1<?").arg(strMTableID, strMTableName), Params{current}, -1);
}

void TfrmRootOrder::bNextOrderExecute()
{
    const QString current = HeaderText(strMTableID);
    if (current.isEmpty())
        navigate(QStringLiteral("select min(%1) As OrderNo from %2").arg(strMTableID, strMTableName), {}, 1);
    else
        navigate(QStringLiteral("select min(%1) As OrderNo from %2 where %1>?").arg(strMTableID, strMTableName), Params{current}, 1);
}

void TfrmRootOrder::dbgDetailSortMarkingChanged()
{
    // Sorting during an edit would move the lines under the operator's hands, and a dataset
    // without columns has nothing to sort by.
    if (bSave->isEnabled() || dtsDetail.fieldCount() == 0)
        return;
    dtsDetail.setSort(dbgDetail->sortText());
}

void TfrmRootOrder::bQuitExecute()
{
    CloseForm(this);
}

// ---- closing

// Closing to make way for another document (the kind keeps one window) names this document, the
// one that would open, and what 否 keeps.
QString TfrmRootOrder::UnsavedQuestion() const
{
    // Empty text means that there is nothing to ask and the window may close.
    if (!bSave->isEnabled())
        return {};
    if (!makingWay.active)
        return QStringLiteral("数据没有保存，确实要退出吗？");
    const QString number = HeaderText(strMTableID);
    const QString current = number.isEmpty() ? QStringLiteral("当前单据") : QStringLiteral("单据“%1”").arg(number);
    // The window would be closed to open the same document again, so the question speaks of
    // reopening and does not name a second document.
    if (!number.isEmpty() && makingWay.nextDocumentNo == number)
        return QStringLiteral("%1的数据没有保存，重新打开它须先关闭它。\n确实要关闭它吗？选“否”则保留它及其数据。").arg(current);
    const QString next = makingWay.nextDocumentNo.isEmpty() ? QStringLiteral("另一张单据")
                                                            : QStringLiteral("单据“%1”").arg(makingWay.nextDocumentNo);
    // Both places are filled by a single arg call. Two calls in a row would look for place marks
    // inside the number that was put in first.
    return QStringLiteral("%1的数据没有保存，打开%2须先关闭它。\n确实要关闭它吗？"
                          "选“否”则保留%1及其数据，不打开%2。")
        .arg(current, next);
}

void TfrmRootOrder::DropUnsavedWork()
{
    dtsDetail.cancel();
    dtsMain.cancel();
    dbgDetail->setFooterVisible(false);
}

// ---- standard actions

void TfrmRootOrder::bAddExecute()
{
    NewOrder();
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
}

void TfrmRootOrder::bEditExecute()
{
    EditOrder();
}

void TfrmRootOrder::bCancelExecute()
{
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
    // The open edits are dropped, and the reload then reads the stored document again, so changes
    // that had already been posted to the datasets disappear as well.
    dtsMain.cancel();
    dtsDetail.cancel();
    SetsuiToolar(BrowseState);
    ReloadOrder();
    // Not every window has these two controls, so they are looked up by name and passed over when
    // missing.
    for (const char *name : {"grbSelectType", "chkCollateMoney"}) {
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(false);
    }
}

void TfrmRootOrder::bDeleteLineExecute()
{
    if (dtsDetail.isEmpty())
        return;
    if (dtsDetail.hasField(QStringLiteral("SerialNo")) && dtsDetailCS.hasField(QStringLiteral("SerialNo"))) {
        // The line's number is read and its colour-size rows are removed while the line still
        // exists; once it is deleted, another row is current.
        const QString serial = dtsDetail.text(QStringLiteral("SerialNo"));
        dtsDetailCS.disableControls();
        // Counts down because a deletion moves the later rows up. If rows 1 and 2 both match,
        // counting up would delete row 1, find the old row 2 in its place and step past it.
        for (int row = dtsDetailCS.rowCount() - 1; row >= 0; --row) {
            if (dtsDetailCS.value(row, QStringLiteral("SerialNo")).toString() == serial) {
                dtsDetailCS.moveTo(row);
                dtsDetailCS.deleteRow();
            }
        }
        dtsDetailCS.enableControls();
    }
    dtsDetail.deleteRow();
    dbgDetail->setFooterSums(slstFieldNames);
}

void TfrmRootOrder::bDeleteOrderExecute()
{
    if (!AskBeforeLosing(QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    // Read before the deletion, as both log lines name the document by it.
    const QString number = HeaderText(QStringLiteral("OrderNo"));
    if (m_kind) {
        // The engine refuses an approved document under its lock and writes the log line.
        RunDocumentAction([](documents::Document &d) { d.remove(); });
        return;
    }
    // The deletion and its log line are committed together. On an error the transaction object is
    // gone before the catch body runs, so the line about the failure is written outside it and is
    // not lost with it.
    try {
        Transaction t(db());
        DeleteOrderData(number, 1);
        WriteModuleLog(Login().CurrentUserName,
                       QStringLiteral("删除[") + strModuleCName + QStringLiteral("]完毕,单据编号为(") + number + QStringLiteral(")"));
        t.commit();
    } catch (const DbError &e) {
        // After a lost connection neither the box nor the log line follows. The reload below runs
        // in either case.
        if (!PassConnectionLoss(e)) {
            ShowErrorBox(QStringLiteral("删除单据失败！，原因：") + e.text());
            WriteModuleLog(Login().CurrentUserName, QStringLiteral("删除[") + strModuleCName + QStringLiteral("]失败！,单据编号为(")
                                                        + number + QStringLiteral(")  原因:") + e.text());
        }
    }
    ReloadOrder();
}

void TfrmRootOrder::bSaveExecute()
{
    // What is still being typed in a header input counts.
    for (FieldEdit *e : lookupEdits)
        e->commit();
    // A shortcut such as Ctrl+S leaves the focus in the input, so no input has reported its end of
    // typing yet. A control returned here holds an unfinished date: it gets the focus and nothing
    // is saved.
    if (QWidget *unfinished = binder->commitInputs()) {
        ShowHintBox(DataBinder::unfinishedDateHint());
        unfinished->setFocus();
        return;
    }
    imgCheck->hide();
    imgRed->hide();
    imgHasRed->hide();
    QString error;
    // Kept from before the save, so that the verb in the log does not depend on what saving does
    // to intEdit. Mode 1 is logged as 新增, other values as 修改.
    const int mode = intEdit;
    SaveOrderData(1, error);
    const QString verb = mode == 1 ? QStringLiteral("新增[") : QStringLiteral("修改[");
    // SaveOrderData has already shown the error, so it is just logged here, with the number as it
    // stands in the input.
    if (!error.isEmpty()) {
        WriteModuleLog(Login().CurrentUserName, verb + strModuleCName + QStringLiteral("]发生错误,单据编号为(") + dbOrderNo->text()
                                                    + QStringLiteral("),原因:") + error);
        return;
    }
    for (const char *name : {"grbSelectType", "chkCollateMoney"}) {
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setEnabled(false);
    }
    WriteModuleLog(Login().CurrentUserName,
                   verb + strModuleCName + QStringLiteral("]完毕,单据编号为(") + dbOrderNo->text() + QStringLiteral(")"));
    strMTableIDValue = HeaderText(QStringLiteral("OrderNo"));
}

QString TfrmRootOrder::ActionLogText(const QString &verb, const QString &moduleName, const QString &number, const QString &error)
{
    return documents::Document::actionLogText(verb, moduleName, number, error);
}

void TfrmRootOrder::bCheckExecute()
{
    QString error;
    ApproveOrder(dtsMain, dtsDetail, error);
    if (m_kind)
        return;  // the engine wrote the log line; the window shows the document's state again
    // Written for success and failure alike, for windows without a kind. After a failure the
    // number comes from the input on the screen instead of the header dataset.
    WriteModuleLog(Login().CurrentUserName, ActionLogText(QStringLiteral("审核"), strModuleCName,
                                                          error.isEmpty() ? HeaderText(QStringLiteral("OrderNo")) : dbOrderNo->text(), error));
    if (error.isEmpty()) {
        imgCheck->show();
        strMTableIDValue = HeaderText(QStringLiteral("OrderNo"));
    }
}

void TfrmRootOrder::bRedExecute()
{
    // The reversal stores a new red document, so it asks first. Approval and its withdrawal do not
    // ask.
    if (!AskBeforeLosing(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    QString error;
    RedReverseOrder(dtsMain, dtsDetail, error);
    if (m_kind)
        return;  // the engine wrote the log line; the window shows the document's state again
    WriteModuleLog(Login().CurrentUserName, ActionLogText(QStringLiteral("冲红"), strModuleCName,
                                                          error.isEmpty() ? HeaderText(QStringLiteral("OrderNo")) : dbOrderNo->text(), error));
    if (error.isEmpty()) {
        imgCheck->show();
        strMTableIDValue = HeaderText(QStringLiteral("OrderNo"));
    }
}

void TfrmRootOrder::bUnCheckExecute()
{
    QString error;
    UnapproveOrder(dtsMain, dtsDetail, error);
    if (m_kind)
        return;  // the engine wrote the log line; the window shows the document's state again
    WriteModuleLog(Login().CurrentUserName, ActionLogText(QStringLiteral("反审核"), strModuleCName,
                                                          error.isEmpty() ? HeaderText(QStringLiteral("OrderNo")) : dbOrderNo->text(), error));
    if (error.isEmpty()) {
        // The withdrawn approval takes its mark away here, since a window without a kind does not
        // reload in this method.
        imgCheck->hide();
        strMTableIDValue = HeaderText(QStringLiteral("OrderNo"));
    }
}

void TfrmRootOrder::bCopyExecute()
{
    // Values still being typed are posted first, so that the copy contains them.
    dtsMain.post();
    dtsDetail.post();
    dtsDetailCS.post();
    if (m_kind) {
        // The document shown, stored or being edited, becomes a new one; the window enters it
        // as a new document.
        if (ActionTag(bAdd) != 1) {
            // The button itself needs no right in ApplyAllowedActions, and a copy is a new
            // document, so the right to add is checked here.
            ShowHintBox(QStringLiteral("您没有新增单据的权限！"));
            return;
        }
        // The window enters a new document, which then takes the shown one's rows and becomes
        // their copy.
        const Dataset header(dtsMain), lines(dtsDetail), cs(dtsDetailCS);
        // This clears the three datasets, which is why their contents were copied just above.
        bAddExecute();
        // With the handlers suspended, filling in the rows does not set off the lookups and
        // calculations that react to typing, and the copied values stay as they were.
        dtsMain.suspendHandlers();
        dtsDetail.suspendHandlers();
        dtsMain.cancel();
        // Cleared a second time, because entering the new document has added blank lines that
        // would otherwise stand before the copied ones.
        ClearDataset(dtsMain);
        ClearDataset(dtsDetail);
        ClearDataset(dtsDetailCS);
        AppendRowsFrom(header, dtsMain);
        dtsMain.post();
        AppendRowsFrom(lines, dtsDetail);
        dtsDetail.post();
        AppendRowsFrom(cs, dtsDetailCS);
        dtsDetailCS.post();
        m_document->setSession(DocumentSession());
        int last = 0;
        try {
            last = m_document->copyAsNew();
        } catch (...) {
            // The handlers must be active again before the error leaves, or later typing in this
            // window would go unnoticed by them.
            dtsDetail.resumeHandlers();
            dtsMain.resumeHandlers();
            throw;
        }
        dtsMain.first();
        dtsDetail.resumeHandlers();
        dtsMain.resumeHandlers();
        // The blank rows come back once copyAsNew has dealt with the real ones; the cursor then
        // goes to the first line for AfterCopy, which gets the value that copyAsNew returned.
        PadLines();
        dtsDetail.first();
        AfterCopy(last);
        dbgDetail->setReadOnly(false);
        return;
    }
    Dataset header(dtsMain), lines(dtsDetail), cs(dtsDetailCS);
    // Triggered as an action, since a disabled one does nothing. If bSave is still off afterwards,
    // no new document was entered and the copy stops.
    bAdd->trigger();
    if (!bSave->isEnabled())
        return;
    // A copy is a new, unapproved document: status stamps, generated-document links and the
    // quantities received against the source stay with the source.
    auto clear = [](Dataset &ds, const QStringList &fields, const QVariant &v) {
        for (int row = 0; row < ds.rowCount(); ++row)
            for (const QString &f : fields)
                if (ds.hasField(f))
                    ds.setValue(row, f, v);
    };
    // Flags go to 0, the names and dates of approval and reversal to NULL, the links to other
    // documents to empty text. Fields that a table does not have are skipped, so one list serves
    // different windows.
    clear(header, {QStringLiteral("CheckFlag"), QStringLiteral("RedFlag"), QStringLiteral("HasRed"), QStringLiteral("FinishFlag"),
                   QStringLiteral("StopFlag")}, 0);
    clear(header, {QStringLiteral("CheckMan"), QStringLiteral("CheckDate"), QStringLiteral("RedMan"), QStringLiteral("RedDate")}, QVariant());
    clear(header, {QStringLiteral("CKJHCheckOrderNO"), QStringLiteral("JHPayOrderNO"), QStringLiteral("CKXSCheckOrderNO"),
                   QStringLiteral("XSReceiveOrderNO")}, QString());
    clear(lines, {QStringLiteral("InStoreQty"), QStringLiteral("ReturnQty"), QStringLiteral("OutStoreQty")}, 0);
    clear(cs, {QStringLiteral("InStoreQty"), QStringLiteral("OutStoreQty")}, 0);
    // The same order as in the branch above: handlers off, the blank new document out, the saved
    // rows in. Here the rows come from copies that have been cleared of their status.
    dtsMain.suspendHandlers();
    dtsDetail.suspendHandlers();
    dtsMain.cancel();
    ClearDataset(dtsMain);
    ClearDataset(dtsDetail);
    ClearDataset(dtsDetailCS);
    AppendRowsFrom(header, dtsMain);
    dtsMain.post();
    AppendRowsFrom(lines, dtsDetail);
    dtsDetail.post();
    AppendRowsFrom(cs, dtsDetailCS);
    dtsDetailCS.post();
    dtsMain.first();
    dtsMain.edit();
    // Set after the rows are in, since the copied header brought the source's number with it.
    if (!strJBBillName.isEmpty())
        dtsMain.setValue(QStringLiteral("OrderNo"), NewBillNumber(strJBBillName, false));
    dtsDetail.resumeHandlers();
    dtsMain.resumeHandlers();
    dtsDetail.first();
    dbgDetail->setReadOnly(false);
}

void TfrmRootOrder::bQueryExecute()
{
    // A window without a kind, or a kind without a picker, has nothing to choose from and ignores
    // the command.
    if (!m_kind || m_kind->pickerClass.isEmpty())
        return;
    // The condition leaves out stopped documents. COALESCE counts a NULL StopFlag as 0, and
    // without it a document whose flag was never set would be missing from the list.
    const QString number = PickDocument(m_kind->pickerClass, QStringLiteral(" COALESCE(a.StopFlag,0)=0 "));
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

QString TfrmRootOrder::PickDocument(const QString &pickerClass, const QString &where)
{
    // Filled by the second callback when the picker is done. It stays empty if nothing was chosen
    // or if the registered window is not a TfrmRootSelectOrder.
    QString number;
    formRegistry().runModal(
        pickerClass, this,
        [this, &where](QWidget *w) {
            if (auto *picker = dynamic_cast<TfrmRootSelectOrder *>(w)) {
                picker->setWhereStr(where);
                picker->setExplainWhere(QString());
                // The picker exports what the window's own export right allows.
                picker->suiButton5->setVisible(ActionTag(bExcel) == 1);
            }
        },
        [&number](QWidget *w, int) {
            if (auto *picker = dynamic_cast<TfrmRootSelectOrder *>(w)) {
                number = picker->OrderNo();
                // The choice is taken out of the picker, so a later use cannot return it again.
                picker->setOrderNo(QString());
            }
        });
    return number;
}

void TfrmRootOrder::bExcelExecute()
{
    const QString name = AskXlsFileName(this, QStringLiteral("导出文件"), windowTitle());
    // The file is shown only if it was written; an empty name means that the operator cancelled.
    if (!name.isEmpty() && ExportGridWithoutMasked(*dbgDetail, name))
        ShowExportedFile(name);
}

void TfrmRootOrder::btSaveDeskClick()
{
    SaveGridLayout(dbgDetail, strDDataSQL);
}

void TfrmRootOrder::NEdtColumnClick()
{
    EditModuleColumns(this, strDDataSQL);
}

// ---- printing

bool TfrmRootOrder::CanPrint()
{
    if (dtsMain.isEmpty()) {
        ShowHintBox(QStringLiteral("没有可打印的数据！"));
        return false;
    }
    return true;
}

QStringList TfrmRootOrder::HiddenFigureFields() const
{
    // What the lines' grid masks, and the kind's and the header module's figures of the same kinds
    // (a total of cost amounts prints as masked as the amounts).
    QStringList masked = MaskedFields(*dbgDetail);
    const db::PriceColumns header = db::shippedPriceColumns(strMDataSQL);
    // The cost and purchase price columns known for the header module are reduced to those that
    // the operator may not see, and the kind's own lists are added in the same way.
    QStringList hidden = HiddenPriceFields(header.cost, header.buyPrice);
    if (m_kind)
        hidden += HiddenPriceFields(m_kind->costFields, m_kind->buyPriceFields);
    // Names are joined without regard to case. If the grid masks CostPrice and the lists give
    // costprice and CostMoney, just CostMoney is added.
    for (const QString &f : hidden)
        if (!masked.contains(f, Qt::CaseInsensitive))
            masked << f;
    return masked;
}

Dataset TfrmRootOrder::ShownCopy(const Dataset &rows) const
{
    return MaskedCopy(rows, HiddenFigureFields());
}

std::vector<report::DataSource> TfrmRootOrder::PrintSources()
{
    const QStringList masked = HiddenFigureFields();
    // With nothing to hide, the report reads the live datasets and no copy is made.
    if (masked.isEmpty())
        return {{QStringLiteral("Master"), &dtsMain}, {QStringLiteral("Detail"), &dtsDetail}, {QStringLiteral("DetailCS"), &dtsDetailCS}};
    // The copies are members because the sources returned hold pointers to them: local ones would
    // be gone before the report reads them. The next call with masked fields overwrites them.
    m_printMain = MaskedCopy(dtsMain, masked);
    m_printDetail = MaskedCopy(dtsDetail, masked);
    return {{QStringLiteral("Master"), &m_printMain}, {QStringLiteral("Detail"), &m_printDetail}, {QStringLiteral("DetailCS"), &dtsDetailCS}};
}

void TfrmRootOrder::PrintMenuClick(QAction *item)
{
    if (!CanPrint())
        return;
    // The rows are about to change for the print, so neither the grid nor the line handlers should
    // follow.
    dtsDetail.disableControls();
    dtsDetail.suspendHandlers();
    // The blank rows that PadLines added would print as empty lines. A row counts as blank by its
    // GoodsNo, or by the key field where the lines have no GoodsNo.
    if (!strDTableID.isEmpty() && dtsDetail.hasField(strDTableID))
        DeleteBlankRows(dtsDetail, dtsDetail.hasField(QStringLiteral("GoodsNo")) ? QStringLiteral("GoodsNo") : strDTableID);
    const QString csSort = dtsDetailCS.sort();
    const bool sortCS = !dtsDetailCS.isEmpty() && dtsDetailCS.hasField(QStringLiteral("ColorName"))
                        && dtsDetailCS.hasField(QStringLiteral("SizeName"));
    // For the print, the colour-size rows are grouped by line and then by colour and size. The
    // former order was noted above and is put back at the end.
    if (sortCS)
        dtsDetailCS.setSort(QStringLiteral("OrderNo,SerialNo,ColorName,SizeName"));
    try {
        TfrmRootMDI::PrintMenuClick(item);
    } catch (...) {
        // The handlers and controls are turned on again before the error goes on, or the grid
        // would stay dead after a failed print.
        dtsDetail.resumeHandlers();
        dtsDetail.enableControls();
        throw;
    }
    dtsDetail.resumeHandlers();
    // Puts back the blank rows removed for the print, so that the grid looks as it did before.
    PadLines();
    dtsDetail.enableControls();
    if (sortCS)
        dtsDetailCS.setSort(csSort);
}

} // namespace tavro::documentforms

#include "tavro/documentforms/moc_rootorder.cpp"
