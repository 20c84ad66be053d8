// The customer-relations chart reports: the clients counted by level, source, kind, industry and
// status, charted as bars and a pie above the grid.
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

} // namespace

QList<StandardReportSettings> ClientReports()
{
    StandardReportSettings level = counted("TfrmQryClientLevel", "客户等级分析统计", "SQLQryClientLevel", "LevelName");
    level.hideRefresh = true;
    return {level, counted("TfrmQryClientSource", "客户来源分析", "SqlQryClientSource", "KHSoureceName"),
            counted("TfrmQryClientKind", "客户类型分析", "SQLQryClientKind", "ClientKindName"),
            counted("TfrmQryClientIndustry", "客户行业分析", "SQLQryClientIndustry", "IndustryName"),
            counted("TfrmQryClientStatus", "客户状态分析", "SQLQryClientStatus", "KHStatusName")};
}

} // namespace tavro::reports
