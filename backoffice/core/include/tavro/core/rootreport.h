#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class QStackedWidget;
class QSplitter;
class QToolButton;
class QWidget;

class QChartView;

namespace tavro {
class DataGrid;
class TDateInput;
}

namespace tavro::core {

class MdiHost;

// ---- pickers of the report condition panel
//
// A picker code (the HelpContext of a panel box or button) opens a master-data pick dialog or a
// type tree; the master-data library binds them (core cannot see its dialogs). A record picker
// answers the picked row's text (its name); a tree picker also the node's path code.
struct ReportPick {
    QString text;       // written into every edit of the code
    QString autoCode;   // type trees (codes 8, 9, 10): the node's AutoCode
};
using ReportPicker = std::function<std::optional<ReportPick>(QWidget *owner)>;
// Binds the picker of a code (an empty function unbinds it); returns the previous one.
ReportPicker setReportPicker(int code, ReportPicker picker);
// Runs the picker of a code; nullopt when none is bound or the user picked nothing.
std::optional<ReportPick> RunReportPicker(int code, QWidget *owner);

// ---- condition boxes
//
// A box of the condition panel carries four dynamic properties read by the query button:
// "Hint" (the SQL column or expression compared), "Tag" (operator code), "HelpKeyword" (caption in
// the readable condition) and "HelpContext" (picker code). Which kinds of control contribute:
// QLineEdit (its text; a DateTextEdit its text when it is a valid date), QComboBox (its text),
// TDateInput (its date as yyyy-MM-dd; none when empty, its text when that is no date).
void SetConditionBox(QWidget *box, const QString &hint, int tag, const QString &keyword, int helpContext = 0);
QString BoxHint(const QObject *box);
int BoxTag(const QObject *box);
QString BoxKeyword(const QObject *box);
int BoxHelpContext(const QObject *box);

// A date typed as text ("yyyy-mm-dd"); an invalid text contributes no condition.
class DateTextEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateTextEdit(QWidget *parent = nullptr);
};

// Operator codes of the panel boxes.
namespace ConditionTag {
inline constexpr int NumEqual = 11, NumNotEqual = 12, NumGreater = 13, NumLess = 14, NumAtLeast = 15, NumAtMost = 16;
inline constexpr int TextEqual = 21, TextNotEqual = 22, TextContains = 23, TextNotContains = 24, TextStartsWith = 25,
                     TextEndsWith = 26;
inline constexpr int TypeTree = 4;
inline constexpr int RangeStart = 31, RangeEnd = 32, RangeEndEqual = 33;
} // namespace ConditionTag

// Picker codes of the panel boxes and buttons.
namespace PickerCode {
inline constexpr int Supplier = 1, Client = 2, Store = 3, Account = 4, Department = 5, Salesman = 6, Goods = 7,
                     SupplierType = 8, ClientType = 9, GoodsType = 10, Expense = 11, Shop = 12, Cashier = 13,
                     OutStore = 31, InStore = 32, Employee = 60;
}

// ---- the colour × size matrix of a report row (view only)
//
// The documents' matrix dialog lives above core; the reports library binds it here.
struct ColourSizeView {
    QString goodsNo;
    QString goodsName;
    QString fieldName;   // the quantity field shown
    Dataset *rows = nullptr;
};
using ColourSizeViewer = std::function<void(QWidget *owner, const ColourSizeView &view)>;
ColourSizeViewer setColourSizeViewer(ColourSizeViewer viewer);

// ---- the report form base
//
// Every query window: a module SQL text with one "%s" receives the whole condition (the fixed
// part " And " the variable part); the variable part comes from the condition panel (one row per
// filled box), the advanced condition dialog or the date-range menu, or once from the pending
// filter of the login state. Values of the boxes reach the SQL only through the condition
// builder's quoting. The grid is read-only with two frozen columns, sort by titles, a footer of
// sums; export, print (variables "查询条件", "打印员") and the chart view follow what the grid
// shows, masked price columns included.
//
// A descendant (or a configured report) sets, after the base creation and before the first show:
// MDataSQL (module SQL key), ViewFormType, SumFieldsList, FixQueryStr, Querystr/QueryExplain (or
// ApplyDefaultMonth), chart columns, colour × size fields, masked columns; it places its boxes on
// pnlSimpleQuery with the Add...Box helpers and overrides OpenDrillDown where rows lead somewhere.
class TfrmRootReport : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmRootReport(const FormCreateArgs &args = {});
    ~TfrmRootReport() override;

    // Whether the field's figures leave the window (print, export, chart) as the mask.
    bool IsMaskedField(const QString &field) const;

    // ---- contract fields (properties of the str fields)
    QString ReportSQL() const { return strReportSQL; }
    QString FixQueryStr() const { return strFixQueryStr; }
    void setFixQueryStr(const QString &v) { strFixQueryStr = v; }
    QString Querystr() const { return strQuerystr; }
    void setQuerystr(const QString &v) { strQuerystr = v; }
    QString QueryExplain() const { return strQueryExplain; }
    void setQueryExplain(const QString &v) { strQueryExplain = v; }
    // Label column first ("合计"), then the summed columns; empty: no footer row.
    QStringList SumFieldsList() const { return slstSumFields; }
    void setSumFieldsList(const QStringList &fields) { slstSumFields = fields; }
    // 1: rows drill down to a detail report ("明  细"); 2: rows open a document ("单据"); else none.
    int ViewFormType() const { return intViewFormType; }
    void setViewFormType(int v) { intViewFormType = v; }

    QString strSupplierTypeNo, strClientTypeNo, strGoodsTypeNo;   // picked type-tree path codes
    QString ChartXvalue, ChartYvalue;                             // chart label and value columns
    QString CSShowSQL, CSShowFieldName;                           // colour × size detail query and field

    // Columns shown "******" (and so exported and printed masked) unless the operator holds the
    // purchase-price (BPriceView) or cost (CostPriceView) view right. Applied after every opening.
    QStringList BuyPriceFields, CostPriceFields;

    // The final condition of the last opening, as it went into "%s".
    QString CurrentCondition() const { return m_condition; }

    // ---- components
    Dataset dtsReport;
    DataGrid *dbgReport = nullptr;
    QWidget *pnlReport = nullptr;
    QFrame *pnlSimpleQuery = nullptr;
    QAbstractButton *suiBtQuery = nullptr;   // "查 询"
    QFrame *pnlQueryExplain = nullptr;
    QLabel *lblExplain = nullptr;
    QFrame *suitbHead = nullptr;
    QToolButton *suitbAdd = nullptr;         // "高级查询" / "简单查询", drop-down suiQaueryType
    QMenu *suiQaueryType = nullptr;
    QAction *N8 = nullptr, *N9 = nullptr;    // "简单查询", "高级查询"
    QToolButton *bbtCC = nullptr;            // "时间段", drop-down suipopDateTime
    QMenu *suipopDateTime = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N6 = nullptr, *N7 = nullptr, *N4 = nullptr, *N5 = nullptr;
    QToolButton *bbtBB = nullptr;            // "刷新"
    QToolButton *bbtAA = nullptr;            // "隐藏说明框" / "显示说明框"
    QToolButton *suitbPrint = nullptr;       // "打   印", drop-down suiPrintMenu
    QToolButton *suitbExcel = nullptr;       // "导    出"
    QToolButton *ToolButton2 = nullptr;      // "颜色尺码" (hidden)
    QToolButton *tbWord = nullptr;           // "图形统计" (hidden), drop-down suipopChart
    QMenu *suipopChart = nullptr;
    QAction *NChartShow = nullptr, *NRPTShow = nullptr;
    QToolButton *tbB = nullptr;              // "明  细" (hidden)
    QToolButton *tbC = nullptr;              // "单据" (hidden)
    QToolButton *suitbQuit = nullptr;        // "退 出"
    QAction *N10 = nullptr;                  // suiDetailMenu: "保存列界面"
    QAction *NEdtColumn = nullptr;           // suiDetailMenu: "修改模块列"

    // chart area (hidden until the chart view is chosen)
    QWidget *pnlFooter = nullptr;
    QStackedWidget *pgChart = nullptr;       // 0 line, 1 bar, 2 pie
    QChartView *dbChartLine = nullptr, *dbChartBar = nullptr, *dbCharPie = nullptr;
    QComboBox *cmbRChartType = nullptr;      // "线状图", "柱状图", "饼状图"
    QCheckBox *suichk3D = nullptr;           // "3D立体"
    QCheckBox *suichkZero = nullptr;         // "不显示0值"
    QCheckBox *suiChkQty = nullptr;          // "数量汇总" (hidden)
    QSlider *suiRkRight = nullptr;           // "缩放" 0..100, 100
    QSlider *suiRkRLeft = nullptr;           // "左右旋转" 0..100, 0
    QSlider *suiRkRRoall = nullptr;          // "上下旋转" 0..100, 0
    QAbstractButton *spkSaveChart = nullptr; // "保存图形"

    // ---- building the condition panel (boxes in the order they are added; each box with its
    // caption label in front, a picker box with a "......." button of the same code behind)
    QLineEdit *AddEditBox(const QString &name, const QString &hint, int tag, const QString &keyword, int helpContext = 0);
    QComboBox *AddComboBox(const QString &name, const QString &hint, int tag, const QString &keyword,
                           const QStringList &items = {}, bool dropDownList = true);
    // dtBeginDate (Tag 31) and dtEndDate (Tag 32) on the column, captions "开始日期", "结束日期".
    void AddDatePair(const QString &hint);
    TDateInput *dtBeginDate = nullptr;
    TDateInput *dtEndDate = nullptr;
    // A picker button ("......." with the code) outside the panel, or for a box already added.
    QAbstractButton *AddPickerButton(const QString &name, int helpContext, QWidget *parent = nullptr);
    // A control of the descendant's own (a check box, a month picker) placed in the panel after the
    // boxes, its caption in front when one is given; it takes no part in the condition.
    void AddPanelWidget(QWidget *widget, const QString &keyword = {});

    // The default period: the server's current month into the date pair, Querystr := the DateDiff
    // term on dateColumn, QueryExplain := "【 时间段:本月 】".
    void ApplyDefaultMonth(const QString &dateColumn = QStringLiteral("OrderDate"));

    // ---- virtual operations (after TfrmRoot's)
    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
    void SetReportOperatorVariable(QHash<QString, QString> &variables) override;
    bool CanPrint() override;
    void PrintMenuClick(QAction *item) override;
    virtual void SetupFooterSums();
    virtual void RequeryWithAdvancedCondition();
    virtual void ApplyDateRange(bool simpleMode, const QString &explain, const QDate &begin, const QDate &end);
    // Empty here; descendants open a detail report (view type 1) or a document (2).
    virtual void OpenDrillDown(int viewType);
    // Opens the document window of a document-type caption showing documentNo, owned by this
    // report; nothing for an unknown caption.
    virtual void OpenDocumentByType(const QString &caption, const QString &documentNo);
    virtual void BindCharts();
    virtual void UnbindCharts();
    // After every opening of dtsReport (masking runs here; descendants add their own).
    virtual void dtsReportAfterOpen();

    // ---- operations
    // One XTFilterTemp row per filled box of pnlSimpleQuery, in the panel's order.
    void BuildFilterRows(Dataset &rows);
    // "查 询": the panel's condition into "%s" (a report with its own parameterised query
    // overrides it). The button asks ConfirmReadAgain before it runs it, as 刷新 and the period
    // menu do before theirs, so an override needs no question of its own.
    virtual void suiBtQueryClick();
    void ReportClientButtonClick(QObject *sender);
    // Runs the picker of a code and fills every edit of that code (emptied when nothing picked).
    void RunPicker(int helpContext);
    // Double click and the buttons tbB, tbC: OpenDrillDown(ViewFormType).
    virtual void dbgReportDblClick();
    void NChartShowClick();
    void NRPTShowClick();
    void cmbRChartTypeChange();
    void suichk3DClick();
    void suiChkQtyClick();
    void suiRkRightChange();
    void suiRkRLeftChange();
    void suiRkRRoallChange();
    void spkSaveChartClick();
    // Writes the chart the type box names to fileName with ".jpg" appended unless it ends so; true
    // when written.
    bool SaveChartPicture(const QString &fileName);
    // "0" marks are blank while "不显示0值" is checked.
    QString MarkText(double value) const;
    // "颜色尺码": opens CSShowSQL and shows its first goods' matrix; descendants build CSShowSQL from the
    // current row first, then call this.
    virtual void ToolButton2Click();
    void ShowColourSizeDetail(const QString &goodsNo, const QString &goodsName, const QString &fieldName, Dataset &rows);
    void bExcelExecute();
    void bQuitExecute();
    // A title click sorts the read rows by the marked columns; a report whose lines carry a
    // running figure keeps their order.
    virtual void dbgReportSortMarkingChanged();
    void NEdtColumnClick();
    void N10Click();
    // The query-mode commands and the explanation toggle; the advanced query (N9) asks
    // ConfirmReadAgain first.
    void N8Click();
    void N9Click();
    void suitbAddClick();
    void bbtAAClick();
    void bbtBBClick();

    // ---- drill-down helpers for descendants
    // The current row's value of a field ("" without rows).
    QString CurrentValue(const QString &field) const;
    // Algorithm of total reports: closes an open detail form of the class, creates it owned by this
    // report, sets the pending filter to Querystr + keyFragment and the explanation, copies the
    // date pair and the named boxes (this form's box name -> detail box name), clicks its query
    // button and shows it. Answers the new form. keyField, the column keyFragment selects by,
    // is named with the current row's value in the detail's explanation.
    QWidget *OpenDetailReport(const QString &className, const QString &keyFragment,
                              const QList<QPair<QString, QString>> &carriedBoxes = {}, const QString &keyField = {});
    // Algorithm of detail reports: the open window of the class closed and a new one created owned
    // by this report, showing the row's OrderNo. Nothing when OrderNo is empty.
    QWidget *OpenDocumentForm(const QString &className);
    // The class of a document-type caption ("" when unknown); the 29 captions.
    static QString DocumentClassOfType(const QString &caption);
    static const QStringList &DocumentTypeCaptions();

    // A list with its own save asks, as document windows do, before closing drops values typed
    // into its grid and not yet saved (退出, the tab's close, the program's close), and before a
    // new reading drops them (ConfirmReadAgain).
    QString UnsavedQuestion() const override;
    // The list's own save command (UseSaveButton); nullptr for a list without one.
    QToolButton *SaveButton() const;

    // Where the report's drill-downs open their windows (the main window's MDI area); tests may
    // install their own. nullptr restores the lookup of the main window.
    static void setDrillDownHost(MdiHost *host);
    static MdiHost *drillDownHost();

protected:
    void FormCreate() override;
    void IniForm() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Typed values in dtsReport that closing would drop: only where the list has its own save
    // command, usable now, over a writable grid.
    virtual bool HasUnsavedGridEdits() const;
    // Switches the sum list off (closing) and drops the typed values.
    void DropUnsavedWork() override;
    // Makes button (one of the list's toolbar, or a base button it takes over) the list's own
    // save: captioned caption, it triggers command, on which the list runs its save. A list that
    // writes its grid's edits itself gets its save command only here, which is how the base knows
    // that the grid can hold work to lose. Answers button.
    QToolButton *UseSaveButton(QToolButton *button, QAction *command, const QString &caption);
    // dtsReport over the masked view of what the grid shows ("Master" and "dtsReport").
    std::vector<report::DataSource> PrintSources() override;

    // Opens dtsReport with the condition in "%s", then the after-open step; a report whose SQL
    // takes parameters instead opens it with them.
    virtual void OpenReport(const QString &condition);
    // Empties what the window shows (lines, footer sums, chart) when a read brings no answer.
    void DropRows();
    // The report SQL with the condition in its "%s".
    QString ReportSQLWith(const QString &condition) const;
    // Reads the rows of the report SQL (condition in place) on the shared connection as its source
    // asks (reportSqlSource): a text an operator wrote or changed under the guard.
    virtual Dataset QueryReport(const QString &sql);

    QString strReportSQL;
    SqlSource reportSqlSource = SqlSource::Operator;   // where strReportSQL comes from
    QString strFixQueryStr;
    QString strQuerystr;
    QString strQueryExplain;
    QStringList slstSumFields;
    int intViewFormType = 0;

private:
    void createComponents();
    void createChartArea();
    void wirePickers();
    void applyMasking();
    template <class Fn> void guarded(Fn &&fn);
    template <class Fn> void readAgain(Fn &&fn);

    QString m_condition;
    QStringList m_maskedFields;
    bool m_chartsBound = false;
    QPointer<QToolButton> m_saveButton;   // the list's own save, when it has one
};

// ---- the chart report base: a bar and a pie chart of the same rows above the grid
class TfrmRootQryChart : public TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmRootQryChart(const FormCreateArgs &args = {});

    QString strRlblValueField;   // label column of the chart reports (not read here)
    QString strXvalue;           // label column of the rows
    QString strYvalue;           // value column of the rows
    QString strTitle;            // chart title := the window caption at opening

    QWidget *pnlChart = nullptr;
    QStackedWidget *PageControl1 = nullptr;   // 0 bar, 1 pie
    QChartView *DBChart2 = nullptr;           // bar
    QChartView *DBChart1 = nullptr;           // pie
    QComboBox *cmbChartType = nullptr;        // "柱状图", "饼状图"
    QCheckBox *suiCheckBox1 = nullptr;        // "三维立体图"
    QSlider *suiTrackBar1 = nullptr;          // "缩放"
    QSlider *suiTrackBar2 = nullptr;          // "左右旋转"
    QSlider *suiTrackBar3 = nullptr;          // "上下旋转"
    QAbstractButton *SpeedButton1 = nullptr;  // "保存图形"
    QAction *N11 = nullptr;                   // pop-up "保存图形"

    void BindCharts() override;
    void UnbindCharts() override;
    // The charts follow every opening of the rows.
    void dtsReportAfterOpen() override;
    // Toggles the grid ("隐藏网格" / "显示网格"); a chart report has no drill-down.
    void dbgReportDblClick() override;
    void cmbChartTypeChange();
    void suiCheckBox1Click();
    void suiTrackBar1Change();
    void suiTrackBar2Change();
    void suiTrackBar3Change();
    void N11Click();
    // Writes the shown chart as a bitmap; the format follows the name's suffix (".bmp" added when
    // the name has none). True when written.
    bool SaveChartPicture(const QString &fileName);

protected:
    void IniForm() override;

private:
    void setUp();
};

} // namespace tavro::core
