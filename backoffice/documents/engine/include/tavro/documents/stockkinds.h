#pragma once

#include "tavro/documents/document.h"

#include <QSet>

namespace tavro::documents {

// The warehouse documents. Each posts its own store's stock; opening stock, transfer, other
// receipt and issue, loss and both counts through P_UpdateCKStock (which stamps the approval),
// assembly and disassembly line by line with the approval stamped by the frame.
const DocumentKind &openingStockKind();     // 期初库存录入单, CKInitStore
const DocumentKind &transferKind();         // 仓库调拨单, CKMove: OutStoreNo issues, InStoreNo receives
const DocumentKind &otherInOutKind();       // 其他收发货单, CKOtherInOut: InOutFlag 0 receipt, 1 issue
const DocumentKind &assemblyKind();         // 组装单, CKCombine
const DocumentKind &disassemblyKind();      // 拆卸单, CKDepart
const DocumentKind &lossKind();             // 报损单, CKLose
const DocumentKind &stockCheckKind();       // 盘点单(方法一), CKCheck
const DocumentKind &wholeCheckKind();       // 盘点单(方法二), CKWholeCheck
const DocumentKind &countEntryKind();       // 盘点数录入单(方法二), CKSaveCheck

// The action option of a method-one count's approval: true clears the stock of every goods of
// the store that the sheet does not hold (P_CreateNoCheckGoods first), false keeps it.
inline const QString kFullCountOption = QStringLiteral("FullCount");

// "商品"<name>" 的出库数量可能使库存变为负数！，该商品当前库存为<stock>..." of the line postings of
// transfers and kits.
QString negativeIssueText(const QString &goodsName, double stock);

// The opening-stock text import ("导入期初"): one line per goods cell, "barcode,quantity,price,name"
// (the name may hold commas; a missing field is empty). Lines without a name are skipped.
struct OpeningStockLine {
    int fileLine = 0;      // 1-based line of the file
    QString barcode, name, price;
    double quantity = 0;
};
// Reads every line before anything is created: a quantity that is no number refuses the whole
// file with "第<n>行数量“<text>”不是有效的数字！".
QList<OpeningStockLine> ParseOpeningStockText(const QString &text);
// The barcodes of lines JBClothBarCode does not hold; progress(done, total) is told after each line.
// A line whose barcode only a stopped goods carries refuses the whole file, before anything is
// entered, with "第<n>行条形码“<barcode>”的商品已停用！".
QSet<QString> UnknownBarcodes(Connection &conn, const QList<OpeningStockLine> &lines, const std::function<void(int, int)> &progress = {});
// An opening-stock document's lines may name goods its import makes for unknown barcodes: the
// line carries the key returned here (a placeholder), and the document's save creates the goods
// in its own transaction (generic colour and size, the name, the price as reference sale price,
// the next key with the organisation prefix and the next DownLogNo) and puts its key on the lines;
// a barcode made meanwhile is taken as it is. The same barcode twice gives one key.
QString MakeGoodsAtSave(Document &d, const OpeningStockLine &line, const QString &organCode);

// Till sales the retail day close has not yet closed: no count may start while there are any.
bool HasOpenTillSales(Connection &conn);
// An unapproved document of the store (condition on V_JXCAllOrder); withCounts false ignores the
// stocktaking documents themselves.
bool HasUnapprovedStoreDocuments(Connection &conn, const QString &storeNo, bool withCounts);

// Book quantity of one goods in one store for a count line: the sum of its colour x size stock
// with one row per stocked cell appended to cs (serialNo, AccountQuantity, RealQuantity 0,
// Quantity -stock), or the goods total without cells (0 without stock).
double AppendBookQuantity(Connection &conn, const QString &storeNo, const QString &goodsNo, const QString &orderNo, int serialNo,
                          Dataset &cs);

// Loads every goods the store holds into a whole-store count being entered: one line per goods
// with its book quantity, one colour x size row per stocked cell; earlier lines and rows go.
void LoadWholeCheckLines(Connection &conn, const QString &storeNo, const QString &orderNo, Dataset &lines, Dataset &cs);
inline void LoadWholeCheckLines(Document &d)
{
    LoadWholeCheckLines(d.db(), d.header().isEmpty() ? QString() : d.header().value(0, QStringLiteral("StoreNo")).toString(), d.number(),
                        d.lines(), d.colorSize());
}

// P_CheckAll in a transaction of its own: 1 no count entry, 2 an unapproved entry, 0 summarised.
int SummariseWholeCheck(const Session &s, const QString &orderNo, const QString &storeNo);
// The hint of P_CheckAll's refusal codes 1 and 2 (empty for 0).
QString checkAllHint(int code);

} // namespace tavro::documents
