/*
 * Sets up supplier payments as a document kind and does the arithmetic and lookup for settling
 * payables. The kind comes from a description of the purchase side's tables, fields and messages,
 * passed to the shared payment builder. The other functions work apart from it: one query lists
 * documents still owing, using a condition that can also be had alone, and one routine spreads an
 * amount over lines in row order. Allocation changes only the dataset it is given, so storing the
 * result is left to the caller.
 */
#include "tavro/documents/purchasing.h"

#include "payments.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/money.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <cmath>

namespace tavro::documents {

const DocumentKind &supplierPaymentKind()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const DocumentKind kind = [] {
        PaymentSide o;
        o.side = DocumentKind::Side::Purchase;
        o.pay = QStringLiteral("JHPay");
        o.payLines = QStringLiteral("JHPayDetail");
        o.partnerField = QStringLiteral("SupplierNo");
        o.partnerTable = QStringLiteral("JBSupplier");
        o.partnerCaption = QStringLiteral("供应商");
        o.needColumn = QStringLiteral("NeedPay");
        o.stock = QStringLiteral("CKJHCheck");
        o.stockLink = QStringLiteral("JHPayOrderNo");
        o.partnerMissing = QStringLiteral("供应商不能为空！ ");
        o.typeMissing = QStringLiteral("付款类型不能为空！ ");
        o.amountMissing = QStringLiteral("未输入付款金额！ ");
        o.amountDiffers = QStringLiteral("付款金额必须与付款明细的总金额相等！ ");
        o.generatedRefusal = QStringLiteral("该单为采购入库单自动生成，不允许反审核，请反审核对应单据！");
        o.stockCaption = QStringLiteral("进货入库单");
        o.prepayName = QStringLiteral("预付");
        o.applyCollation = ApplyJHPayCollation;
        o.generatingSources = {QStringLiteral("JHOrder"), QStringLiteral("JHReOrder"), QStringLiteral("JHExpense")};
        o.payLink = QStringLiteral("JHPayOrderNO");
        o.expense = QStringLiteral("JHExpense");
        o.expenseRaising = QStringLiteral("对方垫付");
        o.expenseLowering = QStringLiteral("我方垫付");
        o.settledCaption = QStringLiteral("进货入库单或进货费用单");
        o.order = QStringLiteral("JHOrder");
        o.orderCaption = QStringLiteral("进货订单");
        // The names below are set on the finished kind, so they stand whatever the builder put
        // there.
        DocumentKind k = makePaymentKind(o);
        k.moduleNo = QStringLiteral("frmJHPay");
        k.caption = QStringLiteral("进货付款单");
        k.formClass = QStringLiteral("TfrmJHPay");
        k.pickerClass = QStringLiteral("TfrmSelectJHPay");
        k.pickerSql = QStringLiteral("SQLSelectJHPay");
        k.pickerDetailSql = QStringLiteral("SQLSelectJHPayDetail");
        k.mainSql = QStringLiteral("SQLJHPay");
        k.detailSql = QStringLiteral("SQLJHPayDetail");
        return k;
    }();
    return kind;
}

// Fills lines from the top and returns what is left over. Lines of opposite sign feed the rest:
// with amount 50 and open needs of -40 and 100, the first takes -40, the rest grows to 90, the
// second takes 90 and 0 is returned. Row order therefore decides which lines are settled.
double AllocatePayment(Dataset &lines, double amount)
{
    double rest = amount;
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty())
            continue;
        // Rows reached after the money runs out still get 0 written, which clears an earlier
        // allocation.
        double now = 0;
        if (rest != 0) {
            const double need = lines.value(r, QStringLiteral("NeedPayAmount")).toDouble();
            const double real = lines.value(r, QStringLiteral("RealPayAmount")).toDouble();
            if (std::abs(need) - std::abs(real) > std::abs(rest)) {
                // Sizes are compared without sign; a line open for more than the rest takes all of
                // it.
                now = rest;
                rest = 0;
            } else {
                now = need - real;
                // Rounded back to the money grid so that a floating-point residue does not pass
                // the non-zero test on the next row.
                rest = db::OnMoneyGrid(rest - now);
            }
        }
        lines.setValue(r, QStringLiteral("NowCollated"), now);
        // The adjustment adds to the line's amount but is not drawn from the rest.
        lines.setValue(r, QStringLiteral("Amount"), now + lines.value(r, QStringLiteral("Adjust")).toDouble());
    }
    return rest;
}

// COALESCE keeps rows whose flags or amounts are NULL, which a bare comparison would drop. ABS
// lets negative documents count as settled by size.
QString UnsettledCondition()
{
    return QStringLiteral(" CheckFlag=1 AND COALESCE(RedFlag,0)<>1 AND COALESCE(HasRed,0)<>1 AND NOT (%1) ")
        .arg(db::moneyReachesSql(QStringLiteral("ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0))"), QStringLiteral("ABS(COALESCE(NeedPayAmount,0))")));
}

Dataset OpenPayables(const Session &s, const QString &supplierNo, const QDate &from, const QDate &to, const QString &numberLike)
{
    const QString dataNo = QStringLiteral("SQLSelectPayDetail");
    const Dataset sqlRow = s.db().query(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{dataNo});
    QString where = UnsettledCondition();
    Params p;
    // Each filter appends its placeholder and its value together, since parameters bind by
    // position.
    if (!supplierNo.isEmpty()) {
        where += QStringLiteral(" AND SupplierNo=? ");
        p << supplierNo;
    }
    if (from.isValid()) {
        where += QStringLiteral(" AND OrderDate>=? ");
        p << from.startOfDay();
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND OrderDate<? ");
        // The bound is the start of the next day, exclusive, so documents timed late on the last
        // day are included.
        p << to.addDays(1).startOfDay();
    }
    if (!numberLike.isEmpty()) {
        where += QStringLiteral(" AND PDOrderNo LIKE ? ESCAPE '\\' ");
        p << QLatin1Char('%') + sql::escapeLike(numberLike) + QLatin1Char('%');
    }
    const QString text = sqlRow.isEmpty() ? QString() : sqlRow.text(QStringLiteral("DataSql"));
    if (text.isEmpty())
        return {};
    // Stored text that differs from the shipped statement runs as operator SQL, not as the
    // program's own.
    const SqlSource source = db::isShippedModuleSql(dataNo, text) ? SqlSource::Program : SqlSource::Operator;
    return s.db().queryText(source, sql::withCondition(text, where, s.db().driver().dialect()), p);
}

} // namespace tavro::documents
