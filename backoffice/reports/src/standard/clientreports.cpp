// The customer-relations reports: the clients counted by level, source, kind, industry and status,
// charted as bars and a pie above the grid; the sale chances, contact records and follow-up visits
// by client.
#include "standard/standardreport.h"

namespace tavro::reports {

namespace {

StandardReportSettings counted(const char *className, const char *caption, const char *moduleSql, const char *label)
{
    StandardReportSettings s;
    s.className = QString::fromLatin1(className);
    s.caption = QString::fromUtf8(caption);
    s.moduleSql = QString::fromLatin1(moduleSql);
    s.sumFields = {QString::fromLatin1(label), QStringLiteral("Qty")};
    s.chartBase = true;
    s.chartX = QString::fromLatin1(label);
    s.chartY = QStringLiteral("Qty");
    return s;
}

// A report of customer-relations records: no period, the client's code and name as its boxes.
StandardReportSettings records(const char *className, const char *caption, const char *moduleSql, int viewType, QStringList sumFields)
{
    using namespace core::ConditionTag;
    StandardReportSettings s = DocumentRow(className, caption, moduleSql, viewType, std::move(sumFields),
                                           {Box("suiEdtclientCode", "ClientCode", TextContains, "客户编号"),
                                            Box("suiEdtClient", "ClientName", TextEqual, "客户名称", core::PickerCode::Client)});
    s.periodColumn.clear();
    s.datePairColumn.clear();
    s.hidePeriodMenu = true;
    return s;
}

// A total whose row opens the detail of its key, with the row's client in the detail's boxes.
StandardReportSettings opens(StandardReportSettings total, const char *detailClass, const char *keyColumn, const char *keyExpression)
{
    total.detailClass = QString::fromLatin1(detailClass);
    total.keyColumn = QString::fromLatin1(keyColumn);
    total.keyExpression = QString::fromLatin1(keyExpression);
    total.carriedRowValues = {{QStringLiteral("clientCode"), QStringLiteral("suiEdtclientCode")},
                              {QStringLiteral("clientName"), QStringLiteral("suiEdtClient")}};
    return total;
}

} // namespace

QList<StandardReportSettings> ClientReports()
{
    StandardReportSettings level = counted("TfrmQryClientLevel", "客户等级分析统计", "SQLQryClientLevel", "LevelName");
    level.hideRefresh = true;
    return {level, counted("TfrmQryClientSource", "客户来源分析", "SqlQryClientSource", "KHSoureceName"),
            counted("TfrmQryClientKind", "客户类型分析", "SQLQryClientKind", "ClientKindName"),
            counted("TfrmQryClientIndustry", "客户行业分析", "SQLQryClientIndustry", "IndustryName"),
            counted("TfrmQryClientStatus", "客户状态分析", "SQLQryClientStatus", "KHStatusName"),
            opens(records("TfrmQryClientChanceTotal", "客户销售机会分析汇总", "SqlQryClientChanceTotal", 1,
                          Names({"clientCode", "DiffAmount", "PreAmount"})),
                  "TfrmQryClientChanceDetail", "SaleChanceNo", "a.SaleChanceNo"),
            records("TfrmQryClientChanceDetail", "客户销售机会分析明细", "SqlQryClientChanceDetail", 0,
                    Names({"clientCode", "WeAmount", "ClientAMount", "DiffAmount"})),
            opens(records("TfrmQryClientLinkTotal", "客户跟踪汇总分析", "SqlQryClientLinkTotal", 1, Names({"clientCode"})),
                  "TfrmQryClientLinkDetail", "clientcode", "clientcode"),
            records("TfrmQryClientLinkDetail", "客户跟踪分析明细", "SqlQryClientLinkDetail", 0, Names({"clientCode"})),
            records("TfrmQryClientInterview", "客户回访信息分析", "SqlQryClientInterview", 0, Names({"clientCode"}))};
}

} // namespace tavro::reports
