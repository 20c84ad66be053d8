#include "kindsupport.h"

#include "tavro/database/stock.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/services/retail.h"

namespace tavro::documents {

namespace {
namespace costadjustment_private {

using namespace kinds;

Invalid validate(const Document &d)
{
    using P = Invalid::Part;
    if (Invalid i = firstBlank(d.header(), {{"OrderNo", "单据编号不能为空！"}, {"OrderDate", "开单日期不能为空！"}}); i.failed())
        return i;
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！ "), QString(), P::Lines};
    return {};
}

// The document's goods take, on approval, the new cost of their line (CkNPrice; a goods on more
// than one line, its first) on every stock row, with the stock value, and in the goods; then every
// sales line is re-costed. The approval keeps on its lines the goods' cost it found and the one it
// left (CostFound, CostLeft); the un-approval puts back the cost found, not the one the line was
// entered at (CKOPrice), which another approval may have moved since. A line approved before it
// kept the cost found goes back to CKOPrice. The goods' cost is written from the document:
// re-deriving it from the stock rows would refuse the whole approval as soon as any goods' rows
// disagree.
void writeCostPrices(Document &d, bool approve)
{
    const QString line = QStringLiteral("(SELECT %1 FROM CKAdjustPcDetail l WHERE l.OrderNo=:no AND l.GoodsNo=%2.GoodsNo ORDER BY l.SerialNo LIMIT 1)");
    const QString mine = QStringLiteral(" WHERE GoodsNo IN (SELECT GoodsNo FROM CKAdjustPcDetail WHERE OrderNo=:no AND GoodsNo IS NOT NULL)");
    const NamedParams p{{QStringLiteral("no"), d.number()}};
    const QString price = approve ? QStringLiteral("l.CkNPrice") : QStringLiteral("COALESCE(l.CostFound, l.CKOPrice)");
    if (approve) {
        // The cost found is the one written over: the goods records are locked first, in key
        // order, as every posting that moves the cost locks them.
        if (const QString lock = d.db().driver().lockRowsClause(); !lock.isEmpty())
            d.db().query(QStringLiteral("SELECT GoodsNo FROM JBGoods") + mine + QStringLiteral(" ORDER BY GoodsNo") + lock, p);
        db::keepGoodsCost(d.db(), d.kind().lineTable, QStringLiteral("CostFound"), p);
    }
    const QString stock = line.arg(price, QStringLiteral("CKCurrStore"));
    d.db().exec(QStringLiteral("UPDATE CKCurrStore SET CostPrice=%1, Amount=COALESCE(Quantity,0)*COALESCE(%1,0)").arg(stock) + mine, p);
    d.db().exec(QStringLiteral("UPDATE JBGoods SET CostPrice=%1").arg(line.arg(price, QStringLiteral("JBGoods"))) + mine, p);
    if (approve)
        db::keepGoodsCost(d.db(), d.kind().lineTable, QStringLiteral("CostLeft"), p);
    services::RecostSales(d.db());
}

} // namespace costadjustment_private
} // namespace

const DocumentKind &costAdjustmentKind()
{
    using namespace costadjustment_private;
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmCKAdjPrice");
        k.caption = QStringLiteral("成本调价单");
        k.formClass = QStringLiteral("TfrmCKAdjPrice");
        k.pickerClass = QStringLiteral("TfrmSelectCKAdjPrice");
        k.pickerSql = QStringLiteral("SQLSelectCKAdjPrice");
        k.pickerDetailSql = QStringLiteral("SQLSelectCKAdjPriceDetail");
        k.headerTable = QStringLiteral("CKAdjustPc");
        k.lineTable = QStringLiteral("CKAdjustPcDetail");
        k.billName = QStringLiteral("CKAdjustPc");
        k.mainSql = QStringLiteral("SQLCKAdjPrice");
        k.detailSql = QStringLiteral("SQLCKAdjPriceDetail");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
        k.quantityOpensMatrix = false;
        k.canRed = false;
        k.offersCopy = false;
        k.approvalPanel = false;
        k.validate = validate;
        k.approve = [](Document &d) { writeCostPrices(d, true); };
        k.unapprove = [](Document &d) { writeCostPrices(d, false); };
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
