#pragma once

// What the list, editor and tree windows of the base lists share: an editor base that lays its
// inputs out on pages and keeps lookup boxes in step with the record, a list configured by one
// descriptor (module SQL, table, side tree, quick query, report menu) and a type-tree dialog
// configured by one descriptor.

#include "tavro/core/baseinfo.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/typetree.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro::masterdata {

using namespace tavro::core;

Connection &SharedConnection();

// Texts of the forms' own tables (captions, messages) are UTF-8 literals.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}
QStringList Captions(std::initializer_list<const char *> list);


// Moves a balance column of one row by delta, relative to what the row holds now, so that a
// posting made meanwhile by another workstation is kept.
void MoveBalance(Connection &conn, const QString &table, const QString &keyField, const QString &key, const QString &balanceField,
                 double delta);

// ---- the editor of one row of a base list
class TfrmMasterEdit : public TfrmRootSet {
    Q_OBJECT
public:
    TfrmMasterEdit(QWidget *parent, const char *className, const QString &caption);

    void IniForm() override;

protected:
    // Layout: a header grid above optional pages. Every input carries its component name.
    QFormLayout *header() const { return m_header; }
    QFormLayout *page(const QString &caption);
    QLineEdit *textBox(QFormLayout *form, const char *name, const QString &label, const char *field);
    QLineEdit *passwordBox(QFormLayout *form, const char *name, const QString &label);
    QPlainTextEdit *memoBox(QFormLayout *form, const char *name, const QString &label, const char *field);
    QCheckBox *checkBox(QFormLayout *form, const char *name, const QString &label, const char *field);
    TDateInput *dateBox(QFormLayout *form, const char *name, const QString &label, const char *field);
    // A number: written into its field as the user types (empty: NULL).
    QLineEdit *numberBox(QFormLayout *form, const char *name, const QString &label, const char *field);
    // A list of fixed items whose item index is the stored value (set from the record when opened).
    QComboBox *indexCombo(QFormLayout *form, const char *name, const QString &label, const char *field, const QStringList &items);
    // A list of fixed texts; the chosen text is the stored value.
    QComboBox *textCombo(QFormLayout *form, const char *name, const QString &label, const char *field, const QStringList &items);
    DbLookupCombo *lookupCombo(QFormLayout *form, const char *name, const QString &label, const char *field);
    // A read-only box with the button "......." beside it; the button and Enter in the box run pick
    // (not in view mode).
    QLineEdit *pickBox(QFormLayout *form, const char *name, const char *buttonName, const QString &label, std::function<void()> pick);
    QWidget *labelOf(QWidget *input) const;
    void setRowVisible(QWidget *input, bool visible);

    // A new record was started (dtsBaseInfo is on it): defaults of the table.
    virtual void NewRecord() {}
    // The record is open (new or read); show what is not bound (names of keys, combos).
    virtual void Opened() {}
    // The keep-and-continue row was started after a save.
    virtual void Continued() {}

    bool m_saved = false;   // the last save committed
    // Hint box and focus when text is empty; true when it is not.
    static bool Require(QLineEdit *edit, const QString &message);
    // A field value of the record (empty when there is no record).
    QString text(const QString &field) const;
    void setField(const QString &field, const QVariant &value);
    bool adding() const { return intEdit == 1; }

    // Writes the combos' item indexes into their fields (before the save).
    void writeIndexCombos();
    // The lookup and number boxes show the record again.
    void refreshLookups();

    void IniSaveBase() override;
    // The save button: the editor contract's check, save, report and close or continue.
    virtual void SaveClicked();

    // Extra writes of the save, inside its transaction after the row is written (the row's key is
    // set then). Errors roll the whole save back.
    virtual void AfterRowSaved(Connection &conn, bool wasNew);

    QTabWidget *pgcMain = nullptr;

private:
    QFormLayout *m_header = nullptr;
    QList<QPair<QComboBox *, QString>> m_indexCombos;
    QList<DbLookupCombo *> m_lookups;
    QList<QPair<QLineEdit *, QString>> m_numbers;
    QList<QPair<QComboBox *, QString>> m_texts;
};

// An editor of a record with an opening balance: the current balance moves by the change of the
// opening value, inside the saving transaction and relative to what the row holds then; a new
// record starts with its running totals at 0 and its balance at its opening value.
struct OpeningBalanceDesc {
    QString opening;            // PreAmount, BeginAmount
    QString balance;            // NeedPay, NeedRecive, Amount
    QStringList runningTotals;  // kept by postings; a new record starts them at 0
};

class TfrmBalanceEdit : public TfrmMasterEdit {
    Q_OBJECT
public:
    TfrmBalanceEdit(QWidget *parent, const char *className, const QString &caption, OpeningBalanceDesc desc);

    double fltOldFirstAmount = 0;   // the opening value when the record was opened (or last saved)

protected:
    void Opened() override;
    void IniSaveBase() override;

private:
    OpeningBalanceDesc m_desc;
};

// ---- a list window over one table
struct ListDesc {
    QString className;     // "TfrmSupplierInfo"
    QString caption;
    QString moduleSql;     // "SQLSupplier"
    QString table;
    QString keyField;
    QString editorClass;   // created through the picker-editor registry; empty: none
    // Side tree: a type table and how it loads; empty typeTable: none.
    QString typeTable, typeKey, typeCode, typeName, rootCaption;
    bool treeByLevels = false;   // child by child from parent "0", else whole by AutoCode
    // Quick query: code and name columns with the labels of their boxes; empty: none. A third box
    // (a phone, say) when quickPhoneField is set. quickOwnWhere false: the quick query's condition
    // stands alone, without the list's own.
    QString quickCodeField, quickNameField, quickCodeLabel, quickNameLabel;
    QString quickPhoneField, quickPhoneLabel;
    bool quickOwnWhere = true;
    // Report menu: captions of main-menu commands, "-" for a separator.
    QStringList reports;
    bool modal = false;    // opened as a modal dialog
    // Tables whose rows of the same key column go with a deleted row, in its transaction.
    QStringList dependentTables;
    // What else a deleted row's rule changes, in its transaction before the row goes; none: nothing.
    std::function<void(Connection &, const QVariant &key)> onDelete;
    // The question before a row is deleted when the rule has one to ask; empty: the usual one.
    std::function<QString(Connection &, const QVariant &key)> deleteQuestion;
};

class TfrmMasterList : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    TfrmMasterList(const ListDesc &desc, const FormCreateArgs &args);
    const ListDesc &desc() const { return m_desc; }

    QTreeWidget *suiTreeType = nullptr;
    QWidget *pnlQuery = nullptr;
    QLineEdit *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPhone = nullptr;
    QToolButton *suitbQuickQuery = nullptr;

    void suiTreeTypeClick(QTreeWidgetItem *node);
    void btQueryClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void DeleteDependentRows(Connection &conn, const QVariant &key) override;
    QString DeleteQuestion(const QVariant &key) override;

private:
    void fillReportMenu();
    ListDesc m_desc;
};

// A list without side tree, quick query and report menu.
ListDesc MakeList(const char *className, const char *caption, const char *moduleSql, const char *table, const char *keyField,
                  const char *editorClass);
// Registers a list class with the form registry.
void RegisterList(FormRegistry &registry, const ListDesc &desc);

// ---- a type-tree dialog over one tree table
struct TypeTreeDesc {
    QString className;     // "TfrmSupplierType"
    QString caption;       // also the root node's caption
    QString table, keyField, codeField, nameField;
    QString editorClass;   // "TfrmSupplierTypeEdit"
    QString editorCaption;
    // Editor captions of code and name when not "类别编号"/"类别名称"; a note column and its caption.
    QString codeLabel, nameLabel;
    QString memoField, memoLabel;
};

class TfrmTypeTree : public TfrmTypeBase {
    Q_OBJECT
public:
    TfrmTypeTree(const TypeTreeDesc &desc, const FormCreateArgs &args);
    const TypeTreeDesc &desc() const { return m_desc; }

private:
    TypeTreeDesc m_desc;
};

void RegisterTypeTree(FormRegistry &registry, const TypeTreeDesc &desc);
// The tree descriptors (for the condition dialog's pickers and the editors' type buttons).
const TypeTreeDesc *FindTypeTree(const QString &className);

// Opens a registered tree dialog as a picker owned by owner; true with the node when one came back.
struct PickedNode {
    QString key, name, autoCode;
};
bool PickTypeNode(const QString &className, QWidget *owner, PickedNode &node);

} // namespace tavro::masterdata
