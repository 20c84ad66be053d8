/*
 * Defines the document kinds for other expenses, other income and transfers between accounts,
 * which move money on accounts and carry no goods. Each kind is a row of strings given to
 * makeFinanceKind, which wires its callbacks to one shared Finance object. Approval posts the
 * stored document with sign 1 and un-approval posts it with sign -1. Red reversal first stores a
 * copy with negated amounts and then posts that copy like an ordinary document. The Moves value
 * decides whether the account comes from the header or from each line.
 */
#include "tavro/documents/finance.h"

#include "kindsupport.h"
#include "tavro/database/money.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/sqldriver.h"

namespace tavro::documents {

namespace {
namespace financedocs_private {

using kinds::isBlank;

// How a family member moves its money: the header's account by the header's Amount (out for an
// expense, in for an income), or each line's Amount from one account to another.
enum class Moves { HeaderOut, HeaderIn, Lines };

// Holds no state of a document, only the way the money moves and the two table names, so one
// object can serve every document of its kind.
struct Finance {
    Moves moves;
    QString header, lines;

    // The checks run in a fixed order and the first failure is returned with its field, part and
    // row. A default Invalid means that the document passed.
    Invalid validate(const Document &d) const
    {
        const Dataset &h = d.header();
        if (const Invalid blank = kinds::firstBlank(h, {{"OrderNo", "单据编号不能为空！"}, {"OrderDate", "开单日期不能为空！"}}); blank.failed())
            return blank;
        // A transfer names its accounts in the lines, so the header account is asked for only when
        // the header moves the money.
        if (moves != Moves::Lines && isBlank(h, QStringLiteral("RePayType")))
            return {QStringLiteral("结算帐户不能为空！ "), QStringLiteral("RePayType")};
        if (d.lines().isEmpty())
            return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
        // Moving money from an account to itself is no transfer.
        if (moves == Moves::Lines) {
            // The accounts are compared as text, so a line with both accounts blank counts as
            // equal and is refused here too.
            const Dataset &l = d.lines();
            for (int r = 0; r < l.rowCount(); ++r)
                if (l.value(r, QStringLiteral("OutRePayType")).toString() == l.value(r, QStringLiteral("InRePayType")).toString())
                    return {QStringLiteral("转出帐户与转入帐户不能相同！"), QStringLiteral("InRePayType"), Invalid::Part::Lines, r};
        }
        return {};
    }

    // The moves of the stored document no; sign -1 takes them back. A red copy posts with sign 1
    // and its negated amounts.
    void post(const Session &s, const QString &no, int sign) const
    {
        // The account and the amount come from the stored row, not from the document in memory, so
        // the row must be saved before posting. A number that is not found moves nothing.
        if (moves != Moves::Lines) {
            const Dataset h = s.db().query(QStringLiteral("SELECT RePayType, COALESCE(Amount,0) AS A FROM %1 WHERE OrderNo=?").arg(header), Params{no});
            // The comparison gives the direction. Approved income is true == true and adds, an
            // approved expense is false == true and takes out, and un-approving that expense is
            // false == false and adds again. The red copy of an expense of 100 takes out -100,
            // which puts 100 back.
            if (!h.isEmpty())
                UpdateAccountBalance(s, h.text(QStringLiteral("RePayType")), (moves == Moves::HeaderIn) == (sign > 0), h.toDouble(QStringLiteral("A")));
            return;
        }
        // Every account the lines name, locked in key order so that two transfers between the
        // same accounts wait for each other instead of deadlocking, then moved by its net amount
        // in one statement: lines sharing an account move it once per line.
        Connection &c = s.db();
        const QString touched = QStringLiteral("SELECT OutRePayType AS K FROM %1 WHERE OrderNo=:no UNION SELECT InRePayType FROM %1 WHERE OrderNo=:no")
                                    .arg(lines);
        const QString lock = c.driver().lockRowsClause();
        // The rows read are thrown away, as the query runs only for its locks. An engine with no
        // row lock clause skips it.
        if (!lock.isEmpty())
            c.query(QStringLiteral("SELECT AccSubjectNo FROM JBAccountDetail WHERE AccSubjectNo IN (%1) ORDER BY AccSubjectNo%2").arg(touched, lock),
                    NamedParams{{QStringLiteral("no"), no}});
        // With lines A to B 100 and B to C 30, the sums are A -100, B +70 and C +30. The GROUP BY
        // is needed because UPDATE ... FROM changes a target row once even if several source rows
        // match it, so ungrouped lines would lose amounts.
        c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=%2 FROM ("
                              "SELECT K, SUM(A) AS N FROM (SELECT InRePayType AS K, COALESCE(Amount,0) AS A FROM %1 WHERE OrderNo=:no "
                              "UNION ALL SELECT OutRePayType, -COALESCE(Amount,0) FROM %1 WHERE OrderNo=:no) m GROUP BY K) x "
                              "WHERE JBAccountDetail.AccSubjectNo=x.K")
                   .arg(lines, db::moneyOnGridSql(QStringLiteral("COALESCE(JBAccountDetail.Amount,0)%1x.N").arg(sign > 0 ? QLatin1Char('+') : QLatin1Char('-')))),
               NamedParams{{QStringLiteral("no"), no}});
    }

    QString redReverse(Document &d) const
    {
        // The line reference field doubles as the key that decides which lines are copied: those
        // without an expense item, or without an outgoing account in a transfer, stay behind.
        const Session &s = d.session();
        const QString red = kinds::makeRedCopy(s, {header, lines, QString(), d.kind().lineRef.field, {QStringLiteral("Amount")}, {QStringLiteral("Amount")}, {}},
                                               d.number());
        // This must follow the copy, since post reads the stored rows of the number it is given.
        post(s, red, 1);
        return red;
    }
};

// Filled by position in the kind functions below, so the order of the pointers matters: two
// swapped strings would still compile.
struct Member {
    Moves moves;
    const char *header = nullptr, *lines = nullptr, *moduleNo = nullptr, *caption = nullptr, *formClass = nullptr, *pickerClass = nullptr, *pickerSql = nullptr, *pickerDetailSql = nullptr, *mainSql = nullptr, *detailSql = nullptr;
};

DocumentKind makeFinanceKind(const Member &m)
{
    // The callbacks below capture this pointer by value, so the Finance object lives as long as
    // any copy of the kind.
    const auto f = std::make_shared<Finance>(Finance{m.moves, QLatin1String(m.header), QLatin1String(m.lines)});
    DocumentKind k;
    k.moduleNo = QLatin1String(m.moduleNo);
    k.caption = QString::fromUtf8(m.caption);
    k.formClass = QLatin1String(m.formClass);
    k.pickerClass = QLatin1String(m.pickerClass);
    k.pickerSql = QLatin1String(m.pickerSql);
    k.pickerDetailSql = QLatin1String(m.pickerDetailSql);
    k.headerTable = f->header;
    k.lineTable = f->lines;
    k.billName = f->header;
    k.mainSql = QLatin1String(m.mainSql);
    k.detailSql = QLatin1String(m.detailSql);
    k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
    const DocumentKind::Reference account{QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"),
                                          QStringLiteral("结算帐户")};
    if (m.moves == Moves::Lines) {
        k.lineRef = {QStringLiteral("OutRePayType"), account.table, account.key, QStringLiteral("转出帐户")};
        k.moreLineRefs = {{QStringLiteral("InRePayType"), account.table, account.key, QStringLiteral("转入帐户")}};
        k.footerFields = {QStringLiteral("OutRePayName"), QStringLiteral("Amount")};
    } else {
        k.headerRefs = {account};
        k.lineRef = {QStringLiteral("ExpenseNo"), QStringLiteral("JBExpense"), QStringLiteral("ExpenseNo"),
                     m.moves == Moves::HeaderIn ? QStringLiteral("收入项目") : QStringLiteral("费用项目")};
        k.expenseItemsAreIncome = m.moves == Moves::HeaderIn;
        k.footerFields = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")};
    }
    k.validate = [f](const Document &d) { return f->validate(d); };
    // Approval and un-approval differ only in the sign, so the stored amounts must not change
    // between them, or the account would not return to its old balance.
    k.approve = [f](Document &d) { f->post(d.session(), d.number(), 1); };
    k.redReverse = [f](Document &d) { return f->redReverse(d); };
    k.unapprove = [f](Document &d) { f->post(d.session(), d.number(), -1); };
    return k;
}

} // namespace financedocs_private
} // namespace

const DocumentKind &otherExpenseKind()
{
    using namespace financedocs_private;
    static const DocumentKind kind = makeFinanceKind({Moves::HeaderOut, "CWExpense", "CWExpenseDetail", "frmCWExpense", "其他费用单", "TfrmCWExpense",
                                                      "TfrmSelectCWExpense", "SQLSelectCWExpense", "SQLSelectCWExpenseDetail", "SQLCWExpense",
                                                      "SQLCWExpenseDetail"});
    return kind;
}

const DocumentKind &otherIncomeKind()
{
    using namespace financedocs_private;
    static const DocumentKind kind = makeFinanceKind({Moves::HeaderIn, "CWInCome", "CWInComeDetail", "frmCWIncome", "其他收入单", "TfrmCWIncome",
                                                      "TfrmSelectCWInCome", "SelectSQLCWIncome", "SelectSQLCWIncomeDetail", "SQLCWIncome",
                                                      "SQLCWIncomeDetail"});
    return kind;
}

const DocumentKind &bankTransferKind()
{
    using namespace financedocs_private;
    static const DocumentKind kind = makeFinanceKind({Moves::Lines, "CWBank", "CWBankDetail", "frmCWBank", "银行存取款", "TfrmCWBank", "TfrmSelectCWBank",
                                                      "SQLSelectCWBank", "SQLSelectCWBankDetail", "SQLCWBank", "SQLCWBankDetail"});
    return kind;
}

} // namespace tavro::documents
