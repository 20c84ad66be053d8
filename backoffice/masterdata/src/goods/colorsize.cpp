// Colours, sizes and their groups: the four lists, their editors, the member lists shared with
// the goods editor, and the colour-size picker.

#include "goodsforms.h"

#include "tavro/core/billno.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/recovery.h"
#include "tavro/masterdata/colorsize.h"
#include "tavro/masterdata/goods.h"

#include <algorithm>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::masterdata {

using namespace tavro::core;

// Both editors build their inputs through this. The object name and field name go through
// fromLatin1, so they must stay plain Latin text, while the label is a QString because it carries
// Chinese. Adding the row hands the edit to the widget that the layout manages, so owner is just
// its first parent.
QLineEdit *BoundEdit(QWidget *owner, QFormLayout *form, DataBinder *binder, const char *name, const QString &label, const char *field)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QString::fromLatin1(name));
    form->addRow(label, edit);
    binder->bind(edit, QString::fromLatin1(field));
    return edit;
}

// ============================================================================ member lists

namespace {

// The columns that moveRow copies from one list to the other. Both queries in load alias their
// columns to these names, which lets colours and sizes share the code; a column added to the
// queries but not here would be lost when a row moves.
const QStringList kMemberFields = {QStringLiteral("No"), QStringLiteral("Code"), QStringLiteral("Name")};

Dataset memberRows(Connection &conn, bool colour, const QString &sql, const Params &params)
{
    Q_UNUSED(colour);
    Dataset ds = conn.query(sql, params);
    ds.mergeChanges();
    // moveOne works on the current row, so the cursor has to stand on a row before the user has
    // clicked one.
    ds.first();
    return ds;
}

} // namespace

// The position in the button array fixes the meaning: 0 and 1 bring one or all rows into the
// members, 2 and 3 take one or all out. The removing handlers consult mayRemove, code supplied
// from outside this class, and they run inside RunGuarded, unlike the adding ones.
MemberLists::MemberLists(bool colour, const QStringList &buttonNames, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    grdAvailable = new DataGrid(this);
    grdAvailable->setObjectName(colour ? QStringLiteral("grdColorAll") : QStringLiteral("grdSizeAll"));
    grdMembers = new DataGrid(this);
    grdMembers->setObjectName(colour ? QStringLiteral("grdColorChosen") : QStringLiteral("grdSizeChosen"));
    auto *middle = new QVBoxLayout;
    const char *const texts[] = {">", ">>", "<", "<<"};
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QPushButton(QString::fromLatin1(texts[i]), this);
        buttons[i]->setObjectName(buttonNames.value(i));
        middle->addWidget(buttons[i]);
    }
    middle->addStretch();
    row->addWidget(grdAvailable, 1);
    row->addLayout(middle);
    row->addWidget(grdMembers, 1);
    for (DataGrid *g : {grdAvailable, grdMembers}) {
        g->setReadOnly(true);
        g->setRowSelect(true);
    }
    connect(buttons[0], &QPushButton::clicked, this, [this] { moveOne(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { moveAll(); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { RunGuarded([this] { removeOne(); }); });
    connect(buttons[3], &QPushButton::clicked, this, [this] { RunGuarded([this] { removeAll(); }); });
    connect(grdAvailable, &DataGrid::cellDoubleClicked, this, [this] { moveOne(); });
    connect(grdMembers, &DataGrid::cellDoubleClicked, this, [this] { RunGuarded([this] { removeOne(); }); });
}

// Splits the colours or sizes into those outside the group and those inside it, by the group's
// detail rows. A new group passes a null number, under which IniSaveBase stores nothing, so its
// member list starts out empty and everything is available.
void MemberLists::load(const QString &groupNo)
{
    Connection &conn = sharedDb();
    const QString sql = m_colour
        ? QStringLiteral("SELECT ColorNo AS No, ColorCode AS Code, ColorName AS Name FROM JBColor c WHERE NOT EXISTS "
                         "(SELECT 1 FROM JBCGroupDetail d WHERE d.CGroupNo=? AND d.ColorNo=c.ColorNo) ORDER BY ColorCode")
        : QStringLiteral("SELECT SizeNo AS No, SizeCode AS Code, SizeName AS Name FROM JBSize c WHERE NOT EXISTS "
                         "(SELECT 1 FROM JBSGroupDetail d WHERE d.SGroupNo=? AND d.SizeNo=c.SizeNo) ORDER BY Memo, SizeCode");
    // The inner join drops a detail row whose colour or size no longer exists. As saving replaces
    // the detail rows with what this list holds, such a leftover disappears on the next save of
    // the group.
    const QString chosen = m_colour
        ? QStringLiteral("SELECT b.ColorNo AS No, b.ColorCode AS Code, b.ColorName AS Name FROM JBCGroupDetail a "
                         "JOIN JBColor b ON a.ColorNo=b.ColorNo WHERE a.CGroupNo=?")
        : QStringLiteral("SELECT b.SizeNo AS No, b.SizeCode AS Code, b.SizeName AS Name FROM JBSGroupDetail a "
                         "JOIN JBSize b ON a.SizeNo=b.SizeNo WHERE a.SGroupNo=?");
    available = memberRows(conn, m_colour, sql, Params{groupNo});
    members = memberRows(conn, m_colour, chosen, Params{groupNo});
    // The grids receive pointers to the two dataset members, so the datasets must outlive their
    // use by the grids. A later load assigns into the same objects and attaches them again.
    grdAvailable->setDataset(&available);
    grdMembers->setDataset(&members);
    // Chinese captions; the key stays out of sight.
    const QString what = m_colour ? QStringLiteral("颜色") : QStringLiteral("尺码");
    for (DataGrid *g : {grdAvailable, grdMembers})
        g->setColumns({GridColumn{QStringLiteral("Code"), what + QStringLiteral("编号"), 70, true, true},
                       GridColumn{QStringLiteral("Name"), what + QStringLiteral("名称"), 110, true, true}});
}

// Reads by row index and not through the cursor, so asking for the keys leaves the user's current
// row alone. The group editor passes the result to WriteGroupMembers when it saves.
QStringList MemberLists::chosen() const
{
    QStringList out;
    for (int r = 0; r < members.rowCount(); ++r)
        out << members.value(r, QStringLiteral("No")).toString();
    return out;
}

void MemberLists::setEditable(bool on)
{
    // Disabling the buttons is not enough, because a double click on either grid also moves rows.
    // The four move methods therefore test this flag themselves.
    m_editable = on;
    for (QPushButton *b : buttons)
        b->setEnabled(on);
}

// Moves the current row of one dataset to the other. The caller makes sure that from has a current
// row and that the two datasets differ. Deletion comes last because the values are read from that
// same current row.
void MemberLists::moveRow(Dataset &from, Dataset &to)
{
    to.append();
    for (const QString &f : kMemberFields)
        to.setValue(f, from.value(f));
    to.post();
    from.deleteRow();
}

void MemberLists::moveOne()
{
    if (!m_editable || available.isEmpty())
        return;
    moveRow(available, members);
}

void MemberLists::moveAll()
{
    if (!m_editable)
        return;
    // Each pass deletes one row from available, so the loop ends when the list is empty. It relies
    // on deleteRow leaving a current row for as long as rows remain.
    available.first();
    while (!available.isEmpty())
        moveRow(available, members);
}

void MemberLists::removeOne()
{
    if (!m_editable || members.isEmpty())
        return;
    // An unset mayRemove allows the removal. A set one receives the key of the current row and can
    // keep it in the list by returning false.
    if (mayRemove && !mayRemove(members.text(QStringLiteral("No"))))
        return;
    moveRow(members, available);
}

void MemberLists::removeAll()
{
    if (!m_editable)
        return;
    // Rows that may not leave stay; the walk goes on past them.
    int row = 0;
    // The index advances past refused rows only, since a removal shifts the next row into the same
    // place. With A, B, C and B refused: A leaves at 0, B now at 0 is refused, C leaves at 1, and
    // the loop ends with row 1 and one row left. moveTo is needed because both the check and
    // moveRow use the current row.
    while (row < members.rowCount()) {
        members.moveTo(row);
        if (mayRemove && !mayRemove(members.text(QStringLiteral("No")))) {
            ++row;
            continue;
        }
        moveRow(members, available);
    }
}

// Looks among the available rows only, so a member already chosen is not found. Code is tried
// before Name: when a text is one row's code and another row's name, the code wins.
bool MemberLists::find(const QString &text)
{
    if (text.isEmpty())
        return false;
    return available.locate(QStringLiteral("Code"), text, Dataset::CaseInsensitive)
        || available.locate(QStringLiteral("Name"), text, Dataset::CaseInsensitive);
}

// ============================================================================ lists

namespace {

// Everything that tells the four lists and their editors apart. The two flags select the dimension
// and whether the record is a group. The captions are decoded with u8 because they are Chinese;
// the other strings pass through fromLatin1 and must stay ASCII.
struct DimensionDesc {
    bool colour;
    bool group;
    const char *listClass = nullptr;
    const char *listCaption = nullptr;
    // A name such as SQLColor that is handed to the list base class through strMDataSQL, not the
    // text of a statement.
    const char *moduleSql = nullptr;
    const char *table = nullptr;
    const char *key = nullptr;
    const char *editorClass = nullptr;
    const char *editorCaption = nullptr;
};

// The form factories keep the addresses of these four records, so they must live at namespace
// scope for as long as forms can be created.
const DimensionDesc kColor{true, false, "TfrmColorInfo", "颜色资料", "SQLColor", "JBColor", "ColorNo", "TfrmColorEdit", "颜色编辑"};
const DimensionDesc kSize{false, false, "TfrmSizeInfo", "尺码资料", "SQLSize", "JBSize", "SizeNo", "TfrmSizeEdit", "尺码资料编辑"};
const DimensionDesc kCGroup{true, true, "TfrmCGroupInfo", "颜色组资料", "SQLCGroup", "JBCGroup", "CGroupNo", "TfrmCGroupEdit", "颜色组资料"};
const DimensionDesc kSGroup{false, true, "TfrmSGroup", "尺码组资料", "SQLSGroup", "JBSGroup", "SGroupNo", "TfrmSGroupEdit", "尺码组编辑"};

// Colour and size editor: code (generated when empty), name and remarks.
class TfrmDimensionEdit : public TfrmRootSet {
public:
    // Colour and size differ here just in captions and bound field names. The remarks edit is not
    // kept in a member because no check reads it.
    TfrmDimensionEdit(const DimensionDesc &d, QWidget *parent) : TfrmRootSet(parent), m_desc(d)
    {
        setObjectName(formComponentName(QString::fromLatin1(d.editorClass)));
        setWindowTitle(u8(d.editorCaption));
        auto *form = new QFormLayout(pnlBody);
        const QString what = d.colour ? u8("颜色") : u8("尺码");
        suidbCode = BoundEdit(this, form, dsBaseInfo, "suidbCode", what + u8("编号"), d.colour ? "ColorCode" : "SizeCode");
        suidbName = BoundEdit(this, form, dsBaseInfo, "suidbName", what + u8("名称"), d.colour ? "ColorName" : "SizeName");
        BoundEdit(this, form, dsBaseInfo, "suidbMemo", u8("备    注"), "Memo");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;

    void IniForm() override
    {
        TfrmRootSet::IniForm();
        // Mode 1 is a new record. The bound edits need a row to write to, and the emptiness test
        // keeps an existing row from being doubled. The refresh afterwards brings the edits in
        // line with that row.
        if (intEdit == 1 && dtsBaseInfo.isEmpty())
            dtsBaseInfo.append();
        dsBaseInfo->refresh();
    }

protected:
    // The code is settled before the name is looked at. If the name check then fails, the
    // generated code is already in the edit, so the next attempt keeps it and does not draw
    // another.
    bool CheckInputs() override
    {
        const QString what = m_desc.colour ? u8("颜色") : u8("尺码");
        const QString codeField = m_desc.colour ? QStringLiteral("ColorCode") : QStringLiteral("SizeCode");
        if (suidbCode->text().trimmed().isEmpty()) {
            const QString next = NextNumericCode(QString::fromLatin1(m_desc.table), codeField, 3);
            // The edit is set because the checks below read it, and the dataset is set directly so
            // that the value does not depend on how the binder reacts to setText.
            suidbCode->setText(next);
            dtsBaseInfo.setValue(codeField, next);
        }
        // Catches the case where the generator returned nothing; a code typed by the user has
        // already passed the same test.
        if (suidbCode->text().trimmed().isEmpty()) {
            ShowHintBox(what + u8("编号不能为空"));
            suidbCode->setFocus();
            return false;
        }
        // The code becomes part of the SKU barcodes, which Code 128 labels carry: printable
        // ASCII only.
        const QString code = suidbCode->text().trimmed();
        // Accepts 0x21 to 0x7E, which also shuts out the space at 0x20. So A-1 passes, while "A 1"
        // and 红1 are refused.
        if (std::any_of(code.cbegin(), code.cend(), [](QChar c) { return c.unicode() < 0x21 || c.unicode() > 0x7E; })) {
            ShowHintBox(what + u8("编号只能使用字母、数字和符号"));
            suidbCode->setFocus();
            suidbCode->selectAll();
            return false;
        }
        if (suidbName->text().trimmed().isEmpty()) {
            ShowHintBox(what + u8("名称不能为空"));
            suidbName->setFocus();
            return false;
        }
        return true;
    }
    QString SaveFailedText() const override { return u8("保存失败，已存在相同编号或名称"); }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    QWidget *FirstInput() const override { return suidbCode; }

private:
    DimensionDesc m_desc;
};

// Group editor: the name, and the members moved between two lists; header and members are
// written in one transaction.
class TfrmGroupEdit : public TfrmRootSet {
public:
    TfrmGroupEdit(const DimensionDesc &d, QWidget *parent) : TfrmRootSet(parent), m_desc(d)
    {
        setObjectName(formComponentName(QString::fromLatin1(d.editorClass)));
        setWindowTitle(u8(d.editorCaption));
        auto *box = new QVBoxLayout(pnlBody);
        auto *form = new QFormLayout;
        box->addLayout(form);
        suidbName = BoundEdit(this, form, dsBaseInfo, "suidbName", d.colour ? u8("颜色组名称") : u8("尺码组名称"),
                              d.colour ? "CGroupName" : "SGroupName");
        // The object names read the other way round from the movement: suiBtMoveleft is the first
        // button, which shows > and adds a row to the members on the right.
        lists = new MemberLists(d.colour,
                                {QStringLiteral("suiBtMoveleft"), QStringLiteral("suiBtMoveAllLeft"), QStringLiteral("suiBtMoveright"),
                                 QStringLiteral("suiBtMoveAllRight")},
                                pnlBody);
        box->addWidget(lists, 1);
        // A group is saved with its members; there is no keeping them for the next group.
        suichkContinue->hide();
        resize(560, 420);
    }
    QLineEdit *suidbName = nullptr;
    MemberLists *lists = nullptr;

    void IniForm() override
    {
        TfrmRootSet::IniForm();
        if (intEdit == 1 && dtsBaseInfo.isEmpty())
            dtsBaseInfo.append();
        dsBaseInfo->refresh();
        // The lists are not part of the binder, so they are loaded by hand from the group's key.
        // Mode 3 shows the members but locks every way of moving them.
        lists->load(intEdit == 1 ? QString() : strKeyValue);
        lists->setEditable(intEdit != 3);
    }

protected:
    // Just the name is required; a group without members passes and is stored with no detail rows.
    bool CheckInputs() override
    {
        if (suidbName->text().trimmed().isEmpty()) {
            ShowHintBox(m_desc.colour ? u8("颜色组名称不能为空") : u8("尺码组名称不能为空"));
            suidbName->setFocus();
            return false;
        }
        return true;
    }
    // Settles the key first, since both the member rows and the header written by the base class
    // use it. An existing group keeps its key and a new one draws it here. Anything thrown before
    // commit leaves the transaction uncommitted, so members and header are not stored one without
    // the other.
    void IniSaveBase() override
    {
        Connection &conn = sharedDb();
        Transaction t(conn);
        QString key = dtsBaseInfo.text(strTableKey);
        if (key.isEmpty()) {
            key = NextCodeInTable(strTableName, strTableKey, 6);
            if (key.isEmpty())
                throw DbError(u8("编号已用完，无法生成新编号"));
            dtsBaseInfo.setValue(strTableKey, key);
        }
        WriteGroupMembers(conn, m_desc.colour, key, lists->chosen());
        TfrmRootSet::IniSaveBase();
        t.commit();
    }
    QString SaveFailedText() const override { return u8("保存失败，已存在相同编号或名称"); }
    QWidget *SaveFailedFocus() const override { return suidbName; }
    QWidget *FirstInput() const override { return suidbName; }

private:
    DimensionDesc m_desc;
};

// One class serves all four lists; the descriptor supplies the captions, the table and the editor.
class TfrmDimensionList : public TfrmRootBaseInfo {
public:
    TfrmDimensionList(const DimensionDesc &d, const FormCreateArgs &args) : TfrmRootBaseInfo(args), m_desc(d)
    {
        setWindowTitle(u8(d.listCaption));
        setModuleCName(u8(d.listCaption));
    }

    // The kGeneric record is system data and is stopped before the editor opens. For groups, the
    // matching refusal to delete sits in DeleteGroup.
    void bEditExecute() override
    {
        if (CurrentKey().toString() == kGeneric) {
            ShowMessageBox(u8("不能修改系统数据！"), u8("提示"), QMessageBox::Information);
            return;
        }
        TfrmRootBaseInfo::bEditExecute();
    }

    void bDeleteOrderExecute() override
    {
        // Colours and sizes are single rows, which the base class deletes. A group also owns
        // detail rows, so it goes through DeleteGroup in a transaction.
        if (!m_desc.group) {
            TfrmRootBaseInfo::bDeleteOrderExecute();
            return;
        }
        const QString key = CurrentKey().toString();
        // A null key means there is no current record, so nothing is asked and nothing deleted.
        if (CurrentKey().isNull())
            return;
        if (!AskBeforeLosing(u8("确实要删除该资料吗？"), u8("询问"), QMessageBox::Information))
            return;
        Connection &conn = sharedDb();
        try {
            Transaction t(conn);
            DeleteGroup(conn, m_desc.colour, key);
            t.commit();
        } catch (const DbError &e) {
            // A refusal carries a text meant for the user and is shown as it is. Of the rest, a
            // lost connection is left to PassConnectionLoss, and what remains is reported as a
            // record in use.
            if (e.kind() == DbError::Kind::Refused)
                ShowMessageBox(e.text(), u8("提示"), QMessageBox::Information);
            else if (!core::PassConnectionLoss(e))
                ShowHintBox(u8("该资料已发生了业务关系,不能删除。"));
        }
        // Reached after a reported failure too, because the catch block does not return.
        DataChangedMessage();
    }

protected:
    // Reads m_desc, so it has to run after the constructor has finished, not from a base
    // constructor.
    void FormCreate() override
    {
        TfrmRootBaseInfo::FormCreate();
        strMDataSQL = QString::fromLatin1(m_desc.moduleSql);
        // A condition that holds for every row, so the list starts unrestricted.
        strWhere = QStringLiteral("1=1");
        strMTableName = QString::fromLatin1(m_desc.table);
        strBTableKey = QString::fromLatin1(m_desc.key);
        if (m_desc.group)
            frmSRootSet = new TfrmGroupEdit(m_desc, this);
        else
            frmSRootSet = new TfrmDimensionEdit(m_desc, this);
    }

private:
    DimensionDesc m_desc;
};

} // namespace

// ============================================================================ colour-size picker

TfrmSelectColorSize::TfrmSelectColorSize(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    setUp();
}

// Builds the widgets alone. Title, query and columns depend on fields that the caller fills after
// construction, so they wait for FormShow.
void TfrmSelectColorSize::setUp()
{
    setObjectName(QStringLiteral("frmSelectColorSize"));
    setWindowTitle(u8("选择颜色尺码"));
    auto *box = new QVBoxLayout(this);
    grdList = new DataGrid(this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setReadOnly(true);
    grdList->setRowSelect(true);
    box->addWidget(grdList);
    resize(320, 360);
    connect(grdList, &DataGrid::cellDoubleClicked, this, [this] { grdListDblClick(); });
    grdList->installEventFilter(this);
}

// Return and the keypad's Enter choose the current row like a double click. Returning true
// consumes the key, so neither the grid nor the dialog acts on it a second time.
bool TfrmSelectColorSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            grdListDblClick();
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

void TfrmSelectColorSize::FormShow()
{
    TfrmRootDialog::FormShow();
    // An empty strColorSizeName is how PickColorSize recognises that nothing was chosen, so
    // earlier results must go before the dialog is shown again.
    strColorSizeName.clear();
    strCSNo.clear();
    strCode.clear();
    const bool colour = intType == 1;
    setWindowTitle((colour ? u8("选颜色［") : u8("选尺码［")) + strGoodsName + u8("］"));
    // Key, code and name must stay in this order, because grdListDblClick reads them by position.
    // The left join keeps members whose colour or size row is gone; their name is empty, so
    // choosing one counts as no choice.
    const QString sql = colour
        ? QStringLiteral("select a.ColorNo, b.ColorCode as Code, b.ColorName as ColorSizeName from JBCGroupDetail a "
                         "left join JBColor b on a.ColorNo=b.ColorNo where a.CGroupNo=?")
        : QStringLiteral("select a.SizeNo, b.SizeCode as Code, b.SizeName as ColorSizeName from JBSGroupDetail a "
                         "left join JBSize b on a.SizeNo=b.SizeNo where a.SGroupNo=?");
    // A failed query and an empty group both close the dialog at once, with the results still
    // cleared.
    if (!RunGuarded([&] { dtsColorSize = sharedDb().query(sql, Params{strGroupNo}); }) || dtsColorSize.isEmpty()) {
        RequestClose();
        return;
    }
    dtsColorSize.first();
    grdList->setDataset(&dtsColorSize);
    grdList->setColumnVisible(0, false);
    QVector<GridColumn> columns;
    GridColumn code;
    code.fieldName = QStringLiteral("Code");
    code.title = u8("编号");
    code.width = 80;
    GridColumn name;
    name.fieldName = QStringLiteral("ColorSizeName");
    name.title = colour ? u8("颜色") : u8("尺码");
    name.width = 160;
    grdList->setColumns({code, name});
}

// The results are stored before closing, as the caller reads them once the modal call returns.
// Without a current row the dialog stays open.
void TfrmSelectColorSize::grdListDblClick()
{
    if (dtsColorSize.isEmpty() || dtsColorSize.recNo() < 0)
        return;
    strCSNo = dtsColorSize.value(dtsColorSize.recNo(), 0).toString();
    strCode = dtsColorSize.value(dtsColorSize.recNo(), 1).toString();
    strColorSizeName = dtsColorSize.value(dtsColorSize.recNo(), 2).toString();
    CloseForm(this);
}

// Type 1 offers colours, any other value sizes. The three output arguments are written on success
// alone, so after false the caller still has its old values.
bool PickColorSize(QWidget *owner, int type, const QString &groupNo, const QString &goodsName, QString &no, QString &code, QString &name)
{
    TfrmSelectColorSize dialog(owner);
    dialog.intType = type;
    dialog.strGroupNo = groupNo;
    dialog.strGoodsName = goodsName;
    ShowModalForm(&dialog);
    if (dialog.strColorSizeName.isEmpty())
        return false;
    no = dialog.strCSNo;
    code = dialog.strCode;
    name = dialog.strColorSizeName;
    return true;
}

void RegisterColorSizeForms(FormRegistry &registry)
{
    // The lambda captures the pointer by value, since the loop variable is gone by the time a form
    // is created.
    for (const DimensionDesc *d : {&kColor, &kSize, &kCGroup, &kSGroup}) {
        registry.registerForm(QString::fromLatin1(d->listClass),
                                    [d](const FormCreateArgs &args) -> QWidget * { return new TfrmDimensionList(*d, args); });
    }
    registry.registerForm(QStringLiteral("TfrmSelectColorSize"),
                                [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectColorSize(args); });
}

// Serves the single colour or size editors, not the groups. Mode and key are not set here, so the
// caller has to supply them before the editor is initialised.
TfrmRootSet *CreateColorSizeEditor(bool colour, QWidget *owner)
{
    return new TfrmDimensionEdit(colour ? kColor : kSize, owner);
}

} // namespace tavro::masterdata

#include "tavro/masterdata/moc_colorsize.cpp"
#include "moc_goodsforms.cpp"
