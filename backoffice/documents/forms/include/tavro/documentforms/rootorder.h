#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tavro {
class DataBinder;
class DataGrid;
class TDateInput;
}

namespace tavro::documents {
class Document;
struct DocumentKind;
struct Invalid;
struct Session;
}

namespace tavro::documentforms {

class FieldEdit;

// Rows a document line grid always shows; blank rows fill it up and are dropped before saving.
constexpr int kDocumentGridRows = 30;

// The toolbar states of SetsuiToolar.
enum ToolbarState { NewState = 1, EditState = 2, BrowseState = 3 };

// Which standard actions each toolbar state enables, as one table (tests read it too).
struct ToolbarRule {
    const char *action = nullptr;
    bool inNewOrEdit;
    bool inBrowse;
};
const QList<ToolbarRule> &ToolbarRules();

// ---- the window of every business document
//
// A header row, its lines and their colour x size rows in three datasets. A concrete document
// names its kind (UseKind in FormCreate): module SQL keys, tables, key columns, bill counter and
// footer come from it, and the base runs validation, save, delete, copy, approval, red reversal
// and un-approval through the document engine, once for every kind, the toolbar following what the
// document allows. A concrete window is its header layout plus the overrides that truly differ.
// Values of documents (numbers, codes) always reach SQL bound.
class TfrmRootOrder : public core::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmRootOrder(const core::FormCreateArgs &args);
    ~TfrmRootOrder() override;

    // ---- document kind (set by the concrete form's FormCreate)
    QString strMTableID;        // key column of the header
    QString strDTableID;        // column of the line query holding the header key
    QString strDCSTableID;      // column of the colour x size query holding the header key
    QString strJBBillName;      // bill counter name
    QStringList slstFieldNames; // footer: the first shows "合计", the others are summed
    QString strMTableIDValue;   // number of the document shown
    int intEdit = 0;            // 1 new, 2 edit; keeps its last value in browse

    QString MainSQL() const { return strMDataSQL; }
    QString DetailSQL() const { return strDDataSQL; }
    QString DetailCSSQL() const { return strDCSDataSQL; }
    QString MTableIDValue() const { return strMTableIDValue; }
    QString BillName() const { return strJBBillName; }

    // SQL texts of the three keys, as loaded, and where each comes from.
    QString strMsql, strDSql, strDCSSql;
    SqlSource msqlSource = SqlSource::Operator, dSqlSource = SqlSource::Operator, dcsSqlSource = SqlSource::Operator;

    Dataset dtsMain;
    Dataset dtsDetail;
    Dataset dtsDetailCS;

    // ---- components
    QToolBar *suitbHead = nullptr;
    QFrame *pnlMain = nullptr;
    QLineEdit *dbOrderNo = nullptr;
    TDateInput *dbOrderDate = nullptr;
    QLineEdit *suidbOperator = nullptr;
    QLabel *imgRed = nullptr;
    QFrame *pnlBottom = nullptr;
    QLineEdit *suidbCheckMan = nullptr;
    QLineEdit *dbCheckDate = nullptr;
    QLabel *imgCheck = nullptr;
    QLabel *imgHasRed = nullptr;
    DataGrid *dbgDetail = nullptr;
    QMenu *suiHeadMenu = nullptr;      // header pop-up: the actions again
    QAction *btSaveDesk = nullptr;     // grid pop-up "保存列界面"
    QAction *NEdtColumn = nullptr;     // grid pop-up "修改模块列"
    DataBinder *binder = nullptr;

    // ---- virtual operations, in slot order
    virtual void OpenOrder();
    virtual void NewOrder();
    virtual void EditOrder();
    virtual void SaveOrderData(int flag, QString &errorText);
    virtual void BrowseOrder();
    virtual void DeleteOrderData(const QString &number, int flag);
    virtual void ReloadOrder();
    virtual void SetupDetailFooter();
    virtual void ApproveOrder(Dataset &header, Dataset &lines, QString &errorText);
    virtual void RedReverseOrder(Dataset &header, Dataset &lines, QString &errorText);
    virtual void UnapproveOrder(Dataset &header, Dataset &lines, QString &errorText);
    virtual void SetsuiToolar(int intType);

    bool CanPrint() override;
    void PrintMenuClick(QAction *item) override;
    // The header as "Master", the lines as "Detail" and the colour x size rows as "DetailCS";
    // columns whose prices the operator may not see print masked.
    std::vector<report::DataSource> PrintSources() override;
    // The header and line fields whose figures the operator may not see: what the lines' grid
    // masks, the kind's cost and purchase-price fields and the header module's. Whatever leaves
    // the window (a print, a file) carries the mask in their place.
    QStringList HiddenFigureFields() const;
    // A copy of rows with the hidden fields holding the mask instead of their values.
    Dataset ShownCopy(const Dataset &rows) const;

    // ---- actions
    virtual void bAddExecute();
    virtual void bEditExecute();
    virtual void bCancelExecute();
    void bDeleteLineExecute();
    void bDeleteOrderExecute();
    void bSaveExecute();
    virtual void bCheckExecute();
    void bRedExecute();
    virtual void bUnCheckExecute();
    virtual void bCopyExecute();
    void bExcelExecute();
    // The kind's picker of stored, not stopped documents; the chosen one is opened.
    virtual void bQueryExecute();
    void bFirOrderExecute();
    void bPreOrderExecute();
    void bNextOrderExecute();
    void bLastOrderExecute();
    void bQuitExecute();
    void btSaveDeskClick();
    void NEdtColumnClick();

    // Shows a document picker (a TfrmRootSelectOrder class) restricted by where (values quoted by
    // the caller) and returns the number chosen, empty when none.
    QString PickDocument(const QString &pickerClass, const QString &where);
    // Opens the document of that number (empty: none) through the header query.
    void OpenDocument(const QString &number);
    // Column helpers.
    static bool HasField(const Dataset &ds, const QString &field) { return ds.hasField(field); }
    // A header value as text ("" when the column is absent).
    QString HeaderText(const QString &field) const;
    // The blank rows after the last line, up to the grid's rows; blank rows carry line numbers.
    void PadLines();
    // True while a document is entered or edited (saving possible).
    bool Editing() const;

    // The user-log text of an approval-type action, stored as written.
    static QString ActionLogText(const QString &verb, const QString &moduleName, const QString &number,
                                 const QString &error);

    // The kind of the document shown; null for windows that run their own steps.
    const documents::DocumentKind *Kind() const { return m_kind; }
    // The document the window shows, over the window's three datasets; null without a kind.
    documents::Document *Doc() const { return m_document.get(); }
    // Takes the module keys, tables, key columns, bill counter and footer from kind, whose
    // steps the base then runs.
    void UseKind(const documents::DocumentKind &kind);
    // Focuses the control of the field a failed check names: a header control, or the cell of
    // the line.
    void FocusInvalid(const documents::Invalid &invalid);
    // The header control that shows field (bound to it or choosing its key); null when none.
    virtual QWidget *FieldControl(const QString &field) const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void IniForm() override;
    // The question before closing drops the entry being made (while 保存 is enabled).
    QString UnsavedQuestion() const override;
    // Cancels the entry's header and lines and switches the sum list off.
    void DropUnsavedWork() override;

    virtual void dtsMainAfterOpen();
    // Shows what the header shows beyond its bound inputs (figures of labels, what the record's
    // state offers); runs after every change of the header row, whoever wrote it and however, so
    // a window shows its record after 新增, open, copy, 上单 / 下单 and undo alike.
    virtual void ShowRecord() {}
    virtual void dtsDetailAfterOpen() {}
    virtual void dtsDetailCSAfterOpen() {}
    virtual void dtsDetailAfterPost() {}
    // A blank line appended to the lines (numbering).
    virtual void dtsDetailAfterInsert() {}
    void dbgDetailSortMarkingChanged();

    // Opens the lines and colour x size rows of the header shown.
    void OpenLines();
    void SetStatusImages();
    // Controls of pnlMain and pnlBottom that follow the edit state.
    virtual QList<QWidget *> StateControls() const;
    void SetControlsWritable(bool writable);
    // Adds a labelled control to the header panel grid at (row, column pair).
    void PlaceHeaderControl(const QString &label, QWidget *control, int row, int column, int span = 1);
    // A labelled row of controls in the header panel grid at (row, column pair); the label is
    // named "lbl" + the first control's name.
    QLabel *PlaceHeaderControls(const QString &label, int row, int column, std::initializer_list<QWidget *> controls, int span = 1);
    // The "..." button of a header chooser (Tag = the chooser's tag).
    QPushButton *ChooserButton(const char *name, int tag);
    // Binds a line edit to a header column, named, with its chooser tag (0: none).
    QLineEdit *HeaderEdit(const char *name, const QString &field, int tag = 0);
    // Text edits that write their column on Enter, leaving them or saving (the chooser edits, and
    // figures whose change acts on the lines).
    QLineEdit *LookupEdit(const char *name, const QString &field, int tag);
    QList<FieldEdit *> lookupEdits;
    void RunAction(const std::function<void()> &fn);
    // The engine's session of the logged-in operator (the engine writes the actions' log lines).
    documents::Session DocumentSession() const;
    // One action of the stored document shown, through the engine: the lines' controls are off
    // meanwhile, any error is shown once, and the window shows the document again (the red copy
    // after a red reversal) with its controls usable. Returns the error text, empty on success.
    QString RunDocumentAction(const std::function<void(documents::Document &)> &action);
    // Before the engine saves: the bill base gives goods without colours and sizes their one row.
    virtual void PrepareSave() {}
    // After copy-as-new: lines added next follow the copied ones.
    virtual void AfterCopy(int lastSerial) { (void)lastSerial; }
    // Enables the browse-state actions the document allows now and the operator's rights permit.
    void ApplyAllowedActions();

private:
    void buildComponents();
    void navigate(const QString &sql, const Params &params, int direction);
    QGridLayout *headerGrid() const;
    bool m_closingConfirmed = false;
    const documents::DocumentKind *m_kind = nullptr;
    std::unique_ptr<documents::Document> m_document;
    Dataset m_printMain, m_printDetail;   // masked copies handed to a print
    // What a failed action has just shown: the window's re-read after it shows no second box of
    // the same failure (a text the guard refuses fails both).
    QString m_failureShown;
    void showReadFailure(const DbError &e);
};

} // namespace tavro::documentforms
