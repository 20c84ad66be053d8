#pragma once

#include "tavro/core/rootform.h"
#include "tavro/core/typetree.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro {
class DataGrid;
}

namespace tavro::core {

class TfrmRootSet;

// A configured column name: a plain or alias-qualified identifier ("ClientCode", "a.StopFlag");
// throws DbError otherwise.
QString requireColumnName(const QString &column);

// A row condition with its bound values, appended to a picker's SQL with " and (...)".
struct SelectCondition {
    QString text;
    Params params;
    bool isEmpty() const { return text.isEmpty(); }
};

// ---- the modal pick dialog of one master-data row
//
// A descendant only configures it: module SQL key (strMDataSQL), key, code and name columns, an
// optional type tree, the list's editor and the module whose rights allow adding and editing. The
// base loads the list from the module SQL store, filters it by a keyword, a preset text or a node
// of the tree, adds or edits rows through the list's editor, and hands the picked row back.
//
// Typed text never enters the SQL text: every LIKE pattern is bound, with % and _ typed by the
// user escaped. Code, name and pinyin searches ignore letter case on both engines (pinyin codes
// are kept in upper case, users type them in either case). Conditions go where the module SQL's "%s"
// placeholder was, so a module text may end with ORDER BY.
//
// There is no rights gate: whoever may open the calling form may pick; the show writes no
// user-log line.
class TfrmSelect : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelect(const FormCreateArgs &args = {});
    ~TfrmSelect() override;

    // ---- configuration (set by the descendant, or by the caller before showing)
    QString strTableKey;          // key column returned; empty: the key registered for strMDataSQL
    QString strCodeFieldName;
    QString strNameFieldName;
    QString strCodeFieldValue;    // preset search texts (what the user typed in the calling field)
    QString strNameFieldValue;
    QString strWhereSelect;       // restriction placed into the module SQL's "%s"; " 1=1" when empty
    QString strTypeTableName;     // side tree: type table, key, code, name and parent columns
    QString strBTypeNo;
    QString strBTypeCode;
    QString strBTypeName;
    QString strParentFieldName;
    QString strRightModuleNo;     // module whose bAdd/bEdit rights allow adding and editing here
    QString AddEditSQL;           // module SQL key handed to the editor; empty: the picker's own SQL
    // The list's editor, owned by the dialog (a child widget); none = no add or edit.
    QPointer<TfrmRootSet> frmSRootSet;

    // ---- working and result fields
    QString strSelectSQL;         // the loaded and prepared SQL text, base of every query
    SqlSource selectSqlSource = SqlSource::Operator;   // where the module's text comes from
    bool blnSelect = false;
    QString returnKeyValue;
    QString returnCodeValue;
    QString returnNameValue;

    // ---- components
    QTreeWidget *suiTreeSelect = nullptr;   // item 0 is the root node ("all rows")
    DataGrid *dbgSelect = nullptr;
    Dataset dtsSelect;
    QComboBox *suicmbSelectType = nullptr;  // "按编号查询", "按名称查询" [, "拼音码"]
    QLabel *lblKeyword = nullptr;           // "关键字"
    QLineEdit *suiCodeWhere = nullptr;
    QPushButton *siobtQuery = nullptr;      // "查询"
    QLabel *lblHint = nullptr;              // hidden usage hint
    QPushButton *suibtAdd = nullptr;        // runs bAdd
    QPushButton *suibtEdit = nullptr;       // runs bEdit
    QPushButton *suibtSelect = nullptr;
    QPushButton *suibtQuit = nullptr;
    QAction *N1 = nullptr;                  // suiPrintMenu: "保存界面"
    QAction *N2 = nullptr;                  // suiDetailMenu: "保存界面"
    QAction *N3 = nullptr;                  // suiDetailMenu: "修改模块列"

    static const QString PinyinSearchKind;  // "拼音码"
    static const QString PinyinField;       // "PinyinCode", kept in upper case

    // The third search kind "拼音码", added by descendants that offer it (only while the
    // organisation's pinyin switch is on).
    void AddPinyinSearchKind();
    // The organisation's pinyin switch is on and the third search kind is offered.
    bool PinyinSearchOn() const;

    // ---- the side tree (item 0 is the root; the other items carry TNodeData)
    QTreeWidgetItem *RootNode() const;
    // The whole type table (strTypeTableName, strBTypeNo, strBTypeName, ParentNo) under the root,
    // by AutoCode; used where the type table carries AutoCode levels.
    void LoadSelectTreeAll(QTreeWidget *tree);
    // The children of parentNo under node, level by level (strParentFieldName).
    void LoadSelectTreeChildren(QTreeWidget *tree, QTreeWidgetItem *node, const QString &parentNo);

    // ---- events and actions
    void siobtQueryClick();                         // keyword query
    void suiTreeSelectClick(QTreeWidgetItem *node); // node filter (root: every row)
    void dbgSelectDblClick();                       // pick the current row
    void suibtSelectClick() { dbgSelectDblClick(); }
    void suibtQuitClick();
    void bAddExecute();
    void bEditExecute();
    void N2Click();   // saves the grid layout (N1 likewise)
    void N3Click();   // column editor of the module

    // ---- conditions (exposed for the lookup routines and tests)
    // Case-insensitive "column contains text" as a bound LIKE with the user's % and _ escaped
    // (PinyinField: the typed text raised to the codes' upper case).
    static SelectCondition ContainsCondition(const QString &column, const QString &text);
    // Condition of the presets (code and/or name typed in the calling field); empty without presets.
    static SelectCondition PresetCondition(const QString &codeField, const QString &nameField, const QString &code,
                                           const QString &name, bool pinyin);
    // Condition of a keyword query by search kind (0 code, 1 name, 2 pinyin).
    static SelectCondition KeywordCondition(int kind, const QString &codeField, const QString &nameField,
                                            const QString &keyword, bool pinyin);
    // The prepared SQL with condition placed after the restriction (where the placeholder was).
    QString SelectSQLWith(const QString &condition) const;

    // Re-runs the last query of the list and goes back to the row whose key is keyValue (when given
    // and still listed).
    void Requery(const QString &keyValue = {});

protected:
    // IniForm and the grid's focus; no rights gate, no user log.
    void FormShow() override;
    // Closing writes nothing.
    void FormClose() override;
    // Only OpNoViewRight := false: a picker opens for everybody.
    void ApplyUserRights() override;
    void IniForm() override;
    // Enter in the grid picks; Enter in the keyword box queries.
    bool FormKeyDown(QKeyEvent *event) override;

    // Opens the list; descendants adjust columns after each opening in dtsSelectAfterOpen.
    void OpenSelect(const SelectCondition &condition);
    virtual void dtsSelectAfterOpen() {}
    // Shows the list's editor in mode 1 (add) or 2 (edit the row keyed keyValue).
    virtual void ShowEditor(int mode, const QString &keyValue);

private:
    void createComponents();

    int m_insertAt = -1;                 // where conditions go into strSelectSQL
    SelectCondition m_lastCondition;     // of the list shown now
};

} // namespace tavro::core
