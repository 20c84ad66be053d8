/*
 * Handles the warehouse document that is either a receipt of purchased goods (type 1) or a
 * return-out to the supplier (type 2). Approval first checks the stored type and the source order,
 * then posts stock, the payable and, when the document is collated, its settlement. Unapproval
 * undoes those postings on the same document, whereas a red reversal posts a negated copy under a
 * new number. The posting steps take type, supplier and settlement choice from the stored header
 * through readStored(), so the document must be saved before they run.
 */
#include "tavro/documents/purchasing.h"

#include "kindsupport.h"
#include "settlement.h"
#include "warehousesource.h"

#include "tavro/documents/postings.h"
#include "tavro/platform/sqltext.h"

namespace tavro::documents {

namespace {
namespace purchasereceipt_private {

// warehousePurchaseKind() copies these strings into the kind, so its first call must come after
// this file's globals have been initialised.
const QString kHeader = QStringLiteral("CKJHCheck");
const QString kLines = QStringLiteral("CKJHCheckDetail");
const QString kCs = QStringLiteral("CKJHCheckDetailCS");
const QString kNoType = QStringLiteral("请选择入库类型");
// Shared by validate() and refuseUnofferedSource(), so that both apply the same rule about which
// sources are acceptable.
const kinds::OfferedSource kSource{"JHOrder", "JHReOrder", "SupplierNo", "供应商", "进货订单", "进货退回单", "入库"};

using kinds::isBlank;
using kinds::newNumber;
using kinds::refuse;
using kinds::purchaseMoney;
using kinds::settlementMemo;

// The stored header values the postings need; the window may show the document through a query
// without them.
struct Stored {
    QString supplier, billOrderNo;
    int type = 0;
    bool collate = false;
    QDateTime orderDate;
};

// Reads the header by number from the database. If no row is found the result keeps type 0, which
// the callers treat as neither receipt nor return-out.
Stored readStored(const Session &s, const QString &no)
{
    const Dataset d = s.db().query(QStringLiteral("SELECT SupplierNo, BillOrderNo, InOutTypeNo, CollateType, OrderDate "
                                                  "FROM CKJHCheck WHERE OrderNo=?"),
                                   Params{no});
    Stored st;
    if (d.isEmpty())
        return st;
    st.supplier = d.text(QStringLiteral("SupplierNo"));
    st.billOrderNo = d.text(QStringLiteral("BillOrderNo"));
    st.type = d.toInt(QStringLiteral("InOutTypeNo"));
    st.collate = d.toInt(QStringLiteral("CollateType")) != 0;
    st.orderDate = d.value(0, QStringLiteral("OrderDate")).toDateTime();
    return st;
}

// +1 for a receipt, -1 for a return-out: the direction of its payable and of its payments.
int direction(int type)
{
    // Any type other than 2 gives +1, so callers must rule out unknown types themselves where that
    // matters.
    return type == 2 ? -1 : 1;
}

// ---- steps

Invalid validate(const Document &d)
{
    const Dataset &h = d.header();
    Invalid i = kinds::purchaseHeaderBlank(h);
    // The store is looked at only when the common purchase fields are filled, so the user sees one
    // problem at a time.
    if (!i.failed())
        i = kinds::firstBlank(h, {{"StoreNo", "仓库不能为空！"}});
    if (i.failed())
        return i;
    // A blank type converts to 0 and is refused here, along with any number other than 1 and 2.
    if (const int type = h.value(0, QStringLiteral("InOutTypeNo")).toInt(); type != 1 && type != 2)
        return {kNoType, QStringLiteral("InOutTypeNo")};
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！"), QString(), Invalid::Part::Lines};
    if (kinds::collateWithoutAccount(h))
        return {QStringLiteral("结款时,请选择结算帐户！"), QStringLiteral("RePayType")};
    // Comes last, when the type that tells an order from a return is known to be valid.
    return kinds::checkOfferedSource(d, kSource);
}

// A source the picker would not offer (any more) is refused at approval too.
void refuseUnofferedSource(Document &d)
{
    const Invalid i = kinds::checkOfferedSource(d, kSource);
    if (i.failed())
        refuse(i.message);
}

// The source order or return must still be open when its receipt or return-out is approved.
void refuseClosedSource(Document &d)
{
    const Session &s = d.session();
    const Stored st = readStored(s, d.number());
    // A document entered without a source has nothing to compare with, so the remaining checks are
    // skipped.
    if (st.billOrderNo.isEmpty() || (st.type != 1 && st.type != 2))
        return;
    const SourceOrderState src = GetSourceOrderState(s, kHeader, st.type == 1 ? QStringLiteral("JHOrder") : QStringLiteral("JHReOrder"), d.number());
    if (src.finishFlag == 1)
        refuse(QStringLiteral("该单引用的进货订单已完成!，不能再入库！"));
    if (src.stopFlag == 1)
        refuse(QStringLiteral("该单引用的进货订单已终止!，不能再入库！"));
    // Beyond the open state, the quantities are checked against the source, by goods line and by
    // colour x size row.
    kinds::refuseBeyondSource(s, kLines, kCs, d.number(), st.type == 1 ? QStringLiteral("JHOrder") : QStringLiteral("JHReOrder"), QStringLiteral("InStoreQty"));
    if (st.type == 2)
        kinds::refuseReturnBeyondDone(s, kinds::purchaseReturned(), kLines, kCs, d.number(), kinds::OrderLink::ReturnIn);
}

void approve(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Stored st = readStored(s, no);
    // The settlement choice is passed to the payables procedure as 0 or 1.
    const int k = st.collate ? 1 : 0;
    if (st.type == 1) {
        // The first number after kHeader is 0 for a receipt and 1 for a return-out; unapprove()
        // passes the opposite one for each type.
        ExecUpdateCKStock(s, no, kHeader, 0, 1, 0, 4, QString(), db::CostStep::Approval);
        ExecUpdateJHPay(s, no, 0, k, 0, 1, 0, s.userName);
    } else if (st.type == 2) {
        ExecUpdateCKStock(s, no, kHeader, 1, 1, 1, 4, QString(), db::CostStep::Approval);
        ExecUpdateJHPay(s, no, 0, k, 0, 0, 0, s.userName);
        // The purchase order behind the returned lines learns what went back.
        UpdateReturnQtyViaReturnOrder(s, 1, kLines, no, true);
    } else {
        // Refused before (a document of no known type).
        return;
    }
    // The settlement follows the payable it settles, and its sign comes from direction(): +1 for a
    // receipt, -1 for a return-out.
    if (st.collate)
        kinds::settleWithMoney(s, purchaseMoney(), no, direction(st.type), settlementMemo(purchaseMoney(), false, no, st.type));
}

void refuseUnapproval(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    // The refusals run before unapprove() changes anything: first a collation that still binds the
    // document, then a generated document, then goods already returned.
    kinds::refuseUnapprovalWhileCollated(s, purchaseMoney(), no);
    // A document an order's or return's settlement generated goes with that document.
    if (kinds::generatedBySettledSource(d, QStringLiteral("JHOrder"), QStringLiteral("JHReOrder"), QStringLiteral("CKJHCheckOrderNo")))
        refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
    if (readStored(s, no).type == 1)
        kinds::refuseUndoBelowReturned(s, kinds::purchaseReturned(), no, false);
}

void unapprove(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    // Read once before any posting is undone, so the steps below all work from the same type and
    // settlement choice.
    const Stored st = readStored(s, no);
    const int k = st.collate ? 1 : 0;
    if (st.type != 1 && st.type != 2)
        return;
    // Undoes approval in reverse order: the settlement goes first, then stock and the payable.
    if (st.collate)
        kinds::takeBackSettlement(s, purchaseMoney(), no, direction(st.type));
    if (st.type == 1) {
        ExecUpdateCKStock(s, no, kHeader, 1, 1, 0, 4, QString(), db::CostStep::Unapproval);
        ExecUpdateJHPay(s, no, 0, k, 1, 0, 0, s.userName);
    } else {
        ExecUpdateCKStock(s, no, kHeader, 0, 1, 1, 4, QString(), db::CostStep::Unapproval);
        ExecUpdateJHPay(s, no, 0, k, 1, 1, 0, s.userName);
        // The same call as at approval, but with false, takes the returned quantities off the
        // purchase order again.
        UpdateReturnQtyViaReturnOrder(s, 1, kLines, no, false);
    }
}

// The red copy: header and lines negated under a new number, and the colour x size rows negated
// too, so that its posting moves the cells with the goods.
QString makeRedCopy(const Session &s, const QString &no)
{
    // The original rows stay as they are; the copy gets its own number from the same series.
    const QString red = newNumber(s, kHeader);
    kinds::copyRed(s, kHeader, kLines, QStringLiteral("GoodsNo"), no, red,
                   {QStringLiteral("Amount"), QStringLiteral("CKAmount"), QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount"),
                    QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"), QStringLiteral("PatchAmount"), QStringLiteral("ThisPayAmount"),
                    QStringLiteral("ThisAdjAmount"), QStringLiteral("OrderPreAmt")},
                   {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount"), QStringLiteral("CKAmount")});
    CopyDocumentRows(s, kCs, no, red, {{QStringLiteral("OrderNo"), QStringLiteral(":to")}, {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")}});
    return red;
}

// Reverses an approved document by posting its negated copy, then marks the original and returns
// the copy's number. The original's stored values decide the direction, because the copy belongs
// to the same type.
QString redReverse(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Stored st = readStored(s, no);
    const int g = direction(st.type);
    const QString red = makeRedCopy(s, no);
    // The sign is turned here: a stored amount of 500 gives a = -500. For a receipt g * a is then
    // -500, and for a return-out, where g is -1, it is +500. A null amount counts as 0.
    const double a = -s.db().scalar(QStringLiteral("SELECT COALESCE(Amount,0) FROM CKJHCheck WHERE OrderNo=?"), Params{no}).toDouble();
    if (st.type == 1 || st.type == 2) {
        // The direction flag is the same as at approval, 0 for a receipt and 1 for a return-out;
        // it is the negative quantities in the copy that move the goods back.
        PostDetailStock(s, d.kind().moduleNo, kHeader, kLines, kCs, red, st.type == 1 ? 0 : 1, true);
        // The red lines' amount leaves the payable; a settlement not reversed yet comes back.
        UpdateSupplierBalance(s, st.supplier, false, g * a, true);
        // Without the second test a settlement that had already been reversed would be reversed
        // twice.
        if (st.collate && !kinds::settlementIsRed(s, purchaseMoney(), no, st.billOrderNo))
            kinds::reverseSettlement(s, purchaseMoney(), no, red, g, settlementMemo(purchaseMoney(), true, red, st.type));
        // Uses the red number, so the negated lines lower what the source order counts as done.
        UpdateSourceOrderFinish(s, kLines, kCs, red, 0, st.type == 1 ? 0 : 1, 1);
        // Only a receipt touches the last purchase price; a return-out corrects the returned
        // quantity instead. That call keeps true, as at approval, since the red lines are already
        // negative, whereas unapprove() passes false with the original lines.
        if (st.type == 1)
            UpdateLastBuyPrice(s, kLines, red, st.orderDate);
        else
            UpdateReturnQtyViaReturnOrder(s, 1, kLines, red, true);
    }
    // Marks the original, not the copy, once the postings are through.
    SetOrderHasRed(s, kHeader, no);
    return red;
}

} // namespace purchasereceipt_private
} // namespace

const DocumentKind &warehousePurchaseKind()
{
    using namespace purchasereceipt_private;
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmCKJHOrder");
        k.caption = QStringLiteral("采购入库单");
        k.formClass = QStringLiteral("TfrmCKJHOrder");
        k.pickerClass = QStringLiteral("TfrmSelectCKJHOrder");
        k.pickerSql = QStringLiteral("SQLSelectCKJH");
        k.pickerDetailSql = QStringLiteral("SQLSelectCKJHDetail");
        // Calling the function builds the order's kind on demand, so it does not matter which of
        // the two kinds is asked for first.
        k.buyPriceFields = purchaseOrderKind().buyPriceFields + QStringList{QStringLiteral("PayAmount")};
        k.side = DocumentKind::Side::Purchase;
        k.headerTable = kHeader;
        k.lineTable = kLines;
        k.csTable = kCs;
        k.billName = kHeader;
        k.mainSql = QStringLiteral("SQLCKJHCheck");
        k.detailSql = QStringLiteral("SQLCKJHCheckeDetail");
        k.detailCsSql = QStringLiteral("SQLCKJHCheckeDetailCS");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        k.headerRefs = {{QStringLiteral("SupplierNo"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("供应商")},
                        {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        k.linkFields = {QStringLiteral("JHPayOrderNO")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")},
                        {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
        // The stock and payables procedures stamp the approval and take it back.
        k.frameStamps = false;
        k.prepareSave = [](Document &d) { kinds::dropUncarriedPrepay(d, true); };
        k.validate = validate;
        k.beforeApprove = [](Document &d) {
            // Neither a receipt nor a return-out posts nothing, so it is not approved.
            const int type = readStored(d.session(), d.number()).type;
            if (type != 1 && type != 2)
                refuse(kNoType);
            // The source's own state is tested before the picker's rule, so a finished or stopped
            // order is met by the more specific message.
            refuseClosedSource(d);
            refuseUnofferedSource(d);
        };
        k.approve = approve;
        k.redReverse = redReverse;
        // Applies the same two concerns as refuseUnapproval(), collation and goods already
        // returned, but in their red variants; only a receipt can have goods returned against it.
        k.beforeRed = [](Document &d) {
            kinds::refuseRedWhileCollated(d.session(), purchaseMoney(), d.number());
            if (readStored(d.session(), d.number()).type == 1)
                kinds::refuseUndoBelowReturned(d.session(), kinds::purchaseReturned(), d.number(), true);
        };
        k.beforeUnapprove = refuseUnapproval;
        k.unapprove = unapprove;
        return k;
    }();
    return kind;
}

// Fills the document from a purchase order through the shared warehouse filler and passes its
// result on. The text is the opening of a remark that names the source.
bool FillFromSourceOrder(Document &d, const QString &orderNo)
{
    return kinds::fillWarehouseFrom(d, orderNo, {"JHOrder", "由进货订单《", "InStoreQty", true, true});
}

// The counterpart for return-outs: it reads JHReOrder and passes false for both closing flags,
// where the order passes true.
bool FillFromReturnOrder(Document &d, const QString &returnNo)
{
    return kinds::fillWarehouseFrom(d, returnNo, {"JHReOrder", "由进货退回单《", "InStoreQty", false, false});
}

// The condition is built from the current header, so it has to be asked for again after the header
// changes.
QString SourcePickerCondition(const Document &d)
{
    return kinds::offeredSourceCondition(d.header(), QStringLiteral("SupplierNo"));
}

// Asks for the other payments that collate this document and reports whether there are any.
bool IsCollatedByPayment(const Session &s, const QString &orderNo)
{
    using namespace purchasereceipt_private;
    // The document's own settlement payment collates it too; only other payments bind it.
    return !kinds::collatedByOthers(s, kinds::purchaseMoney(), orderNo).isEmpty();
}

} // namespace tavro::documents
