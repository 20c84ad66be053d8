#include "kindsupport.h"

#include "tavro/database/stock.h"
#include "tavro/documents/webshopkinds.h"

namespace tavro::documents {

namespace {
namespace webshopkinds_private {

using namespace kinds;

Invalid validate(const Document &d)
{
    if (Invalid i = firstBlank(d.header(), {{"OrderNo", "单据编号不能为空！"}, {"OrderDate", "开单日期不能为空！"}, {"ClientNo", "客户不能为空！"}});
        i.failed())
        return i;
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！"), QString(), Invalid::Part::Lines};
    return {};
}

// The red copy negates amounts and quantities; its number comes from the kind's own counter.
QString makeRed(Document &d, const QString &shopId)
{
    const QString header = d.kind().headerTable;
    return makeRedCopy(d.session(), {header,
            header + QStringLiteral("Detail"),
            header + QStringLiteral("DetailCS"),
            QStringLiteral("GoodsNo"),
            {QStringLiteral("Amount"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"), QStringLiteral("CKAmount"),
             QStringLiteral("ShippingFee"), QStringLiteral("MoneyPaid")},
            {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"),
             QStringLiteral("CKAmount")},
            // The shop's identifier stays with the document taken over: it marks the next download.
            {shopId},
            d.kind().billName}, d.number());
}

// A delivery the download took over: its goods left the shop's store as it came down.
bool downloaded(const Document &d)
{
    return !d.db().scalar(QStringLiteral("SELECT B2CDeliveryid FROM B2CCKXSCheck WHERE OrderNo=?"), Params{d.number()}).isNull();
}

// Goods, colour, size and quantity of each cell of a delivery (a line without cells as itself),
// sorted.
QStringList deliveredCells(const Dataset &lines, const Dataset &cs)
{
    QStringList out;
    const QString serialF = QStringLiteral("SerialNo"), goodsF = QStringLiteral("GoodsNo"), qtyF = QStringLiteral("Quantity");
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVariant serial = lines.value(r, serialF);
        const QString goods = lines.value(r, goodsF).toString();
        bool cells = false;
        for (int c = 0; c < cs.rowCount(); ++c) {
            if (cs.value(c, serialF).toInt() != serial.toInt())
                continue;
            cells = true;
            out << QStringList{goods, cs.value(c, QStringLiteral("ColorNo")).toString(), cs.value(c, QStringLiteral("SizeNo")).toString(),
                               QString::number(cs.value(c, qtyF).toDouble())}
                       .join(QLatin1Char('|'));
        }
        if (!cells)
            out << goods + QStringLiteral("|||") + QString::number(lines.value(r, qtyF).toDouble());
    }
    out.sort();
    return out;
}

// The goods, quantities and store of a delivery taken over are what the shop sent and the download
// took out of stock: neither they change nor the delivery goes, which would leave the store
// without the document that explains it; a red reversal brings the goods back where they left.
// Its shop number marks it as taken over (and the shop's delivery as downloaded), and its day is
// the day the goods left: they stay too.
void refuseChangedDownload(Document &d)
{
    if (d.editState() == Document::EditState::New || !downloaded(d))
        return;
    const Params no{d.number()};
    const Dataset stored = d.db().query(QStringLiteral("SELECT StoreNo, B2CDeliveryid, OrderDate FROM B2CCKXSCheck WHERE OrderNo=?"), no);
    const Dataset &h = d.header();
    if (h.value(0, QStringLiteral("StoreNo")).toString() != stored.text(QStringLiteral("StoreNo")))
        refuse(QStringLiteral("该单由网店下载生成，仓库不能修改！"));
    if (h.toDateTime(QStringLiteral("OrderDate")).date() != stored.toDateTime(QStringLiteral("OrderDate")).date())
        refuse(QStringLiteral("该单由网店下载生成，日期不能修改！"));
    if (h.isNull(QStringLiteral("B2CDeliveryid"))
        || h.value(0, QStringLiteral("B2CDeliveryid")).toLongLong() != stored.value(0, QStringLiteral("B2CDeliveryid")).toLongLong())
        refuse(QStringLiteral("该单由网店下载生成，网店发货单号不能修改！"));
    const Dataset lines = d.db().query(QStringLiteral("SELECT SerialNo, GoodsNo, Quantity FROM B2CCKXSCheckDetail WHERE OrderNo=?"), no);
    const Dataset cs = d.db().query(QStringLiteral("SELECT SerialNo, ColorNo, SizeNo, Quantity FROM B2CCKXSCheckDetailCS WHERE OrderNo=?"), no);
    if (deliveredCells(lines, cs) != deliveredCells(d.lines(), d.colorSize()))
        refuse(QStringLiteral("该单由网店下载生成，商品和数量不能修改！"));
}

void refuseDeletedDownload(Document &d)
{
    if (downloaded(d))
        refuse(QStringLiteral("该单由网店下载生成，不能删除，请冲红！"));
}

// Header and lines of a web-shop document over its three tables, keyed by OrderNo.
DocumentKind webShopKind(const char *header, const char *moduleNo, const char *caption, const char *sqlName, const char *billName)
{
    DocumentKind k;
    const QString table = QString::fromLatin1(header);
    const QString sql = QStringLiteral("SQL") + QString::fromLatin1(sqlName);
    k.moduleNo = QString::fromLatin1(moduleNo);
    k.caption = QString::fromUtf8(caption);
    k.formClass = QLatin1Char('T') + k.moduleNo;
    k.pickerClass = QStringLiteral("TfrmSelect") + QString::fromLatin1(sqlName);
    k.pickerSql = QStringLiteral("SQLSelect") + QString::fromLatin1(sqlName);
    k.pickerDetailSql = k.pickerSql + QStringLiteral("Detail");
    // No side: the shop priced the lines, and neither approval nor un-approval posts anything.
    k.headerTable = table;
    k.lineTable = table + QStringLiteral("Detail");
    k.csTable = table + QStringLiteral("DetailCS");
    k.billName = QString::fromLatin1(billName);
    k.mainSql = sql;
    k.detailSql = sql + QStringLiteral("Detail");
    k.detailCsSql = sql + QStringLiteral("DetailCS");
    k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("SaleAmount"), QStringLiteral("TaxAmount"),
                      QStringLiteral("Amount")};
    k.headerRefs = {{QStringLiteral("ClientNo"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("客户")},
                    {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")}};
    k.headerSums = {{QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")},
                    {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")},
                    {QStringLiteral("Amount"), QStringLiteral("Amount")},
                    {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    k.validate = validate;
    k.redReverse = [](Document &d) { return makeRed(d, QStringLiteral("B2COrderId")); };
    k.takenOverIds = {QStringLiteral("B2COrderId")};
    return k;
}

} // namespace webshopkinds_private
} // namespace

const DocumentKind &webShopOrderKind()
{
    using namespace webshopkinds_private;
    static const DocumentKind kind = webShopKind("B2COrder", "frmB2COrder", "商城订单", "B2COrder", "B2COrder");
    return kind;
}

const DocumentKind &webShopDeliveryKind()
{
    using namespace webshopkinds_private;
    static const DocumentKind kind = [] {
        DocumentKind k = webShopKind("B2CCKXSCheck", "frmB2CXSCheck", "商城发货单", "B2CXSCheck", "B2CXSCheck");
        k.takenOverIds = {QStringLiteral("B2CDeliveryid")};
        k.beforeSave = refuseChangedDownload;
        k.beforeDelete = refuseDeletedDownload;
        k.redReverse = [](Document &d) {
            const QString red = makeRed(d, QStringLiteral("B2CDeliveryid"));
            // Only a delivery the download took over left its store (one entered here moved
            // nothing): the red copy's negated quantities go back into that store.
            db::StockPosting p;
            p.lines = QStringLiteral("B2CCKXSCheckDetail");
            p.cs = QStringLiteral("B2CCKXSCheckDetailCS");
            p.orderNo = red;
            p.storeNo = d.header().value(0, QStringLiteral("StoreNo")).toString();
            p.sign = -1;
            if (!d.header().isNull(QStringLiteral("B2CDeliveryid")))
                db::postStock(d.db(), p);
            return red;
        };
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
