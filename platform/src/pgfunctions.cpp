/*
 * Turns the tab-separated table built into the program into flags looked up by function name. The
 * table is parsed once, on first use, into rows; an index made from them keeps exact names apart
 * from patterns holding "*", and a lookup merges the flags of both. Names are stored in lower case
 * and compared as they stand, so a lookup needs a lower-case name too. The DDL text is read from
 * its resource at each call instead.
 */
#include "pgfunctions.h"

#include "tavro/platform/dberror.h"

#include <QFile>
#include <QHash>

namespace tavro::pgfunctions {

namespace {

QString resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("程序文件%1缺失！").arg(path));
    return QString::fromUtf8(f.readAll());
}

QList<Row> readTable()
{
    static const QHash<QString, unsigned> words = {{QStringLiteral("refused"), Refused}, {QStringLiteral("bounded"), Bounded},
                                                   {QStringLiteral("sized"), Sized},     {QStringLiteral("shown"), Shown},
                                                   {QStringLiteral("free"), Free}};
    QList<Row> out;
    const QString text = resourceText(QStringLiteral(":/tavro/platform/pgfunctions.tsv"));
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QList<QStringView> cells = line.split(QLatin1Char('\t'));
        // value() gives an empty cell past the end, so a short line still builds a row here and
        // the size test below drops it.
        Row row{cells.value(0).toString().toLower(), cells.value(1).toString(), 0};
        for (const QStringView word : cells.value(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            row.treat |= words.value(word.toString());
        // a row whose treatment cannot be read classifies nothing
        if (cells.size() == 3 && row.treat != 0 && !((row.treat & Refused) && row.treat != Refused))
            out.append(row);
    }
    return out;
}

// A name against a pattern whose "*" stands for any characters.
bool matches(QStringView name, QStringView pattern)
{
    const QList<QStringView> parts = pattern.split(QLatin1Char('*'));
    if (parts.size() == 1)
        return name == pattern;
    const QStringView first = parts.first(), last = parts.last();
    // The length test keeps prefix and suffix from sharing characters: "aba" against "ab*ba" has 3
    // < 4 and fails, though it starts with "ab" and ends with "ba".
    if (name.size() < first.size() + last.size() || !name.startsWith(first) || !name.endsWith(last))
        return false;
    qsizetype at = first.size();
    const qsizetype end = name.size() - last.size();
    // Each middle part is taken at its leftmost place, which leaves the most room for the parts
    // after it.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const qsizetype found = name.mid(at, end - at).indexOf(parts.at(i));
        if (found < 0)
            return false;
        at += found + parts.at(i).size();
    }
    return true;
}

struct Index {
    QHash<QString, unsigned> byName;
    QList<QPair<QString, unsigned>> patterns;
};

const Index &index()
{
    static const Index built = [] {
        Index i;
        for (const Row &r : rows()) {
            if (r.name.contains(QLatin1Char('*')))
                i.patterns.append({r.name, r.treat});
            else
                i.byName[r.name] |= r.treat;
        }
        return i;
    }();
    return built;
}

} // namespace

const QList<Row> &rows()
{
    static const QList<Row> table = readTable();
    return table;
}

unsigned treatmentOf(const QString &name)
{
    const Index &i = index();
    unsigned treat = i.byName.value(name);
    for (const auto &[pattern, t] : i.patterns)
        if (matches(name, pattern))
            treat |= t;
    // Refused (1) merged with Bounded (2) makes 3 and is returned as 1, so a refusal comes back
    // with no other flag.
    return treat & Refused ? unsigned(Refused) : treat;
}

QString serverSql()
{
    return resourceText(QStringLiteral(":/tavro/platform/pgfunctions.sql"));
}

} // namespace tavro::pgfunctions
