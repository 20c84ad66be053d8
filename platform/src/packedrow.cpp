#include "tavro/platform/packedrow.h"

#include <QDate>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace tavro {

namespace {

// Block layout: column count (int32), one tag byte per column, padding to eight bytes, one
// eight-byte slot per column, then the texts: plain ASCII (codes, numbers) a byte a character
// (Latin1), others as UTF-16.
enum Tag : quint8 { Null, Bool, Int, UInt, LongLong, ULongLong, Double, String, Date, Other, Latin1 };

constexpr qsizetype slotsAt(int columns)
{
    return (qsizetype(sizeof(qint32)) + columns + 7) & ~qsizetype(7);
}

template <class T> T readSlot(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T> void writeSlot(char *p, T v)
{
    static_assert(sizeof(T) <= 8);
    std::memcpy(p, &v, sizeof(T));
}

struct TextRef {
    quint32 offset;
    quint32 length;  // characters
};

} // namespace

// ---------------------------------------------------------------------------- PackedStore

namespace {

constexpr qsizetype kHugePage = qsizetype(2) << 20;

// Huge blocks given back by stores that went, kept for the next large read (a list opened again)
// so that it finds its memory in place instead of having the system map it afresh; at most 64 MB.
struct SpareBlocks {
    std::mutex lock;
    std::vector<void *> blocks;
    static constexpr size_t kMax = 32;
};

SpareBlocks &spares()
{
    static SpareBlocks *s = new SpareBlocks;  // never destroyed: stores may go after exit starts
    return *s;
}

void *hugeBlock()
{
    {
        SpareBlocks &s = spares();
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.blocks.empty()) {
            void *p = s.blocks.back();
            s.blocks.pop_back();
            return p;
        }
    }
    void *p = nullptr;
    if (posix_memalign(&p, size_t(kHugePage), size_t(kHugePage)) != 0)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // One fault per huge page instead of one per 4 KB page, where the system gives huge pages:
    // most of the first large read in a process went on faulting its memory in.
    madvise(p, size_t(kHugePage), MADV_HUGEPAGE);
#endif
    return p;
}

void releaseHugeBlock(void *p)
{
    SpareBlocks &s = spares();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.blocks.size() < SpareBlocks::kMax) {
            s.blocks.push_back(p);
            return;
        }
    }
    std::free(p);
}

} // namespace

PackedStore::~PackedStore()
{
    for (const Block &b : m_blocks) {
        if (b.huge)
            releaseHugeBlock(b.at);
        else
            std::free(b.at);
    }
}

void *PackedStore::allocate(qsizetype size)
{
    const qsizetype room = (size + 7) & ~qsizetype(7);
    if (room > m_left) {
        // Blocks double from 4 KB to a huge page (2 MB, aligned); a row larger than that gets a
        // block of its own.
        const qsizetype block = qMax(room, m_next);
        const bool huge = block == kHugePage;
        void *p = huge ? hugeBlock() : std::malloc(size_t(block));
        if (!p)
            throw std::bad_alloc();
        m_next = qMin(m_next * 2, kHugePage);
        m_blocks.push_back({p, huge});
        m_at = static_cast<char *>(p);
        m_left = block;
    }
    char *at = m_at;
    m_at += room;
    m_left -= room;
    return at;
}

const char *PackedStore::keep(const char *bytes, qsizetype size)
{
    void *at = allocate(size);
    if (size > 0)  // an empty text may come without a buffer
        std::memcpy(at, bytes, size_t(size));
    return static_cast<const char *>(at);
}

// ---------------------------------------------------------------------------- PackedRow

int PackedRow::size() const
{
    return m_data ? readSlot<qint32>(m_data) : 0;
}

QVariant PackedRow::value(int column) const
{
    return get(column, true);
}

QVariant PackedRow::peek(int column) const
{
    return get(column, false);
}

QVariant PackedRow::get(int column, bool copyText) const
{
    if (column < 0 || column >= size())
        return QVariant();
    const char *base = m_data;
    const int n = size();
    const char *s = base + slotsAt(n) + 8 * qsizetype(column);
    switch (quint8(base[sizeof(qint32) + column])) {
    case Null: {
        const int type = readSlot<qint32>(s);
        return type ? QVariant(QMetaType(type)) : QVariant();
    }
    case Bool:
        return QVariant(readSlot<bool>(s));
    case Int:
        return QVariant(readSlot<int>(s));
    case UInt:
        return QVariant(readSlot<uint>(s));
    case LongLong:
        return QVariant(readSlot<qlonglong>(s));
    case ULongLong:
        return QVariant(readSlot<qulonglong>(s));
    case Double:
        return QVariant(readSlot<double>(s));
    case String: {
        const TextRef t = readSlot<TextRef>(s);
        const auto *text = reinterpret_cast<const QChar *>(base + t.offset);
        return QVariant(copyText ? QString(text, qsizetype(t.length)) : QString::fromRawData(text, qsizetype(t.length)));
    }
    case Latin1: {
        const TextRef t = readSlot<TextRef>(s);
        return QVariant(QString::fromLatin1(base + t.offset, qsizetype(t.length)));
    }
    case Date:
        return QVariant(QDate::fromJulianDay(readSlot<qint64>(s)));
    case Other:
        return m_others.value(readSlot<qint32>(s));
    }
    return QVariant();
}

bool PackedRow::isNull(int column) const
{
    if (column < 0 || column >= size())
        return true;
    return quint8(m_data[sizeof(qint32) + column]) == Null;
}

QMetaType PackedRow::metaType(int column) const
{
    return peek(column).metaType();
}

// ---------------------------------------------------------------------------- PackedRowWriter

void PackedRowWriter::begin(int columns)
{
    m_columns = qMax(columns, 0);
    m_next = 0;
    m_others.clear();
    m_textEnd = slotsAt(m_columns) + 8 * qsizetype(m_columns);
    m_buf.resize(m_textEnd);
    m_buf.fill('\0');
    writeSlot<qint32>(m_buf.data(), m_columns);
}

char *PackedRowWriter::slot(quint8 tag)
{
    Q_ASSERT(m_next < m_columns);
    if (m_next >= m_columns)
        return nullptr;
    char *base = m_buf.data();
    base[sizeof(qint32) + m_next] = char(tag);
    return base + slotsAt(m_columns) + 8 * qsizetype(m_next++);
}

void PackedRowWriter::null(QMetaType type)
{
    if (char *s = slot(Null))
        writeSlot<qint32>(s, type.isValid() ? type.id() : 0);
}

void PackedRowWriter::boolean(bool v)
{
    if (char *s = slot(Bool))
        writeSlot(s, v);
}

void PackedRowWriter::int32(int v)
{
    if (char *s = slot(Int))
        writeSlot(s, v);
}

void PackedRowWriter::int64(qint64 v)
{
    if (char *s = slot(LongLong))
        writeSlot<qlonglong>(s, v);
}

void PackedRowWriter::uint64(quint64 v)
{
    if (char *s = slot(ULongLong))
        writeSlot(s, v);
}

void PackedRowWriter::real(double v)
{
    if (char *s = slot(Double))
        writeSlot(s, v);
}

void PackedRowWriter::utf8(const char *text, qsizetype bytes)
{
    if (m_next >= m_columns)
        return;
    qsizetype ascii = 0;
    while (ascii < bytes && uchar(text[ascii]) < 0x80)
        ++ascii;
    if (ascii == bytes) {
        // Kept as it is; the texts after it stay two-byte aligned.
        m_buf.resize(m_textEnd + bytes + 1);
        if (bytes > 0)  // an empty value may come without a buffer
            std::memcpy(m_buf.data() + m_textEnd, text, size_t(bytes));
        const TextRef ref{quint32(m_textEnd), quint32(bytes)};
        m_textEnd += (bytes + 1) & ~qsizetype(1);
        writeSlot(slot(Latin1), ref);
        return;
    }
    // UTF-8 never decodes into more UTF-16 units than it has bytes.
    m_buf.resize(m_textEnd + 2 * bytes);
    auto *out = reinterpret_cast<QChar *>(m_buf.data() + m_textEnd);
    for (qsizetype i = 0; i < ascii; ++i)
        out[i] = QChar(ushort(uchar(text[i])));
    const QChar *end = m_utf8.appendToBuffer(out + ascii, QByteArrayView(text + ascii, bytes - ascii));
    m_utf8.resetState();
    const TextRef ref{quint32(m_textEnd), quint32(end - out)};
    m_textEnd += 2 * qsizetype(ref.length);
    writeSlot(slot(String), ref);
}

void PackedRowWriter::text(QStringView text)
{
    if (m_next >= m_columns)
        return;
    m_buf.resize(m_textEnd + 2 * text.size());
    if (!text.isEmpty())  // a null string has no buffer
        std::memcpy(m_buf.data() + m_textEnd, text.data(), size_t(2 * text.size()));
    const TextRef ref{quint32(m_textEnd), quint32(text.size())};
    m_textEnd += 2 * text.size();
    writeSlot(slot(String), ref);
}

void PackedRowWriter::variant(const QVariant &v)
{
    if (v.isNull()) {
        null(v.metaType());
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        boolean(v.toBool());
        return;
    case QMetaType::Int:
        int32(v.toInt());
        return;
    case QMetaType::UInt:
        if (char *s = slot(UInt))
            writeSlot(s, v.toUInt());
        return;
    case QMetaType::LongLong:
        int64(v.toLongLong());
        return;
    case QMetaType::ULongLong:
        uint64(v.toULongLong());
        return;
    case QMetaType::Double:
        real(v.toDouble());
        return;
    case QMetaType::QString:
        text(*static_cast<const QString *>(v.constData()));
        return;
    case QMetaType::QDate:
        if (char *s = slot(Date))
            writeSlot<qint64>(s, v.toDate().toJulianDay());
        return;
    default:
        if (char *s = slot(Other)) {
            writeSlot<qint32>(s, qint32(m_others.size()));
            m_others.append(v);
        }
        return;
    }
}

PackedRow PackedRowWriter::finish(PackedStore &store)
{
    while (m_next < m_columns)
        null();
    PackedRow row;
    row.m_data = store.keep(m_buf.constData(), m_textEnd);
    row.m_others = std::move(m_others);
    m_others = QVector<QVariant>();
    return row;
}

} // namespace tavro
