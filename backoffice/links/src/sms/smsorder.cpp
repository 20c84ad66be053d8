// The SMS broadcast window, its recipient picker and its two reports.

#include "smsorder.h"

#include "common/linkforms.h"

#include "tavro/core/condition.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/printing.h"
#include "tavro/core/typetree.h"
#include "tavro/links/sms.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/xlsreader.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::links {

using namespace tavro::core;

namespace {

// Builds SMS broadcasts: a document whose lines are recipients, each with a phone number and a
// send time. Recipients come from the picker, which hands back card number and category pairs, or
// from an Excel sheet that replaces the lines. The header's send mode, date and birthday option
// decide the send times, which are set when a recipient is picked and filled in at save where
// still empty. Approval puts the document into the gateway's queue, and opening a document brings
// the delivery status back into its lines. Two reports, built from one class, list sent and unsent
// broadcasts and open the document from a row.
const QString kNow = QStringLiteral("即时发送");
// Both texts are stored as they stand in the TypeNo field and compared by scheduled(), so changing
// one would make existing documents read as the other mode.
const QString kScheduled = QStringLiteral("定时发送");

// The date of year with the month and day of md; the day before when that date does not exist
// (29 February in a common year).
QDate sameDayIn(int year, const QDate &md)
{
    // For example, 29 February 2000 moved to 2023 is no valid date and becomes 28 February 2023,
    // while in 2024 it stays the 29th.
    QDate d(year, md.month(), md.day());
    if (!d.isValid())
        d = QDate(year, md.month(), md.day() - 1);
    return d;
}

// Turns a database value or a typed text into a date and time. Text is tried as ISO, then with a
// blank between date and time, then as a bare date at midnight. Null, empty or unreadable input
// gives an invalid QDateTime, which callers test with isValid().
QDateTime dateTimeOf(const QVariant &v)
{
    if (v.isNull() || v.toString().isEmpty())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Nineteen characters hold the date and the time down to seconds, so a trailing fraction such
    // as .000 does not spoil the parse.
    QDateTime t = QDateTime::fromString(v.toString().left(19), Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(v.toString().left(10), Qt::ISODate), QTime(0, 0));
    return t;
}

QWidget *named(QWidget *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// ============================================================== TfrmSelectMsg

TfrmSelectMsg::TfrmSelectMsg(const FormCreateArgs &args) : TfrmSelect(args)
{
    setObjectName(QStringLiteral("frmSelectMsg"));
    setWindowTitle(u("通讯记录"));
    strMDataSQL = QStringLiteral("SQLSelectMsg");
    strRightModuleNo = QStringLiteral("frmCardsInfo");
    strTableKey = QStringLiteral("CardNo");
    strCodeFieldName = QStringLiteral("CardsCode");
    strNameFieldName = QStringLiteral("HolderNAme");
    suibtAdd->hide();
    suibtEdit->hide();
    // Adds a blank search mode. QueryClick looks in code and name together whenever the index is
    // above 1.
    suicmbSelectType->addItem(QString());
    lblHint->setText(u("按鼠往下拉可多选，按[Ctrl+鼠标] 可任选"));
    lblHint->show();
    dbgSelect->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows must be selected because SelectClick reads selectedRows(), which reports a row
    // only when all its columns are selected.
    dbgSelect->view()->setSelectionBehavior(QAbstractItemView::SelectRows);

    cmbTreeType = new QComboBox(this);
    cmbTreeType->setObjectName(QStringLiteral("cmbTreeType"));
    cmbTreeType->addItems({u("客户类别"), u("供应商类别"), u("部门")});
    chkBirthday = new QCheckBox(u("按生日"), this);
    chkBirthday->setObjectName(QStringLiteral("chkBirthday"));
    dtBirthFrom = new TDateInput(this);
    dtBirthFrom->setObjectName(QStringLiteral("dtBirthFrom"));
    dtBirthTo = new TDateInput(this);
    dtBirthTo->setObjectName(QStringLiteral("dtBirthTo"));
    // The toggled signal does not fire for the initial unchecked state, so the dates are disabled
    // by hand here.
    dtBirthFrom->setEnabled(false);
    dtBirthTo->setEnabled(false);
    chkMember = new QCheckBox(u("会员"), this);
    chkMember->setObjectName(QStringLiteral("chkMember"));
    chkEmployee = new QCheckBox(u("员工"), this);
    chkEmployee->setObjectName(QStringLiteral("chkEmployee"));
    chkClient = new QCheckBox(u("客户"), this);
    chkClient->setObjectName(QStringLiteral("chkClient"));
    chkSupplier = new QCheckBox(u("供应商"), this);
    chkSupplier->setObjectName(QStringLiteral("chkSupplier"));
    // The type tree with its box on the left; birthday and category options under the search row.
    auto *options = new QHBoxLayout;
    options->addWidget(chkBirthday);
    options->addWidget(new QLabel(u("开始"), this));
    options->addWidget(dtBirthFrom);
    options->addWidget(new QLabel(u("结束"), this));
    options->addWidget(dtBirthTo);
    for (QCheckBox *b : {chkMember, chkEmployee, chkClient, chkSupplier})
        options->addWidget(b);
    options->addStretch();
    if (auto *body = qobject_cast<QBoxLayout *>(layout())) {
        // The tree is taken out of the layout before it goes back under its combo box in a new
        // left column. Once that column sits at index 0, the item at index 1 is the one that
        // receives the options as its second entry.
        body->removeWidget(suiTreeSelect);
        auto *left = new QVBoxLayout;
        left->addWidget(cmbTreeType);
        left->addWidget(suiTreeSelect, 1);
        body->insertLayout(0, left);
        if (auto *right = qobject_cast<QBoxLayout *>(body->itemAt(1)->layout()))
            right->insertLayout(1, options);
    }
    // The client types show first.
    strTypeTableName = QStringLiteral("JBClientType");
    resize(900, 520);

    connect(chkBirthday, &QCheckBox::toggled, this, [this](bool on) {
        dtBirthFrom->setEnabled(on);
        dtBirthTo->setEnabled(on);
    });
    connect(cmbTreeType, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { LoadTypeTree(); }); });
    // The tree, the query and the choice take this picker's own conditions and several rows.
    disconnect(suiTreeSelect, &QTreeWidget::itemClicked, this, nullptr);
    // The null slot in the disconnect drops whatever this dialog had connected to the signal, so
    // that one click does not run two handlers. The same holds for the query, double click and
    // select pairs below.
    connect(suiTreeSelect, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { RunGuarded([this, item] { TreeClick(item); }); });
    disconnect(siobtQuery, &QPushButton::clicked, this, nullptr);
    connect(siobtQuery, &QPushButton::clicked, this, [this] { RunGuarded([this] { QueryClick(); }); });
    disconnect(dbgSelect, &DataGrid::cellDoubleClicked, this, nullptr);
    connect(dbgSelect, &DataGrid::cellDoubleClicked, this, [this] { SelectClick(); });
    disconnect(suibtSelect, &QPushButton::clicked, this, nullptr);
    connect(suibtSelect, &QPushButton::clicked, this, [this] { SelectClick(); });
}

void TfrmSelectMsg::IniForm()
{
    TfrmSelect::IniForm();
    LoadTypeTree();
}

// Points the type tree at the table picked in cmbTreeType and loads it again. The table, key and
// name fields have to be set before LoadSelectTreeAll. Index 1, for example, selects
// JBSupplierType with SupplierTypeNo and SupplierTypeName.
void TfrmSelectMsg::LoadTypeTree()
{
    struct Tree {
        const char *table = nullptr, *key = nullptr, *name = nullptr;
    };
    static const Tree trees[] = {{"JBClientType", "TypeNo", "TypeName"},
                                 {"JBSupplierType", "SupplierTypeNo", "SupplierTypeName"},
                                 {"JBDepartMent", "DepartmentNo", "DepartmentName"}};
    // The bound keeps the index inside the table even when the combo box has no current entry and
    // reports -1, which then counts as the client types.
    const Tree &t = trees[qBound(0, cmbTreeType->currentIndex(), 2)];
    strTypeTableName = QLatin1String(t.table);
    strBTypeNo = QLatin1String(t.key);
    strBTypeName = QLatin1String(t.name);
    LoadSelectTreeAll(suiTreeSelect);
    RootNode()->setText(0, u("类别"));
    suiTreeSelect->expandAll();
}

// Lists the recipients of one category, narrowed to the clicked branch. A node without data gives
// the whole category. Keyword, birthday and category boxes play no part here; they belong to
// QueryClick.
void TfrmSelectMsg::TreeClick(QTreeWidgetItem *node)
{
    if (strSelectSQL.isEmpty() || !node)
        return;
    // TypeCode for each entry of cmbTreeType, in its order: clients 3, suppliers 4, departments 2,
    // which stands for employees. The codes must agree with the check boxes in QueryClick.
    static const int categories[] = {3, 4, 2};
    SelectCondition c{QStringLiteral("TypeCode=%1").arg(categories[qBound(0, cmbTreeType->currentIndex(), 2)]), {}};
    if (HasNodeData(node)) {
        c.text += QStringLiteral(" AND AutoCode LIKE ? ESCAPE '\\'");
        // The % is added after escaping so that it alone acts as a wildcard. A node value of 0102
        // then finds 0102 itself and every code below it, such as 010203.
        c.params << sql::escapeLike(NodeData(node).AutoValue) + QLatin1Char('%');
    }
    OpenSelect(c);
}

// Joins up to three conditions with AND: keyword, birthday and category. Each placeholder in the
// text takes the next value in c.params, so terms and values must be added in the same order. With
// nothing filled in, OpenSelect gets an empty condition.
void TfrmSelectMsg::QueryClick()
{
    if (strSelectSQL.isEmpty())
        return;
    const QString keyword = suiCodeWhere->text().trimmed();
    SelectCondition c;
    const int kind = suicmbSelectType->currentIndex();
    if (kind <= 1) {
        c = KeywordCondition(kind, strCodeFieldName, strNameFieldName, keyword, false);
    } else if (!keyword.isEmpty()) {
        const SelectCondition code = ContainsCondition(strCodeFieldName, keyword);
        const SelectCondition name = ContainsCondition(strNameFieldName, keyword);
        // The brackets keep the OR together when further terms are joined with AND. The values
        // follow the order of the two conditions, code first.
        c = {QLatin1Char('(') + code.text + QStringLiteral(" OR ") + name.text + QLatin1Char(')'), code.params + name.params};
    }
    QStringList terms;
    if (!c.isEmpty())
        terms << c.text;
    // The birthday term needs both dates; with one missing it is left out rather than treated as
    // an open range.
    if (chkBirthday->isChecked() && dtBirthFrom->date().isValid() && dtBirthTo->date().isValid()) {
        // Month and day of the birthday against the two bounds; 29 February counts as the 28th.
        const auto md = [](const QDate &d) {
            QString s = d.toString(QStringLiteral("MM-dd"));
            return s == QStringLiteral("02-29") ? QStringLiteral("02-28") : s;
        };
        // Characters 6 to 10 of a date written as 1990-03-15 are 03-15. Month and day are two
        // digits each, so comparing them as text gives calendar order and the birth year plays no
        // part.
        terms << QStringLiteral("SUBSTR(CAST(BirhtDate AS VARCHAR(30)), 6, 5) >= ? AND SUBSTR(CAST(BirhtDate AS VARCHAR(30)), 6, 5) <= ?");
        c.params << md(dtBirthFrom->date()) << md(dtBirthTo->date());
    }
    QStringList categories;
    // Ticking members and clients gives (TypeCode=1 OR TypeCode=3). With no box ticked there is no
    // category term, so recipients of all categories come back.
    const std::pair<QCheckBox *, int> boxes[] = {{chkMember, 1}, {chkEmployee, 2}, {chkClient, 3}, {chkSupplier, 4}};
    for (const auto &[box, code] : boxes)
        if (box->isChecked())
            categories << QStringLiteral("TypeCode=%1").arg(code);
    if (!categories.isEmpty())
        terms << QLatin1Char('(') + categories.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    OpenSelect({terms.join(QStringLiteral(" AND ")), c.params});
}

// Collects the card number and category of the chosen rows in Chosen and closes the dialog. An
// empty list leaves the dialog open. The caller reads Chosen only when blnSelect is set.
void TfrmSelectMsg::SelectClick()
{
    if (dtsSelect.isEmpty())
        return;
    Chosen.clear();
    QList<int> rows;
    for (const QModelIndex &i : dbgSelect->view()->selectionModel()->selectedRows())
        rows << i.row();
    // Without a selection the current record counts as the choice.
    if (rows.isEmpty())
        rows << dtsSelect.recNo();
    // The selection model does not promise row order, so the rows are sorted to bring the
    // recipients into the document in the order shown.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        Chosen.append({dtsSelect.value(r, QStringLiteral("CardNo")).toString(), dtsSelect.value(r, QStringLiteral("TypeCode")).toInt()});
    blnSelect = true;
    accept();
}

bool TfrmSelectMsg::FormKeyDown(QKeyEvent *event)
{
    // Enter is a choice only while the focus is inside the grid; elsewhere, as in the search box,
    // the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && dbgSelect->isAncestorOf(QApplication::focusWidget())) {
        SelectClick();
        return true;
    }
    return TfrmSelect::FormKeyDown(event);
}

// ============================================================== TfrmSendMsg1

TfrmSendMsg1::TfrmSendMsg1(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(u("短信群发"));
    cmbTypeNo = new QComboBox(pnlMain);
    named(cmbTypeNo, "cmbTypeNo");
    // The entries are the stored values themselves, so no translation is needed between combo box
    // and field.
    cmbTypeNo->addItems({kNow, kScheduled});
    PlaceHeaderControls(u("发送方式"), 1, 0, {cmbTypeNo});

    dtTimingDate = new TDateInput(pnlMain);
    named(dtTimingDate, "dtTimingDate");
    tmTimingDate = new TTimeInput(pnlMain);
    named(tmTimingDate, "tmTimingDate");
    // Date and time inputs share the one field TimingDate, which sendTimeFor later takes apart
    // again.
    binder->bindDateTime(dtTimingDate, tmTimingDate, QStringLiteral("TimingDate"));
    rbFixDate = new QRadioButton(u("指定日期"), pnlMain);
    named(rbFixDate, "rbFixDate");
    rbFixDate->setChecked(true);
    rbBirthday = new QRadioButton(u("按生日"), pnlMain);
    named(rbBirthday, "rbBirthday");
    PlaceHeaderControls(u("日期"), 1, 1, {rbFixDate, dtTimingDate});
    PlaceHeaderControls(u("时间"), 1, 2, {tmTimingDate});
    spnHeadDay = new QSpinBox(pnlMain);
    named(spnHeadDay, "spnHeadDay");
    spnHeadDay->setRange(0, 365);
    binder->bind(spnHeadDay, QStringLiteral("HeadDay"));
    auto *days = new QLabel(u("天"), pnlMain);
    days->setObjectName(QStringLiteral("lblDays"));
    PlaceHeaderControls(u("生日前"), 2, 0, {rbBirthday, spnHeadDay, days});
    chkNoIrregular = new QCheckBox(u("号码不规范不发送"), pnlMain);
    named(chkNoIrregular, "chkNoIrregular");
    chkNoIrregular->setProperty("tavroAlwaysReadOnly", true);
    PlaceHeaderControls(QString(), 2, 1, {chkNoIrregular});
    memMemo = new QPlainTextEdit(pnlMain);
    named(memMemo, "memMemo");
    memMemo->setMaximumHeight(60);
    binder->bind(memMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(u("发送内容"), 3, 0, {memMemo}, 3);

    m_codeButton = new EllipsisDelegate(this);
    connect(m_codeButton, &EllipsisDelegate::buttonClicked, this,
            [this](const QModelIndex &cell) { RunGuarded([this, cell] { CardsCodeButtonClick(cell); }); });
    // The send mode is stored as its text.
    connect(cmbTypeNo, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // The field is written only while editing and only when the text differs. It must happen
        // before TypeNoChange, which sets the combo box from the field and would otherwise undo
        // the user's choice.
        if (Editing() && !dtsMain.isEmpty() && HeaderText(QStringLiteral("TypeNo")) != text)
            dtsMain.setValue(QStringLiteral("TypeNo"), text);
        TypeNoChange();
    });
    bQuery->setVisible(false);
    // "导入" reads recipients here, not goods lines.
    disconnect(btImport, &QToolButton::clicked, this, nullptr);
    connect(btImport, &QToolButton::clicked, this, [this] { RunGuarded([this] { ImportRecipients(); }); });
}

TfrmSendMsg1::~TfrmSendMsg1() = default;

void TfrmSendMsg1::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(SmsBroadcastKind());
}

// Reads the gateway account once the form is up. Without a user name in strSmsUser,
// dtsMainAfterOpen does not contact the gateway.
void TfrmSendMsg1::FormShow()
{
    TfrmRootOrderBill::FormShow();
    RunGuarded([this] {
        const SmsAccount a = ReadSmsAccount(DMFM().PADOConnetion1);
        strSmsUser = a.user;
        strSmsSign = a.sign;
    });
    TypeNoChange();
    // A widget in a QToolBar is shown or hidden through its action, so making the button itself
    // visible is not enough.
    for (QAction *a : suitbHead->actions())
        if (suitbHead->widgetForAction(a) == btImport)
            a->setVisible(true);
    btImport->setVisible(true);
}

// Goes by the header field, not by the combo box, so the answer is the same for a loaded document
// and for one being edited.
bool TfrmSendMsg1::scheduled() const
{
    return HeaderText(QStringLiteral("TypeNo")) == kScheduled;
}

bool TfrmSendMsg1::byBirthday() const
{
    return scheduled() && rbBirthday->isChecked();
}

// Brings the combo box and the timing inputs into line with the header. Any TypeNo other than the
// scheduled text, including an empty one, shows as immediate sending. The timing inputs are open
// only while a scheduled document is being edited.
void TfrmSendMsg1::TypeNoChange()
{
    {
        // Signals are held back so that setting the combo box does not call its change handler,
        // which would come back into this method.
        const QSignalBlocker quiet(cmbTypeNo);
        cmbTypeNo->setCurrentText(scheduled() ? kScheduled : kNow);
    }
    const bool on = Editing() && scheduled();
    for (QWidget *w : std::initializer_list<QWidget *>{rbFixDate, rbBirthday, dtTimingDate, tmTimingDate, spnHeadDay})
        w->setEnabled(on);
}

// The timing inputs depend on the editing state as well as on the send mode, so they are worked
// out again with each toolbar change.
void TfrmSendMsg1::SetsuiToolar(int intType)
{
    TfrmRootOrderBill::SetsuiToolar(intType);
    chkNoIrregular->setEnabled(intType != documentforms::BrowseState);
    if (cmbTypeNo)
        TypeNoChange();
}

void TfrmSendMsg1::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    // The base class may come back without a header row, and then there is nothing to set the
    // default send mode on.
    if (dtsMain.isEmpty())
        return;
    dtsMain.setValue(QStringLiteral("TypeNo"), kNow);
    TypeNoChange();
}

void TfrmSendMsg1::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    TfrmRootOrderBill::initDbGrid(grid, dataSql);
    if (grid != dbgDetail)
        return;
    const QVector<GridColumn> cols = grid->columns();
    const int code = grid->columnIndex(QStringLiteral("CardsCode"));
    // The ellipsis button that opens the picker goes on the code column only where that column can
    // be edited.
    if (code >= 0 && !cols.at(code).readOnly)
        grid->setColumnDelegate(code, m_codeButton);
    if (cols.size() > 2)
        grid->setFrozenColumns(2);
}

// Works out one recipient's send time. Immediate mode gives the server time, a fixed date gives
// the header's date and time, and birthday mode gives the birthday less HeadDay days, placed in
// the header's year. AddRecipient passes forSave as false, PrepareSave as true; the flag changes
// the fallbacks and the time of day.
QDateTime TfrmSendMsg1::sendTimeFor(const QVariant &birthday, bool forSave) const
{
    QDateTime now = GetServerTime();
    // Rebuilding the time from hour, minute and second cuts off the milliseconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (!scheduled())
        return now;
    const QDateTime header = dateTimeOf(dtsMain.isEmpty() ? QVariant() : dtsMain.value(QStringLiteral("TimingDate")));
    // Without a header date, a picked recipient gets tomorrow at midnight, while a line filled in
    // at save gets the current server date and time.
    QDate day = header.isValid() ? header.date() : (forSave ? now.date() : now.date().addDays(1));
    const QTime time = header.isValid() ? header.time() : (forSave ? now.time() : QTime(0, 0));
    if (!byBirthday())
        return QDateTime(day, time);
    const QDateTime born = dateTimeOf(birthday);
    // With HeadDay 3, a birthday of 10 June 1990 gives 7 June 1990. If the birthday is missing,
    // the header's day takes its place and the days are taken off that.
    const QDate e = (born.isValid() ? born.date() : day).addDays(-(dtsMain.isEmpty() ? 0 : dtsMain.toInt(QStringLiteral("HeadDay"))));
    // Only month and day are kept: 7 June 1990 with a header date in 2024 becomes 7 June 2024. The
    // line below uses the header's time for a picked recipient and midnight at save.
    day = sameDayIn(day.year(), e);
    return QDateTime(day, forSave ? QTime(0, 0) : time);
}

// Opens the picker from the code cell and adds each chosen recipient, the first one into the
// clicked line. It does nothing when the grid is read-only or the document is not being edited.
void TfrmSendMsg1::CardsCodeButtonClick(const QModelIndex &cell)
{
    if (dbgDetail->isReadOnly() || !Editing())
        return;
    // The send time is worked out as each recipient is added, so a fixed-date broadcast needs its
    // date first; otherwise the lines would get the fallback of tomorrow.
    if (scheduled() && rbFixDate->isChecked() && dtTimingDate->isNull()) {
        ShowHintBox(u("请输入有效的日期！"));
        dtTimingDate->setFocus();
        return;
    }
    if (cell.isValid())
        dtsDetail.moveTo(cell.row());
    auto *picker = new TfrmSelectMsg(FormCreateArgs(this));
    const QString code = dtsDetail.isEmpty() ? QString() : dtsDetail.text(QStringLiteral("CardsCode"));
    picker->strCodeFieldValue = code;
    picker->strNameFieldValue = code;
    ShowModalForm(picker);
    // The choice is copied before the picker is deleted, because the loop below still needs it. A
    // cancelled picker gives an empty list.
    const QList<QPair<QString, int>> chosen = picker->blnSelect ? picker->Chosen : QList<QPair<QString, int>>();
    delete picker;
    for (const auto &[cardNo, typeCode] : chosen)
        AddRecipient(cardNo, typeCode);
}

// Fills the current line from V_Msg and moves on to the next, so that calls in a row fill one line
// after another. A recipient is found by card number and category together; if none matches, the
// line stays untouched.
void TfrmSendMsg1::AddRecipient(const QString &cardNo, int typeCode)
{
    const Dataset row = DMFM().PADOConnetion1.query(QStringLiteral("SELECT * FROM V_Msg WHERE CardNo=? AND TypeCode=?"), {cardNo, typeCode});
    if (row.isEmpty())
        return;
    if (dtsDetail.isEmpty())
        MoveToNextLine();
    // A line already being inserted or edited is filled as it is; only one in browse state has to
    // be switched to editing first.
    if (dtsDetail.state() == Dataset::State::Browse)
        dtsDetail.edit();
    dtsDetail.setValue(QStringLiteral("CardsCode"), row.value(0, QStringLiteral("CardsCode")));
    dtsDetail.setValue(QStringLiteral("HolderName"), row.value(0, QStringLiteral("HolderNAme")));
    dtsDetail.setValue(QStringLiteral("BirhtDate"), row.value(0, QStringLiteral("BirhtDate")));
    dtsDetail.setValue(QStringLiteral("Telephone"), row.value(0, QStringLiteral("Telephone")));
    dtsDetail.setValue(QStringLiteral("TimingDate"), sendTimeFor(row.value(0, QStringLiteral("BirhtDate")), false));
    dtsDetail.post();
    MoveToNextLine();
}

// Readies the lines for saving: drops irregular numbers if asked to and fills in missing send
// times. The inputs are committed first because sendTimeFor reads the header fields, not the
// controls.
void TfrmSendMsg1::PrepareSave()
{
    binder->commitInputs();
    dtsDetail.suspendHandlers();
    // Running from the last row to the first means that a deletion shifts only rows already dealt
    // with.
    for (int r = dtsDetail.rowCount() - 1; r >= 0; --r) {
        const QString name = dtsDetail.value(r, QStringLiteral("HolderName")).toString().trimmed();
        if (name.isEmpty())
            continue;  // a blank row, dropped by the save
        dtsDetail.moveTo(r);
        // The number check applies only while the box is ticked; otherwise irregular numbers stay
        // in the document.
        if (chkNoIrregular->isChecked() && !IsRegularSmsNumber(dtsDetail.text(QStringLiteral("Telephone")).trimmed())) {
            dtsDetail.deleteRow();
            continue;
        }
        // A time set by the picker or the import is kept; later changes to the header's date do
        // not move it.
        if (dtsDetail.isNull(QStringLiteral("TimingDate")) || dtsDetail.text(QStringLiteral("TimingDate")).isEmpty())
            dtsDetail.setValue(r, QStringLiteral("TimingDate"), sendTimeFor(dtsDetail.value(r, QStringLiteral("BirhtDate")), true));
    }
    dtsDetail.resumeHandlers();
}

namespace {

// A date cell: an Excel day number or a typed date.
QVariant importedDate(const QVariant &cell)
{
    if (cell.isNull())
        return {};
    if (cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::LongLong) {
        const double days = cell.toDouble();
        // Excel counts days from 30 December 1899 and holds the time as a fraction, so 0.25 adds
        // 21600 seconds. The extra 0.5 rounds to the nearest second, where the cast alone would
        // cut off.
        const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(days * 86400.0 + 0.5));
        return t;
    }
    const QDateTime t = dateTimeOf(XlsCellText(cell).trimmed());
    // Unreadable text becomes an empty value, so PrepareSave sees a missing send time and works
    // one out.
    return t.isValid() ? QVariant(t) : QVariant();
}

} // namespace

// Replaces the document's recipients with the rows of the first sheet, whose first row holds the
// column titles. The sheet is read before any line is deleted, so a cancelled dialog or an empty
// sheet leaves the lines alone.
void TfrmSendMsg1::ImportRecipients()
{
    if (!Editing()) {
        ShowHintBox(u("非编辑状态，不能导入！"));
        return;
    }
    const QString name = AskOpenFileName(this, u("导入"), u("EXCEL文件(*.xls);;所有文件(*.*)"));
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    const XlsTable sheet = ReadXlsSheet(name, 0);
    if (sheet.rows.isEmpty())
        return;
    QHash<QString, int> column;
    for (int c = 0; c < sheet.rows.first().size(); ++c)
        column.insert(XlsCellText(sheet.rows.first().at(c)).trimmed(), c);
    const auto cell = [&column](const QVariantList &row, const char *title) {
        const int c = column.value(QString::fromUtf8(title), -1);
        // A missing column or a row shorter than the title row yields an empty value instead of an
        // index out of range.
        return c >= 0 && c < row.size() ? row.at(c) : QVariant();
    };
    dtsDetail.disableControls();
    dtsDetail.suspendHandlers();
    while (!dtsDetail.isEmpty()) {
        dtsDetail.last();
        dtsDetail.deleteRow();
    }
    intSeria = 0;
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const QVariantList &row = sheet.rows.at(r);
        const QString phone = XlsCellText(cell(row, "手机号码")).trimmed();
        // The phone number is the one value a row must have; rows without it are passed over,
        // while the other cells may be empty.
        if (phone.isEmpty())
            continue;
        dtsDetail.append();
        // With the handlers suspended, the insert handler is called by hand so that the new line
        // still gets its treatment.
        dtsDetailAfterInsert();
        dtsDetail.setValue(QStringLiteral("CardsCode"), XlsCellText(cell(row, "编号")).trimmed());
        dtsDetail.setValue(QStringLiteral("HolderName"), XlsCellText(cell(row, "收信人")).trimmed());
        dtsDetail.setValue(QStringLiteral("TimingDate"), importedDate(cell(row, "发送日期")));
        dtsDetail.setValue(QStringLiteral("Telephone"), phone);
        dtsDetail.setValue(QStringLiteral("BirhtDate"), importedDate(cell(row, "生日")));
        dtsDetail.post();
    }
    dtsDetail.resumeHandlers();
    dtsDetail.enableControls();
    // Runs after the handlers and controls are back on, once the imported lines are complete.
    PadLines();
}

// Fetches the delivery status for an opened document, loads the document again to show it, and
// then lets the base class do its part. The gateway is left out when there is no order number or
// no account.
void TfrmSendMsg1::dtsMainAfterOpen()
{
    const QString number = HeaderText(QStringLiteral("OrderNo"));
    bool nothingQueued = false;
    if (!number.isEmpty() && !strSmsUser.isEmpty()) {
        // The gateway's delivery notes reach the lines before they are read; a gateway that does
        // not answer leaves them as they were.
        bool refreshed = false;
        try {
            if (m_sms.isOpen() || OpenCentralSmsDb(m_sms)) {
                RefreshSmsStatus(DMFM().PADOConnetion1, m_sms, strSmsUser, number);
                // True only if the gateway answered and holds no parts of this order. If either
                // call throws a UserError, both flags stay false: no reload follows and approval
                // is not offered again.
                nothingQueued = SmsPartsQueued(m_sms, strSmsUser, number) == 0;
                refreshed = true;
            }
        } catch (const UserError &e) {
            qWarning("SMS delivery status not read: %s", qUtf8Printable(e.text()));
        }
        if (refreshed && Doc()) {
            dtsDetail.disableControls();
            try {
                Doc()->load(number);
            } catch (const UserError &) {
                // the lines shown stay as read
            }
            dtsDetail.enableControls();
        }
    }
    TfrmRootOrderBill::dtsMainAfterOpen();
    // An approved broadcast the gateway holds nothing of can be approved again, which queues it.
    if (nothingQueued && HeaderText(QStringLiteral("CheckFlag")).toInt() == 1 && ActionTag(bCheck) == 1)
        bCheck->setEnabled(true);
    TypeNoChange();
}

// Approves the broadcast and queues it at the gateway. The account is read again first, so a
// change made in the settings since the form opened takes effect. Answering no to the question
// returns with errorText empty and nothing approved.
void TfrmSendMsg1::ApproveOrder(Dataset &header, Dataset &lines, QString &errorText)
{
    errorText.clear();
    const SmsAccount a = ReadSmsAccount(DMFM().PADOConnetion1);
    strSmsUser = a.user;
    strSmsSign = a.sign;
    // A Memo of 60 characters and a signature of 8 make 68, more than the 65 the question names,
    // so the user is asked about splitting. The question needs a numbered order with CheckFlag 0;
    // approving an already approved one again does not ask.
    if (!a.user.isEmpty() && !a.sign.isEmpty() && HeaderText(QStringLiteral("Memo")).size() + a.sign.size() > kSmsPartLength
        && !HeaderText(QStringLiteral("OrderNo")).isEmpty() && HeaderText(QStringLiteral("CheckFlag")).toInt() == 0
        && !AskYesNo(u("短信内容和签名总长度大于65，系统将自动分拆多条短信发送，是否发送？。"), u("询问")))
        return;
    (void)header;
    (void)lines;
    // The stamp and the gateway's queue go together; the log line is written as the engine's.
    errorText = RunDocumentAction([this](documents::Document &d) {
        const QString no = d.number();
        const documents::Session &s = d.session();
        try {
            // Every approval reaches the gateway afresh, as the central file names it now.
            m_sms.close();
            ApproveSmsOrder(d.db(), m_sms, no, s.userName);
        } catch (const UserError &e) {
            if (s.writeLog)
                s.writeLog(d.kind().moduleNo, documents::Document::actionLogText(QStringLiteral("审核"), strModuleCName, no, e.text()));
            // The error is passed on after logging so that RunDocumentAction learns of the failure
            // and the success entry below is not written.
            throw;
        }
        if (s.writeLog)
            s.writeLog(d.kind().moduleNo, documents::Document::actionLogText(QStringLiteral("审核"), strModuleCName, no, {}));
    });
}

// ============================================================== reports

TfrmQrySmsBroadcast::TfrmQrySmsBroadcast(const FormCreateArgs &args, bool sent) : TfrmRootReport(args)
{
    setWindowTitle(sent ? u("已发送") : u("未发送"));
    AddDatePair(QStringLiteral("a.OrderDate"));
    AddComboBox(QStringLiteral("cmbTypeNo"), QStringLiteral("a.TypeNo"), ConditionTag::TextContains, u("发送方式"), {QString(), kNow, kScheduled});
    // Only the report of unsent broadcasts gets a filter for the order number; both have the date
    // pair and the send mode.
    if (!sent)
        AddEditBox(QStringLiteral("edtOrderNo"), QStringLiteral("a.OrderNo"), ConditionTag::TextContains, u("单据编号"));
    setMDataSQL(sent ? QStringLiteral("SQLQrySendMsg") : QStringLiteral("SQLQryNotSendMsg"));
    setViewFormType(2);
    setSumFieldsList({QStringLiteral("OrderNo"), QStringLiteral("Recipients")});
    // The broadcasts of the server's day.
    const QDate today = GetServerTime().date();
    dtBeginDate->setDate(today);
    dtEndDate->setDate(today);
    // The first query gets the same day as the two date inputs, so the rows shown and the inputs
    // agree from the start.
    setQuerystr(QLatin1Char(' ') + DateRangeTerm(QStringLiteral("a.OrderDate"), today, today));
    setQueryExplain(u("【 时间段:本月 】"));
}

void TfrmQrySmsBroadcast::OpenDrillDown(int viewType)
{
    TfrmRootReport::OpenDrillDown(viewType);
    // View type 2 is the one set in the constructor; it opens the broadcast document after the
    // base class has handled the call.
    if (viewType == 2)
        OpenDocumentForm(QStringLiteral("TfrmSendMsg1"));
}

void RegisterSmsOrderForms(FormRegistry &registry)
{
    registerFormClass<TfrmSendMsg1>(registry, QStringLiteral("TfrmSendMsg1"));
    // Both report names lead to the same class; the flag alone picks the title, the query and the
    // extra filter.
    registry.registerForm(QStringLiteral("TfrmQryNotSendMsg"),
                          [](const FormCreateArgs &args) -> QWidget * { return new TfrmQrySmsBroadcast(args, false); });
    registry.registerForm(QStringLiteral("TfrmQrySendMsg"),
                          [](const FormCreateArgs &args) -> QWidget * { return new TfrmQrySmsBroadcast(args, true); });
}

} // namespace tavro::links

#include "moc_smsorder.cpp"
