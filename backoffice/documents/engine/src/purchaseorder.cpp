/*
 * Defines the purchase order as a document kind: a record of table names, SQL keys and callbacks
 * for validating, approving, red-reversing and un-approving it. SettleTypeFlag in the header
 * steers the callbacks: mode 1 generates a receipt, mode 2 a prepayment, mode 3 a receipt plus the
 * payment that settles it, and mode 0 neither. Approval writes the numbers of the generated
 * documents into the order, and un-approval and red reversal find those documents again through
 * these links. Refusals are thrown as DbError with the text meant for the user.
 */
#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"

namespace tavro::documents {

namespace {

const QString kOrder = QStringLiteral("JHOrder");
const QString kOrderLines = QStringLiteral("JHOrderDetail");
const QString kOrderCs = QStringLiteral("JHOrderDetailCS");
const QString kReceipt = QStringLiteral("CKJHCheck");
const QString kReceiptLines = QStringLiteral("CKJHCheckDetail");
const QString kReceiptCs = QStringLiteral("CKJHCheckDetailCS");
const QString kPay = QStringLiteral("JHPay");
const QString kPayLines = QStringLiteral("JHPayDetail");

[[noreturn]] void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// Session::newNumber returns an empty string when no number generator is set. That must stop the
// action here, because the result becomes the key of the rows inserted next.
QString newNumber(const Session &s, const QString &billName)
{
    const QString no = s.newNumber(billName, true);
    if (no.isEmpty())
        refuse(QStringLiteral("取单号失败！"));
    return no;
}

// Text for the memo of a generated document. Mode 3 takes the default branch; mode 0 would too,
// but it generates no document and so never asks for a memo.
QString modeName(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("清货");
    case 2: return QStringLiteral("预付");
    default: return QStringLiteral("货款结清");
    }
}

// The prefix has to end with the opening mark 《, which is closed here. Order A1 in mode 2 gives
// 由进货订单《A1》, then 预付 in angle brackets as the way it was generated.
QString memo(const QString &prefix, const QString &no, int mode)
{
    return prefix + no + QStringLiteral("》的<") + modeName(mode) + QStringLiteral(">方式生成");
}

// A field the dataset lacks counts as blank, and so does one holding only spaces. Row 0 is read
// directly, so the caller must know that the dataset has a row.
bool isBlank(const Dataset &ds, const QString &field)
{
    return !ds.hasField(field) || ds.value(0, field).toString().trimmed().isEmpty();
}

// Returns the message of the first rule broken, or an empty string when the order passes. Mode 0
// needs only number, date, supplier and lines; mode 3, for example, also needs a store for its
// receipt and a settlement account for its payment.
QString validateOrder(const Document &d)
{
    const Dataset &h = d.header();
    // The emptiness test has to come first: isBlank reads row 0 of the header.
    if (h.isEmpty() || isBlank(h, QStringLiteral("OrderNo")))
        return QStringLiteral("单据编号不能为空！");
    if (isBlank(h, QStringLiteral("OrderDate")))
        return QStringLiteral("开单日期不能为空！");
    if (isBlank(h, QStringLiteral("SupplierNo")))
        return QStringLiteral("供应商不能为空！ ");
    const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
    if ((mode == 1 || mode == 3) && isBlank(h, QStringLiteral("StoreNo")))
        return QStringLiteral("清货或或货款结清时请选择仓库！");
    if (d.lines().isEmpty())
        return QStringLiteral("单据明细不能为空！");
    if (mode == 2 && isBlank(h, QStringLiteral("PreAmount")))
        return QStringLiteral("预付时,请选输入预收额！");
    if ((mode == 3 || mode == 2) && isBlank(h, QStringLiteral("RePayType")))
        return QStringLiteral("货款结清或预收时,请选择结算帐户！");
    return {};
}

// The receipt of modes 1 and 3: generated approved from the order, posted to stock (which marks
// the order lines received).
QString generateReceipt(const Session &s, const QString &no, int mode)
{
    const QString r = newNumber(s, kReceipt);
    InsertCKJHCheck(s, kOrder, no, r, memo(QStringLiteral("由进货订单《"), no, mode));
    InsertCKJHCheckDetail(s, kOrderLines, kOrderCs, no, r);
    // This link is how un-approval and red reversal later find the receipt, so it must be stored
    // before the action ends.
    UpdateOrderField(s, kOrder, no, QStringLiteral("CKJHCheckOrderNO"), r);
    // The posting is given only the receipt's number, so the header and detail rows must already
    // be in place. Un-approval makes the same call with the first flag as 1 instead of 0; keep the
    // two calls in step.
    ExecUpdateCKStock(s, r, kReceipt, 0, 1, 0, 4, QString());
    return r;
}

// Generates and posts what the settlement mode asks for. Mode 0 matches no branch, so approving
// such an order creates nothing here and its goods are received separately.
void approveOrder(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
    const double amount = d.header().value(0, QStringLiteral("Amount")).toDouble();
    if (mode == 1) {
        const QString r = generateReceipt(s, no, mode);
        // The receipt itself is posted to the supplier's account, as no payment exists in this
        // mode. The first number tells the postings apart: 0 for a receipt, 1 for a prepayment, 2
        // for a settling payment.
        ExecUpdateJHPay(s, r, 0, 0, 0, 1, 0, s.userName);
    } else if (mode == 2) {
        const QString p = newNumber(s, kPay);
        InsertJHPay(s, kOrder, no, p, memo(QStringLiteral("由进货订单《"), no, mode), 2, true);
        UpdateOrderField(s, kOrder, no, QStringLiteral("JHPayOrderNO"), p);
        ExecUpdateJHPay(s, p, 1, 1, 0, 1, 1, s.userName);
    } else if (mode == 3) {
        // The receipt comes before the payment because the payment's detail row names the receipt
        // it settles.
        const QString r = generateReceipt(s, no, mode);
        const QString p = newNumber(s, kPay);
        InsertJHPay(s, kOrder, no, p, memo(QStringLiteral("由进货订单《"), no, mode), 1, true);
        InsertJHPayDetail(s, kOrder, no, p, r, QString(), true);
        UpdateOrderField(s, kOrder, no, QStringLiteral("JHPayOrderNO"), p);
        // In mode 3 the payment number goes on both the order and the receipt, so either one leads
        // to the payment.
        UpdateOrderField(s, kReceipt, r, QStringLiteral("JHPayOrderNO"), p);
        ExecUpdateJHPay(s, p, 2, 1, 0, 1, 1, s.userName);
        // The order's whole Amount is recorded as paid on the receipt: an order of 100 gives a
        // receipt with 100 paid.
        AddCKJHCheckPayment(s, r, amount, 0);
    }
}

// The red copy C of the order: negated amounts and quantities under a new order number.
QString makeRedCopy(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const QString red = newNumber(s, kOrder);
    const QString day = s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    const NamedParams p{{QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), QStringLiteral("冲红单据[") + no + QLatin1Char(']')}};
    // Each pair is a target column and the SQL expression that fills it, with d standing for the
    // source row. An Amount of 100 is stored as -100 under the new number.
    CopyDocumentRows(s, kOrder, no, red,
                     {{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                      {QStringLiteral("RedFlag"), QStringLiteral("1")},
                      {QStringLiteral("RedMan"), QStringLiteral(":man")},
                      {QStringLiteral("RedDate"), QStringLiteral("NULL")},
                      {QStringLiteral("Memo"), QStringLiteral(":memo")},
                      {QStringLiteral("Amount"), QStringLiteral("-d.Amount")},
                      {QStringLiteral("PreAmount"), QStringLiteral("-d.PreAmount")},
                      {QStringLiteral("TaxAmount"), QStringLiteral("-d.TaxAmount")},
                      {QStringLiteral("BuyAmount"), QStringLiteral("-d.BuyAmount")},
                      {QStringLiteral("FinishFlag"), QStringLiteral("0")},
                      {QStringLiteral("HasRed"), QStringLiteral("0")}},
                     p);
    // The date is bound where the column's type decides: a cast in the copy would turn the text
    // into a number on the embedded engine.
    s.db().exec(QStringLiteral("UPDATE ") + kOrder + QStringLiteral(" SET RedDate=:day WHERE OrderNo=:no"),
                NamedParams{{QStringLiteral("day"), day}, {QStringLiteral("no"), red}});
    // Lines without a GoodsNo are left behind. The received and returned quantities restart at 0,
    // since they tell what happened to the original's lines and not to the copy's.
    CopyDocumentRows(s, kOrderLines, no, red,
                     {{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                      {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")},
                      {QStringLiteral("Amount"), QStringLiteral("-d.Amount")},
                      {QStringLiteral("TaxAmount"), QStringLiteral("-d.TaxAmount")},
                      {QStringLiteral("BuyAmount"), QStringLiteral("-d.BuyAmount")},
                      {QStringLiteral("InStoreQty"), QStringLiteral("0")},
                      {QStringLiteral("ReturnQty"), QStringLiteral("0")}},
                     {}, QStringLiteral("COALESCE(d.GoodsNo,'')<>''"));
    CopyDocumentRows(s, kOrderCs, no, red,
                     {{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                      {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")},
                      {QStringLiteral("InStoreQty"), QStringLiteral("0")}});
    return red;
}

// Cancels an approved order by adding opposite documents, where un-approval deletes the generated
// ones. The original's header stays the source of mode, supplier and account throughout, while the
// new rows hang on the red order's number, which is returned.
QString redReverseOrder(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Dataset &h = d.header();
    const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
    const QString supplier = h.value(0, QStringLiteral("SupplierNo")).toString();
    const QString account = h.value(0, QStringLiteral("RePayType")).toString();
    const QString red = makeRedCopy(d);
    // Negated once here so that the balance calls below add it: an order of 250 gives -250, the
    // same value the red copy carries.
    const double redAmount = -h.value(0, QStringLiteral("Amount")).toDouble();
    const double redPre = -h.value(0, QStringLiteral("PreAmount")).toDouble();
    const QString redPrefix = QStringLiteral("由冲红进货订单《");

    // Stays empty when no red receipt is made in this run. The mode 3 branch below reads that to
    // choose which receipt its payment settles.
    QString redReceipt;
    if (mode == 1 || mode == 3) {
        // A receipt already reversed on its own is not reversed again; the red lines still
        // finish themselves.
        if (!IsBillOrderFlagSet(s, kReceipt, QStringLiteral("HasRed"), no)) {
            redReceipt = newNumber(s, kReceipt);
            InsertCKJHCheck(s, kOrder, red, redReceipt, memo(redPrefix, red, mode));
            InsertCKJHCheckDetail(s, kOrderLines, QString(), red, redReceipt);
            PostDetailStock(s, d.kind().moduleNo, kOrder, kOrderLines, QString(), red, 0, true);
            // Only mode 1 moves the supplier's balance here; in mode 3 the money goes through the
            // settlement account in the payment branch.
            if (mode == 1)
                UpdateSupplierBalance(s, supplier, false, redAmount, true);
            // The link is read from the original order, because the red copy's receipt is the new
            // one and must not be marked as reversed.
            SetOrderHasRed(s, kReceipt, GetOrderFieldValue(s, kOrder, QStringLiteral("CKJHCheckOrderNO"), no));
        }
        UpdateSourceOrderFinish(s, kOrderLines, QString(), red, 0, 0, 2);
    }
    if (mode == 2 && !IsBillOrderFlagSet(s, kPay, QStringLiteral("HasRed"), no)) {
        const QString p = newNumber(s, kPay);
        InsertJHPay(s, kOrder, red, p, memo(redPrefix, red, mode), 2, true);
        // The prepayment comes back to the account and leaves the supplier's balance, both by
        // PreAmount and not by the order's Amount.
        UpdateAccountBalance(s, account, false, redPre);
        UpdateSupplierBalance(s, supplier, true, redPre, true);
        SetOrderHasRed(s, kPay, GetOrderFieldValue(s, kOrder, QStringLiteral("JHPayOrderNO"), no));
    }
    if (mode == 3 && !IsBillOrderFlagSet(s, kPay, QStringLiteral("HasRed"), no)) {
        const QString p = newNumber(s, kPay);
        // Without a red receipt of this reversal the red payment collates the order's receipt.
        const QString paid = redReceipt.isEmpty() ? GetOrderFieldValue(s, kOrder, QStringLiteral("CKJHCheckOrderNO"), no) : redReceipt;
        InsertJHPay(s, kOrder, red, p, memo(redPrefix, red, mode), 1, true);
        InsertJHPayDetail(s, kOrder, red, p, paid, QString(), true);
        UpdateAccountBalance(s, account, false, redAmount);
        // Only a red receipt made in this run gets the negative payment, which matches its own
        // negative amount.
        if (!redReceipt.isEmpty())
            AddCKJHCheckPayment(s, redReceipt, redAmount, 0);
        SetOrderHasRed(s, kPay, GetOrderFieldValue(s, kOrder, QStringLiteral("JHPayOrderNO"), no));
    }
    return red;
}

// Runs before un-approval and refuses it when at least one line has a received quantity. Only mode
// 0 is tested: in modes 1 and 3 the order's own receipt marks the lines as received, so the test
// would refuse those orders too, although un-approval takes that receipt back.
void refuseReceivedOrder(Document &d)
{
    const Dataset &h = d.header();
    if (h.value(0, QStringLiteral("SettleTypeFlag")).toInt() != 0)
        return;
    const bool received = !d.db().query(QStringLiteral("SELECT OrderNo FROM JHOrderDetail WHERE OrderNo=? AND COALESCE(InStoreQty,0)<>0 LIMIT 1"),
                                        Params{d.number()}).isEmpty();
    if (received)
        throw DbError(QStringLiteral("该单已入库，不能反审核！"), DbError::Kind::Refused);
}

void unapproveOrder(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Dataset &h = d.header();
    const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
    // The generated documents are deleted: their balances are taken back without a stamp, and
    // the order lets go of its links to them in one statement.
    QStringList links;
    if (mode == 1 || mode == 3) {
        const QString r = h.value(0, QStringLiteral("CKJHCheckOrderNO")).toString();
        // Stock and balances are taken back before the rows are deleted, since these calls get
        // only the document's number and need its rows to work from.
        ExecUpdateCKStock(s, r, kReceipt, 1, 1, 0, 4, QString());
        if (mode == 1)
            ExecUpdateJHPay(s, r, 0, 0, 1, 0, 0, QString());
        DeleteOrderRowsCS(s, kReceipt, kReceiptLines, kReceiptCs, QStringLiteral("OrderNo"), r, true);
        links << QStringLiteral("CKJHCheckOrderNO");
    }
    if (mode == 2 || mode == 3) {
        const QString p = h.value(0, QStringLiteral("JHPayOrderNO")).toString();
        // The first number must match the one used at approval: 1 for the prepayment of mode 2, 2
        // for the settling payment of mode 3.
        ExecUpdateJHPay(s, p, mode == 2 ? 1 : 2, 1, 1, 0, 1, QString());
        DeleteOrderRows(s, kPay, kPayLines, QStringLiteral("OrderNo"), p, true);
        links << QStringLiteral("JHPayOrderNO");
    }
    UpdateOrderFields(s, kOrder, no, links, QString());
}

DocumentKind makePurchaseOrder()
{
    DocumentKind k;
    k.moduleNo = QStringLiteral("frmBuyOrder");
    k.caption = QStringLiteral("进货订单");
    k.headerTable = kOrder;
    k.lineTable = kOrderLines;
    k.csTable = kOrderCs;
    k.billName = kOrder;
    k.mainSql = QStringLiteral("SQLJHOrder");
    k.detailSql = QStringLiteral("SQLJHOrderDetail");
    k.detailCsSql = QStringLiteral("SQLJHOrderDetailCS");
    k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                    {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                    {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
    k.deletesApproved = true;
    k.validate = validateOrder;
    k.approve = approveOrder;
    k.redReverse = redReverseOrder;
    k.beforeUnapprove = refuseReceivedOrder;
    k.unapprove = unapproveOrder;
    return k;
}

} // namespace

// Built on the first call and kept until the program ends, so references and pointers to it stay
// valid and can be compared by address.
const DocumentKind &purchaseOrderKind()
{
    static const DocumentKind kind = makePurchaseOrder();
    return kind;
}

// Returns null for a module number it does not know, so the caller has to test the result.
const DocumentKind *findKind(const QString &moduleNo)
{
    if (moduleNo == purchaseOrderKind().moduleNo)
        return &purchaseOrderKind();
    return nullptr;
}

} // namespace tavro::documents
