/*
 * Reads and edits INI text on disk without keeping a copy between calls: a read loads and parses
 * the file afresh. An edit goes through update(), which takes a lock file, loads the lines, lets a
 * callback change them and saves only if the callback reports a change. Lines are held as raw text
 * and parsed on demand, so comments and unknown text outside the edited part survive a rewrite. A
 * process-wide list of secret keys helps decide whether a write narrows the file's permissions.
 */
#include "tavro/platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <climits>

namespace tavro {

namespace {

// Milliseconds a writer waits for the lock file before update() gives up with an IniFileError.
constexpr int kLockWaitMs = 10000;

// The file as lines, with what a rewrite must give back unchanged.
struct IniText {
    // Held without line ends; save() puts eol after each.
    QStringList lines;
    bool bom = false;
    // load() switches this to "\r\n" if the file has even one such break, so mixed breaks come out
    // uniform after a rewrite.
    QString eol = QStringLiteral("\n");
};

// Other covers blank lines, comments and text that is neither a header nor a key; name and value
// stay empty for it.
enum class LineKind { Other, Section, Key };

struct Line {
    LineKind kind = LineKind::Other;
    QString name;   // section or key, trimmed
    QString value;  // trimmed and unquoted
};

// Names are written without their surrounding blanks, so they are looked up without them too: a
// key written as " Key " reads back under that name.
bool sameName(const QString &a, const QString &b)
{
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// Only the first '=' splits: " Path = a=b " gives the key "Path" with the value "a=b".
Line parseLine(const QString &text)
{
    Line line;
    const QString t = text.trimmed();
    // Comments are recognised only at the start of a line; a ';' further on stays part of the
    // value.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // Text after the ']' is ignored. A line that opens with '[' but has no ']' stays Other,
        // even if it contains '='.
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // An '=' in first place leaves no key name, so "=x" is not a key.
    if (eq <= 0)
        return line;
    line.kind = LineKind::Key;
    line.name = t.left(eq).trimmed();
    line.value = t.mid(eq + 1).trimmed();
    // A value written with surrounding blanks is stored quoted; one pair of quotes is taken off.
    if (line.value.size() >= 2 && line.value.startsWith(QLatin1Char('"')) && line.value.endsWith(QLatin1Char('"')))
        line.value = line.value.mid(1, line.value.size() - 2);
    return line;
}

// Adds the pair of quotes that parseLine() takes off, where the bare value would not read back the
// same: " a" would lose its blank, and a value already in quotes would lose them, so it gets a
// second pair.
QString encodeValue(const QString &value)
{
    const bool blanksAtEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool looksQuoted = value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    if (blanksAtEnds || looksQuoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// A break inside a name or value would split it over two lines at the next load.
bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// UTF-8 goes first because its strict byte patterns make other encodings fail quickly. If neither
// decoder accepts the bytes, the UTF-8 result is used, errors included.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // A file last saved by an editor in the Chinese legacy code page.
    QStringDecoder legacy("GB18030");
    // Whether this converter exists depends on how Qt was built.
    if (legacy.isValid()) {
        QString alt = legacy(bytes);
        if (!legacy.hasError())
            return alt;
    }
    return text;
}

// forWrite: a file that exists but cannot be read must not be replaced by the few lines we know.
IniText load(const QString &fileName, bool forWrite)
{
    IniText doc;
    QFile f(fileName);
    // A missing file counts as an empty one, so reads fall back to defaults and the first write
    // creates it.
    if (!f.exists())
        return doc;
    if (!f.open(QIODevice::ReadOnly)) {
        if (forWrite)
            throw IniFileError(QStringLiteral("无法读取配置文件 ") + fileName + QStringLiteral("：") + f.errorString());
        return doc;
    }
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom = true;
        bytes.remove(0, 3);
    }
    const QString text = decodeText(bytes);
    if (text.contains(QLatin1String("\r\n")))
        doc.eol = QStringLiteral("\r\n");
    doc.lines = text.split(QLatin1Char('\n'));
    // Splitting "a\n" gives "a" and "". The empty tail is no line of its own; kept, it would add a
    // blank line at every rewrite.
    if (!doc.lines.isEmpty() && doc.lines.last().isEmpty())
        doc.lines.removeLast();
    for (QString &l : doc.lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    return doc;
}

// QSaveFile writes to a temporary file and commit() puts it in place of the old one, so a failure
// before that, which throws, leaves the old content whole.
void save(const QString &fileName, const IniText &doc, bool ownerOnly)
{
    const auto fail = [&](const QString &why) {
        throw IniFileError(QStringLiteral("无法写入配置文件 ") + fileName + QStringLiteral("：") + why);
    };
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        fail(out.errorString());
    // Set on the new file before any byte of it is written, so no one can read it in between.
    if (ownerOnly && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(out.errorString());
    QByteArray bytes;
    if (doc.bom)
        bytes += "\xEF\xBB\xBF";
    for (const QString &l : doc.lines) {
        // Output is UTF-8 whatever load() decoded, so a GB18030 file is converted by its first
        // rewrite.
        bytes += l.toUtf8();
        bytes += doc.eol.toLatin1();
    }
    if (out.write(bytes) != bytes.size())
        fail(out.errorString());
    if (!out.commit())
        fail(out.errorString());
}

// Calls fn(index, line) for each line of the given section (every occurrence of its header).
template <class Fn> void forEachInSection(const IniText &doc, const QString &section, Fn &&fn)
{
    // Starts false, so keys above the first header belong to no section.
    bool inside = false;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Line line = parseLine(doc.lines.at(i));
        if (line.kind == LineKind::Section) {
            inside = sameName(line.name, section);
            continue;
        }
        // Comments and blank lines are passed on too; callbacks must test line.kind.
        if (inside)
            fn(i, line);
    }
}

// Returns the first match or -1. The walk cannot stop early, so the index < 0 test keeps a later
// duplicate from replacing it; reads and WriteString() thus agree on the same line.
int findKey(const IniText &doc, const QString &section, const QString &key, Line *found = nullptr)
{
    int index = -1;
    forEachInSection(doc, section, [&](int i, const Line &line) {
        if (index < 0 && line.kind == LineKind::Key && sameName(line.name, key)) {
            index = i;
            if (found)
                *found = line;
        }
    });
    return index;
}

int findSection(const IniText &doc, const QString &section)
{
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Line line = parseLine(doc.lines.at(i));
        if (line.kind == LineKind::Section && sameName(line.name, section))
            return i;
    }
    return -1;
}

// Shared by the whole process; the mutex lets keys be registered on one thread while another
// writes.
struct SecretKeys {
    QMutex mutex;
    QList<std::pair<QString, QString>> keys;  // section, key
};

SecretKeys &secretKeys()
{
    // Built on first use, so registration works even during static initialisation of other code.
    static SecretKeys keys;
    return keys;
}

// Keys whose values must not be readable by other users of the machine.
bool isSecretKey(const QString &section, const QString &key)
{
    SecretKeys &secrets = secretKeys();
    const QMutexLocker lock(&secrets.mutex);
    for (const auto &[s, k] : secrets.keys) {
        if (sameName(section, s) && sameName(key, k))
            return true;
    }
    return false;
}

// A name that would read back as something else (another section, a comment, a shorter key).
void checkName(const QString &what, const QString &name, bool isKey)
{
    const QString t = name.trimmed();
    // Breaks are looked for in the name as given, so even a trailing one that trimming would
    // remove is refused.
    bool bad = t.isEmpty() || hasLineBreak(name);
    if (isKey)
        bad = bad || t.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1Char(';'))
              || t.startsWith(QLatin1Char('#'));
    else
        bad = bad || t.contains(QLatin1Char(']'));
    if (bad)
        throw IniFileError(QStringLiteral("配置文件的") + what + QStringLiteral("名称无效：") + name);
}

} // namespace

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
}

// The file is loaded after the lock is taken, so writers going through here do not undo each
// other's changes. edit returns whether it changed the lines; on false the file is not touched.
// The lock is released on leaving, also by an exception.
template <class Edit> void IniFile::update(Edit &&edit, bool ownerOnly)
{
    const QFileInfo info(m_fileName);
    // Must come before the lock, whose file lies in the same directory.
    QDir().mkpath(info.absolutePath());
    QLockFile lock(m_fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        throw IniFileError(QStringLiteral("无法写入配置文件 ") + m_fileName + QStringLiteral("：文件被占用"));
    IniText doc = load(m_fileName, true);
    if (edit(doc))
        save(m_fileName, doc, ownerOnly || m_ownerOnly);
}

// The default stands in only for an absent key; a key with nothing after '=' gives an empty text.
QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    Line line;
    if (findKey(load(m_fileName, false), section, key, &line) < 0)
        return defaultValue;
    return line.value;
}

// Parsed as 64 bits first so that overflow shows: "$80000000" is 2147483648, above INT_MAX, and
// gives the default instead of wrapping.
int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    qint64 value = 0;
    if (!ParseIniInteger(ReadString(section, key), value) || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return int(value);
}

// Takes true and false in any case, then decimal integers: "2" is true, "0" is false, "yes" gives
// the default.
bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = ReadString(section, key).trimmed();
    if (sameName(text, QStringLiteral("true")))
        return true;
    if (sameName(text, QStringLiteral("false")))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value != 0 : defaultValue;
}

// The C locale keeps the point as decimal sign whatever the user's settings.
double IniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(ReadString(section, key).trimmed(), &ok);
    return ok ? value : defaultValue;
}

// Names and value are checked before update(), so bad input throws without creating a directory,
// lock or file.
void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    checkName(QStringLiteral("节"), section, false);
    checkName(QStringLiteral("键"), key, true);
    if (hasLineBreak(value))
        throw IniFileError(QStringLiteral("配置文件的值不能包含换行：") + key);
    const QString k = key.trimmed();
    const QString s = section.trimmed();
    const QString encoded = encodeValue(value);
    update(
        [&](IniText &doc) {
            Line old;
            const int at = findKey(doc, s, k, &old);
            if (at >= 0) {
                // Keep the key as the file spells it.
                doc.lines[at] = old.name + QLatin1Char('=') + encoded;
                return true;
            }
            const QString newLine = k + QLatin1Char('=') + encoded;
            const int header = findSection(doc, s);
            if (header < 0) {
                // Parts the new section from the text above by a blank line, unless one is there
                // or the file is empty.
                if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty())
                    doc.lines << QString();
                doc.lines << QLatin1Char('[') + s + QLatin1Char(']') << newLine;
                return true;
            }
            // After the last non-blank line of the section, before the blank lines that part it
            // from the next one.
            int insertAt = header + 1;
            // With the header at 3, keys at 4 and 5, a blank at 6 and the next header at 7,
            // insertAt goes 4, 5, 6 and the new key lands right after the last one.
            for (int i = header + 1; i < doc.lines.size(); ++i) {
                if (parseLine(doc.lines.at(i)).kind == LineKind::Section)
                    break;
                if (!doc.lines.at(i).trimmed().isEmpty())
                    insertAt = i + 1;
            }
            doc.lines.insert(insertAt, newLine);
            return true;
        },
        isSecretKey(s, k));
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

// ReadBool() reads these back through its integer branch.
void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The shortest form that reads back as the same double, so 0.1 is stored as "0.1".
void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

bool IniFile::SectionExists(const QString &section) const
{
    return findSection(load(m_fileName, false), section) >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findKey(load(m_fileName, false), section, key) >= 0;
}

// Sections come in order of first appearance, a repeated header once, in its first spelling.
QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const QString &text : load(m_fileName, false).lines) {
        const Line line = parseLine(text);
        if (line.kind == LineKind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names << line.name;
    }
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    forEachInSection(load(m_fileName, false), section, [&](int, const Line &line) {
        if (line.kind == LineKind::Key && !keys.contains(line.name, Qt::CaseInsensitive))
            keys << line.name;
    });
    return keys;
}

// Names are tracked apart from the pairs so that a repeated key is recognised whatever its value;
// the first one is kept, as in ReadString().
QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList keys;
    QStringList pairs;
    forEachInSection(load(m_fileName, false), section, [&](int, const Line &line) {
        if (line.kind == LineKind::Key && !keys.contains(line.name, Qt::CaseInsensitive)) {
            keys << line.name;
            pairs << line.name + QLatin1Char('=') + line.value;
        }
    });
    return pairs;
}

// Removes all occurrences of the key; otherwise a later duplicate would become the value that
// reads find.
void IniFile::DeleteKey(const QString &section, const QString &key)
{
    update(
        [&](IniText &doc) {
            QList<int> drop;
            forEachInSection(doc, section, [&](int i, const Line &line) {
                if (line.kind == LineKind::Key && sameName(line.name, key))
                    drop << i;
            });
            // From last to first, so the remaining indexes stay valid: with 4 and 7, removing 4
            // first would move 7 to 6.
            for (auto it = drop.crbegin(); it != drop.crend(); ++it)
                doc.lines.removeAt(*it);
            return !drop.isEmpty();
        },
        false);
}

// Drops each header of that name with everything below it, comments and blank lines included, up
// to a header of another name.
void IniFile::EraseSection(const QString &section)
{
    update(
        [&](IniText &doc) {
            QStringList kept;
            bool inside = false;
            for (const QString &text : doc.lines) {
                const Line line = parseLine(text);
                if (line.kind == LineKind::Section)
                    inside = sameName(line.name, section);
                if (!inside)
                    kept << text;
            }
            // Equal counts mean the section was not there, so nothing is rewritten.
            if (kept.size() == doc.lines.size())
                return false;
            doc.lines = kept;
            return true;
        },
        false);
}

// Hexadecimal may be written with '$' or "0x": "$1F" and "0x1F" both give 31. value is overwritten
// with 0 on failure too, so callers must test the result.
bool ParseIniInteger(const QString &text, qint64 &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    return ok;
}

void IniReadString(const QString &file, const QString &section, const QString &key, QString &value)
{
    value = IniFile(file).ReadString(section, key);
}

QString IniReadString(const QString &file, const QString &section, const QString &key)
{
    return IniFile(file).ReadString(section, key);
}

// Affects only writes made afterwards, so register a key before its value is first written.
void RegisterSecretIniKey(const QString &section, const QString &key)
{
    SecretKeys &secrets = secretKeys();
    const QMutexLocker lock(&secrets.mutex);
    secrets.keys.append({section, key});
}

// Each call locks, loads and saves on its own; a series of calls is not one atomic change.
void IniWriteString(const QString &file, const QString &section, const QString &key, const QString &value)
{
    IniFile(file).WriteString(section, key, value);
}

} // namespace tavro
