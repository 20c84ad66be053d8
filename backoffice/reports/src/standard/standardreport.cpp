#include "standard/standardreport.h"

#include "tavro/core/datasetsql.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/condition.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dateinput.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::reports {

using core::TfrmRootReport;

QString DetailKeyFragment(const StandardReportSettings &settings, const QString &keyValue)
{
    const QString expression = settings.keyExpression.isEmpty() ? settings.keyColumn : settings.keyExpression;
    // The value is the row's own text; it reaches the SQL only as a quoted literal.
    return QStringLiteral(" And ") + expression + QLatin1Char('=') + sql::quote(keyValue);
}

QString DocumentClassFor(const StandardReportSettings &settings, const QString &orderNo, const QString &typeCaption)
{
    switch (settings.documentRule) {
    case DocumentRule::Fixed:
        return settings.documentClass;
    case DocumentRule::NumberPrefix: {
        const QString prefix = orderNo.left(2);
        for (const DocumentChoice &c : settings.documentChoices)
            if (c.key == prefix)
                return c.className;
        // Numbers carry the account set's own prefixes (and the organisation code in front in
        // sequential numbering), so the row's kind decides where no prefix matches.
        if (!settings.documentTypeColumn.isEmpty() && !orderNo.isEmpty())
            return TfrmRootReport::DocumentClassOfType(typeCaption);
        return {};
    }
    case DocumentRule::TypeValue:
        if (orderNo.isEmpty())
            return {};
        for (const DocumentChoice &c : settings.documentChoices)
            if (c.key == typeCaption)
                return c.className;
        return settings.documentClass;
    case DocumentRule::NumberContains:
        for (const DocumentChoice &c : settings.documentChoices)
            if (!c.key.isEmpty() && orderNo.contains(c.key))
                return c.className;
        // A number holding none of the keys opens the row's fallback window, if it has one.
        return orderNo.isEmpty() ? QString() : settings.documentClass;
    case DocumentRule::TypeColumn:
        return TfrmRootReport::DocumentClassOfType(typeCaption);
    }
    return {};
}

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

StandardReportSettings DocumentRow(const char *className, const char *caption, const char *moduleSql, int viewType,
                                   QStringList sumFields, QList<ReportBox> boxes)
{
    StandardReportSettings s;
    s.className = QString::fromLatin1(className);
    s.caption = QString::fromUtf8(caption);
    s.moduleSql = QString::fromLatin1(moduleSql);
    s.viewType = viewType;
    s.sumFields = std::move(sumFields);
    s.periodColumn = s.datePairColumn = QStringLiteral("OrderDate");
    s.boxes = std::move(boxes);
    return s;
}

ReportBox Box(const char *name, const char *column, int tag, const char *caption, int picker)
{
    return {QString::fromUtf8(name), QString::fromUtf8(column), tag, QString::fromUtf8(caption), picker};
}

const StandardReportSettings *FindStandardReport(const QString &className)
{
    for (const StandardReportSettings &s : StandardReports())
        if (s.className == className)
            return &s;
    return nullptr;
}

TfrmStandardReport::TfrmStandardReport(const core::FormCreateArgs &args, const StandardReportSettings &settings)
    : TfrmRootReport(args), m_settings(settings)
{
    setWindowTitle(m_settings.caption);
    buildPanel();
    if (!m_settings.periodColumn.isEmpty())
        ApplyDefaultMonth(m_settings.periodColumn);
    setMDataSQL(m_settings.moduleSql);
    setViewFormType(m_settings.viewType);
    setSumFieldsList(m_settings.sumFields);
    ChartXvalue = m_settings.chartX;
    ChartYvalue = m_settings.chartY;
    BuyPriceFields = m_settings.buyPriceFields;
    CostPriceFields = m_settings.costPriceFields;
    if (!m_settings.fixCondition.isEmpty())
        setFixQueryStr(m_settings.fixCondition);
    if (!m_settings.csShowSql.isEmpty()) {
        CSShowFieldName = m_settings.csShowField;
        ToolButton2->setVisible(true);
    }
    if (m_settings.hidePeriodMenu)
        bbtCC->hide();
}

void TfrmStandardReport::ToolButton2Click()
{
    // The colour x size query of the current row, its values as quoted literals.
    if (!m_settings.csShowSql.isEmpty())
        CSShowSQL = core::SubstituteFieldParams(m_settings.csShowSql, dtsReport);
    TfrmRootReport::ToolButton2Click();
}

void TfrmStandardReport::suiBtQueryClick()
{
    if (m_settings.queryParams.isEmpty()) {
        TfrmRootReport::suiBtQueryClick();
        return;
    }
    if (!dtBeginDate || !dtEndDate || !dtBeginDate->commit() || !dtEndDate->commit() || dtBeginDate->isNull() || dtEndDate->isNull()) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    if (!strReportSQL.isEmpty()) {
        // The explanation follows the panel; the SQL takes the values as parameters, not the text.
        BuildFilterRows(dtsQuery);
        QString condition, explanation;
        if (core::FilterRowsToWhereHinted(dtsQuery, condition, explanation)) {
            strQueryExplain = explanation;
            lblExplain->setText(strQueryExplain);
            OpenReport(condition);
        }
    }
    TakeHandedFilter();
}

void TfrmStandardReport::OpenReport(const QString &condition)
{
    if (m_settings.queryParams.isEmpty()) {
        TfrmRootReport::OpenReport(condition);
        return;
    }
    // Until both dates are chosen the query finds nothing but still names its columns.
    NamedParams params;
    for (const CarriedValue &p : m_settings.queryParams)
        params.insert(p.from, QueryParamValue(p));
    dtsReport = core::DMFM().PADOConnetion1.query(strReportSQL, params);
    dtsReport.first();
    dtsReportAfterOpen();
}

QVariant TfrmStandardReport::QueryParamValue(const CarriedValue &param) const
{
    if (auto *date = findChild<TDateInput *>(param.to))
        return date->isNull() ? QVariant() : QVariant(date->date().startOfDay());
    if (auto *edit = findChild<QLineEdit *>(param.to))
        return edit->text().trimmed();
    return {};
}

void TfrmStandardReport::buildPanel()
{
    if (!m_settings.datePairColumn.isEmpty()) {
        AddDatePair(m_settings.datePairColumn);
        if (m_settings.emptyDatePair) {
            dtBeginDate->clear();
            dtEndDate->clear();
        }
    }
    for (const ReportBox &b : m_settings.boxes)
        AddEditBox(b.name, b.column, b.tag, b.caption, b.picker);
}

void TfrmStandardReport::OpenDrillDown(int viewType)
{
    TfrmRootReport::OpenDrillDown(viewType);
    if (!m_settings.detailClass.isEmpty())
        openDetail();
    else if (m_settings.documentRule != DocumentRule::Fixed || !m_settings.documentClass.isEmpty())
        openDocument();
}

void TfrmStandardReport::openDetail()
{
    QList<QPair<QString, QString>> boxes;
    for (const CarriedValue &c : m_settings.carriedBoxes)
        boxes.append({c.from, c.to});
    QStringList rowValues;
    for (const CarriedValue &c : m_settings.carriedRowValues)
        rowValues << CurrentValue(c.from);
    QWidget *detail = OpenDetailReport(m_settings.detailClass, DetailKeyFragment(m_settings, CurrentValue(m_settings.keyColumn)), boxes);
    // The detail's first query runs on the pending condition alone, so row values written into its
    // boxes now only serve its later queries, as the carried boxes do.
    for (int i = 0; detail && i < rowValues.size(); ++i)
        if (auto *box = detail->findChild<QLineEdit *>(m_settings.carriedRowValues.at(i).to))
            box->setText(rowValues.at(i));
}

void TfrmStandardReport::openDocument()
{
    const QString orderNo = CurrentValue(QStringLiteral("OrderNo"));
    if (orderNo.isEmpty())
        return;
    const QString typeCaption =
        m_settings.documentTypeColumn.isEmpty() ? QString() : CurrentValue(m_settings.documentTypeColumn);
    if (m_settings.documentRule == DocumentRule::TypeColumn) {
        OpenDocumentByType(typeCaption, orderNo);
        return;
    }
    const QString className = DocumentClassFor(m_settings, orderNo, typeCaption);
    if (!className.isEmpty())
        OpenDocumentForm(className);
}

TfrmStandardChartReport::TfrmStandardChartReport(const core::FormCreateArgs &args, const StandardReportSettings &settings)
    : TfrmRootQryChart(args), m_settings(settings)
{
    setWindowTitle(m_settings.caption);
    setMDataSQL(m_settings.moduleSql);
    setViewFormType(m_settings.viewType);
    setSumFieldsList(m_settings.sumFields);
    strRlblValueField = strXvalue = m_settings.chartX;
    strYvalue = m_settings.chartY;
    // Every row at once: nothing to ask, nothing to explain.
    pnlSimpleQuery->hide();
    pnlQueryExplain->hide();
    suitbAdd->hide();
    bbtCC->hide();
    bbtAA->hide();
    if (m_settings.hideRefresh)
        bbtBB->hide();
}

void registerStandardReports(core::FormRegistry &registry)
{
    for (const StandardReportSettings &s : StandardReports()) {
        const QString className = s.className;
        registry.registerForm(className, [className](const core::FormCreateArgs &args) -> QWidget * {
            const StandardReportSettings &settings = *FindStandardReport(className);
            if (settings.create)
                return settings.create(args, settings);
            if (settings.chartBase)
                return new TfrmStandardChartReport(args, settings);
            return new TfrmStandardReport(args, settings);
        });
    }
}

} // namespace tavro::reports
