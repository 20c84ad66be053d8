/*
 * Generates sales business from the stock an account set already holds, through the document
 * engine. Each pass of the loop takes client, store, settlement mode and goods from one running
 * number and saves and approves a sales order. Orders of mode 0 go on to a delivery, and every
 * other delivery, starting with the first, goes on to a return-in, an expense and a customer
 * receipt. The order of steps matters: later documents read the stored rows of earlier ones or
 * refer to them by number, so each is saved and approved before the next begins.
 */
#include "salesgen.h"

#include "tavro/documents/document.h"

#include <cmath>

namespace tavro::bench {

namespace {

// Returns the first column of each row as text, in query order; an empty list means the query
// found nothing.
QStringList salesKeys(Connection &c, const QString &sql, const Params &params = {})
{
    const Dataset rows = c.query(sql, params);
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

// Copies the lines and colour x size rows of a stored document into d, quantities scaled by
// share (rounded down, at least 1 per cell), each line naming the source line it takes over.
void takeOver(Connection &c, documents::Document &d, const QString &lines, const QString &cs, const QString &sourceNo, double share)
{
    const Dataset src = c.query(QStringLiteral("SELECT SerialNo, GoodsNo, Price, CKPrice FROM %1 WHERE OrderNo=? ORDER BY SerialNo").arg(lines),
                                Params{sourceNo});
    // Reads the cells of the whole source document at once; the loop below picks out those of each
    // line by SerialNo.
    const Dataset cells = c.query(QStringLiteral("SELECT SerialNo, ColorNo, SizeNo, Quantity FROM %1 WHERE OrderNo=? ORDER BY SerialNo, ColorNo, SizeNo").arg(cs),
                                  Params{sourceNo});
    Dataset &ls = d.lines();
    Dataset &cd = d.colorSize();
    for (int r = 0; r < src.rowCount(); ++r) {
        const int serial = src.value(r, QStringLiteral("SerialNo")).toInt();
        double qty = 0;
        for (int k = 0; k < cells.rowCount(); ++k) {
            if (cells.value(k, QStringLiteral("SerialNo")).toInt() != serial)
                continue;
            // With share 0.5 a cell of 5 gives 2, and a cell of 1 gives 1 instead of 0. The line
            // quantity is summed from these results, so it agrees with its cells: two cells of 3
            // make 1 + 1 = 2, not half of 6.
            const double q = qMax(1.0, std::floor(cells.value(k, QStringLiteral("Quantity")).toDouble() * share));
            qty += q;
            cd.append();
            cd.setValue(QStringLiteral("SerialNo"), r + 1);
            cd.setValue(QStringLiteral("ColorNo"), cells.value(k, QStringLiteral("ColorNo")));
            cd.setValue(QStringLiteral("SizeNo"), cells.value(k, QStringLiteral("SizeNo")));
            cd.setValue(QStringLiteral("Quantity"), q);
            cd.post();
        }
        const double price = src.value(r, QStringLiteral("Price")).toDouble();
        const double cost = src.value(r, QStringLiteral("CKPrice")).toDouble();
        ls.append();
        ls.setValue(QStringLiteral("SerialNo"), r + 1);
        ls.setValue(QStringLiteral("GoodsNo"), src.value(r, QStringLiteral("GoodsNo")));
        ls.setValue(QStringLiteral("Quantity"), qty);
        // The original price equals the selling price and the tax is zero, so SaleAmount and
        // Amount come out the same.
        ls.setValue(QStringLiteral("OrigPrice"), price);
        ls.setValue(QStringLiteral("Price"), price);
        ls.setValue(QStringLiteral("SaleAmount"), qty * price);
        ls.setValue(QStringLiteral("TaxAmount"), 0.0);
        ls.setValue(QStringLiteral("Amount"), qty * price);
        ls.setValue(QStringLiteral("CKPrice"), cost);
        ls.setValue(QStringLiteral("CKAmount"), qty * cost);
        ls.setValue(QStringLiteral("RelatedOrderNo"), sourceNo);
        ls.setValue(QStringLiteral("OrderSerialNo"), serial);
        ls.post();
    }
}

// A new warehouse sales document of that type (1 delivery, 2 return-in) and header.
void startWarehouseDocument(documents::Document &d, int type, const QString &client, const QString &store, const QString &source,
                            const QString &memo)
{
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(QStringLiteral("InOutTypeNo"), type);
    h.setValue(QStringLiteral("ClientNo"), client);
    h.setValue(QStringLiteral("StoreNo"), store);
    // A document without a source gets a null here, not an empty text; the return-in is made that
    // way and names its delivery only in the memo.
    h.setValue(QStringLiteral("BillOrderNo"), source.isEmpty() ? QVariant() : QVariant(source));
    h.setValue(QStringLiteral("Memo"), memo);
    h.post();
}

// Adds up the lines held in the document object, not stored rows, so it already works on a
// delivery that has not been saved.
double lineTotal(const documents::Document &d)
{
    double total = 0;
    for (int r = 0; r < d.lines().rowCount(); ++r)
        total += d.lines().value(r, QStringLiteral("Amount")).toDouble();
    return total;
}

} // namespace

GeneratedSales generateSalesOnExistingData(const documents::Session &s, int orders, int lines, const std::function<void()> &afterEach)
{
    Connection &c = s.db();
    GeneratedSales out;
    // Clients in use, leaving out the one numbered '0'. Like the accounts and stores below, the
    // list is read once and serves all orders.
    const QStringList clients = salesKeys(c, QStringLiteral("SELECT ClientNo FROM JBClient WHERE COALESCE(StopFlag,0)=0 AND ClientNo<>'0' ORDER BY ClientNo"));
    const QStringList accounts = salesKeys(c, QStringLiteral("SELECT AccSubjectNo FROM JBAccountDetail ORDER BY AccSubjectNo"));
    const QStringList stores = salesKeys(c, QStringLiteral("SELECT DISTINCT StoreNo FROM CKCurrStoreCS WHERE Quantity>=2 ORDER BY StoreNo"));
    // All three lists are indexed later, by remainder or through first(), so none may be empty;
    // the caller then gets an empty result.
    if (clients.isEmpty() || accounts.isEmpty() || stores.isEmpty())
        return out;
    // One order with the documents made from it.
    const auto generateOne = [&](int o) {
        // Store, client and mode all follow from o. With two stores, the mode 0 orders (o = 0, 4,
        // 8) all draw on the first one, and so do their deliveries.
        const QString store = stores[o % stores.size()];
        // Goods of the store with cells holding two pieces or more; one piece of each such cell.
        const Dataset goods = c.query(QStringLiteral("SELECT s.GoodsNo, g.CostPrice, g.SRefPrice FROM CKCurrStore s JOIN JBGoods g ON g.GoodsNo=s.GoodsNo "
                                                     "WHERE s.StoreNo=? AND COALESCE(g.StopFlag,0)=0 AND s.Quantity>=2 AND EXISTS "
                                                     "(SELECT 1 FROM CKCurrStoreCS y WHERE y.StoreNo=s.StoreNo AND y.GoodsNo=s.GoodsNo AND y.Quantity>=2) "
                                                     "ORDER BY s.GoodsNo"),
                                      Params{store});
        // Stock is queried anew for each order, so a store listed at the start may have no
        // suitable goods by now. Such an order is skipped and the loop goes on with the next.
        if (goods.isEmpty())
            return;
        const int mode = o % 4;
        documents::Document d(s, documents::salesOrderKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("ClientNo"), clients[o % clients.size()]);
        h.setValue(QStringLiteral("StoreNo"), store);
        h.setValue(QStringLiteral("SettleTypeFlag"), mode);
        // Only mode 2 carries an advance amount, a fixed 200.
        h.setValue(QStringLiteral("PreAmount"), mode == 2 ? 200.0 : 0.0);
        h.setValue(QStringLiteral("RePayType"), accounts.first());
        h.post();
        Dataset &ls = d.lines();
        Dataset &cd = d.colorSize();
        // Capping the lines at the number of goods keeps a goods from appearing twice in one
        // order, since the index below wraps around.
        for (int l = 0; l < qMin(lines, int(goods.rowCount())); ++l) {
            // Each order starts where the one before would have ended: with 10 lines and 25 goods,
            // order 2 takes indexes 20 to 24 and then 0 to 4.
            const int g = (o * lines + l) % goods.rowCount();
            const QString goodsNo = goods.value(g, QStringLiteral("GoodsNo")).toString();
            // The same limit of two pieces as in the EXISTS above, so a chosen goods has at least
            // one cell here, and selling one piece leaves one or more in it.
            const Dataset cells = c.query(QStringLiteral("SELECT ColorNo, SizeNo FROM CKCurrStoreCS WHERE StoreNo=? AND GoodsNo=? AND Quantity>=2 ORDER BY ColorNo, SizeNo"),
                                          Params{store, goodsNo});
            const double cost = goods.value(g, QStringLiteral("CostPrice")).toDouble();
            // Keeps the price at least 1 above cost: cost 50 with reference price 45 sells at 51,
            // with reference price 80 at 80.
            const double price = qMax(cost + 1, goods.value(g, QStringLiteral("SRefPrice")).toDouble());
            for (int k = 0; k < cells.rowCount(); ++k) {
                cd.append();
                cd.setValue(QStringLiteral("SerialNo"), l + 1);
                cd.setValue(QStringLiteral("ColorNo"), cells.value(k, 0));
                cd.setValue(QStringLiteral("SizeNo"), cells.value(k, 1));
                cd.setValue(QStringLiteral("Quantity"), 1);
                cd.post();
            }
            // One piece was entered per cell, so the number of cells is the line's quantity.
            const double qty = cells.rowCount();
            ls.append();
            ls.setValue(QStringLiteral("SerialNo"), l + 1);
            ls.setValue(QStringLiteral("GoodsNo"), goodsNo);
            ls.setValue(QStringLiteral("Quantity"), qty);
            ls.setValue(QStringLiteral("OrigPrice"), price);
            ls.setValue(QStringLiteral("Price"), price);
            ls.setValue(QStringLiteral("SaleAmount"), qty * price);
            ls.setValue(QStringLiteral("TaxAmount"), 0.0);
            ls.setValue(QStringLiteral("Amount"), qty * price);
            ls.setValue(QStringLiteral("CKPrice"), cost);
            ls.setValue(QStringLiteral("CKAmount"), qty * cost);
            ls.post();
        }
        d.save();
        d.approve();
        out.orders << d.number();
        // Orders of modes 1 to 3 end here, approved but without a delivery.
        if (mode != 0)
            return;

        // The order goes out through a warehouse delivery; every other one is paid at once.
        const QString client = h.value(0, QStringLiteral("ClientNo")).toString();
        documents::Document dl(s, documents::salesDeliveryKind());
        startWarehouseDocument(dl, 1, client, store, d.number(), QStringLiteral("由销售订单《") + d.number() + QStringLiteral("》生成"));
        Dataset &dh = dl.header();
        // Reads the order's lines back from its tables, which is why the order had to be saved
        // first. A share of 1.0 delivers it in full.
        takeOver(c, dl, QStringLiteral("XSOrderDetail"), QStringLiteral("XSOrderDetailCS"), d.number(), 1.0);
        // Counts the deliveries made before this one: the first is unpaid, the second paid, the
        // third unpaid. Orders that were skipped do not disturb the alternation.
        const bool paid = out.deliveries.size() % 2 == 1;
        if (paid) {
            const double total = lineTotal(dl);
            dh.setValue(0, QStringLiteral("CollateType"), 1);
            dh.setValue(0, QStringLiteral("RePayType"), accounts.first());
            // Collected and paid amounts are both the full total, and they must be in the header
            // before the delivery is saved.
            dh.setValue(0, QStringLiteral("PatchAmount"), total);
            dh.setValue(0, QStringLiteral("ThisPayAmount"), total);
        }
        dl.save();
        dl.approve();
        out.deliveries << dl.number();
        if (paid)
            return;

        // One piece of an unpaid delivery comes back: its first cell's goods.
        documents::Document ri(s, documents::salesDeliveryKind());
        startWarehouseDocument(ri, 2, client, store, QString(), QStringLiteral("客户退回《") + dl.number() + QStringLiteral("》的一件货品"));
        // Takes the first stored cell of the approved delivery by line, colour and size, with the
        // price and cost of its line, so the piece comes back at what it was sold for.
        const Dataset back = c.query(QStringLiteral("SELECT l.GoodsNo, l.Price, l.CKPrice, cs.ColorNo, cs.SizeNo FROM CKXSCheckDetail l "
                                                    "JOIN CKXSCheckDetailCS cs ON cs.OrderNo=l.OrderNo AND cs.SerialNo=l.SerialNo "
                                                    "WHERE l.OrderNo=? ORDER BY l.SerialNo, cs.ColorNo, cs.SizeNo LIMIT 1"),
                                     Params{dl.number()});
        if (back.isEmpty())
            return;
        const double backPrice = back.toDouble(QStringLiteral("Price"));
        ri.colorSize().append();
        ri.colorSize().setValue(QStringLiteral("SerialNo"), 1);
        ri.colorSize().setValue(QStringLiteral("ColorNo"), back.value(0, QStringLiteral("ColorNo")));
        ri.colorSize().setValue(QStringLiteral("SizeNo"), back.value(0, QStringLiteral("SizeNo")));
        ri.colorSize().setValue(QStringLiteral("Quantity"), 1);
        ri.colorSize().post();
        Dataset &rl = ri.lines();
        rl.append();
        rl.setValue(QStringLiteral("SerialNo"), 1);
        rl.setValue(QStringLiteral("GoodsNo"), back.value(0, QStringLiteral("GoodsNo")));
        // With a quantity of 1, the amounts below are simply the price and the cost.
        rl.setValue(QStringLiteral("Quantity"), 1);
        rl.setValue(QStringLiteral("OrigPrice"), backPrice);
        rl.setValue(QStringLiteral("Price"), backPrice);
        rl.setValue(QStringLiteral("SaleAmount"), backPrice);
        rl.setValue(QStringLiteral("TaxAmount"), 0.0);
        rl.setValue(QStringLiteral("Amount"), backPrice);
        rl.setValue(QStringLiteral("CKPrice"), back.value(0, QStringLiteral("CKPrice")));
        rl.setValue(QStringLiteral("CKAmount"), back.toDouble(QStringLiteral("CKPrice")));
        rl.post();
        ri.save();
        ri.approve();
        out.returnIns << ri.number();

        // The delivery charges the business paid for the client, and a receipt of half the delivery.
        if (const QString item = salesKeys(c, QStringLiteral("SELECT ExpenseNo FROM JBExpense ORDER BY CASE WHEN ExpenseName='快递费' THEN 0 ELSE 1 END, ExpenseNo LIMIT 1")).value(0); !item.isEmpty()) {
            documents::Document ex(s, documents::salesExpenseKind());
            ex.newDocument();
            ex.header().setValue(QStringLiteral("ClientNo"), client);
            ex.header().setValue(QStringLiteral("ExpenseType"), QStringLiteral("我方垫付"));
            ex.header().setValue(QStringLiteral("CollateType"), 0);
            ex.header().setValue(QStringLiteral("Memo"), QStringLiteral("代垫快递费"));
            ex.header().post();
            ex.lines().append();
            ex.lines().setValue(QStringLiteral("SerialNo"), 1);
            ex.lines().setValue(QStringLiteral("ExpenseNo"), item);
            ex.lines().setValue(QStringLiteral("Amount"), 30.0);
            ex.lines().post();
            ex.save();
            ex.approve();
            out.expenses << ex.number();
        }
        // A receipt of half the delivery, the returned piece set off against it: both leave the
        // client's open documents settled as far as the receipt says.
        const double total = lineTotal(dl);
        // Half is rounded down and used only if it exceeds the returned piece. A total of 301 with
        // a piece of 50 gives 150; two pieces of 80 give 80, which is not more than 80, so the
        // whole 160 is taken.
        const double half = std::floor(total / 2) > backPrice ? std::floor(total / 2) : total;
        documents::Document rc(s, documents::customerReceiptKind());
        rc.newDocument();
        Dataset &ch = rc.header();
        ch.setValue(QStringLiteral("ClientNo"), client);
        ch.setValue(QStringLiteral("PayType"), 1);
        ch.setValue(QStringLiteral("RePayType"), accounts.first());
        // Must equal the sum of the two lines below: 150 for the delivery less 50 for the return
        // makes a receipt of 100.
        ch.setValue(QStringLiteral("Amount"), half - backPrice);
        ch.post();
        // The return-in enters with a negative amount, which sets it off against the delivery.
        // Both are named by number, so the receipt has to come last.
        const QList<QPair<QString, double>> collated{{dl.number(), half}, {ri.number(), -backPrice}};
        for (int k = 0; k < collated.size(); ++k) {
            rc.lines().append();
            rc.lines().setValue(QStringLiteral("SerialNo"), k + 1);
            rc.lines().setValue(QStringLiteral("PayOrderNo"), collated[k].first);
            rc.lines().setValue(QStringLiteral("TableType"), 1);
            rc.lines().setValue(QStringLiteral("NowCollated"), collated[k].second);
            rc.lines().setValue(QStringLiteral("Adjust"), 0.0);
            rc.lines().setValue(QStringLiteral("Amount"), collated[k].second);
            rc.lines().post();
        }
        rc.save();
        rc.approve();
        out.receipts << rc.number();
    };
    for (int o = 0; o < orders; ++o) {
        generateOne(o);
        // Runs for skipped orders too, so the callback count always matches `orders`; a caller
        // that gives each order a date slot relies on that. An empty function is passed over.
        if (afterEach)
            afterEach();
    }
    return out;
}

} // namespace tavro::bench
