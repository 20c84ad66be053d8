#include "tavro/platform/xlswriter.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <iconv.h>

namespace tavro {

namespace {

// Record types of the compact worksheet.
// A BIFF4 worksheet: the newest form that freexl (the program's own import) and other readers
// take as a bare stream, without a compound-document container.
constexpr quint16 kBof = 0x0409;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kCodePage = 0x0042;
// The texts are GBK (Windows code page 936); readers take them as such only when told.
constexpr quint16 kGbkCodePage = 936;

// Row and column numbers are 16-bit.
constexpr int kMaxRows = 65536;
// A BIFF5 record carries at most 2080 data bytes; a LABEL spends 8 of them before its text.
constexpr int kMaxLabelBytes = 2080 - 8;
// An RK cell holds a 30-bit signed integer.
constexpr qint64 kRkMin = -(qint64(1) << 29);
constexpr qint64 kRkMax = (qint64(1) << 29) - 1;

// UTF-8 to GBK through iconv; characters GBK lacks become '?'.
class GbkEncoder {
public:
    GbkEncoder() : m_cd(iconv_open("GBK", "UTF-8"))
    {
        if (m_cd == iconv_t(-1))
            throw XlsFileError(QStringLiteral("系统不支持GBK编码，无法导出！"));
    }
    ~GbkEncoder() { iconv_close(m_cd); }
    GbkEncoder(const GbkEncoder &) = delete;
    GbkEncoder &operator=(const GbkEncoder &) = delete;

    QByteArray encode(const QString &text)
    {
        QByteArray in = text.toUtf8();
        // Every character takes at most as many bytes in GBK as in UTF-8.
        QByteArray out(in.size(), Qt::Uninitialized);
        char *src = in.data();
        size_t srcLeft = size_t(in.size());
        char *dst = out.data();
        size_t dstLeft = size_t(out.size());
        while (srcLeft > 0) {
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2 + 16);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            // Not representable (EILSEQ), or a cut sequence (EINVAL): one '?' for the character.
            const size_t skip = std::min(srcLeft, utf8Length(static_cast<unsigned char>(*src)));
            src += skip;
            srcLeft -= skip;
            if (dstLeft == 0) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() + 16);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
            }
            *dst++ = '?';
            --dstLeft;
        }
        out.truncate(dst - out.data());
        return out;
    }

private:
    static size_t utf8Length(unsigned char lead)
    {
        if (lead >= 0xF0)
            return 4;
        if (lead >= 0xE0)
            return 3;
        if (lead >= 0xC0)
            return 2;
        return 1;
    }

    iconv_t m_cd;
};

// Cuts GBK text to at most max bytes without splitting a two-byte character.
QByteArray cutGbk(const QByteArray &bytes, int max)
{
    if (bytes.size() <= max)
        return bytes;
    int i = 0;
    while (i < max) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        const int step = (b >= 0x81 && b <= 0xFE) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return bytes.left(i);
}

enum class CellKind { Integer, Float, Text };

CellKind cellKind(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return CellKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return CellKind::Float;
    default:
        return CellKind::Text;
    }
}

// The worksheet file, written record by record straight to disk. Unless finish() succeeds the
// file is removed again, so a failed export leaves nothing half-written behind.
class SheetWriter {
public:
    explicit SheetWriter(const QString &fileName) : m_file(fileName)
    {
        QFile old(fileName);
        if (old.exists() && !old.remove())
            throw XlsFileError(QStringLiteral("无法替换文件“%1”：%2").arg(fileName, old.errorString()));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw XlsFileError(QStringLiteral("无法创建文件“%1”：%2").arg(fileName, m_file.errorString()));
        try {
            record(kBof, {0x0000, 0x0010, 0x0000});
            record(kCodePage, {kGbkCodePage});
        } catch (...) {
            m_file.close();
            m_file.remove();
            throw;
        }
    }

    ~SheetWriter()
    {
        if (!m_finished) {
            m_file.close();
            m_file.remove();
        }
    }

    void finish()
    {
        record(kEof, {});
        if (!m_file.flush())
            failed();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            failed();
        m_finished = true;
    }

    // Column width in 1/256 of a character; a character is taken as 7 pixels wide.
    void columnWidth(int col, int pixels)
    {
        const int units = std::min(65535, pixels * 256 / 7);
        record(kColInfo, {quint16(col), quint16(col), quint16(units), 0, 0, 0});
    }

    void label(const QString &text) { labelBytes(cutGbk(m_gbk.encode(text), kMaxLabelBytes)); }

    void integer(qint64 v)
    {
        if (v < kRkMin || v > kRkMax) {
            number(double(v));
            return;
        }
        m_rec.clear();
        put16(m_row);
        put16(m_col);
        put16(0);
        put32(quint32(qint32(v) * 4 + 2));
        flush(kRk);
    }

    void number(double v)
    {
        m_rec.clear();
        put16(m_row);
        put16(m_col);
        put16(0);
        quint64 bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        put32(quint32(bits));
        put32(quint32(bits >> 32));
        flush(kNumber);
    }

    // A value by the kind of its field: null is an empty cell (an empty LABEL) whatever the kind.
    // A field not declared numeric still gives a number for a numeric value: SQLite reports
    // columns of some declared types (DOUBLE PRECISION) and computed columns as text fields.
    void cell(CellKind kind, const QVariant &v, const QString &text)
    {
        if (kind == CellKind::Text)
            kind = cellKind(v.typeId());
        if (v.isNull())
            label(QString());
        else if (isWithheld(v))
            label(withheldText());
        else if (kind == CellKind::Integer)
            integer(v.toLongLong());
        else if (kind == CellKind::Float)
            number(v.toDouble());
        else
            label(text);
    }

    // Moves to the next cell: after the last column the next row starts at column 0.
    void nextCell(int columnCount)
    {
        if (m_col + 1 >= columnCount) {
            ++m_row;
            m_col = 0;
        } else {
            ++m_col;
        }
    }

private:
    void labelBytes(const QByteArray &bytes)
    {
        m_rec.clear();
        put16(m_row);
        put16(m_col);
        put16(0);
        put16(quint16(bytes.size()));
        m_rec.append(bytes);
        flush(kLabel);
    }

    void record(quint16 type, std::initializer_list<quint16> words)
    {
        m_rec.clear();
        for (quint16 w : words)
            put16(w);
        flush(type);
    }

    void put16(quint16 v)
    {
        const quint16 le = qToLittleEndian(v);
        m_rec.append(reinterpret_cast<const char *>(&le), 2);
    }

    void put32(quint32 v)
    {
        const quint32 le = qToLittleEndian(v);
        m_rec.append(reinterpret_cast<const char *>(&le), 4);
    }

    void flush(quint16 type)
    {
        quint16 head[2] = {qToLittleEndian(type), qToLittleEndian(quint16(m_rec.size()))};
        if (m_file.write(reinterpret_cast<const char *>(head), sizeof head) != qint64(sizeof head)
            || m_file.write(m_rec) != m_rec.size())
            failed();
    }

    [[noreturn]] void failed()
    {
        throw XlsFileError(QStringLiteral("写入文件“%1”出错：%2").arg(m_file.fileName(), m_file.errorString()));
    }

    QFile m_file;
    GbkEncoder m_gbk;
    QByteArray m_rec;
    quint16 m_row = 0;
    quint16 m_col = 0;
    bool m_finished = false;
};

void checkRowCount(int rows)
{
    if (rows > kMaxRows)
        throw XlsFileError(QStringLiteral("数据超过%1行，无法导出到一张Excel工作表！").arg(kMaxRows));
}

// Walks the visible rows with the dataset's controls detached; the current row is put back
// afterwards when it still exists, and the controls are reattached in any case.
template <class Fn> void forEachRow(Dataset &ds, Fn &&fn)
{
    ds.disableControls();
    struct Restore {
        Dataset &ds;
        Dataset::Bookmark mark;
        ~Restore()
        {
            if (mark)
                ds.gotoBookmark(mark);
            ds.enableControls();
        }
    } restore{ds, ds.bookmark()};
    for (ds.first(); !ds.eof(); ds.next())
        fn();
}

} // namespace

QByteArray ToGbk(const QString &text)
{
    GbkEncoder gbk;
    return gbk.encode(text);
}

void ExportDatasetToXls(const QString &fileName, bool header, Dataset &dataset, const QStringList &displayLabels)
{
    checkRowCount(dataset.rowCount() + (header ? 1 : 0));
    const int fields = dataset.fieldCount();
    QStringList names;
    QList<CellKind> kinds;
    for (int i = 0; i < fields; ++i) {
        names << dataset.fieldName(i);
        kinds << cellKind(dataset.fieldType(i).id());
    }

    SheetWriter sheet(fileName);
    if (header) {
        for (int i = 0; i < fields; ++i) {
            const QString label = displayLabels.value(i);
            sheet.label(label.isEmpty() ? names.at(i) : label);
            sheet.nextCell(fields);
        }
    }
    forEachRow(dataset, [&] {
        for (int i = 0; i < fields; ++i) {
            sheet.cell(kinds.at(i), dataset.value(names.at(i)), dataset.text(names.at(i)));
            sheet.nextCell(fields);
        }
    });
    sheet.finish();
}

namespace {

QVariant shownFigure(const XlsGridColumn &c, const QVariant &v)
{
    if (c.decimals < 0 || (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float))
        return v;
    return roundedNumberText(v.toDouble(), c.decimals).toDouble();
}

} // namespace

void WriteGridXls(const XlsGridView &grid, const QString &fileName)
{
    if (!grid.dataset)
        throw XlsFileError(QStringLiteral("没有可导出的数据"));
    Dataset &ds = *grid.dataset;
    const int columns = int(grid.columns.size());
    int footerRows = 0;
    QList<int> fieldIndex;
    QList<CellKind> kinds;
    for (const XlsGridColumn &c : grid.columns) {
        footerRows = std::max(footerRows, int(c.footers.size()));
        fieldIndex << ds.fieldIndex(c.fieldName);
        kinds << (fieldIndex.constLast() >= 0 ? cellKind(ds.fieldType(fieldIndex.constLast()).id()) : CellKind::Text);
    }
    checkRowCount(1 + ds.rowCount() + footerRows);
    SheetWriter sheet(fileName);
    for (int c = 0; c < columns; ++c) {
        if (grid.columns.at(c).width > 0)
            sheet.columnWidth(c, grid.columns.at(c).width);
    }
    for (const XlsGridColumn &c : grid.columns) {
        sheet.label(c.caption.isEmpty() ? c.fieldName : c.caption);
        sheet.nextCell(columns);
    }
    forEachRow(ds, [&] {
        if (grid.skipBlankRows && std::all_of(fieldIndex.cbegin(), fieldIndex.cend(), [&](int f) {
                return f < 0 || ds.value(ds.fieldName(f)).isNull() || ds.value(ds.fieldName(f)).toString().isEmpty();
            }))
            return;
        for (int c = 0; c < columns; ++c) {
            const int f = fieldIndex.at(c);
            if (!grid.columns.at(c).mask.isEmpty()) {
                sheet.label(grid.columns.at(c).mask);
            } else if (f < 0) {
                sheet.label(QString());
            } else {
                const QString &name = grid.columns.at(c).fieldName;
                sheet.cell(kinds.at(c), shownFigure(grid.columns.at(c), ds.value(name)), ds.text(name));
            }
            sheet.nextCell(columns);
        }
    });
    for (int r = 0; r < footerRows; ++r) {
        for (const XlsGridColumn &c : grid.columns) {
            const QVariant v = c.mask.isEmpty() ? shownFigure(c, c.footers.value(r)) : QVariant(c.mask);
            sheet.cell(CellKind::Text, v, v.toString());
            sheet.nextCell(columns);
        }
    }
    sheet.finish();
}

} // namespace tavro
