/*
 * Turns text into a Latin search code in two stages: UTF-16 becomes GBK bytes, then those bytes
 * are walked and spelled out. Two-byte characters are handled by their lead byte, through small
 * rules for symbols, full-width and Greek characters or through the reading table for the rest.
 * CodeWriter collects the output, applies the flags and enforces the length limit. Each thread
 * keeps its own converter, which is reset before every text.
 */
#include "tavro/services/pinyin.h"

#include "pinyin_tables.h"

#include <QtGlobal>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace tavro::services {

namespace {

namespace tables = pinyintables;

constexpr unsigned char kNumberedRow = 0xA2;
constexpr unsigned char kFullWidthRow = 0xA3;
constexpr unsigned char kGreekRow = 0xA6;
// What a character GBK cannot represent is encoded as: a byte standing alone from 0x80 on.
constexpr char kUnrepresentable = '\x80';

// Row 0xA2 from trail 0xA1: ⅰ-ⅹ, ⒈-⒛, ⑴-⒇, ①-⑩, ㈠-㈩, Ⅰ-Ⅻ; 0 for the unassigned cells.
int numberedSymbol(int trail)
{
    struct Run {
        int first, last;
    };
    // Counting restarts at 1 in each run: trail 0xB3 gives 0xB3 - 0xB1 + 1 = 3, and 0xC4 gives 20.
    static constexpr Run runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run &r : runs) {
        if (trail >= r.first && trail <= r.last)
            return trail - r.first + 1;
    }
    return 0;
}

// Row 0xA6: capitals from trail 0xA1, small letters from 0xC1, in alphabet order.
const char *greekLetter(int trail)
{
    static const char *const letters[24] = {"A", "B", "G", "D", "E", "Z", "E",  "TH", "I",  "K", "L", "M",
                                            "N", "X", "O", "P", "R", "S", "T", "U",  "PH", "KH", "PS", "O"};
    // Both cases share the capital spellings: trails 0xA8 and 0xC8 both give index 7, "TH".
    if (trail >= 0xA1 && trail <= 0xB8)
        return letters[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return letters[trail - 0xC1];
    return nullptr;
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
}

// The trail has no lower check here, so the caller must pass at least 0x40, as PinyinOfGbk does; a
// smaller one would index outside its row.
int syllableOf(unsigned char lead, unsigned char trail)
{
    // Lead or trail 0xFF lies outside the table: no reading.
    if (lead < tables::kFirstLead || lead >= tables::kFirstLead + tables::kRows || trail >= tables::kFirstTrail + tables::kColumns)
        return 0;
    // Lead 0xB0 with trail 0xA1 reads cell 47 * 191 + 97 = 9074.
    return tables::kReadings[(lead - tables::kFirstLead) * tables::kColumns + (trail - tables::kFirstTrail)];
}

// The limit is tested between characters, so the last one may overrun it and result() cuts the
// excess. With a limit of 1, "TH" is buffered whole and returned as "T".
class CodeWriter {
public:
    // The reservation is capped so that a very large limit does not allocate memory up front.
    CodeWriter(int flags, int maxLength) : m_flags(flags), m_max(maxLength) { m_out.reserve(qMin(maxLength, 64)); }

    bool full() const { return m_out.size() >= m_max; }
    bool has(int flag) const { return (m_flags & flag) != 0; }
    void put(char c) { m_out.append(c); }
    void put(const char *text) { m_out.append(text); }
    void unknown()
    {
        if (has(PinyinMarkUnknown))
            m_out.append('?');
    }
    void syllable(int number)
    {
        // The number must not be 0: entry 0 is empty, and taking its first letter would append a
        // NUL.
        const char *s = tables::kSyllables[number];
        if (!has(PinyinWholeSyllables)) {
            put(upper(s[0]));
            return;
        }
        for (; *s; ++s)
            put(upper(*s));
    }
    QString result() const { return QString::fromLatin1(m_out.left(m_max)); }

private:
    QByteArray m_out;
    int m_flags;
    int m_max;
};

void twoByteCharacter(CodeWriter &w, unsigned char lead, unsigned char trail)
{
    switch (lead) {
    case kNumberedRow:
        if (trail < 0xA1) {
            w.unknown();
        } else if (const int n = numberedSymbol(trail)) {
            // The value is written in decimal, so one symbol can add two characters. An unassigned
            // cell gives 0 and adds nothing, not even the unknown mark.
            w.put(QByteArray::number(n).constData());
        }
        return;
    case kFullWidthRow:
        // Only 0xA1-0xFE are full-width ASCII; the rest of the row holds nothing.
        if (trail >= 0xA1 && trail <= 0xFE) {
            // Full-width codes lie 0x80 above ASCII: 0xC1 becomes 0x41, 'A'. Punctuation is
            // dropped without a mark unless PinyinKeepOthers is set.
            const unsigned char c = trail - 0x80;
            if (isAsciiAlnum(c) || w.has(PinyinKeepOthers))
                w.put(char(c));
        } else {
            w.unknown();
        }
        return;
    case kGreekRow:
        if (const char *latin = greekLetter(trail))
            w.put(latin);
        else
            w.unknown();
        return;
    default:
        if (const int number = syllableOf(lead, trail))
            w.syllable(number);
        else
            w.unknown();
    }
}

// UTF-16 to GBK through iconv, one converter per thread.
class GbkEncoder {
public:
    // The byte order is named to match QString's units in memory, which carry no byte order mark.
    // If opening fails, the throw leaves no object, so the destructor never closes an invalid
    // handle.
    GbkEncoder()
        : m_cd(iconv_open("GBK", Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE"))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("GBK conversion is not available");
    }
    ~GbkEncoder() { iconv_close(m_cd); }
    // A copy would close the same iconv handle twice.
    GbkEncoder(const GbkEncoder &) = delete;
    GbkEncoder &operator=(const GbkEncoder &) = delete;

    QByteArray encode(const QString &text)
    {
        // Every UTF-16 unit takes at most two bytes in GBK; a refused surrogate pair takes one.
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        char *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
        size_t inLeft = size_t(text.size()) * 2;
        char *dst = out.data();
        size_t outLeft = size_t(out.size());
        // Returns the reused converter to its initial state, whatever the previous text left
        // behind.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            // On an error iconv leaves the pointers and counts at the character it refused, so the
            // loop can step over it and continue from there.
            if (iconv(m_cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
                break;
            if (errno != EILSEQ && errno != EINVAL)
                throw std::runtime_error("GBK conversion failed");
            // A character GBK lacks (or a broken surrogate): one unit, or both units of a pair.
            const char16_t unit = *reinterpret_cast<const char16_t *>(in);
            const bool pair = QChar::isHighSurrogate(unit) && inLeft >= 4
                              && QChar::isLowSurrogate(*reinterpret_cast<const char16_t *>(in + 2));
            const size_t skip = pair ? 4 : 2;
            in += skip;
            inLeft -= skip;
            *dst++ = kUnrepresentable;
            --outLeft;
        }
        out.truncate(dst - out.data());
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

QString PinyinOfGbk(const QByteArray &gbk, int flags, int maxLength)
{
    if (flags < 0 || maxLength <= 0)
        return QString();
    CodeWriter w(flags, maxLength);
    const auto *p = reinterpret_cast<const unsigned char *>(gbk.constData());
    const qsizetype n = gbk.size();
    for (qsizetype i = 0; i < n && !w.full();) {
        const unsigned char c = p[i];
        const bool twoBytes = c >= 0x81 && i + 1 < n && p[i + 1] >= 0x40;
        if (twoBytes) {
            twoByteCharacter(w, c, p[i + 1]);
            i += 2;
            continue;
        }
        if (c >= 0x80)
            w.unknown();
        else if (isAsciiAlnum(c) || w.has(PinyinKeepOthers))
            w.put(upper(c));
        ++i;
    }
    return w.result();
}

QByteArray PinyinGbkBytes(const QString &text)
{
    // An iconv handle must not be used by two threads at once. It is opened on a thread's first
    // call, and if that throws, the next call tries again.
    thread_local GbkEncoder encoder;
    return encoder.encode(text);
}

QString PinyinCode(const QString &text, int flags, int maxLength)
{
    if (flags < 0 || maxLength <= 0 || text.isEmpty())
        return QString();
    return PinyinOfGbk(PinyinGbkBytes(text), flags, maxLength);
}

} // namespace tavro::services
