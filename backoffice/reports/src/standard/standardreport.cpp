/*
 * Turns rows of report settings into working windows. Each row is registered as a form factory,
 * which looks the row up again on opening and builds a window of the row's own, a chart or a
 * TfrmStandardReport. That window lays out its panel from the settings and queries in one of two
 * ways: through the base class's condition, or, when the row has query parameters, by running the
 * stored text with values read from the panel. Drilling into a row opens a detail report on its
 * key, or else a document. Object names tie the parts together, as parameters and carried values
 * find their boxes by them.
 */
#include "standard/standardreport.h"

#include "tavro/core/datasetsql.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/condition.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::reports {

using core::TfrmRootReport;

// The fragment starts with " And " so that it can follow an existing condition. keyExpression is
// for a query where the plain column name would not do; the value still comes from keyColumn. The
// column text goes in unquoted, so it must come from the settings and never from user input.
QString DetailKeyFragment(const StandardReportSettings &settings, const QString &keyValue)
{
    const QString expression = settings.keyExpression.isEmpty() ? settings.keyColumn : settings.keyExpression;
    // The value is the row's own text; it reaches the SQL only as a quoted literal.
    return QStringLiteral(" And ") + expression + QLatin1Char('=') + sql::quote(keyValue);
}

// An empty result means that no window fits, and openDocument then does nothing. The rule decides
// which of number, type caption and fixed class counts.
QString DocumentClassFor(const StandardReportSettings &settings, const QString &orderNo, const QString &typeCaption)
{
    switch (settings.documentRule) {
    case DocumentRule::Fixed:
        return settings.documentClass;
    case DocumentRule::NumberPrefix: {
        // Exactly two characters are compared, so a number JH0001 looks for the key "JH" and a
        // choice with a three-letter key can never match.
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
    // The type caption must equal a key in full. A row with another caption opens documentClass,
    // but a row without a number opens nothing.
    case DocumentRule::TypeValue:
        if (orderNo.isEmpty())
            return {};
        for (const DocumentChoice &c : settings.documentChoices)
            if (c.key == typeCaption)
                return c.className;
        return settings.documentClass;
    case DocumentRule::NumberContains:
        // The first key found anywhere in the number wins, so a key that is part of a longer one
        // must come after it. Empty keys are skipped because every text contains the empty string.
        for (const DocumentChoice &c : settings.documentChoices)
            if (!c.key.isEmpty() && orderNo.contains(c.key))
                return c.className;
        // A number holding none of the keys opens the row's fallback window, if it has one.
        return orderNo.isEmpty() ? QString() : settings.documentClass;
    // openDocument handles this rule itself and returns before it would get here.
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
    // Both columns are set, so a report built here shows the date boxes and opens on the default
    // month.
    s.periodColumn = s.datePairColumn = QStringLiteral("OrderDate");
    s.boxes = std::move(boxes);
    return s;
}

ReportBox Box(const char *name, const char *column, int tag, const char *caption, int picker)
{
    // The values are filled in by position, so a change to the order of ReportBox's members must
    // be repeated here.
    return {QString::fromUtf8(name), QString::fromUtf8(column), tag, QString::fromUtf8(caption), picker};
}

// Compares the exact class name, case included, and returns null for an unknown one. The pointer
// leads into the static list and stays valid while the program runs.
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
    // A row can have date boxes without a default month: then periodColumn is empty and
    // datePairColumn is not.
    if (!m_settings.periodColumn.isEmpty())
        ApplyDefaultMonth(m_settings.periodColumn);
    setMDataSQL(m_settings.moduleSql);
    setViewFormType(m_settings.viewType);
    setSumFieldsList(m_settings.sumFields);
    ChartXvalue = m_settings.chartX;
    ChartYvalue = m_settings.chartY;
    BuyPriceFields = m_settings.buyPriceFields;
    CostPriceFields = m_settings.costPriceFields;
    // The two conditions go to different places, the fixed one through its setter and the opening
    // one straight into strQuerystr. Empty settings leave the base class's values alone.
    if (!m_settings.fixCondition.isEmpty())
        setFixQueryStr(m_settings.fixCondition);
    if (!m_settings.openCondition.isEmpty())
        strQuerystr = m_settings.openCondition;
    if (!m_settings.csShowSql.isEmpty()) {
        CSShowFieldName = m_settings.csShowField;
        ToolButton2->setVisible(true);
    }
    if (m_settings.hidePeriodMenu)
        bbtCC->hide();
    // An own query has no "%s" for the advanced condition.
    if (!m_settings.queryParams.isEmpty())
        suitbAdd->hide();
}

void TfrmStandardReport::ToolButton2Click()
{
    // The colour x size query of the current row, its values as quoted literals.
    if (!m_settings.csShowSql.isEmpty())
        CSShowSQL = core::SubstituteFieldParams(m_settings.csShowSql, dtsReport);
    TfrmRootReport::ToolButton2Click();
}

// Reads every parameter from the panel at the moment of the call. A widget that does not exist
// gives an empty or null value, an unchecked state for a check box, and no error, so a misspelt
// box name goes unnoticed. Text in a Number box that is no number throws a UserError.
NamedParams TfrmStandardReport::QueryParams() const
{
    NamedParams values;
    const auto boxText = [this](const QString &name, bool trimmed) {
        const auto *box = findChild<QLineEdit *>(name);
        const QString text = box ? box->text() : QString();
        return trimmed ? text.trimmed() : text;
    };
    for (const QueryParam &p : m_settings.queryParams) {
        switch (p.source) {
        case QueryParam::Source::BeginDate:
            values.insert(p.name, dtBeginDate && !dtBeginDate->isNull() ? QVariant(QDateTime(dtBeginDate->date(), QTime(0, 0))) : QVariant());
            break;
        case QueryParam::Source::EndDate:
            // The end is midnight after the chosen day: 31 May is passed as 1 June 00:00, so a
            // text testing "less than EndDate" takes in all of 31 May. An empty date passes null.
            values.insert(p.name,
                          dtEndDate && !dtEndDate->isNull() ? QVariant(QDateTime(dtEndDate->date().addDays(1), QTime(0, 0))) : QVariant());
            break;
        case QueryParam::Source::Box:
            values.insert(p.name, boxText(p.box, true));
            break;
        case QueryParam::Source::BoxAsTyped:
            values.insert(p.name, boxText(p.box, false));
            break;
        case QueryParam::Source::Empty:
            values.insert(p.name, QString());
            break;
        case QueryParam::Source::Number: {
            const QString text = boxText(p.box, true);
            bool ok = true;
            const double number = text.isEmpty() ? 0 : text.toDouble(&ok);
            if (!ok)
                throw UserError(QStringLiteral("“%1”不是有效的数字！").arg(text));
            values.insert(p.name, text.isEmpty() ? QVariant() : QVariant(number));
            break;
        }
        case QueryParam::Source::TypeCode:
            // The stored type code counts only while its box holds text, so clearing the box also
            // drops a code chosen earlier.
            values.insert(p.name, boxText(p.box, true).isEmpty() ? QString() : strGoodsTypeNo);
            break;
        case QueryParam::Source::Check: {
            const auto *check = findChild<QCheckBox *>(p.box);
            values.insert(p.name, check && check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
        case QueryParam::Source::Month: {
            const auto *month = findChild<QDateEdit *>(p.box);
            // The whole date is passed, day included, although the picker shows only year and
            // month.
            values.insert(p.name, month && month->date().isValid() ? QVariant(month->date()) : QVariant());
            break;
        }
        }
    }
    return values;
}

Dataset TfrmStandardReport::QueryReport(const QString &sql)
{
    // With parameters the sql argument is not used: the stored strReportSQL runs in its place.
    if (m_settings.queryParams.isEmpty())
        return TfrmRootReport::QueryReport(sql);
    // The text runs as stored, to its last token: its parameters carry the condition.
    Connection &conn = core::DMFM().PADOConnetion1;
    // During a query click m_pending holds the values taken before the panel was touched. On any
    // other route the boxes are read now.
    return conn.queryText(reportSqlSource, sql::enclose(QString(), strReportSQL, QString(), conn.driver().dialect()),
                          m_pending ? *m_pending : QueryParams());
}

// For a report with parameters the order matters: check the dates, take the values, build the
// explanation, then open the report. Each failed check ends the click before anything is read.
void TfrmStandardReport::suiBtQueryClick()
{
    if (m_settings.queryParams.isEmpty()) {
        TfrmRootReport::suiBtQueryClick();
        return;
    }
    // A month picker replaces the check on the date pair altogether; datesOptional is only looked
    // at without one.
    if (!m_settings.monthPicker.isEmpty()) {
        const auto *month = findChild<QDateEdit *>(m_settings.monthPicker);
        if (!month || !month->date().isValid()) {
            ShowHintBox(QStringLiteral("请选择月份！"));
            return;
        }
    } else if (!m_settings.datesOptional) {
        // A date typed but not yet taken counts as chosen.
        if (!dtBeginDate || !dtEndDate || !dtBeginDate->commit() || !dtEndDate->commit() || dtBeginDate->isNull() || dtEndDate->isNull()) {
            ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
            return;
        }
    }
    if (strReportSQL.isEmpty())
        return;
    // The parameters first, as the boxes hold them: a box that holds no number stops the query
    // before anything is read, and empty dates stay empty (the explanation fills them in).
    m_pending = QueryParams();
    // Drops the taken values on every way out, an exception included. Otherwise a later query
    // could run on old values instead of what the boxes hold.
    struct Taken {
        std::optional<NamedParams> &p;
        ~Taken() { p.reset(); }
    } taken{m_pending};
    // Noted before BuildFilterRows, which fills empty dates in. Only when both were empty are they
    // cleared again; the query itself is unaffected, as its values were already taken.
    const bool undated = dtBeginDate && dtBeginDate->isNull() && dtEndDate && dtEndDate->isNull();
    BuildFilterRows(dtsQuery);
    if (undated) {
        dtBeginDate->clear();
        dtEndDate->clear();
    }
    // The panel's condition only explains the query; the values reach the text as parameters.
    QString condition, explanation;
    if (core::FilterRowsToWhereHinted(dtsQuery, condition, explanation)) {
        strQueryExplain = condition.trimmed().isEmpty() ? QString() : explanation;
        lblExplain->setText(strQueryExplain);
        // The condition is empty because the parameters already carry the values.
        OpenReport(QString());
    }
    // An opener's handed condition has no place in a parameterised text.
    TakeHandedFilter();
}

void TfrmStandardReport::buildPanel()
{
    if (!m_settings.monthPicker.isEmpty()) {
        // The picker starts on the server's date, so a wrong clock on the workstation does not
        // change the month offered.
        auto *month = new QDateEdit(core::GetServerTime().date(), pnlSimpleQuery);
        month->setObjectName(m_settings.monthPicker);
        month->setDisplayFormat(QStringLiteral("yyyy-MM"));
        month->setCalendarPopup(true);
        AddPanelWidget(month, QStringLiteral("月份"));
    }
    if (!m_settings.datePairColumn.isEmpty()) {
        AddDatePair(m_settings.datePairColumn);
        if (m_settings.emptyDatePair) {
            dtBeginDate->clear();
            dtEndDate->clear();
        }
    }
    for (const ReportBox &b : m_settings.boxes)
        AddEditBox(b.name, b.column, b.tag, b.caption, b.picker);
    if (!m_settings.checkBox.isEmpty()) {
        auto *check = new QCheckBox(m_settings.checkCaption);
        // QueryParams finds the check box by this name, so a Check parameter must use the same
        // one.
        check->setObjectName(m_settings.checkBox);
        AddPanelWidget(check);
    }
}

void TfrmStandardReport::OpenDrillDown(int viewType)
{
    TfrmRootReport::OpenDrillDown(viewType);
    // A detail report wins over a document. A rule other than Fixed is enough to try a document
    // without documentClass, since the choices or the type column may supply the class.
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
    // Read before the detail opens, so that they belong to the same row as the key. Their
    // positions match carriedRowValues, which the loop below relies on.
    QStringList rowValues;
    for (const CarriedValue &c : m_settings.carriedRowValues)
        rowValues << CurrentValue(c.from);
    QWidget *detail =
        OpenDetailReport(m_settings.detailClass, DetailKeyFragment(m_settings, CurrentValue(m_settings.keyColumn)), boxes, m_settings.keyColumn);
    // The detail's first query runs on the pending condition alone, so row values written into its
    // boxes now only serve its later queries, as the carried boxes do.
    for (int i = 0; detail && i < rowValues.size(); ++i)
        if (auto *box = detail->findChild<QLineEdit *>(m_settings.carriedRowValues.at(i).to))
            box->setText(rowValues.at(i));
}

void TfrmStandardReport::openDocument()
{
    // The number is always read from a column named OrderNo, whatever keyColumn says. A report
    // without it, or a row where it is empty, opens no document.
    const QString orderNo = CurrentValue(QStringLiteral("OrderNo"));
    if (orderNo.isEmpty())
        return;
    const QString typeCaption =
        m_settings.documentTypeColumn.isEmpty() ? QString() : CurrentValue(m_settings.documentTypeColumn);
    // This rule passes caption and number on together, so it leaves before a class name is worked
    // out.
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
    // The x column also serves as the label field, so one setting changes both.
    strRlblValueField = strXvalue = m_settings.chartX;
    strYvalue = m_settings.chartY;
    // Every row at once: nothing to ask, nothing to explain.
    pnlSimpleQuery->hide();
    pnlQueryExplain->hide();
    suitbAdd->hide();
    bbtCC->hide();
    bbtAA->hide();
    // The refresh button is the only one of these whose hiding depends on the settings.
    if (m_settings.hideRefresh)
        bbtBB->hide();
}

void registerStandardReports(core::FormRegistry &registry)
{
    for (const StandardReportSettings &s : StandardReports()) {
        // The factory keeps the name and looks the row up on opening. The lookup cannot return
        // null, because the name comes from the same constant list.
        const QString className = s.className;
        registry.registerForm(className, [className](const core::FormCreateArgs &args) -> QWidget * {
            const StandardReportSettings &settings = *FindStandardReport(className);
            // A row's own create function comes before chartBase, so chartBase has no effect on a
            // row that sets both.
            if (settings.create)
                return settings.create(args, settings);
            if (settings.chartBase)
                return new TfrmStandardChartReport(args, settings);
            return new TfrmStandardReport(args, settings);
        });
    }
}

} // namespace tavro::reports

#include "moc_standardreport.cpp"
