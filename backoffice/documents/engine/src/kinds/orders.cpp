#include "orders.h"

#include "kindsupport.h"
#include "settlement.h"
#include "warehousesource.h"
#include "tavro/documents/postings.h"

namespace tavro::documents {

namespace {
namespace orders_private {

using kinds::isBlank;
using kinds::newNumber;
using kinds::refuse;

// The routines of one side, chosen once.
struct Side {
    OrderSide o;
    bool sale() const { return o.side == DocumentKind::Side::Sale; }

    QString modeName(int mode) const
    {
        switch (mode) {
        case 1: return QStringLiteral("清货");
        case 2: return o.prepayName;
        default: return QStringLiteral("货款结清");
        }
    }
    QString memo(bool red, const QString &no, int mode) const
    {
        // The sales order's red pre-receipt names the red copy as a plain sales order.
        const bool redPrefix = red && !(sale() && mode == 2);
        return (redPrefix ? QStringLiteral("由冲红") : QStringLiteral("由")) + o.caption + QStringLiteral("《") + no + QStringLiteral("》的<")
               + modeName(mode) + QStringLiteral(">方式生成");
    }
    void insertStock(const Session &s, const QString &src, const QString &newNo, const QString &memo) const
    {
        sale() ? InsertCKXSCheck(s, o.order, src, newNo, memo) : InsertCKJHCheck(s, o.order, src, newNo, memo);
    }
    void insertStockLines(const Session &s, const QString &src, const QString &newNo) const
    {
        sale() ? InsertCKXSCheckDetail(s, o.orderLines, o.orderCs, src, newNo) : InsertCKJHCheckDetail(s, o.orderLines, o.orderCs, src, newNo);
    }
    // The generated document's stock: into the store for a receipt (cost from its prices), out of
    // it for a delivery; then the order's fulfilment. The document is the order's lines and cells
    // with goods, copied, and stays so while approved: what it fulfils, and takes back, is the
    // order's own quantities, moved without matching its rows to the order's.
    void postStock(const Session &s, const QString &orderNo, const QString &no, bool undo) const
    {
        constexpr int kFulfilsNothing = 4;
        if (sale())
            ExecUpdateCKStock(s, no, o.stock, undo ? 0 : 1, 0, kFulfilsNothing, 4, QString());
        else
            ExecUpdateCKStock(s, no, o.stock, undo ? 1 : 0, 1, kFulfilsNothing, 4, QString(),
                              undo ? db::CostStep::Unapproval : db::CostStep::Approval);
        UpdateWholeOrderFinish(s, sale() ? 2 : 0, orderNo, !undo);
    }
    void execPay(const Session &s, const QString &no, int type, int qingKuan, int unCheck, int add, int getPay, const QString &man) const
    {
        sale() ? ExecUpdateXSPay(s, no, type, qingKuan, unCheck, add, getPay, man) : ExecUpdateJHPay(s, no, type, qingKuan, unCheck, add, getPay, man);
    }
    void insertPay(const Session &s, const QString &src, const QString &newNo, const QString &memo, int payType) const
    {
        sale() ? InsertXSReceive(s, o.order, src, newNo, memo, payType, true) : InsertJHPay(s, o.order, src, newNo, memo, payType, true);
    }
    void insertPayLine(const Session &s, const QString &src, const QString &payNo, const QString &paidNo) const
    {
        sale() ? InsertXSReceiveDetail(s, o.order, src, payNo, paidNo, QString(), true)
               : InsertJHPayDetail(s, o.order, src, payNo, paidNo, QString(), true);
    }
    void addStockPayment(const Session &s, const QString &no, double amount) const
    {
        sale() ? AddCKXSCheckPayment(s, no, amount, 0) : AddCKJHCheckPayment(s, no, amount, 0);
    }
    void partnerBalance(const Session &s, const QString &partner, bool advance, double amount) const
    {
        sale() ? UpdateClientBalance(s, partner, advance, amount, true) : UpdateSupplierBalance(s, partner, advance, amount, true);
    }
    // Money received raises the account, money paid lowers it.
    void accountBalance(const Session &s, const QString &account, double amount) const
    {
        UpdateAccountBalance(s, account, sale(), amount);
    }

    // ---- steps

    Invalid validate(const Document &d) const
    {
        using P = Invalid::Part;
        const Dataset &h = d.header();
        if (h.isEmpty() || isBlank(h, QStringLiteral("OrderNo")))
            return {QStringLiteral("单据编号不能为空！"), QStringLiteral("OrderNo")};
        if (isBlank(h, QStringLiteral("OrderDate")))
            return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
        if (isBlank(h, o.partnerField))
            return {o.partnerMissing, o.partnerField};
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        if ((mode == 1 || mode == 3) && isBlank(h, QStringLiteral("StoreNo")))
            return {QStringLiteral("清货或或货款结清时请选择仓库！"), QStringLiteral("StoreNo")};
        if (d.lines().isEmpty())
            return {QStringLiteral("单据明细不能为空！"), QString(), P::Lines};
        if (mode == 2 && isBlank(h, QStringLiteral("PreAmount")))
            return {QStringLiteral("预付时,请选输入预收额！"), QStringLiteral("RePayType")};
        if ((mode == 3 || mode == 2) && isBlank(h, QStringLiteral("RePayType")))
            return {QStringLiteral("货款结清或预收时,请选择结算帐户！"), QStringLiteral("RePayType")};
        return {};
    }

    // The receipt or delivery of modes 1 and 3: generated approved from the order and posted.
    QString generateStock(const Session &s, const QString &no, int mode) const
    {
        const QString r = newNumber(s, o.stock);
        insertStock(s, no, r, memo(false, no, mode));
        insertStockLines(s, no, r);
        UpdateOrderField(s, o.order, no, o.stockLink, r);
        postStock(s, no, r, false);
        return r;
    }

    void approve(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
        const double amount = d.header().value(0, QStringLiteral("Amount")).toDouble();
        if (mode == 1) {
            const QString r = generateStock(s, no, mode);
            execPay(s, r, 0, 0, 0, 1, 0, s.userName);
        } else if (mode == 2) {
            const QString p = newNumber(s, o.pay);
            insertPay(s, no, p, memo(false, no, mode), 2);
            UpdateOrderField(s, o.order, no, o.payLink, p);
            execPay(s, p, 1, 1, 0, 1, 1, s.userName);
        } else if (mode == 3) {
            const QString r = generateStock(s, no, mode);
            const QString p = newNumber(s, o.pay);
            insertPay(s, no, p, memo(false, no, mode), 1);
            insertPayLine(s, no, p, r);
            UpdateOrderField(s, o.order, no, o.payLink, p);
            UpdateOrderField(s, o.stock, r, o.payLink, p);
            execPay(s, p, 2, 1, 0, 1, 1, s.userName);
            addStockPayment(s, r, amount);
        }
    }

    // The red copy of the order: negated amounts and quantities under a new order number, with
    // its colour x size rows, so the reversal's stock moves goods and cells alike.
    QString makeRedCopy(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const QString red = newNumber(s, o.order);
        const QString day = s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        QMap<QString, QString> header{{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                                      {QStringLiteral("RedFlag"), QStringLiteral("1")},
                                      {QStringLiteral("RedMan"), QStringLiteral(":man")},
                                      {QStringLiteral("RedDate"), QStringLiteral("NULL")},
                                      {QStringLiteral("Memo"), QStringLiteral(":memo")},
                                      {QStringLiteral("FinishFlag"), QStringLiteral("0")},
                                      {QStringLiteral("HasRed"), QStringLiteral("0")}};
        for (const QString &f : o.negatedHeader)
            header.insert(f, QStringLiteral("-d.") + f);
        CopyDocumentRows(s, o.order, no, red, header,
                         {{QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), QStringLiteral("冲红单据[") + no + QLatin1Char(']')}});
        // The date is bound where the column's type decides: a cast in the copy would turn the
        // text into a number on the embedded engine.
        s.db().exec(QStringLiteral("UPDATE ") + o.order + QStringLiteral(" SET RedDate=:day WHERE OrderNo=:no"),
                    NamedParams{{QStringLiteral("day"), day}, {QStringLiteral("no"), red}});
        QMap<QString, QString> lines{{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                                     {o.doneQty, QStringLiteral("0")},
                                     {QStringLiteral("ReturnQty"), QStringLiteral("0")}};
        for (const QString &f : o.negatedLines)
            lines.insert(f, QStringLiteral("-d.") + f);
        CopyDocumentRows(s, o.orderLines, no, red, lines, {}, QStringLiteral("COALESCE(d.GoodsNo,'')<>''"));
        CopyDocumentRows(s, o.orderCs, no, red,
                         {{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                          {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")},
                          {o.doneQty, QStringLiteral("0")}});
        return red;
    }

    QString redReverse(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const Dataset &h = d.header();
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        const QString partner = h.value(0, o.partnerField).toString();
        const QString account = h.value(0, QStringLiteral("RePayType")).toString();
        const QString red = makeRedCopy(d);
        const double redAmount = -h.value(0, QStringLiteral("Amount")).toDouble();
        const double redPre = -h.value(0, QStringLiteral("PreAmount")).toDouble();
        const int jxFlag = sale() ? 2 : 0;

        // A 货款结清 settlement reversed on its own already gave the partner the goods to pay
        // again: the red receipt or delivery takes them off as a 清货 one does.
        const bool payReversed = mode == 3 && IsBillOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), no);
        QString redStock;
        if (mode == 1 || mode == 3) {
            // A receipt or delivery already reversed on its own is not reversed again, and the red
            // lines, of which nothing is taken then, are not fulfilled.
            if (!IsBillOrderFlagSet(s, o.stock, QStringLiteral("HasRed"), no)) {
                redStock = newNumber(s, o.stock);
                insertStock(s, red, redStock, memo(true, red, mode));
                insertStockLines(s, red, redStock);
                // The red copy's negative quantities: into the store for a receipt (at its
                // prices), out of it for a delivery; goods and colour x size stock alike.
                PostDetailStock(s, d.kind().moduleNo, o.order, o.orderLines, o.orderCs, red, sale() ? 1 : 0, !sale());
                if (mode == 1 || payReversed)
                    partnerBalance(s, partner, false, redAmount);
                SetOrderHasRed(s, o.stock, GetOrderFieldValue(s, o.order, o.stockLink, no));
                UpdateSourceOrderFinish(s, o.orderLines, o.orderCs, red, 0, jxFlag, 2);
            }
        }
        if (mode == 2 && !IsBillOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), no)) {
            const QString p = newNumber(s, o.pay);
            insertPay(s, red, p, memo(true, red, mode), 2);
            accountBalance(s, account, redPre);
            partnerBalance(s, partner, true, redPre);
            SetOrderHasRed(s, o.pay, GetOrderFieldValue(s, o.order, o.payLink, no));
        }
        if (mode == 3 && !payReversed) {
            const QString p = newNumber(s, o.pay);
            // Without a red receipt or delivery of this reversal the red payment collates the
            // order's own.
            const QString paid = redStock.isEmpty() ? GetOrderFieldValue(s, o.order, o.stockLink, no) : redStock;
            insertPay(s, red, p, memo(true, red, mode), 1);
            insertPayLine(s, red, p, paid);
            accountBalance(s, account, redAmount);
            if (!redStock.isEmpty())
                addStockPayment(s, redStock, redAmount);
            SetOrderHasRed(s, o.pay, GetOrderFieldValue(s, o.order, o.payLink, no));
        }
        return red;
    }

    // The receipt or delivery it generated, reversed with it unless reversed already, must not
    // leave the order with more returned than received (delivered).
    void refuseRedBelowReturned(Document &d) const
    {
        const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
        if (mode != 1 && mode != 3)
            return;
        const QString r = d.header().value(0, o.stockLink).toString();
        kinds::refuseWhileGeneratedCollated(d.session(), sale() ? kinds::salesMoney() : kinds::purchaseMoney(), r, true);
        if (!r.isEmpty() && !IsOrderFlagSet(d.session(), o.stock, QStringLiteral("HasRed"), r))
            kinds::refuseUndoBelowReturned(d.session(), sale() ? kinds::salesReturned() : kinds::purchaseReturned(), r, true);
    }

    void beforeUnapprove(Document &d) const
    {
        const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
        // The receipt or delivery it generated goes with it: not once reversed on its own, nor
        // while a payment collates it.
        if (mode == 1 || mode == 3) {
            kinds::refuseUnapprovalAfterGeneratedRed(d, o.stock, o.stockLink, o.stockCaption);
            const QString r = d.header().value(0, o.stockLink).toString();
            kinds::refuseWhileGeneratedCollated(d.session(), sale() ? kinds::salesMoney() : kinds::purchaseMoney(), r, false);
            // Past the refusal above, the generated document is reversed only where the order is
            // too. Its lines name this order alone, whose lock the action holds.
            const bool orderRed = d.header().value(0, QStringLiteral("HasRed")).toInt() == 1 || d.header().value(0, QStringLiteral("RedFlag")).toInt() == 1;
            if (!r.isEmpty() && !(orderRed && IsOrderFlagSet(d.session(), o.stock, QStringLiteral("HasRed"), r)))
                kinds::refuseUndoBelowReturned(d.session(), sale() ? kinds::salesReturned() : kinds::purchaseReturned(), r, false, true);
        }
        // In every mode, a receipt or delivery taken over from the order keeps it approved: its
        // own generated one (modes 1 and 3) goes with it.
        const QString generated = mode == 1 || mode == 3 ? d.header().value(0, o.stockLink).toString() : QString();
        if (kinds::fulfilledByOthers(d.session(), o.orderLines, o.doneQty, d.number(), o.stockLines, generated))
            refuse(o.doneRefusal);
    }

    void unapprove(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const Dataset &h = d.header();
        const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
        // The generated documents are deleted: their balances are taken back without a stamp,
        // and the order lets go of its links to them in one statement.
        QStringList links;
        if (mode == 1 || mode == 3) {
            const QString r = h.value(0, o.stockLink).toString();
            postStock(s, no, r, true);
            if (mode == 1)
                execPay(s, r, 0, 0, 1, 0, 0, QString());
            DeleteOrderRowsCS(s, o.stock, o.stockLines, o.stockCs, QStringLiteral("OrderNo"), r, true);
            links << o.stockLink;
        }
        if (mode == 2 || mode == 3) {
            const QString p = h.value(0, o.payLink).toString();
            if (IsOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), p)) {
                // Reversed on its own: the copy gave the partner back the goods' debt, which the
                // deleted receipt or delivery takes off again.
                kinds::deleteRedCopyOfGenerated(s, o.pay, o.payLines, no, p);
                if (mode == 3)
                    partnerBalance(s, h.value(0, o.partnerField).toString(), false, -h.value(0, QStringLiteral("Amount")).toDouble());
            } else {
                execPay(s, p, mode == 2 ? 1 : 2, 1, 1, 0, 1, QString());
                // The prepayment leaves the advance, which must still hold it.
                if (mode == 2)
                    RefuseAdvanceBelowZero(s, sale(), h.value(0, o.partnerField).toString(), h.value(0, QStringLiteral("PreAmount")).toDouble());
            }
            DeleteOrderRows(s, o.pay, o.payLines, QStringLiteral("OrderNo"), p, true);
            links << o.payLink;
        }
        UpdateOrderFields(s, o.order, no, links, QString());
    }
};

} // namespace orders_private
} // namespace

DocumentKind makeOrderKind(const OrderSide &side)
{
    using namespace orders_private;
    const auto sd = std::make_shared<Side>(Side{side});
    DocumentKind k;
    k.side = side.side;
    k.caption = side.caption;
    k.headerTable = side.order;
    k.lineTable = side.orderLines;
    k.csTable = side.orderCs;
    k.billName = side.order;
    k.headerRefs = {{side.partnerField, side.partnerTable, side.partnerField, side.partnerCaption},
                    {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                    {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
    k.linkFields = {side.stockLink, side.payLink};
    kinds::bindLife(k, sd);
    k.beforeRed = [sd](Document &d) { sd->refuseRedBelowReturned(d); };
    return k;
}

} // namespace tavro::documents
