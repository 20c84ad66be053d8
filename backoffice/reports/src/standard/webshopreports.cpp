// The web-shop documents' reports: the order and delivery totals and details. They are the
// sales-delivery reports over the web-shop tables: the same boxes, footers and drill-downs, the
// delivery's cost masked as there; the order reports have no store or goods box and mask nothing.
#include "standard/standardreport.h"
#include "tavro/documents/webshopkinds.h"

namespace tavro::reports {

QList<StandardReportSettings> WebShopReports()
{
    struct Row {
        const char *className = nullptr, *caption = nullptr, *moduleSql = nullptr, *detailClass = nullptr;
        const documents::DocumentKind &kind;
        bool order;
    };
    const Row rows[] = {
        {"TfrmQryB2COrder", "商城订单汇总表", "SQLQryB2COrder", "TfrmQryB2COrderDetail", documents::webShopOrderKind(), true},
        {"TfrmQryB2COrderDetail", "商城订单明细表", "SQLQryB2COrderDetail", nullptr, documents::webShopOrderKind(), true},
        {"TfrmQryB2CXSCheck", "商城发货单汇总表", "SQLQryB2CXSCheck", "TfrmQryB2CXSCheckDetail", documents::webShopDeliveryKind(), false},
        {"TfrmQryB2CXSCheckDetail", "商城发货单明细表", "SQLQryB2CXSCheckDetail", nullptr, documents::webShopDeliveryKind(), false},
    };
    StandardReportSettings deliveryTotal, deliveryDetail;
    for (const StandardReportSettings &s : WarehouseReports()) {
        if (s.className == QLatin1String("TfrmQryCKXSCheckTotal"))
            deliveryTotal = s;
        else if (s.className == QLatin1String("TfrmQryCKXSCheckDetail"))
            deliveryDetail = s;
    }
    QList<StandardReportSettings> out;
    for (const Row &r : rows) {
        const bool total = r.detailClass != nullptr;
        StandardReportSettings s = total ? deliveryTotal : deliveryDetail;
        s.className = QString::fromLatin1(r.className);
        s.caption = QString::fromUtf8(r.caption);
        s.moduleSql = QString::fromLatin1(r.moduleSql);
        if (total)
            s.detailClass = QString::fromLatin1(r.detailClass);
        else
            s.documentClass = r.kind.formClass;
        if (r.order) {
            s.costPriceFields.clear();
            // Number and client only: no store or goods box.
            s.boxes.removeIf([](const ReportBox &b) { return b.name == QLatin1String("suiEdtStore") || b.name == QLatin1String("suiEdit1"); });
        }
        out << s;
    }
    return out;
}

} // namespace tavro::reports
