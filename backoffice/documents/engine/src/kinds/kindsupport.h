#pragma once

#include <memory>

#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"

namespace tavro::documents::kinds {

// A refusal of a step: the whole action rolls back and the user reads text.
[[noreturn]] inline void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// A number drawn from the bill counter inside the action's transaction.
inline QString newNumber(const Session &s, const QString &billName)
{
    const QString no = s.newNumber(billName, true);
    if (no.isEmpty())
        refuse(QStringLiteral("取单号失败！"));
    return no;
}

// True when the first row of ds has no text in field (or no such column).
inline bool isBlank(const Dataset &ds, const QString &field)
{
    return ds.isEmpty() || !ds.hasField(field) || ds.value(0, field).toString().trimmed().isEmpty();
}

// What a red copy negates: header and line columns (those the table has), and the header link
// columns it starts without; colour x size rows are copied negated when cs is named.
struct RedCopy {
    QString header, lines, cs;
    QString lineKey;                   // lines without it are blank rows and are not copied
    QStringList negatedHeader, negatedLines, clearedHeader;
    QString billName;                  // counter of the red number; the header table when empty
};
// Stores the red copy of the stored document no under a new number of the header's counter:
// RedFlag 1, RedMan the operator, RedDate the server day, Memo "冲红单据[no]". Returns its number.
QString makeRedCopy(const Session &s, const RedCopy &rc, const QString &no);
// The first of the header fields that is blank, with its message; none when all are filled.
struct Required {
    const char *field = nullptr;
    const char *message = nullptr;  // UTF-8
};
inline Invalid firstBlank(const Dataset &header, std::initializer_list<Required> fields)
{
    for (const Required &r : fields)
        if (isBlank(header, QLatin1String(r.field)))
            return {QString::fromUtf8(r.message), QLatin1String(r.field)};
    return {};
}

// The checks every settling document of the purchase side starts with.
inline Invalid purchaseHeaderBlank(const Dataset &header)
{
    return firstBlank(header, {{"OrderNo", "单据编号不能为空！"}, {"OrderDate", "开单日期不能为空！"}, {"SupplierNo", "供应商不能为空！ "}});
}

// "结款" needs the account the money moves through.
inline bool collateWithoutAccount(const Dataset &header)
{
    return !header.isEmpty() && header.hasField(QStringLiteral("CollateType")) && header.value(0, QStringLiteral("CollateType")).toInt() == 1
        && isBlank(header, QStringLiteral("RePayType"));
}

// The receipt or delivery (return-out or return-in) that the document generated was reversed in red
// on its own: un-approving the document would take its goods back a second time, so it refuses,
// naming that document (caption, its number in link of the document's header table), and the
// document is reversed in red instead.
void refuseUnapprovalAfterGeneratedRed(const Document &d, const QString &stockTable, const QString &link, const QString &caption);

// Whether the stored receipt or delivery d is the one an approved order's or return's settlement
// (清货, 货款结清) generated, naming it in link; a document that names no source (its header, read
// under the action's lock, holds no BillOrderNo) is none, without a look.
bool generatedBySettledSource(const Document &d, const QString &order, const QString &returnOrder, const QString &link);

// A payment that the document no generated and that was reversed on its own goes with the
// document's un-approval together with its red copy: the copy (it names no as its BillOrderNo
// too) is deleted with its lines here. Their money nets to nothing; what the copy gave the
// partner back is the caller's to take off.
void deleteRedCopyOfGenerated(const Session &s, const QString &payTable, const QString &payLines, const QString &no, const QString &pay);

// The payment (purchase side) or receipt (sales side) that settles the stored document no of
// header at once: born approved from it, its one line collating the document itself, amounts
// positive or negated; the settlement account moves by amount, added when accountAdd. Returns
// its number.
QString settleItself(const Session &s, DocumentKind::Side side, const QString &header, const QString &no, const QString &memo, bool positive,
                     const QString &account, bool accountAdd, double amount);

// The red copy of a stored document under the number red: header and the lines with their key
// copied, the listed amounts negated, red marks, RedDate the server day, Memo "冲红单据[no]".
inline void copyRed(const Session &s, const QString &header, const QString &lines, const QString &lineKey, const QString &no,
                    const QString &red, const QStringList &headerNegated, const QStringList &linesNegated)
{
    QMap<QString, QString> h{{QStringLiteral("OrderNo"), QStringLiteral(":to")},  {QStringLiteral("RedFlag"), QStringLiteral("1")},
                             {QStringLiteral("RedMan"), QStringLiteral(":man")},  {QStringLiteral("RedDate"), QStringLiteral("NULL")},
                             {QStringLiteral("Memo"), QStringLiteral(":memo")},   {QStringLiteral("HasRed"), QStringLiteral("0")}};
    for (const QString &f : headerNegated)
        h.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, header, no, red, h,
                     {{QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), QStringLiteral("冲红单据[") + no + QLatin1Char(']')}});
    // The day is bound where the column's type decides (a cast in the copy would not survive the
    // embedded engine).
    s.db().exec(QStringLiteral("UPDATE %1 SET RedDate=:day WHERE OrderNo=:no").arg(header),
                NamedParams{{QStringLiteral("day"), s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}, {QStringLiteral("no"), red}});
    QMap<QString, QString> l{{QStringLiteral("OrderNo"), QStringLiteral(":to")}};
    for (const QString &f : linesNegated)
        l.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, lines, no, red, l, {}, QStringLiteral("COALESCE(d.%1,'')<>''").arg(lineKey));
}

// Take-over of a source document's open lines into a new document no. A colour x size row of the
// new line serial from row cell of cells (ColorNo, ColorName, SizeNo, SizeName, OpenQty), posted.
void appendTakenOverCell(Dataset &cs, const QString &no, int serial, const QVariant &goodsNo, const Dataset &cells, int cell);
// The new line serial from row r of src: its goods, prices and units, quantity q with its unit
// quantity, q x Price into amountField, the tax and the amount; left unposted for the caller's
// own columns.
void appendTakenOverLine(Dataset &lines, const QString &no, int serial, const Dataset &src, int r, double q, const QString &amountField);

// The new document's header takes the source header's partner (supplier or client by the kind's
// side), store, department and salesman and the extra columns where both have them, and the memo
// "<memo><number>》生成"; left unposted.
void takeOverHeader(Document &d, const Dataset &source, const QStringList &extra, const char *memo, const QString &number);

// A source a new warehouse document (receipt, return-out, delivery, return-in) takes over: its
// header table (lines and colour x size rows in <source>Detail, <source>DetailCS), the memo
// "<memo><number>》生成", the column counting what of a line was carried out already, whether its
// PreAmount travels (to the first document only) and whether the cost price is the line's price
// (else the goods' cost price).
struct WarehouseSource {
    const char *source = nullptr, *memo = nullptr, *done = nullptr;
    bool prepay, costFromPrice;
};
// Fills the new document d from source number: the partner (supplier or client by the kind's
// side), store, department and salesman, OrderPreAmt, BillOrderNo and memo, and one line per open
// source line with its open colour x size rows, naming it in RelatedOrderNo / OrderSerialNo. The
// lines shown before are replaced. False when there is no such source.
bool fillWarehouseFrom(Document &d, const QString &number, const WarehouseSource &src);

// Locks, in key order, the rows of the header table source that the stored lines of document no
// name in RelatedOrderNo, so that a check of them holds until the action ends (a no-op where the
// engine's transaction already serialises writers).
// column names the source in the lines (RelatedOrderNo); lineCondition, when given, narrows the
// lines that count.
void lockSourcesOfLines(Connection &c, const QString &source, const QString &lines, const QString &no,
                        const QString &column = QStringLiteral("RelatedOrderNo"), const QString &lineCondition = {});

// Refuses the approval of the stored warehouse document no (lines, colour x size rows cs) when
// it would carry a line or cell of its source (source header; its lines and cells in
// <source>Detail, <source>DetailCS, fulfilled in column done) beyond what was ordered: the
// remainder is read again under the source's lock, since another document taken over from the
// same source may have been approved after this one was made. The first such line, in line order,
// is named.
void refuseBeyondSource(const Session &s, const QString &lines, const QString &cs, const QString &no, const QString &source, const QString &done);

// Whether an order's or a return's lines (their fulfilled column done) of the stored document no
// hold more than the warehouse document it generated itself (stockLines, number generated; empty
// for none) carried out of them: an approved document taken over from it stands, whatever the
// settlement mode.
bool fulfilledByOthers(const Session &s, const QString &lines, const QString &done, const QString &no, const QString &stockLines,
                       const QString &generated);

// A document life that the kinds of both sides share, bound as a kind's steps: it answers
// validate, approve, redReverse, beforeUnapprove and unapprove.
template <class Life> void bindLife(DocumentKind &k, const std::shared_ptr<Life> &life)
{
    k.validate = [life](const Document &d) { return life->validate(d); };
    k.approve = [life](Document &d) { life->approve(d); };
    k.redReverse = [life](Document &d) { return life->redReverse(d); };
    k.beforeUnapprove = [life](Document &d) { life->beforeUnapprove(d); };
    k.unapprove = [life](Document &d) { life->unapprove(d); };
}

} // namespace tavro::documents::kinds
