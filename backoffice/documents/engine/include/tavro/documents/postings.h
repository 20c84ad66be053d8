#pragma once

#include "tavro/database/stock.h"
#include "tavro/documents/session.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace tavro::documents {

// Posting routines of the documents. They run inside the transaction of the calling action and
// never begin, commit or roll back; a refusal is a DbError (Kind::Refused) whose text is the
// user's message. They are set-based: each step is one statement for all lines of a stored
// document (stock by colour x size, goods totals, cost, balances, generated documents), and
// stock, balances and fulfilled quantities change by relative updates. Table and field names are
// the program's own identifiers (checked); every value is bound.

// ---- status stamps and by-number access
// Stamped at the server's time as the statement runs. row given: the stamped row, every column of
// it as the statement left it.
void SetOrderChecked(const Session &s, const QString &table, const QString &orderNo, const QString &checkMan, Dataset *row = nullptr);
void ClearOrderChecked(const Session &s, const QString &table, const QString &orderNo, Dataset *row = nullptr);
void SetOrderHasRed(const Session &s, const QString &table, const QString &orderNo);
void UpdateOrderField(const Session &s, const QString &table, const QString &orderNo, const QString &field, const QString &value);
// Several fields of one document set to one value by one statement.
void UpdateOrderFields(const Session &s, const QString &table, const QString &orderNo, const QStringList &fields, const QString &value);
QString GetOrderFieldValue(const Session &s, const QString &table, const QString &field, const QString &orderNo);
bool IsOrderFlagSet(const Session &s, const QString &table, const QString &field, const QString &orderNo);
bool IsBillOrderFlagSet(const Session &s, const QString &table, const QString &field, const QString &billOrderNo);
bool FindSettledSource(const Session &s, const QString &table, const QString &sourceTable, const QString &linkField, const QString &orderNo);
bool FindCollatedSource(const Session &s, const QString &table, const QString &sourceTable, const QString &linkField, const QString &orderNo);
struct SourceOrderState { int checkFlag = 0; int finishFlag = 0; int stopFlag = 0; };
SourceOrderState GetSourceOrderState(const Session &s, const QString &table, const QString &sourceTable, const QString &orderNo);

// Deletes one stored document: lines then header (DeleteOrderRows), or colour x size rows,
// lines and header (DeleteOrderRowsCS). An approved header refuses "该单已审核，不允许操作！"
// unless allowApproved.
void DeleteOrderRows(const Session &s, const QString &header, const QString &lines, const QString &keyField,
                     const QString &orderNo, bool allowApproved);
void DeleteOrderRowsCS(const Session &s, const QString &header, const QString &lines, const QString &cs,
                       const QString &keyField, const QString &orderNo, bool allowApproved);

// ---- stock (P_UpdateCKStock and the line postings)
// Whole-document posting by the procedure; refusal "商品"<name>" 的出库数量可能使库存变为负数！..."
// when negative stock is not allowed.
// cost: what a cost-changing approval keeps of the cost, and its un-approval puts back
// (db::CostStep).
void ExecUpdateCKStock(const Session &s, const QString &orderNo, const QString &tableName, int inOutFlag,
                       int changCPrice, int jxFlag, int isUnCheck, const QString &checkMan,
                       db::CostStep cost = db::CostStep::Average);
// Line posting of a stored document: cost price (when updateCost; the line's CKPrice for
// "frmInitStoreGoods" and "frmSCInStoreOrder", its Price otherwise), colour x size stock from
// the document's colour x size rows (csTable empty: none), goods stock per line, all into the
// header's StoreNo. The first refused line (in line order) raises its message before any write.
void PostDetailStock(const Session &s, const QString &moduleNo, const QString &header, const QString &lines,
                     const QString &csTable, const QString &orderNo, int inOutFlag, bool updateCost,
                     db::CostStep cost = db::CostStep::Average);
// One colour x size cell, no check (assembly and disassembly).
void AddStockColorSize(const Session &s, const QString &goodsNo, const QString &storeNo, const QString &colorNo,
                       const QString &sizeNo, double quantity, bool isOut);
// JBGoods.LastBuyDate / LastBuyPrice from the stored lines' Price.
void UpdateLastBuyPrice(const Session &s, const QString &lines, const QString &orderNo, const QDateTime &date);

// ---- balances
void UpdateSupplierBalance(const Session &s, const QString &supplierNo, bool toAdvance, double amount, bool add);
void UpdateClientBalance(const Session &s, const QString &clientNo, bool toAdvance, double amount, bool add);
// A partner's advance is never below zero: after a move that drew drawn from the advance of the
// supplier (the client when sale), one left below zero is refused, naming the partner and what
// there was ("供应商《name》的预付款余额只有50，不够冲减80！"). The balance routines above check
// every draw of theirs. The refusal lists the standing documents that drew on the advance, but
// acting, the document whose approval draws now.
void RefuseAdvanceBelowZero(const Session &s, bool sale, const QString &partnerNo, double drawn, const QString &acting = QString());
void UpdateAccountBalance(const Session &s, const QString &accSubjectNo, bool add, double amount);
void ExecUpdateJHPay(const Session &s, const QString &orderNo, int intType, int isQingKuan, int isUnCheck,
                     int blnAddFlag, int blnGetJHPay, const QString &checkMan);
void ExecUpdateXSPay(const Session &s, const QString &orderNo, int intType, int isQingKuan, int isUnCheck,
                     int blnAddFlag, int blnGetJHPay, const QString &checkMan);
// PayAmount += amount, AdjustAmount += adjust on a warehouse document.
void AddCKJHCheckPayment(const Session &s, const QString &orderNo, double payAmount, double adjustAmount);
void AddCKXSCheckPayment(const Session &s, const QString &orderNo, double payAmount, double adjustAmount);
// Adds (add) or takes back (!add) the collations of a stored payment (JHPayDetail) or receipt
// (XSReceiveDetail) on the documents they pay: TableType 1 warehouse documents, 2 expenses.
void ApplyJHPayCollation(const Session &s, const QString &payOrderNo, bool add);
void ApplyXSReceiveCollation(const Session &s, const QString &receiveOrderNo, bool add);
// A document marks itself paid by amount: PayAmount += amount (positive) or -= amount, so an
// undo returns to the earlier paid amount and earlier collations stay.
void SetOrderPayAmount(const Session &s, const QString &table, const QString &orderNo, double amount, bool positive);

// ---- generated documents, born approved, copied from a stored source document in one
// statement per table; header totals re-summed from the generated lines.
enum class GeneratedFrom { Order, Return };  // purchase/sales order, or purchase/sales return
void InsertCKJHCheck(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo,
                     const QString &memo, GeneratedFrom from = GeneratedFrom::Order);
void InsertCKJHCheckDetail(const Session &s, const QString &sourceLines, const QString &sourceCs, const QString &sourceNo,
                           const QString &newNo, GeneratedFrom from = GeneratedFrom::Order);
void InsertCKXSCheck(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo,
                     const QString &memo, GeneratedFrom from = GeneratedFrom::Order);
void InsertCKXSCheckDetail(const Session &s, const QString &sourceLines, const QString &sourceCs, const QString &sourceNo,
                           const QString &newNo);
// payType 2: the source's PreAmount, otherwise its Amount; negated when !positive.
void InsertJHPay(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo,
                 const QString &memo, int payType, bool positive);
void InsertJHPayDetail(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &payNo,
                       const QString &paidNo, const QString &memo, bool positive);
void InsertXSReceive(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &newNo,
                     const QString &memo, int payType, bool positive);
void InsertXSReceiveDetail(const Session &s, const QString &sourceHeader, const QString &sourceNo, const QString &receiveNo,
                           const QString &paidNo, const QString &memo, bool positive);

// Copies the stored rows of one document within its table under the number toNo (bound as :to);
// a column named in overrides takes that SQL expression over the source row (alias d) instead
// of the source's value. params are further named values the expressions use; condition limits
// the rows copied ("COALESCE(d.GoodsNo,'')<>''"). Lines with a unit (UnitQuantity and MixUnit)
// get those of their copied quantity (RealQuantity where the table counts, else Quantity), unless
// overrides name them.
void CopyDocumentRows(const Session &s, const QString &table, const QString &fromNo, const QString &toNo,
                      const QMap<QString, QString> &overrides, const NamedParams &params = {}, const QString &condition = {});

// ---- fulfilment and returns
// JXFlag 0 purchase order lines, 1 purchase return, 2 sales order, 3 sales return; keyKind 1 the
// lines' source (RelatedOrderNo/OrderSerialNo), 2 the lines themselves; addFlag 0 adds (approval,
// red reversal with its negated quantities), 1 subtracts (un-approval).
void UpdateSourceOrderFinish(const Session &s, const QString &lines, const QString &csTable, const QString &orderNo,
                             int addFlag, int jxFlag, int keyKind);
// The order's own lines and cells fulfilled by their own quantities (add) or taken back: what the
// receipt or delivery generated whole from it at its approval fulfils.
void UpdateWholeOrderFinish(const Session &s, int jxFlag, const QString &orderNo, bool add);
// ReturnQty of the order lines named by a stored return document's lines (RelateOrderNo /
// OrderSerialNo); kind 1 purchase, 2 sales.
void UpdateOrderReturnQty(const Session &s, int kind, const QString &returnLines, const QString &orderNo, bool add);
// The same, reached through the return order that a warehouse document's lines name.
void UpdateReturnQtyViaReturnOrder(const Session &s, int kind, const QString &lines, const QString &orderNo, bool add);
// Processing-order fulfilment of the lines that name one (reverse: AddFlag 0, else 1).
void ExecUpdateManuFinish(const Session &s, const QString &lines, const QString &orderNo, bool reverse);

// ---- checks
// 0 receivable net of advances (2 decimals), 1 credit days, 2 credit limit, 3 advance receipts.
double GetClientCreditValue(const Session &s, const QString &clientNo, int kind);
// "[" + GoodsCode + "]" + GoodsName of the first saved line priced below cost; empty when none
// or when !enabled.
QString FindLineBelowCost(const Session &s, bool enabled, const QString &lines, const QString &orderNo);
// True when no other document of headerTable has taken over billOrderNo's prepayment.
bool IsPrepayUnclaimed(const Session &s, const QString &headerTable, const QString &billOrderNo, const QString &orderNo);

// ---- refusal texts
QString negativeStockText(const QString &goodsText);                      // whole document / colour x size
QString negativeLineStockText(const QString &goodsName, double stock);    // goods line

} // namespace tavro::documents
