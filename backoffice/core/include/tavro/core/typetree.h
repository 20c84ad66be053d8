#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro {
class DataBinder;
}

namespace tavro::core {

// ---- classification trees stored in type tables
//
// A type table holds one row per node: a key (the organisation flag and a 4-digit serial, text),
// the parent's key ("0" for a top-level node), a code, a name and AutoCode, the path of keys from
// the top: the parent's AutoCode followed by the node's own key. The subtree of a node is every
// row whose AutoCode begins with the node's AutoCode.

// What every node but the tree's root carries. Keys stay text, so that an organisation flag with
// a leading zero survives.
struct TNodeData {
    QString ParentID;    // parent key, "0" for a top-level node
    QString SonID;       // own key
    QString Soncaption;  // name
    QString AutoValue;   // AutoCode
};

bool HasNodeData(const QTreeWidgetItem *item);
TNodeData NodeData(const QTreeWidgetItem *item);
void SetNodeData(QTreeWidgetItem *item, const TNodeData &data);
// A child of parent captioned with the data's name and carrying it.
QTreeWidgetItem *AddTypeNode(QTreeWidgetItem *parent, const TNodeData &data);

// A type table and its columns. Names must be plain identifiers.
struct TypeTreeTable {
    QString table;
    QString keyField;
    QString nameField;
    QString parentField = QStringLiteral("ParentNo");
};

// The first node of the tree: the root the classification's caption stands on (created when the
// tree has none). It carries no TNodeData and no row.
QTreeWidgetItem *TypeTreeRoot(QTreeWidget *tree);

// The whole table under the root, rows read in AutoCode order so that parents come first. A row
// hangs under the node whose AutoCode is its own without its key; a row whose parent path has no
// node (broken data) is left out with its subtree rather than put under a wrong parent. The tree
// is rebuilt in one update and fully expanded. Database errors reach the caller.
void LoadTypeTreeAll(QTreeWidget *tree, const TypeTreeTable &t);
// The rows whose parent column equals parentKey under node, each followed by its own children
// (level by level from the given key; rows that do not lead back to it stay out, and a row that
// leads back to itself is not followed twice). The tree is expanded afterwards.
void LoadTypeTreeChildren(QTreeWidget *tree, QTreeWidgetItem *node, const TypeTreeTable &t, const QString &parentKey);

// The AutoCode of the row whose key column equals key; empty when there is none.
QString GetNodeAutoCode(const QString &table, const QString &keyField, const QString &key);

// ---- the editor of one node: code and name; a new node gets its key, parent and path code
class TfrmTypeEdit : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmTypeEdit(const FormCreateArgs &args = {});

    QString strTableName;   // TreeTableName
    QString intPIDValue;    // ParentId: parent key of a new node ("0" at the top); a key, so text
    QString strPAutoValue;  // TPAutoValue: the parent's AutoCode
    QString strFieldPID;    // ParentFieldName
    QString strFieldCode;   // CodeFieldName
    QString strFieldName;   // column of the node's name
    QString strSql;         // SSql: the SELECT yielding the row to edit; empty = the whole table
    QString KeyNo;          // key column
    // What the last showing saved: the name (NameVaule; empty when nothing was saved), the key
    // and the AutoCode of the row. A new node's key is the one its row was inserted with.
    QString strName;
    QString strKeyValue;
    QString strAutoValue;

    QLineEdit *suidbCode = nullptr;   // 类别编号
    QLineEdit *suidnName = nullptr;   // 类别名称
    QLineEdit *suidbMemo = nullptr;   // a note of the node, only where the tree keeps one

    // Captions of the code and name inputs (a tree whose nodes are not "类别").
    void SetInputLabels(const QString &code, const QString &name);
    // Adds the note input suidbMemo under the name, bound to field.
    void AddMemoInput(const QString &label, const QString &field);
    QToolButton *suibtSave = nullptr;
    QToolButton *suibtQuit = nullptr;
    Dataset dtsDialog;

    void suibtSaveClick();
    void suibtQuitClick();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void setUp();
    bool saveRow(const QString &code);

    DataBinder *m_binder = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QString m_memoField;
};

// ---- the tree of one classification: add, edit, delete (leaves only), export, and pick
//
// Opened by the main window it manages the classification; opened by any other form it is also a
// picker: a double-click on a node returns it (strReturnTypeNo, strReturnAutoCode,
// strReturnTypeName, read by the caller) and closes.
class TfrmTypeBase : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmTypeBase(const FormCreateArgs &args = {});

    QString strTableName;   // TreeTableName
    QString strParaID;      // ParentId: parent column
    QString strSelfID;      // SelfID: key column
    QString strName;        // SelfName: name column
    QString strCaption;     // name returned by the last edit
    QString strPAutoVaue;   // the parent's AutoCode of the last added node
    QString strReturnTypeNo;
    QString strReturnAutoCode;
    QString strReturnTypeName;
    // The node editor; descendants create their classification's editor with the tree as parent.
    QPointer<TfrmTypeEdit> frmTypeEdit;

    QTreeWidget *suitreeBase = nullptr;
    QToolButton *suibtAdd = nullptr;
    QToolButton *suibtEdit = nullptr;
    QToolButton *suibtDelete = nullptr;
    QToolButton *suiButton1 = nullptr;   // 导出
    QToolButton *suibtQuit = nullptr;

    QTreeWidgetItem *RootNode() const;
    // True when a double-click picks: the form was opened by a form other than the main window.
    bool IsPicker() const;

    void bAddExecute();
    void bEditExecute();
    void bDeleteOrderExecute();
    void bExportExecute();
    void bQuitExecute();
    void suitreeBaseDblClick();
    void PickTypeNode();
    void LoadTypeBaseChildren(QTreeWidgetItem *node, const QString &parentKey);
    void LoadTypeBaseAll();

protected:
    // The base creation, then the tree is loaded (level by level for the expense types) and the
    // returned node is cleared.
    void FormCreate() override;
    void FormShow() override;

private:
    void setUp();
    TypeTreeTable typeTable() const;
    // The selected node other than the root, or nullptr.
    QTreeWidgetItem *selectedNode() const;
    // Shows the node editor on the row of rowSql; true when it saved (strCaption has the name).
    bool runNodeEditor(const QString &rowSql);

    QPointer<QWidget> m_owner;
};

} // namespace tavro::core

Q_DECLARE_METATYPE(tavro::core::TNodeData)
