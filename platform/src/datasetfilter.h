#pragma once

// Private to the platform library: value helpers shared by Dataset (text, sort, locate) and the
// filter expression parser/evaluator.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace tavro::detail {

// A number taken from a value: integral when it came from an integer, else a double.
struct Num {
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
    double asDouble() const { return isInt ? double(i) : d; }
};

bool isNumericType(int typeId);                 // integers, floating point and bool
Num toNum(const QVariant &v);                   // v must hold a numeric type
bool parseNumber(QStringView text, Num *out);   // "3", " -3 ", "3.5", "1e3"; false otherwise
int compareNum(const Num &a, const Num &b);     // -1, 0, 1

// The text of a value as Dataset::text() gives it: null "", date-times "yyyy-MM-dd HH:mm:ss",
// dates "yyyy-MM-dd", doubles with up to 15 significant digits, the rest as QVariant::toString.
QString valueText(const QVariant &v);

// Parses "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.fff]]", "yyyy-MM-ddTHH:mm[:ss[.fff]]" (also with
// '/' separators and a trailing Z or +hh:mm offset, which is converted to local time).
bool parseDateTimeText(QStringView text, QDateTime *out);
// Date-time of a value: QDateTime as is, QDate at midnight, texts parsed; invalid otherwise.
QDateTime valueDateTime(const QVariant &v);

// Text order of sorted rows: pinyin order for Chinese (the zh_CN collation), code points where
// the collation holds two texts equal.
int compareText(const QString &a, const QString &b);

// Order used by Dataset sort: null < numbers < texts. Numbers (numeric values, and texts that
// parse as numbers when numericField) compare numerically; everything else compares as text
// with compareText (date-times through their canonical text, which sorts chronologically).
int compareForSort(const QVariant &a, const QVariant &b, bool numericField);

// The values of one sort column made ready for many comparisons: compare(a, b) orders values a
// and b as compareForSort does, each distinct text ranked once in pinyin order beforehand, so
// that sorting many rows does not collate text against text at every comparison.
class SortColumn {
public:
    // The values must outlive the column.
    SortColumn(const std::vector<const QVariant *> &values, bool numericField);
    int compare(size_t a, size_t b) const;

private:
    // Small, so that sorting many rows stays in the cache; numbers and values kept apart.
    struct Cell {
        int rank = 0;                 // a text's place in pinyin order; a number's index in m_numbers
        quint8 category = 0;          // as compareForSort: 0 null, 1 number, 2 text
        bool chronological = false;   // a date-time or date, compared as such with its own kind
    };
    std::vector<Cell> m_cells;
    std::vector<Num> m_numbers;
    std::vector<const QVariant *> m_values;
};

// True when two values are the same for change tracking (null == null, 3 == 3.0, ...).
bool sameValue(const QVariant &a, const QVariant &b);

// SQL LIKE with % (any run) and _ (one character).
bool likeMatch(QStringView text, QStringView pattern, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// A parsed filter text, evaluated against the values of one row. Immutable once parsed.
class RowFilter {
public:
    // resolve(name) gives the field index or -1; numericField(index) tells whether the field is
    // declared numeric. Throws DbError on a syntax error or an unknown field.
    static std::shared_ptr<const RowFilter> parse(const QString &text,
                                                  const std::function<int(const QString &)> &resolve,
                                                  const std::function<bool(int)> &numericField);
    // row(field) gives the value of a field of the row being tested (null beyond its fields).
    using FieldValues = std::function<QVariant(int field)>;
    bool matches(const FieldValues &row) const;

    struct Operand {
        enum Kind { Field, Literal, NullLiteral } kind = Literal;
        int field = -1;
        bool numericField = false;  // the field is declared numeric
        QVariant value;             // literal value (QString, qlonglong or double)
        bool literalIsNumber = false;
        bool literalParses = false; // a string literal that parses as a number
        Num num;                    // the number of a number literal or of a parsing string literal
        QString text;               // the text of a literal
    };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    struct Node {
        enum Kind { And, Or, Not, Compare, Like, IsNull, Const } kind = Const;
        int a = -1, b = -1;  // children (And, Or, Not)
        Op op = Op::Eq;
        bool negate = false; // NOT LIKE, IS NOT NULL
        bool constant = false;
        Operand l, r;
    };

private:
    bool eval(int node, const FieldValues &row) const;
    bool evalCompare(const Node &n, const FieldValues &row) const;
    friend class FilterParser;
    std::vector<Node> m_nodes;
    int m_root = -1;
};

} // namespace tavro::detail
