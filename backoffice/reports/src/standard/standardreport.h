#pragma once

// The standard reports: each is a row of settings over the report base, not a class of its own.
// A row names the module SQL, the view type (total, detail or none), the footer columns, the
// default period, the condition boxes of the panel, where a row leads (a detail report or a
// document), the masked price columns and the chart and colour x size columns. One form class,
// TfrmStandardReport, is configured by a row; the registry creates it under the row's class name,
// so the form carries that name's component name ("TfrmQryJHOrderDetail" -> "frmQryJHOrderDetail")
// as the menu, the rights gate and the drill-downs expect.

#include "tavro/core/rootreport.h"
#include "tavro/platform/connection.h"

#include <QList>
#include <optional>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// A box of the condition panel: control name, compared column or expression, operator code
// (core::ConditionTag; 0 takes no part in the condition), caption, picker code (core::PickerCode).
struct ReportBox {
    QString name;
    QString column;
    int tag = 0;
    QString caption;
    int picker = 0;
};

// A value carried into the detail report: from a box of the total (or a column of its current
// row) into a box of the detail.
struct CarriedValue {
    QString from;
    QString to;
};

// How a detail report chooses the document window of its row.
enum class DocumentRule {
    Fixed,           // always documentClass
    NumberPrefix,    // the first two characters of OrderNo, looked up in documentChoices; a number of
                     // another prefix opens the window of the row's type caption, when the row has one
    NumberContains,  // the first choice whose key occurs inside OrderNo, else documentClass
    TypeColumn,      // the row's documentTypeColumn is a document-type caption (OpenDocumentByType)
    TypeValue,       // the row's documentTypeColumn value looked up in documentChoices, else documentClass
};

struct DocumentChoice {
    QString key;        // number prefix or text inside the number
    QString className;  // document form class
};

// A named parameter of a report's own query and where it takes its value.
struct QueryParam {
    enum class Source {
        BeginDate,   // the first day of the period, midnight; null while the date is empty
        EndDate,     // the first moment after the period's last day; null while the date is empty
        Box,         // a box's text, surrounding blanks trimmed
        BoxAsTyped,  // a box's text as typed
        Empty,       // an empty text
        TypeCode,    // the goods type picked in the box (its path code); empty when the box is
        Number,      // a box's number; null when the box is empty, refused when it is no number
        Month,       // the date of the month picker
        Check,       // "1" when the panel's check box is ticked, "0" otherwise
    };
    QString name;
    Source source = Source::Empty;
    QString box;
};

struct StandardReportSettings {
    QString className;   // "TfrmQry" + the report's name
    QString caption;
    QString moduleSql;   // XTSqlData key, spelled as stored
    int viewType = 0;    // 1 total ("明  细"), 2 detail ("单据"), 0 no drill button
    // Footer: the label column ("合计") first, then the summed columns. Empty: no footer row.
    QStringList sumFields;
    // Default period: the server's current month on this column. Empty: the first opening shows
    // every row.
    QString periodColumn;
    // A report without a period hides the date-range menu "时间段".
    bool hidePeriodMenu = false;
    // The date pair starts empty: the first opening takes every date.
    bool emptyDatePair = false;
    // A chart report (TfrmRootQryChart): its bar and pie charts of chartY per chartX above the
    // grid, every row at once, no condition panel; hideRefresh also hides "刷新".
    bool chartBase = false;
    bool hideRefresh = false;
    // The date pair's column (dtBeginDate, dtEndDate); empty: no date pair.
    QString datePairColumn;
    QList<ReportBox> boxes;

    // Total report: the detail it opens, the row column whose value selects the detail rows and
    // the expression compared with it (the column itself when empty), and the boxes carried over
    // besides the date pair; or the row values written into the detail's boxes instead.
    QString detailClass;
    QString keyColumn;
    QString keyExpression;
    QList<CarriedValue> carriedBoxes;
    QList<CarriedValue> carriedRowValues;

    // Detail report: the document window of a row.
    DocumentRule documentRule = DocumentRule::Fixed;
    QString documentClass;
    QList<DocumentChoice> documentChoices;
    QString documentTypeColumn;

    // Price columns masked without the BPriceView / CostPriceView right.
    QStringList buyPriceFields;
    QStringList costPriceFields;

    // Chart label and value columns; both set make "图形统计" available.
    QString chartX;
    QString chartY;
    // Colour x size view of the current row: the query (":Column" placeholders take the row's
    // values, quoted) and the quantity column; shows "颜色尺码".
    QString csShowSql;
    QString csShowField;

    // A report with its own query: the module SQL takes these named parameters, bound from the
    // boxes and the date pair, instead of a condition in "%s". "查 询" then asks for both dates
    // (or the month) first, unless the dates may stay empty (the text then reads every date).
    QList<QueryParam> queryParams;
    bool datesOptional = false;
    // A month picker of this name (shown "yyyy-MM", on the server's date) in place of the date pair.
    QString monthPicker;
    // A check box of the panel (name, caption) that a parameter reads.
    QString checkBox;
    QString checkCaption;
    // A condition put in front of every query of the report (the base's strFixQueryStr); empty:
    // the base's " 1=1 ".
    QString fixCondition;
    // The condition the window opens with (" 1=2 ": no rows until the first query); empty: all rows
    // of the default period.
    QString openCondition;
    // A report whose window adds steps of its own creates it here; empty: TfrmStandardReport.
    std::function<QWidget *(const core::FormCreateArgs &, const StandardReportSettings &)> create;
};

// Column names of a settings row.
QStringList Names(std::initializer_list<const char *> names);
// A row over documents: the default period and the date pair on OrderDate.
StandardReportSettings DocumentRow(const char *className, const char *caption, const char *moduleSql, int viewType,
                                   QStringList sumFields, QList<ReportBox> boxes);
// A condition box from the UTF-8 texts of a settings row.
ReportBox Box(const char *name, const char *column, int tag, const char *caption, int picker = 0);

// The shipped standard reports: the purchase order's and the stock alarms, then each family's rows.
const QList<StandardReportSettings> &StandardReports();
// The other orders' reports: purchase return, sales order and sales return, by client and by goods.
QList<StandardReportSettings> OrderReports();
// Supplier payments and customer receipts.
QList<StandardReportSettings> SettlementReports();
// The warehouse documents' totals and details.
QList<StandardReportSettings> WarehouseReports();
// The production and material reports among them.
QList<StandardReportSettings> ProductionReports();
// Expenses, arrears, receipts and other income: the finance reports.
QList<StandardReportSettings> FinanceReports();
// The till sales by goods, cashier, shop assistant, counter, card and shop.
QList<StandardReportSettings> TillReports();
// Purchases and sales by supplier, client, goods, salesman, type and warehouse; gross margins.
QList<StandardReportSettings> AnalysisReports();
// The clients counted by level, source, kind, industry and status.
QList<StandardReportSettings> ClientReports();
// The totals of the documents the mobile client entered.
QList<StandardReportSettings> MobileReports();
// The warehouses' receipts and issues of a period per goods, colour and size.
StandardReportSettings StoreMovementCSReport();
// The web-shop orders' and deliveries' totals and details.
QList<StandardReportSettings> WebShopReports();
// The row of a class; nullptr when no standard report has that class name.
const StandardReportSettings *FindStandardReport(const QString &className);

// The condition that selects a total row's detail rows: the total's condition followed by
// " And " + the key expression + "=" + the value as a quoted literal.
QString DetailKeyFragment(const StandardReportSettings &settings, const QString &keyValue);

// The document form class of a detail row by the settings' rule: from the number (Fixed,
// NumberPrefix, NumberContains) or the type caption (TypeColumn, through the base's table).
// Empty when the rule matches nothing.
QString DocumentClassFor(const StandardReportSettings &settings, const QString &orderNo, const QString &typeCaption);

class TfrmStandardReport : public core::TfrmRootReport {
    Q_OBJECT
public:
    TfrmStandardReport(const core::FormCreateArgs &args, const StandardReportSettings &settings);

    const StandardReportSettings &Settings() const { return m_settings; }

    // Total: a fresh detail report for the current row. Detail: the current row's document.
    void OpenDrillDown(int viewType) override;
    // "颜色尺码": the row's colour x size query, then the base's view of it.
    void ToolButton2Click() override;
    // Own query: the dates (or the month) required, the panel's explanation shown, the stored text
    // opened unchanged with the boxes' values as its parameters.
    void suiBtQueryClick() override;
    // The own query's parameters as the boxes give them now; a window with values of its own
    // (a picked code behind a shown name) puts them in.
    virtual NamedParams QueryParams() const;

protected:
    // An own query reads the stored text with its parameters; the condition has no place in it.
    Dataset QueryReport(const QString &sql) override;

private:
    void buildPanel();
    void openDetail();
    void openDocument();

    StandardReportSettings m_settings;
    std::optional<NamedParams> m_pending;  // the parameters of the query being run
};

// A chart report configured by a row.
class TfrmStandardChartReport : public core::TfrmRootQryChart {
    Q_OBJECT
public:
    TfrmStandardChartReport(const core::FormCreateArgs &args, const StandardReportSettings &settings);

private:
    StandardReportSettings m_settings;
};

// Registers every standard report under its class name.
void registerStandardReports(core::FormRegistry &registry);

} // namespace tavro::reports
