/*
 * Looks up scanned barcodes and converts scan lists and stock-take totals to and from
 * comma-separated text. A scan list has six fields a line, a stock-take file has barcode and
 * quantity, and TotalScanRows leads from the first form to the second. Both parsers number lines
 * from 1 and leave the quantity to ParseLineQuantity, which the sheet import uses as well. Text is
 * encoded and decoded separately from the parsing, so the parsers see plain strings.
 */
#include "tavro/services/scanentry.h"
#include "tavro/services/figures.h"

#include "tavro/platform/dberror.h"
#include "tavro/platform/usererror.h"

#include <QFile>

#include <QHash>
#include <QStringConverter>
#include <QStringList>
#include <cmath>

namespace tavro::services {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString quantityText(double q)
{
    // Fifteen digits hide binary rounding, so a sum of 0.1 and 0.2 is written as 0.3.
    return QString::number(q, 'g', 15);
}

QStringList textLines(const QString &text)
{
    QString t = text;
    // The pair has to go first. Replacing the single carriage return before it would turn one line
    // end into two and shift the line numbers in error texts.
    t.replace(kCrLf, QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

} // namespace

QString TrimScanCode(const QString &scanned, int firstLen, int lastLen)
{
    const QString code = scanned.trimmed();
    // Negative lengths count as 0, so they cut nothing off.
    firstLen = qMax(firstLen, 0);
    lastLen = qMax(lastLen, 0);
    if (firstLen == 0 && lastLen == 0)
        return code;
    // With 2 and 1 to cut, 2101234567 keeps seven characters and gives 0123456. A code too short
    // for both cuts gives an empty string.
    const qsizetype length = code.size() - firstLen - lastLen;
    return length > 0 ? code.mid(firstLen, length) : QString();
}

Dataset LookupScanBarcode(Connection &conn, const QString &code)
{
    // An explicit barcode goes before a composed one of the same text, and goods that are stopped
    // are not found. The left joins keep a barcode whose colour or size has no row of its own.
    return conn.query(QStringLiteral("SELECT g.*, a.BarCode AS ClothBarCode, a.ColorNo AS SkuColorNo, a.SizeNo AS SkuSizeNo, "
                                     "c.ColorName, d.SizeName "
                                     "FROM JBClothBarCode a JOIN JBGoods g ON g.GoodsNo=a.GoodsNo "
                                     "LEFT JOIN JBColor c ON c.ColorNo=a.ColorNo LEFT JOIN JBSize d ON d.SizeNo=a.SizeNo "
                                     "WHERE a.BarCode=? AND COALESCE(g.StopFlag,0)=0 "
                                     "ORDER BY CASE WHEN a.BarNo IS NULL THEN 1 ELSE 0 END LIMIT 1"),
                      Params{code});
}

double ParseLineQuantity(const QString &text, int line)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double q = t.toDouble(&ok);
    if (ok && IsValidFigure(q))
        return q;
    const QString where = line > 0 ? QStringLiteral("第%1行").arg(line) : QString();
    throw UserError(where + QStringLiteral("数量“%1”不是有效的数字！").arg(t));
}

QString FormatScanFile(const QList<ScanListRow> &rows)
{
    QString out;
    for (const ScanListRow &r : rows)
        out += QStringList{r.barCode, r.goodsCode, r.goodsName, r.colorName, r.sizeName, quantityText(r.quantity)}.join(QLatin1Char(','))
               + kCrLf;
    return out;
}

QList<ScanListRow> ParseScanFile(const QString &text)
{
    QList<ScanListRow> rows;
    const QStringList lines = textLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        QStringList f;
        qsizetype from = 0;
        // The first five fields end at a comma and all the rest is the quantity. A sixth comma
        // therefore reaches ParseLineQuantity and is refused there as part of a bad number.
        for (int n = 0; n < 5; ++n) {
            const qsizetype comma = line.indexOf(QLatin1Char(','), from);
            if (comma < 0)
                throw UserError(QStringLiteral("第%1行不是扫描数据：应有六项，以逗号分隔！").arg(i + 1));
            f << line.mid(from, comma - from);
            from = comma + 1;
        }
        rows.append({f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), ParseLineQuantity(line.mid(from), i + 1)});
    }
    return rows;
}

QList<ScanTotal> TotalScanRows(const QList<ScanListRow> &rows)
{
    QList<ScanTotal> totals;
    QHash<QString, qsizetype> at;
    for (const ScanListRow &r : rows) {
        const auto it = at.constFind(r.barCode);
        if (it == at.cend()) {
            at.insert(r.barCode, totals.size());
            totals.append({r.barCode, r.quantity, 0});
        } else {
            totals[*it].quantity += r.quantity;
        }
    }
    return totals;
}

QString FormatStockTakeFile(const QList<ScanTotal> &totals)
{
    QString out;
    for (const ScanTotal &t : totals)
        out += t.barCode + QLatin1Char(',') + quantityText(t.quantity) + kCrLf;
    return out;
}

QList<ScanTotal> ParseStockTakeFile(const QString &text)
{
    QList<ScanTotal> totals;
    const QStringList lines = textLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        // Lines without a comma or a quantity are skipped silently, whereas ParseScanFile refuses
        // a line with too few fields.
        if (comma < 0 || line.mid(comma + 1).trimmed().isEmpty())
            continue;
        totals.append({line.left(comma), ParseLineQuantity(line.mid(comma + 1), i + 1), i + 1});
    }
    return totals;
}

QByteArray EncodeScanText(const QString &text)
{
    QStringEncoder gb("GB18030");
    // The converter may be lacking in a Qt build. UTF-8 is then written instead, which
    // DecodeScanText recognises without a mark.
    if (!gb.isValid())
        return text.toUtf8();
    return gb.encode(text);
}

QString DecodeScanText(const QByteArray &bytes)
{
    // A byte order mark settles the encoding, so it is looked for before any guess.
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        return d.decode(bytes);
    }
    // UTF-8 is tried before GB18030 because its rules are strict and Chinese text in the other
    // encoding rarely satisfies them. The other way round, UTF-8 text could pass as wrong
    // characters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    // With no GB18030 converter the faulty UTF-8 reading is returned, with replacement characters,
    // rather than an error.
    return gb.isValid() ? QString(gb.decode(bytes)) : text;
}

QString ReadScanTextFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(f.errorString());
    return DecodeScanText(f.readAll());
}

} // namespace tavro::services
