#pragma once

#include "tavro/core/rootform.h"
#include "tavro/core/typetree.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QFrame;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro {
class DataBinder;
class DataGrid;
}

namespace tavro::core {

// "%1不能超过99999999！": an editor's refusal of a figure beyond the books' range (%1: the input's
// caption).
QString FigureRangeMessage();

class TfrmRootSet;

// The message number of "rows of your table changed" between an editor and its list; here the
// editor's DataChanged signal carries it.
constexpr int WM_DATACHANGED = 2258;

// The rows of module moduleNo's text with condition in its "%s", read on conn as the text's source
// asks (an operator's text through the guard).
Dataset QueryModuleSQL(Connection &conn, const QString &moduleNo, const QString &condition, const Params &params = {});

// ---- the list of one table's rows, with add, edit, view, delete, filter, export and print
//
// A descendant names its module SQL key, table, key column and row condition in FormCreate and
// creates its editor (a TfrmRootSet descendant) with the list as parent; the base does the rest.
class TfrmRootBaseInfo : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmRootBaseInfo(const FormCreateArgs &args = {});

    QString strBTableKey;       // key column; replaced at IniForm by the module's key column
    QString strWhere;           // condition of the "%s", as a rule "1=1"
    QString strBSQL;            // the module's SQL text
    SqlSource BSqlSource = SqlSource::Operator;   // where strBSQL comes from
    // Optional side tree of types.
    QString strTypeTableName, strBTypeNo, strBTypeCode, strBTypeName, strParentFieldName;
    QString strBTypeNoValue, strBTypeNameValue;   // the selected type, handed to the editor on add
    QPointer<TfrmRootSet> frmSRootSet;             // none: no add, edit or view

    // ---- components
    QFrame *suitbHead = nullptr;
    QToolButton *suitbAdd = nullptr, *suitbEdit = nullptr, *suitbDeleteOrder = nullptr, *suitbSave = nullptr,
                *suitbCancel = nullptr, *bbtAA = nullptr, *suitbExcel = nullptr, *suitbQuery = nullptr,
                *suitbPrint = nullptr, *suitbQuit = nullptr;
    QMenu *suipopReport = nullptr;
    DataGrid *dbgBaseInfo = nullptr;
    QAction *N1 = nullptr;          // 保存列界面
    QAction *NEdtColumn = nullptr;  // 修改模块列
    Dataset dtsBaseData;

    // The condition the rows were last read with (strWhere, or strWhere and a filter).
    QString CurrentCondition() const { return m_condition; }

    // ---- operations (the actions run them; descendants may replace a step, for example a delete
    // that removes dependent rows with the row)
    virtual void bAddExecute();
    virtual void bEditExecute();
    virtual void bDeleteOrderExecute();
    // The condition dialog; its condition joins strWhere for this reading only.
    virtual void bQueryExecute();
    virtual void bExcelExecute();
    virtual void bPrintExecute() {}
    virtual void bQuitExecute();
    // View the current row.
    virtual void dbgBaseInfoDblClick();
    void btSaveDeskClick();
    void NEdtColumnClick();
    // WM_DATACHANGED: reads the rows again and stays on the current row when it is still there.
    void DataChangedMessage();
    // A copy of item (caption, name, action) at the end of menu.
    QAction *AddPopupItemCopy(QMenu *menu, QAction *item);
    void LoadTypeTreeChildren(QTreeWidget *tree, QTreeWidgetItem *node, const QString &parentKey);
    void LoadTypeTreeAll(QTreeWidget *tree);

    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
    bool CanPrint() override;
    // The list's rows, as "Master".
    std::vector<report::DataSource> PrintSources() override;
    void IniForm() override;

protected:
    void FormShow() override;
    // The row condition the opener (the dashboard) handed this window joins strWhere for the
    // window's life.
    void TakeHandedFilterWhere();
    // Reads the rows with condition in the "%s"; false (message shown) when that failed.
    bool OpenRows(const QString &condition);
    // Deletes the rows that belong to the row of key, inside the delete's transaction before the
    // row itself goes (a failure keeps both); nothing here.
    virtual void DeleteDependentRows(Connection &conn, const QVariant &key);
    // The question asked before the row of key is deleted.
    virtual QString DeleteQuestion(const QVariant &key);
    // The key of the current row; null when the list is empty.
    QVariant CurrentKey() const;

private:
    void setUp();
    void requery(const QVariant &key, bool lastWhenGone);
    void prepareEditor(int mode, const QString &condition, const QString &key);

    QString m_condition;
};

// ---- the modal editor of one row: add (1), edit (2) or view (3)
//
// The list fills the SQL fields and the mode before each showing. Saving draws the key of a new
// row and the till's change number inside the saving transaction, writes the row, tells the list
// (DataChanged) and logs the change. A descendant binds its inputs in IniForm and names its
// required-input checks and messages; the save flow is the base's.
class TfrmRootSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmRootSet(const FormCreateArgs &args = {});

    QString strTableName;
    QString strTableKey;
    QString strBaseSQL;        // the list's SELECT with its condition already in place
    SqlSource baseSqlSource = SqlSource::Operator;   // where strBaseSQL comes from
    // Both of them from module moduleNo's text with condition in its "%s"; the module's cost and
    // purchase-price columns are withheld from the row read for an operator without the rights.
    void setBaseModule(const QString &moduleNo, const QString &condition);
    QString strKeyValue;       // key of the row edited or viewed
    int intEdit = 1;           // 1 add, 2 edit, 3 view
    QString strTypeNOValue, strTypeNameValue;

    QFrame *pnlBottom = nullptr;
    QToolButton *suibtSave = nullptr;    // 保存[F5]
    QToolButton *suibtCancel = nullptr;  // 取消[Esc]
    QCheckBox *suichkContinue = nullptr; // 保留当前数据继续录入
    QWidget *pnlBody = nullptr;          // the descendant's inputs
    Dataset dtsBaseInfo;
    Dataset dts;
    DataBinder *dsBaseInfo = nullptr;    // inputs bound to dtsBaseInfo's current row

    // Saves the row (exceptions reach the caller).
    virtual void IniSaveBase();
    // IniSaveBase, then DataChanged when a form that saves inside a transaction of its own left
    // it to be told after that transaction (the list rereads its rows on the guarded path,
    // which runs outside any transaction). The save buttons call this.
    void SaveBase();
    // A new row carrying every value of the current one but its key, which is drawn at the next
    // save; an editor clears what must not be carried over after the base's copy.
    virtual void AddData();
    // Every bound input and check box: disabled in view mode.
    void SetEditControlsEnabled();
    // Checks, saves, reports; keeps the editor open for the next row when asked to.
    void suibtSaveClick();
    void suibtCancelClick();

    void IniForm() override;

signals:
    // WM_DATACHANGED: rows of strTableName changed.
    void DataChanged();

protected:
    // Required inputs, each with its own message and focus; false stops the save.
    virtual bool CheckInputs() { return true; }
    // Shown when the save succeeded.
    virtual QString SaveSucceededText() const;
    // Shown when the save failed, and the input that gets the focus then.
    virtual QString SaveFailedText() const;
    // What a failed save shows: SaveFailedText() for a duplicate key, else what failed.
    virtual QString SaveFailureMessage(const std::exception &e) const;
    // Writes the posted row inside the save's transaction: into strTableName by default; an
    // editor whose table has rules of its own writes through them.
    virtual void WriteRows(Connection &conn);
    // False (the input named and focused) when an input holds what its column cannot store.
    bool CheckStorable();
    virtual QWidget *SaveFailedFocus() const { return FirstInput(); }
    // Focused after "保留当前数据继续录入" started the next row.
    virtual QWidget *FirstInput() const;
    // True: a save without "保留当前数据继续录入" leaves the editor open on the saved row, which a
    // further save changes; false: the save closes the editor.
    virtual bool StaysOpenAfterSave() const { return false; }

    // The base form's show without the rights gate and the opening log line.
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUp();
    bool isNewRow() const;
    bool m_dataChangedPending = false;
    QString m_baseModule;
};

} // namespace tavro::core
