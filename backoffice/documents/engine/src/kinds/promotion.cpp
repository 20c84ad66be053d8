/*
 * Builds the one DocumentKind that describes a promotion plan: its tables, queries and windows,
 * and the functions that check and post it. validate() looks at the header and lines held in the
 * document and returns the first problem found, while approve() and unapprove() post to the goods
 * through the retail services by document number. CXFlag, the promotion kind, steers both the
 * checks and the extra step at approval.
 */
#include "kindsupport.h"

#include "tavro/documents/retailkinds.h"
#include "tavro/services/retail.h"

namespace tavro::documents {

namespace {
namespace promotion_private {

using namespace kinds;

// The kinds whose parameters are a threshold and a gift: buy-n-get, spend-get-money,
// spend-get-discount and spend-add-money-get-gift.
bool needsThreshold(int kind)
{
    // For these kinds validate() cuts CXQty and GiftQty to whole numbers: 1.9 counts as 1 and
    // passes. Other kinds, such as 1, may leave both at zero.
    return kind == 3 || kind == 4 || kind == 5 || kind == 10;
}

Invalid validate(const Document &d)
{
    using P = Invalid::Part;
    const Dataset &h = d.header();
    if (Invalid i = firstBlank(h, {{"OrderNo", "单据编号不能为空！"}, {"BeginDate", "开始日期不能为空！"}, {"EndDate", "结束日期不能为空！"}}); i.failed())
        return i;
    const int kind = h.value(0, QStringLiteral("CXFlag")).toInt();
    // toInt() gives 0 for a blank or non-numeric CXFlag, so 0 stands for no choice made.
    if (kind == 0)
        return {QStringLiteral("促销方式不能空！"), QStringLiteral("CXFlag")};
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！"), QString(), P::Lines};
    // The parameters count as whole numbers: 0.5 pieces or yuan is no threshold.
    if (needsThreshold(kind)
        && (qint64(h.value(0, QStringLiteral("CXQty")).toDouble()) == 0 || qint64(h.value(0, QStringLiteral("GiftQty")).toDouble()) == 0))
        return {QStringLiteral("买赠促销时，买赠方式不能空！"), QStringLiteral("CXQty")};
    // Runs last because it needs a chosen kind and at least one line; an empty text means no
    // fault.
    if (const QString fault = services::PromotionPriceFault(kind, d.lines()); !fault.isEmpty())
        return {fault, QStringLiteral("SalesPrice"), P::Lines};
    return {};
}

void approve(Document &d)
{
    const int kind = d.header().value(0, QStringLiteral("CXFlag")).toInt();
    if (kind == 4 || kind == 10) {
        // The organ with the lowest OrganNO is used for the gift goods, which are ensured before
        // the promotion is written to the goods.
        const QString organ = d.db().scalar(QStringLiteral("SELECT OrganCode FROM JBOrgan ORDER BY OrganNO LIMIT 1")).toString();
        services::EnsurePromotionGiftGoods(d.db(), organ);
    }
    services::WritePromotionToGoods(d.db(), d.number(), true);
}

void unapprove(Document &d)
{
    services::WritePromotionToGoods(d.db(), d.number(), false);
}

} // namespace promotion_private
} // namespace

const DocumentKind &promotionKind()
{
    using namespace promotion_private;
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmQTCXOrder");
        k.caption = QStringLiteral("促销方案设置");
        k.formClass = QStringLiteral("TfrmQTCXOrder");
        k.pickerClass = QStringLiteral("TfrmSelectCXOrder");
        k.pickerSql = QStringLiteral("SQLSelectQTCXOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectQTCXOrderDetail");
        k.headerTable = QStringLiteral("QTCXOrder");
        k.lineTable = QStringLiteral("QTCXOrderDetail");
        k.billName = QStringLiteral("QTCXOrder");
        k.mainSql = QStringLiteral("SQLQTCXOrder");
        k.detailSql = QStringLiteral("SQLQTCXOrderDetail");
        k.quantityOpensMatrix = false;
        // The goods' reference purchase price is shown beside the promotion's prices.
        k.buyPriceFields = {QStringLiteral("BRefPrice")};
        // No red copy is offered, so unapprove() is the way this kind takes a promotion back from
        // the goods.
        k.canRed = false;
        k.offersCopy = false;
        k.validate = validate;
        k.approve = approve;
        k.unapprove = unapprove;
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
