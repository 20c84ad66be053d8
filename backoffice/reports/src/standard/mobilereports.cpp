// The totals of the purchase receipts and sales deliveries the mobile client entered: the
// warehouse totals of those documents, limited to the mobile client's operator name. Their rows
// open the warehouse details, where the document number alone selects the rows.
#include "standard/standardreport.h"

namespace tavro::reports {

QList<StandardReportSettings> MobileReports()
{
    const QString mobileOnly = QStringLiteral(" operator='手机端用户' ");
    struct Row {
        const char *className = nullptr, *caption = nullptr, *warehouseTotal = nullptr;
    };
    const Row rows[] = {
        {"TfrmMBQryJHTotal", "手机端采购汇总", "TfrmQryCKJHCheckTotal"},
        {"TfrmQryMBSaleTotal", "手机端销售汇总表", "TfrmQryCKXSCheckTotal"},
    };
    const QList<StandardReportSettings> warehouse = WarehouseReports();
    QList<StandardReportSettings> out;
    for (const Row &r : rows)
        for (const StandardReportSettings &s : warehouse)
            if (s.className == QLatin1String(r.warehouseTotal)) {
                StandardReportSettings m = s;
                m.className = QString::fromLatin1(r.className);
                m.caption = QString::fromUtf8(r.caption);
                m.fixCondition = mobileOnly;
                out << m;
            }
    return out;
}

} // namespace tavro::reports
