#pragma once

#include "tavro/documents/document.h"
#include "tavro/documents/returntakeover.h"

namespace tavro::documents {

// The warehouse purchase document ("采购入库单", CKJHCheck): a receipt (InOutTypeNo 1, "进货收货")
// or a return-out (2, "进货退回"). Its stock, payable and approval stamp are posted by the stock
// and payables procedures; "结款" (CollateType 1) settles it at approval with a payment of
// PatchAmount, ThisAdjAmount written off.
const DocumentKind &warehousePurchaseKind();

// The purchase return ("进货退回单", JHReOrder): goods sent back to a supplier, usually naming the
// purchase order (ReturnOrderNo) whose returned quantities it raises. Settled at approval like the
// order (清货, 预付, 货款结清) with a generated return-out and/or negative payment, its stock and
// balances posted line by line; unsettled, a warehouse return-out carries it out later.
const DocumentKind &purchaseReturnKind();

// The purchase expense ("进货费用单", JHExpense): costs around purchasing by expense item. Its
// ExpenseType says whom they concern: "对方垫付" raises the payable, "我方垫付" lowers it,
// "自营费用" leaves the supplier alone; "结款" settles it at approval with a generated payment.
const DocumentKind &purchaseExpenseKind();

// The supplier payment ("进货付款单", JHPay). PayType 1 "应付款" settles the documents its lines
// name, 2 "预付款" pays in advance, 3 "预付冲应付" sets the advance against documents, 4
// "应付转预付" turns payables into advance, 5 "直接付款" pays without documents.
const DocumentKind &supplierPaymentKind();

// Automatic allocation of a supplier payment's or customer receipt's amount over its lines in
// their order: each line takes its open remainder (NeedPayAmount - RealPayAmount) while the
// amount lasts, the line where it runs out the rest, later lines 0; a return-out's negative
// remainder adds to what is left, which is kept at four decimals. Writes NowCollated and Amount
// (= NowCollated + Adjust); returns what was not allocated.
double AllocatePayment(Dataset &lines, double amount);

// The condition of the module SQL of the documents a payment or a receipt can still settle:
// approved, not reversed, and what is settled (PayAmount + AdjustAmount) short of what is owed
// (NeedPayAmount) by more than a hair of money, so a document paid whole in parts is closed.
QString UnsettledCondition();

// The open payable documents of a supplier (receipts, return-outs, purchase expenses), approved,
// not reversed, with something left to settle, dated within [from, to] and whose number contains
// numberLike (each given only when set), through the shipped "SQLSelectPayDetail".
Dataset OpenPayables(const Session &s, const QString &supplierNo, const QDate &from, const QDate &to, const QString &numberLike);

// Take-over of a source document into a new warehouse purchase document: the header's supplier,
// store, department and salesman, BillOrderNo and memo, and one line per open source line with
// its open colour x size rows (quantity less what earlier documents carried out). The lines and
// colour x size rows shown before are replaced. Refused ("单据不是新增单据，不能选单号") unless
// the document is new; false when there is no such source document.
// From an approved purchase order: the order's prepayment goes to OrderPreAmt unless another
// receipt of the order already carries it; lines are valued at cost = the order price.
bool FillFromSourceOrder(Document &d, const QString &orderNo);
// From an approved purchase return: no prepayment; lines at the goods' cost price.
bool FillFromReturnOrder(Document &d, const QString &returnNo);

// The condition of the source pickers for a new warehouse purchase document: approved, open,
// unstopped and unreversed sources of the header's supplier and store (when given). Values are
// quoted by the one literal routine.
QString SourcePickerCondition(const Document &d);

// True when a supplier payment other than the document's own settlement collates it.
bool IsCollatedByPayment(const Session &s, const QString &orderNo);

} // namespace tavro::documents
