/*
 * Runs a pick list: it reads a module's SQL, shows the rows in a grid, narrows them by keyword or
 * by a category tree, and hands back the key, code and name of the row chosen. IniForm builds
 * strSelectSQL once per opening and notes in m_insertAt where a further condition may go. The
 * searches turn user input into a SelectCondition, text plus bound parameters, and pass it to
 * OpenSelect, which remembers it and refills dtsSelect. Adding and editing go through the
 * frmSRootSet editor, after which Requery repeats the remembered condition.
 */
#include "tavro/core/select.h"
#include "tavro/core/recovery.h"

#include "forms/setcolumns.h"
#include "tavro/core/baseinfo.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::core {

// Column names cannot be bound as parameters and go into the SQL as text, so each dot-separated
// part is checked on its own: "a.Name" is tested as "a" and "Name". The split keeps empty parts,
// so "a..b", or an empty name, also puts an empty part to the check.
QString requireColumnName(const QString &column)
{
    for (const QString &part : column.split(QLatin1Char('.')))
        sql::requireIdentifier(part);
    return column;
}

namespace {

// Whether the text has a WHERE of its own, as the engine reads it: the word in a note or a
// literal is none.
bool HasWhereWord(const QString &text, sql::Dialect dialect)
{
    for (const sql::Token &t : sql::tokens(text, dialect)) {
        if (t.kind == sql::Token::Word && QStringView(text).mid(t.start, t.end - t.start).compare(QLatin1String("where"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Joins the non-empty conditions with Or and appends their parameters in the same order, since the
// placeholders are matched by position. If all parts are empty, so is the result. It has no outer
// brackets; SelectSQLWith adds them.
SelectCondition anyOf(const QList<SelectCondition> &parts)
{
    SelectCondition out;
    for (const SelectCondition &p : parts) {
        if (p.isEmpty())
            continue;
        if (!out.text.isEmpty())
            out.text += QStringLiteral(" Or ");
        out.text += p.text;
        out.params += p.params;
    }
    return out;
}

// Text of a field of the current row; a missing field or Null gives empty text.
QString fieldText(const Dataset &ds, const QString &field)
{
    return !field.isEmpty() && ds.hasField(field) && !ds.isEmpty() ? ds.text(field) : QString();
}

} // namespace

const QString TfrmSelect::PinyinSearchKind = QStringLiteral("拼音码");
const QString TfrmSelect::PinyinField = QStringLiteral("PinyinCode");

TfrmSelect::TfrmSelect(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    createComponents();
}

TfrmSelect::~TfrmSelect() = default;

void TfrmSelect::createComponents()
{
    resize(760, 480);
    auto named = [](QObject *o, const char *name) { o->setObjectName(QString::fromLatin1(name)); };

    suiTreeSelect = new QTreeWidget(this);
    named(suiTreeSelect, "suiTreeSelect");
    suiTreeSelect->setHeaderHidden(true);
    TypeTreeRoot(suiTreeSelect);
    suiTreeSelect->setMaximumWidth(220);
    suiTreeSelect->hide();

    suicmbSelectType = new QComboBox(this);
    named(suicmbSelectType, "suicmbSelectType");
    // The item order is fixed: KeywordCondition reads index 0 as code and 1 as name, and
    // AddPinyinSearchKind puts the pinyin kind at 2.
    suicmbSelectType->addItems({QStringLiteral("按编号查询"), QStringLiteral("按名称查询")});
    lblKeyword = new QLabel(QStringLiteral("关键字"), this);
    named(lblKeyword, "lblKeyword");
    suiCodeWhere = new QLineEdit(this);
    named(suiCodeWhere, "suiCodeWhere");
    siobtQuery = new QPushButton(QStringLiteral("查询"), this);
    named(siobtQuery, "siobtQuery");
    lblHint = new QLabel(QStringLiteral("(说明：输入模糊编号或名称可查询相关信息)"), this);
    named(lblHint, "lblHint");
    lblHint->hide();

    dbgSelect = new DataGrid(this);
    named(dbgSelect, "dbgSelect");
    dbgSelect->setReadOnly(true);
    dbgSelect->setRowSelect(true);
    dbgSelect->setRowNumbersVisible(true);
    dbgSelect->setDataset(&dtsSelect);
    dbgSelect->setPopupMenu(suiDetailMenu);

    suibtAdd = new QPushButton(QStringLiteral("新 增"), this);
    named(suibtAdd, "suibtAdd");
    suibtEdit = new QPushButton(QStringLiteral("修 改"), this);
    named(suibtEdit, "suibtEdit");
    suibtSelect = new QPushButton(QStringLiteral("选择"), this);
    named(suibtSelect, "suibtSelect");
    suibtQuit = new QPushButton(QStringLiteral("退出"), this);
    named(suibtQuit, "suibtQuit");
    // With auto-default on, Enter in the dialog could press one of these buttons; FormKeyDown
    // decides what Enter does instead.
    for (QPushButton *b : {siobtQuery, suibtAdd, suibtEdit, suibtSelect, suibtQuit})
        b->setAutoDefault(false);

    N2 = suiDetailMenu->addAction(QStringLiteral("保存界面"));
    named(N2, "N2");
    N3 = suiDetailMenu->addAction(QStringLiteral("修改模块列"));
    named(N3, "N3");
    N1 = suiPrintMenu->addAction(QStringLiteral("保存界面"));
    named(N1, "N1");

    auto *search = new QHBoxLayout;
    search->addWidget(suicmbSelectType);
    search->addWidget(lblKeyword);
    search->addWidget(suiCodeWhere, 1);
    search->addWidget(siobtQuery);
    search->addWidget(lblHint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {suibtAdd, suibtEdit, suibtSelect, suibtQuit})
        buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addLayout(search);
    right->addWidget(dbgSelect, 1);
    right->addLayout(buttons);
    auto *body = new QHBoxLayout(this);
    body->addWidget(suiTreeSelect);
    body->addLayout(right, 1);

    connect(siobtQuery, &QPushButton::clicked, this, [this] { RunGuarded([this] { siobtQueryClick(); }); });
    connect(suiTreeSelect, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { RunGuarded([this, item] { suiTreeSelectClick(item); }); });
    connect(dbgSelect, &DataGrid::cellDoubleClicked, this, [this] { dbgSelectDblClick(); });
    connect(suibtSelect, &QPushButton::clicked, this, [this] { suibtSelectClick(); });
    connect(suibtQuit, &QPushButton::clicked, this, [this] { suibtQuitClick(); });
    // The buttons only trigger the actions, so button and action share one handler and its rights
    // check.
    connect(suibtAdd, &QPushButton::clicked, bAdd, &QAction::trigger);
    connect(suibtEdit, &QPushButton::clicked, bEdit, &QAction::trigger);
    connect(bAdd, &QAction::triggered, this, [this] { RunGuarded([this] { bAddExecute(); }); });
    connect(bEdit, &QAction::triggered, this, [this] { RunGuarded([this] { bEditExecute(); }); });
    connect(N1, &QAction::triggered, this, [this] { RunGuarded([this] { N2Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { RunGuarded([this] { N2Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { RunGuarded([this] { N3Click(); }); });
}

// ---- search kinds

void TfrmSelect::AddPinyinSearchKind()
{
    // The count check keeps repeated calls from adding the kind twice: after the first the box
    // holds three items.
    if (Login().OrganPinyinFlag != 0 && suicmbSelectType->count() < 3)
        suicmbSelectType->addItem(PinyinSearchKind);
}

bool TfrmSelect::PinyinSearchOn() const
{
    return Login().OrganPinyinFlag != 0 && suicmbSelectType->count() > 2 && suicmbSelectType->itemText(2) == PinyinSearchKind;
}

// ---- conditions

SelectCondition TfrmSelect::ContainsCondition(const QString &column, const QString &text)
{
    // Letter case is ignored alike on both engines: upper() on both sides, but only when the text
    // has letters with case at all (a search for digits or Chinese needs none, and upper() on
    // every row costs a full scan its time twice over). Pinyin codes are stored in upper case, so
    // only the typed text is raised. The pattern is bound.
    const QString pattern = QLatin1Char('%') + sql::escapeLike(text) + QLatin1Char('%');
    // For the text "ab", "a.Name" gives upper(a.Name) LIKE upper(?) and "a.PinyinCode" gives
    // a.PinyinCode LIKE upper(?), both bound to %ab%; for "12", "a.Name" gives a plain a.Name LIKE
    // ?. The character in the ESCAPE clause has to be the one escapeLike puts before wildcards.
    const QString col = requireColumnName(column);
    if (col.section(QLatin1Char('.'), -1).compare(PinyinField, Qt::CaseInsensitive) == 0)
        return {col + QStringLiteral(" LIKE upper(?) ESCAPE '\\'"), Params{pattern}};
    if (text.toUpper() == text.toLower())
        return {col + QStringLiteral(" LIKE ? ESCAPE '\\'"), Params{pattern}};
    return {QStringLiteral("upper(") + col + QStringLiteral(") LIKE upper(?) ESCAPE '\\'"), Params{pattern}};
}

// Builds the condition the list opens with from the preset values. With both code and name given,
// a row needs to match just one of them, and pinyin is compared with the name only; with one
// given, pinyin is compared with that one. With neither, the empty condition leaves only
// strWhereSelect in force.
SelectCondition TfrmSelect::PresetCondition(const QString &codeField, const QString &nameField, const QString &code,
                                            const QString &name, bool pinyin)
{
    const QString &pinyinField = PinyinField;
    if (!code.isEmpty() && !name.isEmpty()) {
        QList<SelectCondition> parts{ContainsCondition(codeField, code), ContainsCondition(nameField, name)};
        if (pinyin)
            parts << ContainsCondition(pinyinField, name);
        return anyOf(parts);
    }
    if (!code.isEmpty())
        return anyOf({ContainsCondition(codeField, code), pinyin ? ContainsCondition(pinyinField, code) : SelectCondition{}});
    if (!name.isEmpty())
        return anyOf({ContainsCondition(nameField, name), pinyin ? ContainsCondition(pinyinField, name) : SelectCondition{}});
    return {};
}

SelectCondition TfrmSelect::KeywordCondition(int kind, const QString &codeField, const QString &nameField,
                                             const QString &keyword, bool pinyin)
{
    // An empty keyword by code or name still filters ('%%'), which leaves out rows whose column
    // is Null, as the list always did.
    switch (kind) {
    case 0:
        return ContainsCondition(codeField, keyword);
    case 1:
        return ContainsCondition(nameField, keyword);
    case 2:
        if (pinyin)
            return ContainsCondition(PinyinField, keyword);
        // Without pinyin, kind 2 is treated like an unknown kind, such as index -1 when nothing is
        // selected, and searches code and name together.
        break;
    default:
        break;
    }
    // Here an empty keyword drops the filter altogether, unlike the code and name kinds above.
    if (keyword.isEmpty())
        return {};
    return anyOf({ContainsCondition(codeField, keyword), ContainsCondition(nameField, keyword)});
}

// Puts the condition in brackets behind the restriction, so an Or from anyOf stays inside it: "...
// WHERE (r) ORDER BY x" becomes "... WHERE (r) and (a Or b) ORDER BY x". strSelectSQL itself is
// not changed, so conditions do not pile up from one search to the next.
QString TfrmSelect::SelectSQLWith(const QString &condition) const
{
    if (condition.isEmpty() || m_insertAt < 0)
        return strSelectSQL;
    return strSelectSQL.left(m_insertAt) + QStringLiteral(" and (") + condition + QLatin1Char(')') + strSelectSQL.mid(m_insertAt);
}

// ---- showing and set-up

void TfrmSelect::ApplyUserRights()
{
    // Viewing the list is open to every user; the rights for adding and editing are asked for in
    // bAddExecute and bEditExecute.
    OpNoViewRight = false;
}

void TfrmSelect::FormShow()
{
    // The dialog's frame (centred, border) without the base show: no rights gate, no user log.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    suiForm1->setBorderWidth(Login().WindowsXPFlag ? 0 : 2);
    suiTreeSelect->setVisible(!strTypeTableName.isEmpty());
    RunGuarded([this] { IniForm(); });
    dbgSelect->view()->setFocus();
}

void TfrmSelect::FormClose() {}

void TfrmSelect::IniForm()
{
    TfrmRootDialog::IniForm();
    // All state of the previous opening is cleared before the module is read. If the module's text
    // is empty, the method returns with strSelectSQL empty, and siobtQueryClick,
    // suiTreeSelectClick and Requery then do nothing.
    blnSelect = false;
    m_insertAt = -1;
    m_lastCondition = {};
    strSelectSQL.clear();
    dtsSelect = Dataset();

    const ModuleText module = ReadModuleSQL(strMDataSQL);
    const QString &text = module.sql;
    selectSqlSource = module.source;
    if (text.trimmed().isEmpty())
        return;
    // Without a key column the list still opens; only editing needs the key.
    if (strTableKey.isEmpty())
        RunGuarded([this] { strTableKey = GetModuleKeyField(strMDataSQL); });
    if (strWhereSelect.isEmpty())
        strWhereSelect = QStringLiteral(" 1=1");

    // The restriction is bracketed so that an "or" in it cannot swallow the later conditions; a
    // text without "%s" takes it behind a WHERE of its own, unless it has a WHERE already. Later
    // conditions go in right after it, else at the text's end.
    const sql::Dialect dialect = DMFM().PADOConnetion1.driver().dialect();
    const sql::Conditioned read = sql::underCondition(text, QLatin1Char('(') + strWhereSelect + QLatin1Char(')'),
                                                      HasWhereWord(text, dialect) ? sql::NoSlot::AsItStands : sql::NoSlot::AddWhere, dialect);
    strSelectSQL = read.text;
    // The offset counts into read.text, so strSelectSQL must not be edited after this without
    // moving m_insertAt too.
    m_insertAt = int(read.conditionEnd >= 0 ? read.conditionEnd : strSelectSQL.size());

    const bool pinyin = PinyinSearchOn();
    // The box shows a preset code in preference to a preset name, though PresetCondition below
    // uses both. Filling the controls starts no search; only the query button does.
    if (!strCodeFieldValue.isEmpty()) {
        suiCodeWhere->setText(strCodeFieldValue);
        suicmbSelectType->setCurrentIndex(0);
    } else if (!strNameFieldValue.isEmpty()) {
        suiCodeWhere->setText(strNameFieldValue);
        suicmbSelectType->setCurrentIndex(1);
    } else {
        suiCodeWhere->clear();
        suicmbSelectType->setCurrentIndex(0);
    }
    OpenSelect(PresetCondition(strCodeFieldName, strNameFieldName, strCodeFieldValue, strNameFieldValue, pinyin));
    initDbGrid(dbgSelect, strMDataSQL);
    blnSelect = false;
}

void TfrmSelect::OpenSelect(const SelectCondition &condition)
{
    // Requery passes m_lastCondition itself, so condition may refer to this very member; it must
    // not be cleared before the query below has read it.
    m_lastCondition = condition;
    // Emptied first, so that a query that fails leaves an empty list and not the rows of an
    // earlier search.
    dtsSelect = Dataset();
    // The picker's text is module SQL: one an operator wrote or changed is read on the guarded path.
    dtsSelect = DMFM().PADOConnetion1.queryText(selectSqlSource, SelectSQLWith(condition.text), condition.params);
    dtsSelectAfterOpen();
}

// Reloads with the last search still in force and, given a key, goes back to that row. A new or
// changed record that does not match the search will not show up.
void TfrmSelect::Requery(const QString &keyValue)
{
    if (strSelectSQL.isEmpty())
        return;
    OpenSelect(m_lastCondition);
    if (!keyValue.isEmpty() && dtsSelect.hasField(strTableKey))
        dtsSelect.locate(strTableKey, keyValue);
}

// Enter means pick while the focus is in the grid and search while it is in the keyword box;
// elsewhere, and for other keys, the base decides. Returning true reports the key as handled.
bool TfrmSelect::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && dbgSelect->isAncestorOf(focus)) {
            dbgSelectDblClick();
            return true;
        }
        if (focus == suiCodeWhere) {
            siobtQuery->click();
            return true;
        }
    }
    return TfrmRootDialog::FormKeyDown(event);
}

// ---- queries

void TfrmSelect::siobtQueryClick()
{
    if (strSelectSQL.isEmpty())
        return;
    const QString keyword = suiCodeWhere->text().trimmed();
    OpenSelect(KeywordCondition(suicmbSelectType->currentIndex(), strCodeFieldName, strNameFieldName, keyword, PinyinSearchOn()));
}

// A child's AutoCode begins with its parent's, so a prefix match takes in the whole branch: a node
// with 0001 finds 0001 and 00010002. The list's SQL has to offer an AutoCode column for this.
void TfrmSelect::suiTreeSelectClick(QTreeWidgetItem *node)
{
    if (strSelectSQL.isEmpty() || !node)
        return;
    // The root node carries no data and stands for all types, so clicking it lifts the filter.
    if (!HasNodeData(node)) {
        OpenSelect({});
        return;
    }
    // The node and everything below it; the keyword is not combined with it.
    OpenSelect({QStringLiteral("AutoCode LIKE ? ESCAPE '\\'"), Params{sql::escapeLike(NodeData(node).AutoValue) + QLatin1Char('%')}});
}

// ---- picking

void TfrmSelect::dbgSelectDblClick()
{
    if (dtsSelect.isEmpty())
        return;
    // A column the list lacks gives empty text, so the caller has to go by blnSelect, not by the
    // return values, to know that a row was picked.
    returnKeyValue = fieldText(dtsSelect, strTableKey);
    returnCodeValue = fieldText(dtsSelect, strCodeFieldName);
    returnNameValue = fieldText(dtsSelect, strNameFieldName);
    blnSelect = true;
    accept();
}

void TfrmSelect::suibtQuitClick()
{
    close();
}

// ---- the side tree

QTreeWidgetItem *TfrmSelect::RootNode() const
{
    return TypeTreeRoot(suiTreeSelect);
}

void TfrmSelect::LoadSelectTreeAll(QTreeWidget *tree)
{
    // Nesting comes from AutoCode here, so the ParentNo column is only read into the node data;
    // LoadSelectTreeChildren searches by the parent column and takes its name from
    // strParentFieldName.
    LoadTypeTreeAll(tree, {strTypeTableName, strBTypeNo, strBTypeName, QStringLiteral("ParentNo")});
}

void TfrmSelect::LoadSelectTreeChildren(QTreeWidget *tree, QTreeWidgetItem *node, const QString &parentNo)
{
    LoadTypeTreeChildren(tree, node, {strTypeTableName, strBTypeNo, strBTypeName, strParentFieldName}, parentNo);
}

// ---- adding and editing through the list's editor

void TfrmSelect::bAddExecute()
{
    const LoginState &login = Login();
    if (!core::HasRight(login.CurrentUserNo, strRightModuleNo, QStringLiteral("bAdd"))) {
        ShowHintBox(QStringLiteral("对不起，你没有权限使用该功能！"));
        return;
    }
    if (login.OrganCode.isEmpty()) {
        ShowHintBox(QStringLiteral("请在本单位信息中设置机构标志号！"));
        return;
    }
    if (!frmSRootSet)
        return;
    ShowEditor(1, QString());
    Requery();
}

void TfrmSelect::bEditExecute()
{
    if (!core::HasRight(Login().CurrentUserNo, strRightModuleNo, QStringLiteral("bEdit"))) {
        ShowHintBox(QStringLiteral("对不起，你没有权限使用该功能！"));
        return;
    }
    // The editor finds its record by the key, so a list without a key column, or a row whose key
    // is Null, cannot be edited.
    if (!frmSRootSet || dtsSelect.isEmpty() || !dtsSelect.hasField(strTableKey) || dtsSelect.isNull(strTableKey))
        return;
    // Rows marked with SysFlag 1 are fixed; lists without that column skip the check.
    if (dtsSelect.hasField(QStringLiteral("SysFlag")) && dtsSelect.toInt(QStringLiteral("SysFlag")) == 1) {
        ShowErrorBox(QStringLiteral("系统默认，不能修改"));
        return;
    }
    // Copied before the editor opens, since Requery replaces the dataset and needs the key to find
    // the row again.
    const QString key = dtsSelect.text(strTableKey);
    ShowEditor(2, key);
    Requery(key);
}

// Hands the editor its inputs and runs it; mode 1 adds and mode 2 edits. All the fields are set on
// each call, or values from the editor's previous use would remain.
void TfrmSelect::ShowEditor(int mode, const QString &keyValue)
{
    TfrmRootSet *editor = frmSRootSet;
    if (!editor)
        return;
    // The editor's own module SQL when the picker names one, else the list's text (its condition
    // already in place; the editor adds the key condition itself).
    QString baseSql = strSelectSQL;
    SqlSource baseSource = selectSqlSource;
    if (!AddEditSQL.isEmpty()) {
        const ModuleText edit = ReadModuleSQL(AddEditSQL);
        // For a new record 1=2 opens the editor's text without rows, so only its columns are
        // there; for an edit 1=1 holds for all rows and the editor's own key condition narrows it.
        baseSql = sql::withCondition(edit.sql, mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"), DMFM().PADOConnetion1.driver().dialect());
        baseSource = edit.source;
    }
    editor->strTableName = TableNameFromSQL(strSelectSQL);
    editor->strTableKey = strTableKey;
    editor->strKeyValue = keyValue;
    editor->strBaseSQL = baseSql;
    editor->baseSqlSource = baseSource;
    editor->strTypeNOValue.clear();
    editor->strTypeNameValue.clear();
    editor->intEdit = mode;
    ShowModalForm(editor);
}

// ---- grid layout

void TfrmSelect::N2Click()
{
    // The layout is saved under the same module name that IniForm gives to initDbGrid.
    SaveGridLayout(dbgSelect, strMDataSQL);
}

void TfrmSelect::N3Click()
{
    EditModuleColumns(this, strMDataSQL);
}

} // namespace tavro::core

#include "tavro/core/moc_select.cpp"
