/*
 * Builds the shared windows of the base lists: an editor for one row, a variant that keeps an
 * opening balance in step, a list and a type-tree dialog, the last two configured by a descriptor
 * that is copied into the window. In an editor, IniForm brings the record into the inputs; bound
 * boxes, number boxes and text combos write the record while the user works, and index combos
 * write theirs when saving starts. A save goes from SaveClicked through the base class to
 * IniSaveBase, which wraps the row and its extra writes in one transaction on the shared
 * connection. A list narrows its rows by extending its own condition with a clicked tree node or
 * the quick-query boxes. Registered tree descriptors sit in one static list, and PickTypeNode
 * opens a registered tree as a picker.
 */
#include "masterforms.h"

#include "tavro/masterdata/lookup.h"
#include "tavro/platform/sqltext.h"
#include "tavro/services/figures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QLocale>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::masterdata {

Connection &SharedConnection()
{
    return DMFM().PADOConnetion1;
}

QStringList Captions(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *c : list)
        out << u(c);
    return out;
}

// Fields not set here keep their defaults. The empty typeTable and quickCodeField are what make
// the TfrmMasterList constructor build neither a side tree nor a query panel.
ListDesc MakeList(const char *className, const char *caption, const char *moduleSql, const char *table, const char *keyField,
                  const char *editorClass)
{
    ListDesc l;
    l.className = QString::fromLatin1(className);
    l.caption = u(caption);
    l.moduleSql = QString::fromLatin1(moduleSql);
    l.table = QString::fromLatin1(table);
    l.keyField = QString::fromLatin1(keyField);
    l.editorClass = QString::fromLatin1(editorClass);
    return l;
}

// The database does the addition, so the result builds on the row's present value and not on one
// read earlier. With delta 50 a balance of 300 becomes 350, and a NULL balance counts as 0 and
// becomes 50. Table and column names can't be bound as parameters, so they pass requireIdentifier;
// delta and key are bound.
void MoveBalance(Connection &conn, const QString &table, const QString &keyField, const QString &key, const QString &balanceField,
                 double delta)
{
    if (delta == 0)
        return;
    const QString column = sql::requireIdentifier(balanceField);
    conn.exec(QStringLiteral("UPDATE ") + sql::requireIdentifier(table) + QStringLiteral(" SET ") + column + QStringLiteral("=COALESCE(")
                  + column + QStringLiteral(",0)+? WHERE ") + sql::requireIdentifier(keyField) + QStringLiteral("=?"),
              Params{delta, key});
}

// ============================================================================ lookup box

// ============================================================================ editor

TfrmMasterEdit::TfrmMasterEdit(QWidget *parent, const char *className, const QString &caption) : TfrmRootSet(parent)
{
    setObjectName(formComponentName(QString::fromLatin1(className)));
    setWindowTitle(caption);
    setModuleCName(caption);
    auto *body = new QVBoxLayout(pnlBody);
    m_header = new QFormLayout;
    body->addLayout(m_header);
    pgcMain = new QTabWidget(pnlBody);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    // Every page's caption whole: the editor is at least as wide as its tabs.
    pgcMain->setElideMode(Qt::ElideNone);
    pgcMain->setUsesScrollButtons(false);
    pgcMain->hide();
    body->addWidget(pgcMain, 1);
    // Saving runs through this class so that the keep-and-continue row gets its own set-up.
    disconnect(suibtSave, &QToolButton::clicked, this, nullptr);
    // The lambda calls the virtual SaveClicked, so an editor that overrides it is reached from the
    // same button.
    connect(suibtSave, &QToolButton::clicked, this, [this] { SaveClicked(); });
}

// The constructor hides the tab widget, and the first page added shows it. An editor without pages
// therefore has just its header grid.
QFormLayout *TfrmMasterEdit::page(const QString &caption)
{
    auto *w = new QWidget(pgcMain);
    auto *form = new QFormLayout(w);
    pgcMain->addTab(w, caption);
    pgcMain->show();
    return form;
}

// A null field leaves the box unbound. passwordBox and numberBox use this: a password box has no
// column here, and a number box converts its text itself.
QLineEdit *TfrmMasterEdit::textBox(QFormLayout *form, const char *name, const QString &label, const char *field)
{
    auto *edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QLatin1String(name));
    form->addRow(label, edit);
    if (field)
        dsBaseInfo->bind(edit, QString::fromLatin1(field));
    return edit;
}

QLineEdit *TfrmMasterEdit::passwordBox(QFormLayout *form, const char *name, const QString &label)
{
    QLineEdit *edit = textBox(form, name, label, nullptr);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPlainTextEdit *TfrmMasterEdit::memoBox(QFormLayout *form, const char *name, const QString &label, const char *field)
{
    auto *memo = new QPlainTextEdit(form->parentWidget());
    memo->setObjectName(QLatin1String(name));
    memo->setMaximumHeight(60);
    form->addRow(label, memo);
    dsBaseInfo->bind(memo, QString::fromLatin1(field));
    return memo;
}

QCheckBox *TfrmMasterEdit::checkBox(QFormLayout *form, const char *name, const QString &label, const char *field)
{
    auto *box = new QCheckBox(label, form->parentWidget());
    box->setObjectName(QLatin1String(name));
    form->addRow(QString(), box);
    dsBaseInfo->bind(box, QString::fromLatin1(field), 1, 0);
    return box;
}

TDateInput *TfrmMasterEdit::dateBox(QFormLayout *form, const char *name, const QString &label, const char *field)
{
    auto *date = new TDateInput(form->parentWidget());
    date->setObjectName(QLatin1String(name));
    form->addRow(label, date);
    dsBaseInfo->bindDateTime(date, nullptr, QString::fromLatin1(field));
    return date;
}

// The keep-and-continue choice is read before the save runs, so nothing the save does to the check
// box can change it. m_saved starts at false on each attempt and turns true in IniSaveBase, which
// is how the code below tells a completed save from one that stopped early.
void TfrmMasterEdit::SaveClicked()
{
    const bool continuing = !suichkContinue->isHidden() && suichkContinue->isChecked();
    m_saved = false;
    // Number boxes write their fields as typed; what no figure of the books can be stops here.
    for (const auto &n : m_numbers) {
        bool ok = false;
        const QString typed = n.first->text().trimmed();
        if (typed.isEmpty() || services::IsValidFigure(typed.toDouble(&ok)))
            continue;
        const auto *label = qobject_cast<const QLabel *>(labelOf(n.first));
        const QString caption = label ? label->text().remove(QLatin1Char(' ')).remove(QChar(0x3000)) : n.second;
        ShowHintBox(ok ? FigureRangeMessage().arg(caption) : QStringLiteral("%1必须是数字！").arg(caption));
        n.first->setFocus();
        n.first->selectAll();
        return;
    }
    TfrmRootSet::suibtSaveClick();
    // After a continued save the form is on a new row, so Continued sets it up first and
    // refreshLookups then shows what it wrote into the unbound boxes.
    if (m_saved && continuing) {
        Continued();
        refreshLookups();
    }
}

// The activated signal comes from a choice by the user and not from setCurrentIndex, so showing a
// record never writes to it. A stored text that is not among the items shows as no selection and
// stays in the field until the user picks another. A blank item is stored as NULL.
QComboBox *TfrmMasterEdit::textCombo(QFormLayout *form, const char *name, const QString &label, const char *field, const QStringList &items)
{
    auto *combo = new QComboBox(form->parentWidget());
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    form->addRow(label, combo);
    const QString column = QString::fromLatin1(field);
    m_texts.append({combo, column});
    connect(combo, &QComboBox::activated, this, [this, combo, column] {
        setField(column, combo->currentText().trimmed().isEmpty() ? QVariant() : QVariant(combo->currentText()));
    });
    return combo;
}

// The box is not bound; its text is converted on each keystroke. textEdited is not sent for
// setText, so refreshLookups can fill the box without putting the record into edit state. "12.5"
// stores 12.5, while an emptied box or a lone "-" stores NULL.
QLineEdit *TfrmMasterEdit::numberBox(QFormLayout *form, const char *name, const QString &label, const char *field)
{
    QLineEdit *edit = textBox(form, name, label, nullptr);
    auto *validator = new QDoubleValidator(edit);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    const QString column = QString::fromLatin1(field);
    m_numbers.append({edit, column});
    connect(edit, &QLineEdit::textEdited, this, [this, edit, column] {
        bool ok = false;
        const double v = edit->text().trimmed().toDouble(&ok);
        setField(column, ok ? QVariant(v) : QVariant());
    });
    return edit;
}

// Choosing an item does not touch the record. IniForm sets the index from the field and
// writeIndexCombos stores it when saving, so the order of items is part of the stored data:
// inserting one in the middle changes the meaning of existing rows.
QComboBox *TfrmMasterEdit::indexCombo(QFormLayout *form, const char *name, const QString &label, const char *field,
                                      const QStringList &items)
{
    auto *combo = new QComboBox(form->parentWidget());
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    form->addRow(label, combo);
    m_indexCombos.append({combo, QString::fromLatin1(field)});
    return combo;
}

DbLookupCombo *TfrmMasterEdit::lookupCombo(QFormLayout *form, const char *name, const QString &label, const char *field)
{
    auto *combo = new DbLookupCombo(form->parentWidget());
    combo->setObjectName(QLatin1String(name));
    combo->bindTo(&dtsBaseInfo, QString::fromLatin1(field));
    form->addRow(label, combo);
    m_lookups << combo;
    return combo;
}

// Edit and button share a row widget with a QHBoxLayout, and labelOf and setRowVisible rely on
// that structure to find the form row from the edit. The pick function is copied into both
// connections and runs long after this call, so it must not refer to the caller's local variables.
QLineEdit *TfrmMasterEdit::pickBox(QFormLayout *form, const char *name, const char *buttonName, const QString &label,
                                    std::function<void()> pick)
{
    auto *row = new QWidget(form->parentWidget());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(row);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    auto *button = new QToolButton(row);
    button->setObjectName(QLatin1String(buttonName));
    button->setText(QStringLiteral("......."));
    h->addWidget(edit, 1);
    h->addWidget(button);
    form->addRow(label, row);
    // intEdit is tested on each click and not when the box is built, because the mode is set for
    // the record being opened.
    auto run = [this, pick] {
        if (intEdit != 3)
            RunGuarded(pick);
    };
    connect(button, &QToolButton::clicked, this, run);
    edit->setProperty(kHandlesEnterKey, true);
    connect(edit, &QLineEdit::returnPressed, this, run);
    return edit;
}

// Searches the header grid and the pages alike. Returns null when the input is in no form or its
// row has no label, as for a check box, whose caption is its own text; callers must test for it.
QWidget *TfrmMasterEdit::labelOf(QWidget *input) const
{
    for (QFormLayout *form : findChildren<QFormLayout *>()) {
        QWidget *field = input;
        // A pick box sits in a row widget of its own.
        if (form->indexOf(field) < 0 && input->parentWidget() && form->indexOf(input->parentWidget()) >= 0)
            field = input->parentWidget();
        if (form->indexOf(field) >= 0)
            return form->labelForField(field);
    }
    return nullptr;
}

void TfrmMasterEdit::setRowVisible(QWidget *input, bool visible)
{
    if (QWidget *label = labelOf(input))
        label->setVisible(visible);
    QWidget *row = input;
    // The parent is hidden in place of the input just when it is a pick box's row, known by its
    // QHBoxLayout. For an ordinary input the parent is the whole page or pnlBody, and hiding that
    // would take the other inputs with it.
    if (input->parentWidget() && input->parentWidget() != pnlBody && !qobject_cast<QTabWidget *>(input->parentWidget())
        && input->parentWidget()->layout() && qobject_cast<QHBoxLayout *>(input->parentWidget()->layout()))
        row = input->parentWidget();
    row->setVisible(visible);
}

// The order matters. The base opens the record, a new one gets its row and the defaults of
// NewRecord, and then the inputs are filled, so that defaults show like stored values. Opened
// comes before refreshLookups, so fields it changes are shown too.
void TfrmMasterEdit::IniForm()
{
    TfrmRootSet::IniForm();
    if (adding() && dtsBaseInfo.isEmpty()) {
        dtsBaseInfo.append();
        NewRecord();
    }
    // Without a record, or with a negative stored value, the first item is selected. An index
    // combo therefore does not open with an empty selection as long as it has items.
    for (const auto &c : m_indexCombos)
        c.first->setCurrentIndex(qMax(0, dtsBaseInfo.isEmpty() ? 0 : dtsBaseInfo.toInt(c.second)));
    if (pgcMain->count() > 0)
        pgcMain->setCurrentIndex(0);
    Opened();
    refreshLookups();
    dsBaseInfo->refresh();
}

void TfrmMasterEdit::refreshLookups()
{
    for (DbLookupCombo *combo : m_lookups)
        combo->refresh();
    for (const auto &c : m_texts)
        c.first->setCurrentIndex(c.first->findText(text(c.second)));
    // Fifteen significant digits show a double as it was typed: 0.1 stays "0.1" without the binary
    // remainder that 17 digits would bring out. NULL shows as an empty box, so it can be told from
    // 0.
    for (const auto &n : m_numbers)
        n.first->setText(text(n.second).isEmpty() ? QString() : QString::number(dtsBaseInfo.toDouble(n.second), 'g', 15));
}

// Fields that already hold the index are skipped, so an unchanged record is not put into edit
// state. NULL is the exception: with the first item selected it is still written as 0. A combo
// without a selection (index -1) also stores 0.
void TfrmMasterEdit::writeIndexCombos()
{
    if (dtsBaseInfo.isEmpty())
        return;
    for (const auto &c : m_indexCombos) {
        const int index = qMax(0, c.first->currentIndex());
        if (dtsBaseInfo.toInt(c.second) == index && !dtsBaseInfo.isNull(c.second))
            continue;
        if (dtsBaseInfo.state() == Dataset::State::Browse)
            dtsBaseInfo.edit();
        dtsBaseInfo.setValue(c.second, index);
    }
}

// Text of blanks alone counts as empty.
bool TfrmMasterEdit::Require(QLineEdit *edit, const QString &message)
{
    if (!edit->text().trimmed().isEmpty())
        return true;
    ShowHintBox(message);
    edit->setFocus();
    return false;
}

QString TfrmMasterEdit::text(const QString &field) const
{
    return dtsBaseInfo.isEmpty() || dtsBaseInfo.isNull(field) ? QString() : dtsBaseInfo.text(field);
}

// Makes the record writable first: a row is appended when there is none, and a row being browsed
// goes into edit state. A row already being added or edited stays as it is, so several calls in a
// row change the same pending row.
void TfrmMasterEdit::setField(const QString &field, const QVariant &value)
{
    if (dtsBaseInfo.isEmpty())
        dtsBaseInfo.append();
    else if (dtsBaseInfo.state() == Dataset::State::Browse)
        dtsBaseInfo.edit();
    dtsBaseInfo.setValue(field, value);
}

// The index combos are written before the base saves, or their values would miss the row. wasNew
// is taken at the start, so AfterRowSaved hears how the save began even if the mode changes
// meanwhile. An exception from any step leaves before the commit and before m_saved is set.
void TfrmMasterEdit::IniSaveBase()
{
    Connection &conn = SharedConnection();
    const bool wasNew = adding();
    Transaction t(conn);
    writeIndexCombos();
    TfrmRootSet::IniSaveBase();
    AfterRowSaved(conn, wasNew);
    t.commit();
    m_saved = true;
}

void TfrmMasterEdit::AfterRowSaved(Connection &, bool) {}

// ============================================================================ opening balances

TfrmBalanceEdit::TfrmBalanceEdit(QWidget *parent, const char *className, const QString &caption, OpeningBalanceDesc desc)
    : TfrmMasterEdit(parent, className, caption), m_desc(std::move(desc))
{
}

// Remembers the opening value that later changes are measured from. An editor that overrides
// Opened has to call this one, or the next save would compute its shift from the previous record's
// value.
void TfrmBalanceEdit::Opened()
{
    TfrmMasterEdit::Opened();
    fltOldFirstAmount = dtsBaseInfo.isEmpty() || adding() ? 0.0 : dtsBaseInfo.toDouble(m_desc.opening);
}

// Say a record was opened with opening value 100 and balance 300, and a posting has since lowered
// the balance to 280. Changing the opening value to 150 gives a delta of 50, and MoveBalance makes
// the balance 330. A new record with opening value 200 is written with balance 200; its delta is
// 0, so MoveBalance does nothing.
void TfrmBalanceEdit::IniSaveBase()
{
    const double opening = dtsBaseInfo.isEmpty() ? 0.0 : dtsBaseInfo.toDouble(m_desc.opening);
    const bool wasNew = adding();
    if (wasNew) {
        // A kept row must not inherit the totals of the record it was copied from.
        setField(m_desc.balance, opening);
        for (const QString &f : m_desc.runningTotals)
            setField(f, 0);
    }
    const double delta = wasNew ? 0.0 : opening - fltOldFirstAmount;
    Connection &conn = SharedConnection();
    Transaction t(conn);
    TfrmMasterEdit::IniSaveBase();
    MoveBalance(conn, strTableName, strTableKey, strKeyValue, m_desc.balance, delta);
    t.commit();
    // Set after the commit, so that a failed save keeps the old value and a retry still moves the
    // balance by the full change. A further save of the same record then moves it just by what
    // changed since this one.
    fltOldFirstAmount = opening;
}

// ============================================================================ list

namespace {

// The main window is known by its object name. Null when there is none, and the report menu then
// gets no commands.
QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    }
    return nullptr;
}

// Begins with " And ", so it can only be added to a condition that already has a term. escapeLike
// together with the ESCAPE clause makes wildcard characters the user types match themselves.
QString likeContains(const QString &field, const QString &text)
{
    return QStringLiteral(" And ") + sql::requireIdentifier(field) + QStringLiteral(" like ")
           + sql::quote(QLatin1Char('%') + sql::escapeLike(text) + QLatin1Char('%')) + QStringLiteral(" ESCAPE '\\' ");
}

} // namespace

TfrmMasterList::TfrmMasterList(const ListDesc &desc, const FormCreateArgs &args) : TfrmRootBaseInfo(args), m_desc(desc)
{
    setWindowTitle(desc.caption);
    setModuleCName(desc.caption);
    // A condition that is true for every row, so that further terms can be appended with " And "
    // without asking whether one is there already.
    strWhere = QStringLiteral("1=1");
    strMTableName = desc.table;
    strBTableKey = desc.keyField;
    if (!desc.typeTable.isEmpty()) {
        strTypeTableName = desc.typeTable;
        strBTypeNo = desc.typeKey;
        strBTypeCode = desc.typeCode;
        strBTypeName = desc.typeName;
        strParentFieldName = QStringLiteral("ParentNo");
        // The grid moves to the right of the type tree.
        auto *splitter = new QSplitter(this);
        suiTreeType = new QTreeWidget(splitter);
        suiTreeType->setObjectName(QStringLiteral("suiTreeType"));
        suiTreeType->setHeaderHidden(true);
        TypeTreeRoot(suiTreeType)->setText(0, desc.rootCaption);
        // The splitter takes the grid's place while the grid is still in the layout. Moving the
        // grid into the splitter first would remove it from the layout, and replaceWidget would
        // find nothing to replace.
        layout()->replaceWidget(dbgBaseInfo, splitter);
        splitter->addWidget(dbgBaseInfo);
        // Index 1 is the grid, added after the tree, so it gets the extra width when the window
        // grows.
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({180, 620});
        connect(suiTreeType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { RunGuarded([&] { suiTreeTypeClick(node); }); });
    }
    if (!desc.quickCodeField.isEmpty()) {
        suitbQuickQuery = new QToolButton(suitbHead);
        suitbQuickQuery->setObjectName(QStringLiteral("suitbQuickQuery"));
        suitbQuickQuery->setText(QStringLiteral("快速查询"));
        // Inserted before the last two items of the head bar's layout, which stay at its end.
        static_cast<QHBoxLayout *>(suitbHead->layout())->insertWidget(suitbHead->layout()->count() - 2, suitbQuickQuery);
        pnlQuery = new QWidget(this);
        pnlQuery->setObjectName(QStringLiteral("pnlQuery"));
        auto *q = new QHBoxLayout(pnlQuery);
        edtCode = new QLineEdit(pnlQuery);
        edtCode->setObjectName(QStringLiteral("edtCode"));
        edtName = new QLineEdit(pnlQuery);
        edtName->setObjectName(QStringLiteral("edtName"));
        auto *go = new QPushButton(QStringLiteral("查询"), pnlQuery);
        go->setObjectName(QStringLiteral("btQuery"));
        q->addWidget(new QLabel(desc.quickCodeLabel, pnlQuery));
        q->addWidget(edtCode);
        q->addWidget(new QLabel(desc.quickNameLabel, pnlQuery));
        q->addWidget(edtName);
        if (!desc.quickPhoneField.isEmpty()) {
            edtPhone = new QLineEdit(pnlQuery);
            edtPhone->setObjectName(QStringLiteral("edtPhone"));
            q->addWidget(new QLabel(desc.quickPhoneLabel, pnlQuery));
            q->addWidget(edtPhone);
        }
        q->addWidget(go);
        q->addStretch();
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, pnlQuery);
        pnlQuery->hide();
        // isHidden tells the panel's own state, whatever the state of the window around it, so
        // each click reverses the last one.
        connect(suitbQuickQuery, &QToolButton::clicked, this, [this] { pnlQuery->setVisible(pnlQuery->isHidden()); });
        connect(go, &QPushButton::clicked, this, [this] { RunGuarded([this] { btQueryClick(); }); });
    }
    if (!desc.editorClass.isEmpty())
        frmSRootSet = CreatePickerEditor(desc.editorClass, this);
}

void TfrmMasterList::FormCreate()
{
    TfrmRootBaseInfo::FormCreate();
    strMDataSQL = m_desc.moduleSql;
    // The client list shows the operator's own clients from its first reading on.
    if (m_desc.table == QLatin1String("JBClient") && !Login().UserClientWhere.trimmed().isEmpty())
        strWhere = QStringLiteral("1=1 And ") + Login().UserClientWhere;
}

// The tree is left empty when OpNoViewRight is set. Otherwise it loads the children of parent "0",
// or the whole table at once, as treeByLevels says.
void TfrmMasterList::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    if (suiTreeType && !OpNoViewRight) {
        RunGuarded([this] {
            if (m_desc.treeByLevels)
                LoadTypeTreeChildren(suiTreeType, TypeTreeRoot(suiTreeType), QStringLiteral("0"));
            else
                LoadTypeTreeAll(suiTreeType);
        });
    }
    fillReportMenu();
}

// onDelete runs first, while the dependent rows still exist, so its rule can read them. Each
// dependent table must have a key column of the same name as the list's own keyField.
void TfrmMasterList::DeleteDependentRows(Connection &conn, const QVariant &key)
{
    if (m_desc.onDelete)
        m_desc.onDelete(conn, key);
    for (const QString &table : m_desc.dependentTables)
        conn.exec(QStringLiteral("DELETE FROM ") + sql::requireIdentifier(table) + QStringLiteral(" WHERE ")
                      + sql::requireIdentifier(m_desc.keyField) + QStringLiteral("=?"),
                  Params{key});
}

QString TfrmMasterList::DeleteQuestion(const QVariant &key)
{
    const QString own = m_desc.deleteQuestion ? m_desc.deleteQuestion(DMFM().PADOConnetion1, key) : QString();
    return own.isEmpty() ? TfrmRootBaseInfo::DeleteQuestion(key) : own;
}

// Commands are found by exact text among the main window's actions; the first match that does not
// open a submenu is copied. A caption without a match is left out silently. Separators don't
// count, so the report button is hidden when no command was found.
void TfrmMasterList::fillReportMenu()
{
    suipopReport->clear();
    QWidget *main = mainWindow();
    bool any = false;
    for (const QString &caption : m_desc.reports) {
        if (caption == QLatin1String("-")) {
            suipopReport->addSeparator();
            continue;
        }
        if (!main)
            continue;
        for (QAction *item : main->findChildren<QAction *>()) {
            if (item->text() == caption && !item->menu()) {
                AddPopupItemCopy(suipopReport, item);
                any = true;
                break;
            }
        }
    }
    bbtAA->setVisible(any);
}

// The root carries no node data, so a click on it clears the chosen type and shows the whole list
// again.
void TfrmMasterList::suiTreeTypeClick(QTreeWidgetItem *node)
{
    if (!node || strBSQL.isEmpty())
        return;
    if (!HasNodeData(node)) {
        strBTypeNoValue.clear();
        strBTypeNameValue.clear();
        OpenRows(strWhere);
        return;
    }
    const TNodeData data = NodeData(node);
    strBTypeNoValue = data.SonID;
    strBTypeNameValue = data.Soncaption;
    // The AutoCode prefix brings in the types below the node as well: for AutoValue 0102, rows
    // with 0102 and 010203 both match. The node's text is escaped, and just the added % acts as a
    // wildcard.
    OpenRows(strWhere + QStringLiteral(" And AutoCode like ") + sql::quote(sql::escapeLike(data.AutoValue) + QLatin1Char('%'))
             + QStringLiteral(" ESCAPE '\\'"));
}

// Blank boxes add no term, and filled ones must all match. With every box blank the starting
// condition alone applies. edtPhone is null in lists without a third box, hence the test of the
// pointer.
void TfrmMasterList::btQueryClick()
{
    if (strBSQL.isEmpty())
        return;
    QString condition = m_desc.quickOwnWhere ? strWhere : QStringLiteral(" 1=1 ");
    for (const auto &[edit, field] : {std::pair{edtCode, m_desc.quickCodeField}, std::pair{edtName, m_desc.quickNameField},
                                      std::pair{edtPhone, m_desc.quickPhoneField}})
        if (edit && !edit->text().trimmed().isEmpty())
            condition += likeContains(field, edit->text().trimmed());
    if (OpenRows(condition))
        dtsBaseData.first();
}

// The descriptor is copied into the factory, since the caller's may be gone when the form is first
// opened.
void RegisterList(FormRegistry &registry, const ListDesc &desc)
{
    registry.registerForm(desc.className, [desc](const FormCreateArgs &args) -> QWidget * { return new TfrmMasterList(desc, args); });
}

// ============================================================================ type trees

namespace {

// Created at the first call, so registration does not depend on the order in which static objects
// are set up.
QList<TypeTreeDesc> &typeTrees()
{
    static QList<TypeTreeDesc> trees;
    return trees;
}

} // namespace

TfrmTypeTree::TfrmTypeTree(const TypeTreeDesc &desc, const FormCreateArgs &args) : TfrmTypeBase(args), m_desc(desc)
{
    setWindowTitle(desc.caption);
    setModuleCName(desc.caption);
    strTableName = desc.table;
    strParaID = QStringLiteral("ParentNo");
    strSelfID = desc.keyField;
    strName = desc.nameField;
    RootNode()->setText(0, desc.caption);
    frmTypeEdit = new TfrmTypeEdit(this);
    frmTypeEdit->setObjectName(formComponentName(desc.editorClass));
    frmTypeEdit->setWindowTitle(desc.editorCaption);
    frmTypeEdit->strFieldCode = desc.codeField;
    frmTypeEdit->strFieldName = desc.nameField;
    // The two captions are set together, so a descriptor with a nameLabel but no codeLabel keeps
    // the editor's usual captions.
    if (!desc.codeLabel.isEmpty())
        frmTypeEdit->SetInputLabels(desc.codeLabel, desc.nameLabel);
    if (!desc.memoField.isEmpty())
        frmTypeEdit->AddMemoInput(desc.memoLabel, desc.memoField);
}

// A second registration of the same class name keeps the first descriptor in the list, while the
// form factory is passed to the registry each time.
void RegisterTypeTree(FormRegistry &registry, const TypeTreeDesc &desc)
{
    if (!FindTypeTree(desc.className))
        typeTrees() << desc;
    registry.registerForm(desc.className, [desc](const FormCreateArgs &args) -> QWidget * { return new TfrmTypeTree(desc, args); });
}

// Null for an unknown class. The pointer leads into the list itself, and adding a tree may move
// its elements, so it should not be kept across a later RegisterTypeTree.
const TypeTreeDesc *FindTypeTree(const QString &className)
{
    for (const TypeTreeDesc &t : typeTrees()) {
        if (t.className == className)
            return &t;
    }
    return nullptr;
}

// The result is read in the callback, while the dialog object is at hand. An empty strReturnTypeNo
// means nothing was chosen, whatever the dialog's result code; node then keeps what the caller had
// in it.
bool PickTypeNode(const QString &className, QWidget *owner, PickedNode &node)
{
    bool picked = false;
    formRegistry().runModal(className, owner, {}, [&](QWidget *form, int) {
        auto *tree = qobject_cast<TfrmTypeBase *>(form);
        if (!tree || tree->strReturnTypeNo.isEmpty())
            return;
        node = {tree->strReturnTypeNo, tree->strReturnTypeName, tree->strReturnAutoCode};
        picked = true;
    });
    return picked;
}

} // namespace tavro::masterdata

#include "moc_masterforms.cpp"
