// The production and material reports: master plans, processing orders, production stock-in,
// material takes and returns, and the material requirement analysis.
#include "standard/standardreport.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Department;
using core::PickerCode::Goods;
using core::PickerCode::Store;

// A report of the month on OrderDate: class, caption, module key, view type and footer.
StandardReportSettings monthly(const char *className, const char *caption, const char *moduleSql, int viewType, const QStringList &sums)
{
    // Only what the arguments cover is set here. Callers add boxes, drill-down targets and price
    // fields to the returned copy afterwards, so changing one report never touches another.
    StandardReportSettings s;
    s.className = QString::fromLatin1(className);
    // The caption holds Chinese text and so needs UTF-8. The class and module names are plain
    // ASCII, for which Latin-1 is enough.
    s.caption = QString::fromUtf8(caption);
    s.moduleSql = QString::fromLatin1(moduleSql);
    s.viewType = viewType;
    s.sumFields = sums;
    // The two columns do separate jobs in TfrmStandardReport: periodColumn applies the default
    // month on opening, datePairColumn puts the date boxes on the panel. A caller may clear the
    // first and keep the second, as the two goods take totals at the end do.
    s.periodColumn = s.datePairColumn = QStringLiteral("OrderDate");
    return s;
}

QStringList fields(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

// A total that opens its detail on the row's key, carrying the listed boxes over.
void opens(StandardReportSettings &s, const char *detail, const char *key, const QList<CarriedValue> &rowValues = {})
{
    // OpenDrillDown tests detailClass first, so a report set up here opens its detail even if a
    // document class is set too.
    s.detailClass = QString::fromLatin1(detail);
    // The key serves twice: its value is read from the current row, and its name becomes the
    // column in the detail's condition unless keyExpression replaces it. With OrderNo and a row
    // holding A1 the detail is opened on " And OrderNo='A1'".
    s.keyColumn = QString::fromLatin1(key);
    s.carriedRowValues = rowValues;
}

CarriedValue carry(const char *from, const char *to)
{
    // What the first name means depends on the list it goes into: in carriedRowValues it is a
    // column of the current row, in carriedBoxes it is a box on the opening report. The second is
    // the object name of a box on the detail, and a carried row value with no such box is dropped
    // silently.
    return {QString::fromLatin1(from), QString::fromLatin1(to)};
}

// The take and return reports: total and detail of one document kind.
void materialPair(QList<StandardReportSettings> &out, const char *total, const char *totalCaption, const char *totalSql, const char *detail,
                  const char *detailCaption, const char *detailSql, const char *documentClass)
{
    // Total and detail share one box list, so a box added here appears on both, and for takes as
    // well as returns.
    const QList<ReportBox> boxes = {Box("suiEdtStore", "StoreName", TextEqual, "进货仓库名称", Store),
                                    Box("suiEdtDepartment", "DepartmentName", TextEqual, "部门名称", Department),
                                    Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号")};
    StandardReportSettings t = monthly(total, totalCaption, totalSql, 1, {});
    t.boxes = boxes;
    // No row values are listed, so the detail receives the order number as its condition and
    // nothing in its boxes.
    opens(t, detail, "OrderNo");
    StandardReportSettings d = monthly(detail, detailCaption, detailSql, 2, {});
    d.boxes = boxes;
    // Only the detail names a document: the total has a detail class, which wins in OpenDrillDown.
    d.documentClass = QString::fromLatin1(documentClass);
    out << t << d;
}

} // namespace

QList<StandardReportSettings> ProductionReports()
{
    // Detail reports are named by class string, so each name given to opens() must match the
    // className of a report in the list. A change to a class name has to be made in both places.
    QList<StandardReportSettings> out;
    const QList<ReportBox> goodsBoxes = {Box("suiEdtGoodsCode", "GoodsCode", TextEqual, "商品编号"),
                                         Box("suiEdtGoodsName", "GoodsName", TextEqual, "商品名称", Goods)};

    // This report lists OrderDate rows that open the plan document itself, while the goods total
    // below names neither a detail nor a document.
    StandardReportSettings planDetail = monthly("TfrmQrySCMPDetail", "主生产计划单汇总表", "SqlQrySCMPDetail", 2, fields({"GoodsCode", "Quantity", "ManuQuantity"}));
    planDetail.boxes = goodsBoxes;
    planDetail.documentClass = QStringLiteral("TfrmSCMPlan");
    StandardReportSettings planTotal = monthly("TfrmQrySCMPTotal", "主生产计划商品汇总表", "SqlQrySCMPTotal", 0, fields({"GoodsCode", "Quantity", "ManuQuantity"}));
    planTotal.boxes = goodsBoxes;

    // These are the order lines, the last report of the processing chain: drilling from here opens
    // the processing order document.
    StandardReportSettings manuLines =
        monthly("TfrmQrySCManuDetail_TT", "加工单明细表", "SqlQrySCManuDetail_TT", 2, fields({"OrderNo", "Quantity", "TakeQuantity", "UsedQty"}));
    manuLines.boxes = {Box("suiEdtOrderNo", "OrderNo", TextEqual, "单据编号")};
    manuLines.documentClass = QStringLiteral("TfrmSCManuOrder");
    // Despite its class name this is the total, one step above the "_TT" report. The goods and
    // department totals below open it in turn, so a user can go from a goods row to its orders,
    // then to the order lines, then to the document.
    StandardReportSettings manuTotal =
        monthly("TfrmQrySCManuDetail", "加工单汇总表", "SqlQrySCManuDetail", 1, fields({"OrderNo", "JGQuantity", "InStoreQty", "UnFinishQty"}));
    manuTotal.boxes = {Box("suiEdtGoodsCode", "GoodsCode", TextEqual, "商品编号"), Box("suiEdtGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
                       Box("suiEdtDepartment", "DepartmentName", TextEqual, "部门车间", Department),
                       Box("suiEdtOrderNo", "OrderNo", TextEqual, "单据编号")};
    opens(manuTotal, "TfrmQrySCManuDetail_TT", "OrderNo");
    // This carries the text typed in the total's own order box, not the number of the current row.
    // The row's number reaches the detail through the key.
    manuTotal.carriedBoxes = {carry("suiEdtOrderNo", "suiEdtOrderNo")};

    StandardReportSettings goodsIn = monthly("TfrmQrySCInStoreGoodsTotal", "商品生产入库汇总表", "SqlQrySCInStoreGoodsTotal", 1,
                                             fields({"GoodsCode", "JGQuantity", "InStoreQty", "UnFinishQty"}));
    goodsIn.boxes = goodsBoxes;
    // The key limits the first query of the order total to the row's goods. The code and name are
    // also written into its boxes, where they take effect when the user queries again.
    opens(goodsIn, "TfrmQrySCManuDetail", "GoodsCode", {carry("GoodsCode", "suiEdtGoodsCode"), carry("GoodsName", "suiEdtGoodsName")});
    StandardReportSettings depIn = monthly("TfrmQrySCInStoreDepTotal", "部门生产入库汇总表", "SqlQrySCInStoreDepTotal", 1,
                                           fields({"GoodsCode", "JGQuantity", "InStoreQty", "UnFinishQty"}));
    // takeDep below copies this list and binds query parameters to these object names. If a box is
    // renamed here, its parameter there silently becomes empty text, because a box that is not
    // found reads as empty.
    depIn.boxes = {Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"), Box("suiEdtGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
                   Box("suiEdtDepartment", "DepartmentName", TextEqual, "部门车间名称", Department),
                   Box("suiEdtDepartmentCode", "DepartmentCode", TextContains, "部门车间编号")};
    opens(depIn, "TfrmQrySCManuDetail", "GoodsCode",
          {carry("GoodsCode", "suiEdtGoodsCode"), carry("GoodsName", "suiEdtGoodsName"), carry("DepartmentName", "suiEdtDepartment")});

    StandardReportSettings inDetail = monthly("TfrmQrySCInStoreDetail", "生产验收入库明细表", "SqlSqySCInStoreDetail", 2, fields({"OrderNo", "Quantity"}));
    inDetail.boxes = {Box("suiEdtStore", "StoreName", TextEqual, "入库仓库名称", Store),
                      Box("suiEdtDepartment", "DepartmentName", TextEqual, "部门车间", Department),
                      Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号")};
    inDetail.documentClass = QStringLiteral("TfrmSCInStoreOrder");
    inDetail.costPriceFields = fields({"CKPrice", "CKAmount"});
    StandardReportSettings inTotal =
        monthly("TfrmQrySCInStoreTotal", "生产验收入库汇总表", "SqlQrySCInStoreTotal", 1, fields({"OrderNo", "Quantity", "CKAmount"}));
    inTotal.boxes = {Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号"), Box("suiEdtStore", "StoreName", TextEqual, "入库仓库名称", Store),
                     Box("suiEdtDepartment", "DepartmentName", TextEqual, "部门车间", Department)};
    // The amount is listed as a sum and as a cost price field; the two lists are handed to the
    // form separately, so a renamed column must be changed in both.
    inTotal.costPriceFields = fields({"CKAmount"});
    opens(inTotal, "TfrmQrySCInStoreDetail", "OrderNo",
          {carry("OrderNo", "suiEdtOrderNo"), carry("DepartmentName", "suiEdtDepartment"), carry("StoreName", "suiEdtStore")});

    out << planDetail << planTotal << manuLines << manuTotal << goodsIn << depIn << inDetail << inTotal;
    materialPair(out, "TfrmQryTakeMateriTotal", "领料单汇总表", "SQLQryTakeMateriTotal", "TfrmQryTakeMaterialDetail", "领料单明细表",
                 "SQLQryTakeMaterialDetail", "TfrmSCTakeMaterial");
    materialPair(out, "TfrmQryTakeReMaterialTotal", "退料单汇总表", "QryTakeReMaterialTotal", "TfrmQryTakeReMaterialDetail", "退料单明细表",
                 "SQLQryTakeReMaterialDetail", "TfrmReturnMaterial");

    StandardReportSettings need = monthly("TfrmQryMaterialAny", "物料需求分析", "SQLQryMaterialAny", 0, fields({"GoodsCode", "MaterialQty", "StQty", "DiffQty"}));
    need.boxes = {Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号")};
    out << need;

    // The material totals take the period and the boxes as parameters of their own query and open
    // on no period.
    using Source = QueryParam::Source;
    // Having any parameter at all switches the report to its own query path: the stored text runs
    // without an added condition, the advanced condition button is hidden, and both dates must be
    // chosen before a query. The names must match the parameters in the stored text.
    const QList<QueryParam> goodsParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                                           {QStringLiteral("EndDate"), Source::EndDate, {}},
                                           {QStringLiteral("GoodsCode"), Source::Box, QStringLiteral("suiEdtGoodsCode")},
                                           {QStringLiteral("GoodsName"), Source::Box, QStringLiteral("suiEdtGoodsName")}};
    StandardReportSettings takeGoods = monthly("TfrmQrySCTakeGoodsTotal", "商品领料汇总表", "SqlQrySCTakeGoodsTotal", 0,
                                               fields({"GoodsCode", "TakeQty", "ReturnQty", "UsedQty"}));
    // Only the default month is dropped. datePairColumn stays, so the date boxes that feed
    // BeginDate and EndDate are still on the panel.
    takeGoods.periodColumn.clear();
    takeGoods.boxes = {Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"), Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称", Goods)};
    takeGoods.queryParams = goodsParams;
    StandardReportSettings takeDep = monthly("TfrmQrySCTakeDepGoodsTotal", "部门车间领料汇总表", "SqlQrySCTakeDepGoodsTotal", 0,
                                             fields({"DepartmentName", "TakeQty", "ReturnQty", "UsedQty"}));
    takeDep.periodColumn.clear();
    takeDep.boxes = depIn.boxes;
    takeDep.queryParams = goodsParams;
    // The shared list was copied on the line above, so these two additions give this report six
    // parameters while takeGoods keeps four.
    takeDep.queryParams << QueryParam{QStringLiteral("DepartmentCode"), Source::Box, QStringLiteral("suiEdtDepartmentCode")}
                        << QueryParam{QStringLiteral("DepartmentName"), Source::Box, QStringLiteral("suiEdtDepartment")};
    out << takeGoods << takeDep;
    return out;
}

} // namespace tavro::reports
