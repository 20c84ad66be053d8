#include "tavro/platform/sqltext.h"
#include "tavro/platform/dberror.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace tavro::sql {

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString quote(const QString &text)
{
    requireStorable(text);
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString quote(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("Null");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        requireStorable(value);
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return quote(dateTimeText(value.toDateTime()));
    case QMetaType::QDate:
        return quote(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    default:
        return quote(value.toString());
    }
}

QString escapeLike(const QString &text)
{
    if (text.size() > kMaxSearchText)
        throw DbError(QStringLiteral("查询内容不能超过%1个字符！").arg(kMaxSearchText), DbError::Kind::Refused);
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || c == QLatin1Char('_') || (i > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return false;
    }
    return true;
}

const QString &requireIdentifier(const QString &name)
{
    if (!isIdentifier(name))
        throw DbError(QStringLiteral("名称“%1”不合法：只能包含字母、数字和下划线，且不能以数字开头！").arg(name));
    return name;
}

void requireStorable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        if (value.toString().contains(QChar(0)))
            throw DbError(QStringLiteral("输入的文字中含有空字符（\\0），不能保存，请删除后重新输入！"));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            throw DbError(QStringLiteral("数值无效（%1），请输入一个有限的数值！").arg(value.toString()));
        break;
    default:
        break;
    }
}

namespace {

// Words that cannot name a schema on PostgreSQL (reserved, and reserved as type or function
// names), refused on both engines.
const QStringList &reservedWords()
{
    static const QStringList words = QStringLiteral(
        "all analyse analyze and any array as asc asymmetric authorization binary both case cast check collate "
        "collation column concurrently constraint create cross current_catalog current_date current_role "
        "current_schema current_time current_timestamp current_user default deferrable desc distinct do else end "
        "except false fetch for foreign freeze from full grant group having ilike in initially inner intersect into "
        "is isnull join lateral leading left like limit localtime localtimestamp natural not notnull null offset on "
        "only or order outer overlaps placing primary references returning right select session_user similar some "
        "symmetric system_user table tablesample then to trailing true union unique user using variadic verbose "
        "when where window with msdb master public information_schema temp main")
                                          .split(QLatin1Char(' '));
    return words;
}

} // namespace

bool isDatabaseName(const QString &name)
{
    if (!isIdentifier(name))
        return false;
    const QString lower = name.toLower();
    return !lower.startsWith(QLatin1String("pg_")) && !lower.startsWith(QLatin1String("sqlite_")) && !reservedWords().contains(lower);
}

const QString &requireDatabaseName(const QString &name)
{
    requireIdentifier(name);
    if (!isDatabaseName(name))
        throw DbError(QStringLiteral("数据库名“%1”是系统保留的名称，请换一个名称！").arg(name));
    return name;
}

QStringList splitStatements(const QString &text)
{
    QStringList out;
    QString cur;
    const int n = text.size();
    int dollarDepth = 0; // PostgreSQL function bodies quoted with $$
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (dollarDepth == 0 && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
            const QChar q = c;
            cur += c;
            ++i;
            while (i < n) {
                cur += text.at(i);
                if (text.at(i) == q) {
                    if (i + 1 < n && text.at(i + 1) == q) {
                        cur += text.at(++i);
                    } else {
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < n && text.at(i + 1) == QLatin1Char('$')) {
            dollarDepth = dollarDepth ? 0 : 1;
            cur += QStringLiteral("$$");
            ++i;
            continue;
        }
        if (dollarDepth == 0 && c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            cur += QLatin1Char('\n');
            continue;
        }
        if (dollarDepth == 0 && c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(text.at(i) == QLatin1Char('*') && text.at(i + 1) == QLatin1Char('/')))
                ++i;
            ++i;
            cur += QLatin1Char(' ');
            continue;
        }
        if (dollarDepth == 0 && c == QLatin1Char(';')) {
            const QString s = cur.trimmed();
            if (!s.isEmpty())
                out << s;
            cur.clear();
            continue;
        }
        cur += c;
    }
    const QString s = cur.trimmed();
    if (!s.isEmpty())
        out << s;
    return out;
}

qsizetype blockCommentEnd(const QString &sql, qsizetype i)
{
    const QStringView text(sql);
    const qsizetype n = text.size();
    int depth = 0;
    while (i < n) {
        if (text.mid(i, 2) == QLatin1String("/*")) {
            ++depth;
            i += 2;
        } else if (text.mid(i, 2) == QLatin1String("*/")) {
            i += 2;
            if (--depth == 0)
                break;
        } else {
            ++i;
        }
    }
    return i;
}

QList<Placeholder> placeholders(const QString &sql)
{
    const auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QList<Placeholder> out;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            for (++i; i < n; ++i) {
                if (sql.at(i) != c)
                    continue;
                if (i + 1 < n && sql.at(i + 1) == c)
                    ++i; // doubled quote inside the text
                else
                    break;
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            i = int(blockCommentEnd(sql, i)) - 1;
            continue;
        }
        if (c == QLatin1Char('?')) {
            out.append({i, 1, QString()});
            continue;
        }
        if (c != QLatin1Char(':'))
            continue;
        if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            ++i;
            continue;
        }
        if (i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) && !(i > 0 && identChar(sql.at(i - 1)))) {
            int j = i + 1;
            while (j < n && identChar(sql.at(j)))
                ++j;
            out.append({i, j - i, sql.mid(i + 1, j - i - 1)});
            i = j - 1;
        }
    }
    return out;
}

QStringList splitGoBatches(const QString &script)
{
    QStringList batches;
    QString cur;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.toUpper() == QLatin1String("GO")) {
            batches << cur;
            cur.clear();
        } else {
            cur += line + QStringLiteral("\r\n");
        }
    }
    if (!cur.trimmed().isEmpty())
        batches << cur;
    return batches;
}

QString pinyinOrder(const QString &expression)
{
    return expression + QStringLiteral(" COLLATE ") + QLatin1String(PinyinCollation);
}

namespace {

// One collator per thread: a collator is set up on first use.
const QCollator &pinyinCollator()
{
    thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator;
}

} // namespace

int comparePinyin(QStringView a, QStringView b)
{
    const int c = pinyinCollator().compare(a, b);
    if (c != 0)
        return c;
    return a.compare(b);
}

QCollatorSortKey pinyinSortKey(const QString &text)
{
    return pinyinCollator().sortKey(text);
}

} // namespace tavro::sql
