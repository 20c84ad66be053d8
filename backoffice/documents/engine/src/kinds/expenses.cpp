#include "expenses.h"

#include "kindsupport.h"
#include "settlement.h"
#include "tavro/documents/postings.h"

namespace tavro::documents {

namespace {
namespace expenses_private {

using kinds::isBlank;
using kinds::refuse;

const QString kOtherPaid = QStringLiteral("对方垫付");
const QString kWePaid = QStringLiteral("我方垫付");

struct Expense {
    ExpenseSide o;
    bool sale() const { return o.side == DocumentKind::Side::Sale; }

    // The stored header values the postings need; the window may show the document through a
    // query without them.
    struct Stored {
        QString partner, account, payNo, type;
        bool collate = false;
        double amount = 0;
    };
    Stored readStored(const Session &s, const QString &no) const
    {
        const Dataset d = s.db().query(QStringLiteral("SELECT %1 AS Partner, RePayType, %2 AS PayNo, ExpenseType, CollateType, "
                                                      "COALESCE(Amount,0) AS Amount FROM %3 WHERE OrderNo=?")
                                           .arg(o.partnerField, o.link, o.header),
                                       Params{no});
        Stored st;
        if (d.isEmpty())
            return st;
        st.partner = d.text(QStringLiteral("Partner"));
        st.account = d.text(QStringLiteral("RePayType"));
        st.payNo = d.text(QStringLiteral("PayNo"));
        st.type = d.text(QStringLiteral("ExpenseType")).trimmed();
        st.collate = d.toInt(QStringLiteral("CollateType")) != 0;
        st.amount = d.toDouble(QStringLiteral("Amount"));
        return st;
    }

    // +1 when the expense raises the partner's balance, -1 when it lowers it, 0 for an own cost.
    int direction(const QString &type) const
    {
        const QString other = o.raising == kOtherPaid ? kWePaid : kOtherPaid;
        return type == o.raising ? 1 : type == other ? -1 : 0;
    }

    QString memo(bool red, const QString &no, const QString &type) const
    {
        return (red ? QStringLiteral("由冲红") : QStringLiteral("由")) + o.caption + QStringLiteral("《") + no + QStringLiteral("》")
               + (type == kWePaid ? o.wePaidMemo : o.otherPaidMemo);
    }

    void partnerBalance(const Session &s, const QString &partner, double amount) const
    {
        sale() ? UpdateClientBalance(s, partner, false, amount, true) : UpdateSupplierBalance(s, partner, false, amount, true);
    }

    // The payment or receipt of the expense (or its red copy) src settling amount at once; money
    // goes out of the account for a cost that raised the partner's balance on the purchase side,
    // comes in for one on the sales side.
    QString settle(const Session &s, const QString &src, const Stored &st, int g, double amount, const QString &text) const
    {
        return kinds::settleItself(s, o.side, o.header, src, text, g > 0, st.account, o.accountSign * g > 0, amount);
    }

    // ---- steps

    Invalid validate(const Document &d) const
    {
        const Dataset &h = d.header();
        if (const Invalid blank = kinds::firstBlank(h, {{"OrderNo", "单据编号不能为空！"}, {"OrderDate", "开单日期不能为空！"}}); blank.failed())
            return blank;
        if (isBlank(h, o.partnerField))
            return {o.partnerMissing, o.partnerField};
        if (const Invalid blank = kinds::firstBlank(h, {{"ExpenseType", "费用类型不能为空！ "}}); blank.failed())
            return blank;
        if (d.lines().isEmpty())
            return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
        if (kinds::collateWithoutAccount(h))
            return {QStringLiteral("结款时,请选择结算帐户！ "), QStringLiteral("RePayType")};
        return {};
    }

    void approve(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const Stored st = readStored(s, no);
        const int g = direction(st.type);
        if (!st.collate) {
            if (g != 0)
                partnerBalance(s, st.partner, g * st.amount);
            return;
        }
        // Settled at once: the partner's balance does not move, the payment collates the expense.
        QString pay;
        if (g != 0) {
            pay = settle(s, no, st, g, st.amount, memo(false, no, st.type));
            // Settled with the sign of what it owes, as its payment's line collates it.
            SetOrderPayAmount(s, o.header, no, st.amount, g > 0);
        }
        UpdateOrderField(s, o.header, no, o.link, pay);
    }

    // Its own payment was reversed on its own: it and its red copy gave back the settlement, and
    // the expense stands unsettled, as one never settled at once.
    bool settlementReversed(const Session &s, const Stored &st) const
    {
        return st.collate && !st.payNo.isEmpty() && IsOrderFlagSet(s, o.pay, QStringLiteral("HasRed"), st.payNo);
    }

    // Once a payment has settled part of an unsettled expense, it stays approved.
    void beforeUnapprove(Document &d) const
    {
        const Session &s = d.session();
        const Stored st = readStored(s, d.number());
        if (st.collate && !settlementReversed(s, st))
            return;
        if (!d.db()
                 .query(QStringLiteral("SELECT OrderNo FROM %1 WHERE OrderNo=? AND (COALESCE(PayAmount,0)<>0 OR COALESCE(AdjustAmount,0)<>0)")
                            .arg(o.header),
                        Params{d.number()})
                 .isEmpty())
            refuse(QStringLiteral("该单已结款，不能反审核。"));
    }

    // A payment other than its own settlement that collates it binds it.
    void beforeRed(Document &d) const
    {
        kinds::refuseRedWhileCollated(d.session(), o.pay, o.payLines, d.number(), readStored(d.session(), d.number()).payNo,
                                      (sale() ? kinds::salesMoney() : kinds::purchaseMoney()).payCaption);
    }

    void unapprove(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const Stored st = readStored(s, no);
        const int g = direction(st.type);
        if (!st.collate || settlementReversed(s, st)) {
            if (g != 0)
                partnerBalance(s, st.partner, -g * st.amount);
            // The reversed payment and its red copy net to nothing: they go with the settlement,
            // so that none names the expense once it is edited or deleted.
            if (st.collate) {
                kinds::deleteRedCopyOfGenerated(s, o.pay, o.payLines, no, st.payNo);
                DeleteOrderRows(s, o.pay, o.payLines, QStringLiteral("OrderNo"), st.payNo, true);
                UpdateOrderField(s, o.header, no, o.link, QString());
            }
            return;
        }
        if (g != 0) {
            if (!st.payNo.isEmpty())
                DeleteOrderRows(s, o.pay, o.payLines, QStringLiteral("OrderNo"), st.payNo, true);
            SetOrderPayAmount(s, o.header, no, st.amount, g < 0);
            UpdateAccountBalance(s, st.account, o.accountSign * g < 0, st.amount);
        }
        UpdateOrderField(s, o.header, no, o.link, QString());
    }

    QString redReverse(Document &d) const
    {
        const Session &s = d.session();
        const QString no = d.number();
        const Stored st = readStored(s, no);
        const int g = direction(st.type);
        const QString red = kinds::makeRedCopy(s,
                                               {o.header, o.lines, QString(), QStringLiteral("ExpenseNo"),
                                                {QStringLiteral("Amount"), QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount")},
                                                {QStringLiteral("Amount")},
                                                {o.link}},
                                               no);
        const double a = -st.amount;
        if (g == 0)
            return red;
        if (!st.collate || settlementReversed(s, st)) {
            // The red amount moves the partner's balance with the sign of the type.
            partnerBalance(s, st.partner, g * a);
        } else {
            // The red copy's own payment, of the negated amount; its paid amount is negated already.
            const QString pay = settle(s, red, st, g, a, memo(true, o.redMemoNamesCopy ? red : no, st.type));
            UpdateOrderField(s, o.header, red, o.link, pay);
        }
        if (st.collate && !st.payNo.isEmpty())
            SetOrderHasRed(s, o.pay, st.payNo);
        return red;
    }
};

} // namespace expenses_private
} // namespace

DocumentKind makeExpenseKind(const ExpenseSide &side)
{
    using namespace expenses_private;
    const auto e = std::make_shared<Expense>(Expense{side});
    DocumentKind k;
    k.side = side.side;
    k.caption = side.caption;
    k.headerTable = side.header;
    k.lineTable = side.lines;
    k.billName = side.header;
    k.linkFields = {side.link};
    k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
    k.footerFields = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")};
    kinds::bindLife(k, e);
    k.beforeRed = [e](Document &d) { e->beforeRed(d); };
    return k;
}

} // namespace tavro::documents
