#include "tavro/services/numbering.h"

#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"

#include <QRandomGenerator>
#include <QThread>
#include <cmath>
#include <optional>

namespace tavro::services {

namespace {

// Daily numbers with a line of five or more digits are held to this many characters.
constexpr int kLongDailyNumberLength = 17;

const char *const kNoCounterRow = "未找到该表相关单类型名";
const char *const kWidthAboveSix = "表序号超过6位";
const char *const kCodesUsedUp = "编号已用完，无法生成新编号";
const char *const kCounterContended = "单据编号被其他用户同时占用，请重新保存！";

qint64 counterValue(const QVariant &v)
{
    return v.isNull() ? 0 : v.toLongLong();
}

QString zeroPadded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// A table name, optionally qualified by its schema ("msdb.AccountInfo"); each part must be a
// plain identifier.
const QString &requireTable(const QString &table)
{
    const QStringList parts = table.split(QLatin1Char('.'));
    if (parts.size() > 2)
        sql::requireIdentifier(table);
    for (const QString &part : parts)
        sql::requireIdentifier(part);
    return table;
}

// The largest value of the field's numeric texts of exactly `length` characters. Read as a
// number (never as text, so that "12" does not beat "0100" and stray signs or exponents do not
// win), and through DOUBLE PRECISION so that long digit texts convert alike on both engines;
// ten-digit keys are exact in a double.
std::optional<qint64> maxNumericOfLength(Connection &conn, const QString &table, const QString &field, int length)
{
    requireTable(table);
    sql::requireIdentifier(field);
    // Digits only: "1E30" or " 1e3" are numeric texts of the right length, but no code.
    conn.lockKeyDraw(table);
    const QString text = QStringLiteral("Select Max(Cast(%1 As DOUBLE PRECISION)) As MField From %2 "
                                        "Where length(%1)=:Len And trim(%1, '0123456789')=''")
                             .arg(field, table);
    const QVariant v = conn.scalar(text, NamedParams{{QStringLiteral("Len"), length}});
    if (v.isNull() || v.toDouble() < 0)
        return std::nullopt;
    return static_cast<qint64>(std::floor(v.toDouble()));
}

qint64 pow10(int exponent)
{
    qint64 r = 1;
    while (exponent-- > 0)
        r *= 10;
    return r;
}

// One draw: the number and, for a commit, the write that succeeds only while the counter still
// holds what was read.
struct Draw {
    QString number;
    QString writeBack;
    NamedParams params;
};

} // namespace

// ---- formats

QString formatSequentialBillNumber(const QString &organCode, const QString &preNo, qint64 counter, int length)
{
    return organCode + preNo + zeroPadded(counter, qMax(length, 0));
}

QString formatDailyBillNumber(const QString &preNo, const QDate &day, qint64 line)
{
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    if (line <= 9999)
        return preNo + date + QLatin1Char('-') + zeroPadded(line, 4);
    // Only the prefix gives way: the date, "-" and the full line keep the number unique per kind.
    const QString tail = date + QLatin1Char('-') + QString::number(line);
    return preNo.left(qMax(0, kLongDailyNumberLength - int(tail.size()))) + tail;
}

// ---- bill counters

BillNumberer::BillNumberer(Connection &conn, BillNumbering numbering)
    : m_conn(conn)
    , m_numbering(std::move(numbering))
{
}

QString BillNumberer::next(const QString &billName, bool commit)
{
    return m_numbering.getBillType == 0 ? daily(billName, commit) : sequential(billName, commit);
}

template <class MakeDraw> QString BillNumberer::drawNumber(const QString &billName, bool commit, MakeDraw &&makeDraw)
{
    for (int attempt = 0; attempt < kMaxBillNumberAttempts; ++attempt) {
        const Dataset row = m_conn.query(QStringLiteral("Select * From JBBill Where BillName=:BillName"),
                                         NamedParams{{QStringLiteral("BillName"), billName}});
        if (row.isEmpty())
            throw UserError(QString::fromUtf8(kNoCounterRow));
        Draw draw = makeDraw(row);
        if (!commit)
            return draw.number;
        if (beforeWriteBack)
            beforeWriteBack();
        draw.params.insert(QStringLiteral("BillName"), billName);
        if (m_conn.exec(draw.writeBack, draw.params) > 0)
            return draw.number;
        // Another workstation moved the counter since it was read: draw again from its new value,
        // after a pause of random length that grows with each loss, so that workstations drawing
        // at the same moment fall out of step instead of colliding again.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(2u << qMin(attempt, 5)));
    }
    throw DbError(QString::fromUtf8(kCounterContended), DbError::Kind::Conflict,
                  QStringLiteral("bill counter %1 kept changing while drawing a number").arg(billName));
}

QString BillNumberer::sequential(const QString &billName, bool commit)
{
    return drawNumber(billName, commit, [this](const Dataset &row) {
        const qint64 stored = counterValue(row.value(QStringLiteral("OrderNo")));
        const qint64 n = stored > 0 ? stored + 1 : 1;
        return Draw{
            formatSequentialBillNumber(m_numbering.organCode, row.text(QStringLiteral("PreNo")), n, m_numbering.orderNoLength),
            QStringLiteral("Update JBBill Set OrderNo=:New Where BillName=:BillName And COALESCE(OrderNo,0)=:Old"),
            NamedParams{{QStringLiteral("New"), n}, {QStringLiteral("Old"), stored}},
        };
    });
}

QString BillNumberer::daily(const QString &billName, bool commit)
{
    return drawNumber(billName, commit, [this](const Dataset &row) {
        const qint64 storedLine = counterValue(row.value(QStringLiteral("BillLine")));
        const bool noDate = row.isNull(QStringLiteral("BillDate"));
        const QDate storedDay = noDate ? QDate() : row.toDateTime(QStringLiteral("BillDate")).date();
        const QDate today =
            m_conn.query(QStringLiteral("Select GetDate() As ServerTime")).toDateTime(QStringLiteral("ServerTime")).date();

        QDate day = storedDay;
        qint64 line = storedLine > 0 ? storedLine + 1 : 1;
        if (!storedDay.isValid() || storedDay < today) {
            day = today;
            line = 1;
        }
        Draw draw{
            formatDailyBillNumber(row.text(QStringLiteral("PreNo")), day, line),
            QStringLiteral("Update JBBill Set BillLine=:Line, BillDate=:Day Where BillName=:BillName "
                           "And COALESCE(BillLine,0)=:OldLine And "),
            NamedParams{{QStringLiteral("Line"), line}, {QStringLiteral("Day"), day}, {QStringLiteral("OldLine"), storedLine}},
        };
        // Compared by day: the stored text or time of day of BillDate does not matter, and every
        // draw changes either the line or the day.
        if (noDate) {
            draw.writeBack += QStringLiteral("BillDate Is Null");
        } else {
            draw.writeBack += QStringLiteral("DayDiff(BillDate,:OldDay)=0");
            draw.params.insert(QStringLiteral("OldDay"), storedDay);
        }
        return draw;
    });
}

// ---- record keys and codes

QString NextCodeInTable(Connection &conn, const QString &organCode, const QString &table, const QString &keyField, int width)
{
    if (width > 6)
        throw UserError(QString::fromUtf8(kWidthAboveSix));
    width = qMax(width, 1);
    const int length = int(organCode.size()) + width;
    const std::optional<qint64> highest = maxNumericOfLength(conn, table, keyField, length);
    if (!highest)
        return organCode + zeroPadded(1, width);
    // The serial may not run into the prefix digits.
    const qint64 serials = pow10(width);
    const qint64 next = *highest + 1;
    if (next / serials != *highest / serials)
        throw UserError(QString::fromUtf8(kCodesUsedUp));
    return zeroPadded(next, length);
}

QString NextNumericCode(Connection &conn, const QString &table, const QString &codeField, int width)
{
    width = qMax(width, 1);
    const std::optional<qint64> highest = maxNumericOfLength(conn, table, codeField, width);
    const qint64 next = highest ? *highest + 1 : 1;
    if (next >= pow10(width))
        throw UserError(QString::fromUtf8(kCodesUsedUp));
    return zeroPadded(next, width);
}

qint64 MaxIntInTable(Connection &conn, const QString &table, const QString &field)
{
    requireTable(table);
    sql::requireIdentifier(field);
    conn.lockKeyDraw(table);
    return counterValue(conn.scalar(QStringLiteral("Select Max(%1) As MField From %2").arg(field, table)));
}

// ---- datasets

qint64 MaxIntInDataset(const Dataset &ds, const QString &field)
{
    qint64 highest = 0;
    bool any = false;
    for (int row = 0; row < ds.rowCount(); ++row) {
        bool ok = false;
        const qint64 v = ds.value(row, field).toLongLong(&ok);
        if (ok && (!any || v > highest)) {
            highest = v;
            any = true;
        }
    }
    return highest;
}

bool ValueOccursTwice(const Dataset &ds, const QString &field, const QVariant &value)
{
    const QString wanted = value.toString();
    int seen = 0;
    for (int row = 0; row < ds.rowCount() && seen < 2; ++row) {
        if (ds.value(row, field).toString() == wanted)
            ++seen;
    }
    return seen > 1;
}

} // namespace tavro::services
