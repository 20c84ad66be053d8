#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace tavro::services {

// ---- document numbers from the bill counters (table JBBill, one row per document kind)
//
// Sequential mode: OrganCode + PreNo + OrderNo+1 zero-padded to the account set's number length
// (a longer counter is used unpadded). Daily mode: PreNo + server day "YYYYMMDD" + "-" + BillLine+1
// in four digits, restarting at 0001 when the server day passes BillDate; a BillDate later than
// the server day keeps counting under that date. Past 9999 lines a day the line is written in
// full and PreNo is cut so that the number stays within 17 characters (the date, "-" and line are
// never cut, so numbers stay unique per kind and within the 20 characters of document numbers).
//
// A preview (commit false) only reads. A commit writes the new counter on the same connection, so
// inside the caller's transaction when one is open (a rollback gives the number back) and for good
// otherwise. The write is optimistic: it only succeeds while the stored counter still holds what
// was read (OrderNo; BillLine and BillDate in daily mode). When another workstation moved the
// counter in between, the write touches no row and the draw starts again from a fresh read, up to
// kMaxBillNumberAttempts times; every lost attempt means another workstation drew a number, so two
// workstations never get the same one. On PostgreSQL the losing UPDATE waits for the winner's
// transaction to end and then finds the row changed; on SQLite the caller's BEGIN IMMEDIATE already
// serialises writers. Each lost attempt pauses for a random, growing moment (up to 64 ms) before
// the next, so that writers drawing at once fall out of step. No statement of the protocol fails on a conflict (an UPDATE of no row is not
// an error), so the caller's transaction stays usable; real database errors reach the caller.
// Running out of attempts throws DbError(Kind::Conflict).
//
// A bill name without a counter row raises UserError "未找到该表相关单类型名".

constexpr int kMaxBillNumberAttempts = 50;

// The account-set options that shape document numbers.
struct BillNumbering {
    int getBillType = 1;      // AccGetBillType: 0 daily, anything else sequential
    int orderNoLength = 0;    // AccOrderNoLength: digits of sequential numbers
    QString organCode;        // OrganCode: prefix of sequential numbers
};

// Draws document numbers on one connection.
class BillNumberer {
public:
    BillNumberer(Connection &conn, BillNumbering numbering);

    // By the account set's mode.
    QString next(const QString &billName, bool commit);
    QString sequential(const QString &billName, bool commit);
    QString daily(const QString &billName, bool commit);

    // Called between reading the counter row and writing it back; lets tests put a competing
    // workstation's draw exactly there.
    std::function<void()> beforeWriteBack;

private:
    template <class Draw> QString drawNumber(const QString &billName, bool commit, Draw &&draw);

    Connection &m_conn;
    BillNumbering m_numbering;
};

// Number formats, without any database.
// Sequential: OrganCode + PreNo + counter zero-padded to length (a longer counter is used unpadded).
QString formatSequentialBillNumber(const QString &organCode, const QString &preNo, qint64 counter, int length);
// Daily: PreNo + "YYYYMMDD" + "-" + line in four digits, cut as described above past 9999 lines.
QString formatDailyBillNumber(const QString &preNo, const QDate &day, qint64 line);

// ---- record keys and codes. Table and field names must be plain identifiers (a table may be
// qualified by its schema, "msdb.AccountInfo"); values are bound. Database errors reach the caller.

// Next organisation-prefixed key: organCode followed by a width-digit serial, one above the table's
// largest numeric key of exactly that many characters; organCode + 0..01 when there is none.
// Keys are compared as numbers but written with their full width, so an organisation code with a
// leading zero ("0111") keeps its zero and the serial goes on. Width above 6 raises UserError
// "表序号超过6位"; a width below 1 counts as 1. A serial that would pass 10^width - 1 (and so
// change the prefix digits) raises UserError "编号已用完，无法生成新编号".
QString NextCodeInTable(Connection &conn, const QString &organCode, const QString &table, const QString &keyField, int width);

// Next fixed-width numeric code: one above the largest numeric code of exactly width characters,
// zero-padded to width; "0..01" when there is none. When width digits are used up it
// raises UserError "编号已用完，无法生成新编号" (the next code would have another length and be
// proposed again and again).
QString NextNumericCode(Connection &conn, const QString &table, const QString &codeField, int width);

// Integer value of Max(field) over the table; 0 when the table is empty or the maximum is null.
qint64 MaxIntInTable(Connection &conn, const QString &table, const QString &field);

// ---- over an open dataset; both read the visible rows without moving the current row, so
// views are not disturbed
// Largest integer value of the field (0 when no row holds one).
qint64 MaxIntInDataset(const Dataset &ds, const QString &field);
// True when more than one row holds value as text in the field.
bool ValueOccursTwice(const Dataset &ds, const QString &field, const QVariant &value);

} // namespace tavro::services
