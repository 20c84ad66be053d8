#include "stockdocs.h"

#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"

namespace tavro::documents {

using namespace stock;

namespace {
namespace stockkits_private {

// The assembled goods of a stored kit document: what its header names.
struct Kit {
    QString goodsNo, goodsName, storeNo, colorNo, sizeNo;
    double quantity = 0, price = 0;
};

Kit readKit(const Session &s, const QString &table, const QString &orderNo)
{
    const Dataset h = s.db().query(QStringLiteral("SELECT a.GoodsNo, g.GoodsName, a.StoreNo, a.ColorNo, a.SizeNo, a.Quantity, a.CKPrice FROM %1 a "
                                                  "LEFT JOIN JBGoods g ON g.GoodsNo=a.GoodsNo WHERE a.OrderNo=?")
                                       .arg(table),
                                   Params{orderNo});
    Kit k;
    if (h.isEmpty())
        return k;
    k.goodsNo = h.text(QStringLiteral("GoodsNo"));
    k.goodsName = h.text(QStringLiteral("GoodsName"));
    k.storeNo = h.text(QStringLiteral("StoreNo"));
    // A kit saved without colour or size is kept in the generic ones.
    k.colorNo = h.text(QStringLiteral("ColorNo")).isEmpty() ? QStringLiteral("001") : h.text(QStringLiteral("ColorNo"));
    k.sizeNo = h.text(QStringLiteral("SizeNo")).isEmpty() ? QStringLiteral("001") : h.text(QStringLiteral("SizeNo"));
    k.quantity = h.toDouble(QStringLiteral("Quantity"));
    k.price = h.toDouble(QStringLiteral("CKPrice"));
    return k;
}

// The assembled goods into (delta > 0) or out of the store: goods total and its colour x size
// cell together. An issue that would leave the store negative is refused while the account set
// forbids negative stock, naming the goods and its stock.
void moveKit(const Session &s, const Kit &k, double delta)
{
    const ProcedureCall r = s.db().call(QStringLiteral("P_InOutCurrStock"),
                                        Params{k.goodsNo, k.storeNo, std::abs(delta), s.minusStorage ? 0 : 1, delta < 0 ? 1 : 0});
    if (!s.minusStorage && !r.outputs.isEmpty() && r.outputs.at(0).toInt() == 1)
        refuse(negativeIssueText(k.goodsName, r.outputs.value(1).toDouble()));
    AddStockColorSize(s, k.goodsNo, k.storeNo, k.colorNo, k.sizeNo, std::abs(delta), delta < 0);
}

// Assembly (sign +1: components out, kit in) and disassembly (-1: kit out, components in), for
// approval (orderNo the document) or red reversal (orderNo its red copy, negative quantities).
void postKit(Document &d, const QString &orderNo, bool assembly, bool undo)
{
    const Session &s = d.session();
    const Kit k = readKit(s, d.kind().headerTable, orderNo);
    const double kitDelta = (assembly ? k.quantity : -k.quantity) * (undo ? -1 : 1);
    // Only the assembly values its kit, from the components' cost; the cost reads the stock
    // before the kit moves.
    if (assembly)
        db::postKitCost(s.db(), d.kind().headerTable, orderNo, undo ? -1 : 1,
                        orderNo != d.number() ? db::CostStep::Average : undo ? db::CostStep::Unapproval : db::CostStep::Approval);
    const int componentSign = (assembly ? -1 : 1) * (undo ? -1 : 1);
    // Issues first: a refusal then finds every receipt unwritten.
    if (kitDelta < 0) {
        moveKit(s, k, kitDelta);
        postLines(s, d.kind(), orderNo, k.storeNo, componentSign, false);
    } else {
        postLines(s, d.kind(), orderNo, k.storeNo, componentSign, false);
        moveKit(s, k, kitDelta);
    }
}

Invalid validateKit(const Document &d, const QString &word)
{
    const Invalid i = validatePlain(d, word + QStringLiteral("仓库不能为空！ "));
    if (i.failed())
        return i;
    const Dataset &h = d.header();
    if (isBlank(h, QStringLiteral("GoodsNo")))
        return {word + QStringLiteral("商品不能为空！ "), QStringLiteral("GoodsName")};
    if (isBlank(h, QStringLiteral("Quantity")))
        return {word + QStringLiteral("数量不能为空！ "), QStringLiteral("Quantity")};
    return noLines(d);
}

// The kit's cost price from its components, whatever entered them: the lines' cost amounts (the
// header's CKAmount, summed at save) per kit; with no quantity (zero at the quantity precision)
// the price stays as it is.
void kitCostFromComponents(Document &d)
{
    Dataset &h = d.header();
    if (h.isEmpty() || db::QuantityIsZero(h.value(0, QStringLiteral("Quantity")).toDouble()))
        return;
    double sum = 0;
    for (int r = 0; r < d.lines().rowCount(); ++r)
        sum += d.lines().value(r, QStringLiteral("CKAmount")).toDouble();
    h.setValue(0, QStringLiteral("CKPrice"), sum / h.value(0, QStringLiteral("Quantity")).toDouble());
}

DocumentKind makeKitKind(bool assembly)
{
    StockDoc sd = assembly ? describe("CKCombine", "frmCKCombine", "组装单", "TfrmCKCombine", "TfrmSelectCKCombine", "SQLSelectCKCombine",
                                      "SQLSelectCKCombineDetail")
                           : describe("CKDepart", "frmCKDepart", "拆卸单", "TfrmCKDepart", "TfrmSelectCKDepart", "SelectSQLCKDepart",
                                      "SelectSQLCKDepartDetail");
    DocumentKind k = makeStockKind(sd);
    // These two stamp their approval in the frame, as they post line by line.
    k.frameStamps = true;
    k.headerRefs << DocumentKind::Reference{QStringLiteral("GoodsNo"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), QStringLiteral("商品")};
    const QString word = assembly ? QStringLiteral("组装") : QStringLiteral("拆卸");
    k.validate = [word](const Document &d) { return validateKit(d, word); };
    k.prepareSave = kitCostFromComponents;
    k.approve = [assembly](Document &d) { postKit(d, d.number(), assembly, false); };
    k.unapprove = [assembly](Document &d) { postKit(d, d.number(), assembly, true); };
    k.redReverse = [assembly](Document &d) {
        const QString red = makeRedCopy(d, {QStringLiteral("CKAmount"), QStringLiteral("Quantity")},
                                        {QStringLiteral("Quantity"), QStringLiteral("CKAmount")});
        postKit(d, red, assembly, false);
        return red;
    };
    return k;
}

} // namespace stockkits_private
} // namespace

const DocumentKind &assemblyKind()
{
    using namespace stockkits_private;
    static const DocumentKind kind = makeKitKind(true);
    return kind;
}

const DocumentKind &disassemblyKind()
{
    using namespace stockkits_private;
    static const DocumentKind kind = makeKitKind(false);
    return kind;
}

} // namespace tavro::documents
