/*
 * Turns expression text into values and values into printable text for the report engine. Parser
 * reads one token at a time and builds a tree of ExprNode; evalNode walks that tree, asking the
 * caller's EvalScope for names and aggregates and finding other functions in the registry or the
 * built-in table. TextTemplate splits a text into literals and bracketed expressions, evaluates
 * those and passes each result through formatValue. Syntax errors, unknown names and unknown
 * functions surface as ReportError. The function registry is the one piece of changeable shared
 * state, and a mutex guards it.
 */
#include "tavro/report/expression.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"
#include "tavro/report/template.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <cmath>

namespace tavro::report {

// ---------------------------------------------------------------- values

bool isNumeric(const QVariant &v)
{
    // Bool is left out on purpose of this list: toNumber, truthy and compareValues each test for
    // it separately, and toText prints it as a word.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant &v)
{
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

namespace {

QString dateTimeText(const QDateTime &dt)
{
    // A time of exactly midnight is taken to mean a plain date, so the clock part is dropped from
    // the text.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Works like toNumber but reports failure, and it refuses Bool, dates and every other type that is
// neither numeric nor QString. After a false return *out holds nothing useful.
bool numberText(const QVariant &v, double *out)
{
    if (isNumeric(v)) {
        *out = v.toDouble();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    bool ok = false;
    *out = v.toString().trimmed().toDouble(&ok);
    return ok;
}

// Accepts a date, a date with time, or a text holding either; a bare date becomes midnight of that
// day. Numbers are refused, so a figure under a date mask falls back to its plain text in
// formatValue.
bool dateValue(const QVariant &v, QDateTime *out)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        *out = QDateTime(v.toDate(), QTime(0, 0));
        return true;
    case QMetaType::QDateTime:
        *out = v.toDateTime();
        return true;
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            // The length test makes the whole text the date: "2024-01-05" passes, while the same
            // ten characters with something trailing them do not.
            const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid() && s.size() == 10)
                dt = QDateTime(d, QTime(0, 0));
        }
        *out = dt;
        return dt.isValid();
    }
    default:
        return false;
    }
}

// Delphi FormatFloat, first section: '0' forced digit, '#' optional digit, ',' thousands, '.'
// decimal point; other characters are copied.
QString formatFloat(double value, const QString &mask)
{
    // Sections after the first ';' are ignored; a negative value uses the first section too and
    // gets a minus sign in front.
    const QString section = mask.section(QLatin1Char(';'), 0, 0);
    int firstDigit = -1, lastDigit = -1;
    for (int i = 0; i < section.size(); ++i)
        if (section[i] == u'0' || section[i] == u'#' || section[i] == u'.' || section[i] == u',') {
            // The span from the first to the last mask character is where the number goes; what
            // stands before and after it becomes prefix and suffix. In "$#,##0.00 net" the prefix
            // is "$" and the suffix is " net".
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        }
    // Without a place for digits the mask is pure text, so it is returned alone and the value does
    // not appear.
    if (firstDigit < 0)
        return section;
    const QString prefix = section.left(firstDigit);
    const QString suffix = section.mid(lastDigit + 1);
    const QString body = section.mid(firstDigit, lastDigit - firstDigit + 1);
    const int dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    // '0' sets the fewest digits and '#' only allows more after the point. For "0.0#" that gives
    // minInt 1, minFrac 1 and maxFrac 2.
    const int minInt = int(intPart.count(u'0'));
    const int minFrac = int(fracPart.count(u'0'));
    const int maxFrac = minFrac + int(fracPart.count(u'#'));

    // The absolute value is rounded first and the sign is decided at the end, from the digits that
    // will really be printed.
    QString digits = roundedNumberText(std::fabs(value), maxFrac);
    QString ip = digits.section(u'.', 0, 0);
    QString fp = digits.contains(u'.') ? digits.section(u'.', 1) : QString();
    // Drops trailing zeros that only a '#' made room for: under "0.0#" a fraction "50" becomes
    // "5", but "00" stops at "0".
    while (fp.size() > minFrac && fp.endsWith(u'0'))
        fp.chop(1);
    // A mask with no '0' before the point hides a lone zero there, so 0.5 under "#.##" starts with
    // the point.
    if (ip == u"0" && minInt == 0)
        ip.clear();
    // Padding must come before the commas go in, or they would count as digits: 42 under "0,000"
    // becomes "0042" and then "0,042".
    while (ip.size() < minInt)
        ip.prepend(u'0');
    // Works from the right so that earlier insertions don't shift later positions. "1234567" gets
    // a comma at 4, giving "1234,567", then at 1, giving "1,234,567". The test i > 0 prevents a
    // leading comma.
    if (thousands)
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, u',');
    QString result = ip;
    if (!fp.isEmpty())
        result += u'.' + fp;
    // Zero under an all-'#' mask has lost all its digits by now; it prints "0" rather than
    // nothing.
    if (result.isEmpty())
        result = QStringLiteral("0");
    // The sign is kept only if a nonzero digit survived rounding, so -0.004 under "0.00" does not
    // print as a negative zero. The minus goes before the prefix: -5 under "$0" gives "-$5".
    const bool negative = value < 0 && (result.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return (negative ? QStringLiteral("-") : QString()) + prefix + result + suffix;
}

// Delphi date masks: yyyy yy mm m dd d hh h nn n ss s; "mm" right after an hour is minutes.
QString formatDate(const QDateTime &dt, const QString &mask)
{
    QString out;
    // Decides what 'm' means. An hour sets it, spaces and ':' leave it set, other literals clear
    // it. In "yyyy-mm-dd hh:mm" the first "mm" is therefore the month and the second the minutes.
    bool afterHour = false;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask[i].toLower();
        int n = 1;
        // Measures the run of one letter, ignoring case; its length picks the padded or the short
        // form, so "d" prints 5 where "dd" prints 05.
        while (i + n < mask.size() && mask[i + n].toLower() == c)
            ++n;
        const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        switch (c.unicode()) {
        case 'y':
            out += n >= 4 ? QString::number(dt.date().year()) : two(dt.date().year() % 100);
            break;
        case 'm':
            if (afterHour)
                out += n >= 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
            else
                out += n >= 2 ? two(dt.date().month()) : QString::number(dt.date().month());
            // The hour's claim on 'm' is used up after one run, so a later "mm" is a month again
            // unless another hour comes first.
            afterHour = false;
            break;
        case 'd':
            out += n >= 2 ? two(dt.date().day()) : QString::number(dt.date().day());
            break;
        case 'h':
            out += n >= 2 ? two(dt.time().hour()) : QString::number(dt.time().hour());
            afterHour = true;
            i += n;
            continue;
        case 'n':
            out += n >= 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
            break;
        case 's':
            out += n >= 2 ? two(dt.time().second()) : QString::number(dt.time().second());
            break;
        default:
            // Copied from the mask itself, not from the lowered character, so literal letters keep
            // their case.
            out += mask.mid(i, n);
            if (!mask[i].isSpace() && mask[i] != u':')
                afterHour = false;
            i += n;
            continue;
        }
        i += n;
    }
    return out;
}

bool looksLikeDateMask(const QString &mask)
{
    // A '0' or '#' settles it as a number mask even when date letters are present, so a figure
    // with a unit, such as "0.00 kg/day", is not read as a date.
    return !mask.contains(u'0') && !mask.contains(u'#') && mask.contains(QRegularExpression(QStringLiteral("[yYdDhHnNsS]")));
}

} // namespace

QString toText(const QVariant &v)
{
    // A null value prints as nothing, not as 0 or False.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        // As a grid shows a figure without a format: 0.1 + 0.2 prints 0.3.
        return numberToText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return dateTimeText(v.toDateTime());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString formatValue(const QVariant &v, const QString &format)
{
    // Must stay the first test, so that no mask or plain-text fallback below ever gets to see a
    // withheld value.
    if (isWithheld(v))
        return withheldText();
    // An empty format means the plain text, and a null stays blank instead of being formatted as
    // zero.
    if (format.isEmpty() || !v.isValid() || v.isNull())
        return toText(v);
    if (looksLikeDateMask(format)) {
        QDateTime dt;
        if (dateValue(v, &dt))
            return formatDate(dt, format);
        return toText(v);
    }
    double d = 0;
    // Text that reads as a number is formatted as one, so "12.5" from a text field obeys the mask;
    // other text is printed unchanged.
    if (numberText(v, &d))
        return formatFloat(d, format);
    return toText(v);
}

// ---------------------------------------------------------------- functions

namespace {

struct FunctionRegistry {
    QMutex mutex;
    QHash<QString, ReportFunction> functions;
};

FunctionRegistry &registry()
{
    // A function-local static is built on the first call, so registerFunction also works from
    // another file's static initializers, whatever order those run in.
    static FunctionRegistry r;
    return r;
}

// A missing argument becomes an invalid QVariant, which toText turns into an empty text and
// toNumber into 0. Functions using it therefore accept being called with no arguments.
QVariant arg(const QVariantList &a, int i) { return i < a.size() ? a[i] : QVariant(); }

// Checks the lower limit only; surplus arguments are accepted and ignored. Functions that index
// their list directly must call this first.
void needArgs(const QString &name, const QVariantList &a, int min)
{
    if (a.size() < min)
        throw ReportError(QStringLiteral("函数 %1 需要 %2 个参数").arg(name).arg(min));
}

const QHash<QString, ReportFunction> &builtins()
{
    // Keys must be lower case, since evalCall lowers the name before looking it up. The table is
    // filled once and is const afterwards, so it is read without a lock.
    static const QHash<QString, ReportFunction> table = [] {
        QHash<QString, ReportFunction> t;
        t.insert(QStringLiteral("formatfloat"), [](const QVariantList &a) {
            needArgs(QStringLiteral("FormatFloat"), a, 2);
            return QVariant(formatFloat(toNumber(a[1]), toText(a[0])));
        });
        t.insert(QStringLiteral("formatdatetime"), [](const QVariantList &a) {
            needArgs(QStringLiteral("FormatDateTime"), a, 2);
            QDateTime dt;
            return QVariant(dateValue(a[1], &dt) ? formatDate(dt, toText(a[0])) : toText(a[1]));
        });
        t.insert(QStringLiteral("copy"), [](const QVariantList &a) {
            needArgs(QStringLiteral("Copy"), a, 3);
            const QString s = toText(a[0]);
            // Positions count from 1 and anything lower is treated as 1: Copy('abcdef', 2, 3)
            // takes mid(1, 3), "bcd". The length is held at 0 or more because QString::mid reads a
            // negative length as "up to the end".
            const int start = qMax(1, int(toNumber(a[1])));
            return QVariant(s.mid(start - 1, qMax(0, int(toNumber(a[2])))));
        });
        t.insert(QStringLiteral("length"), [](const QVariantList &a) { return QVariant(int(toText(arg(a, 0)).size())); });
        t.insert(QStringLiteral("pos"), [](const QVariantList &a) {
            needArgs(QStringLiteral("Pos"), a, 2);
            // The text to find comes first. The result counts from 1, so Pos('b', 'abc') is 2, and
            // indexOf's -1 for "not found" becomes 0.
            return QVariant(int(toText(a[1]).indexOf(toText(a[0]))) + 1);
        });
        t.insert(QStringLiteral("trim"), [](const QVariantList &a) { return QVariant(toText(arg(a, 0)).trimmed()); });
        t.insert(QStringLiteral("uppercase"), [](const QVariantList &a) { return QVariant(toText(arg(a, 0)).toUpper()); });
        t.insert(QStringLiteral("lowercase"), [](const QVariantList &a) { return QVariant(toText(arg(a, 0)).toLower()); });
        t.insert(QStringLiteral("str"), [](const QVariantList &a) { return QVariant(toText(arg(a, 0))); });
        t.insert(QStringLiteral("val"), [](const QVariantList &a) { return QVariant(toNumber(arg(a, 0))); });
        t.insert(QStringLiteral("int"), [](const QVariantList &a) { return QVariant(std::trunc(toNumber(arg(a, 0)))); });
        t.insert(QStringLiteral("abs"), [](const QVariantList &a) { return QVariant(std::fabs(toNumber(arg(a, 0)))); });
        t.insert(QStringLiteral("round"), [](const QVariantList &a) {
            const double scale = std::pow(10.0, a.size() > 1 ? toNumber(a[1]) : 0);
            const double v = toNumber(arg(a, 0)) * scale;
            // The small push away from zero repairs halves that binary cannot hold: 1.005 * 100 is
            // 100.49999999999999, which would round to 100, but with the push becomes 101 and so
            // 1.01.
            return QVariant(std::round(v + (v >= 0 ? 1e-9 : -1e-9)) / scale);
        });
        t.insert(QStringLiteral("date"), [](const QVariantList &) { return QVariant(QDate::currentDate()); });
        t.insert(QStringLiteral("time"), [](const QVariantList &) { return QVariant(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
        t.insert(QStringLiteral("now"), [](const QVariantList &) { return QVariant(QDateTime::currentDateTime()); });
        return t;
    }();
    return table;
}

const QStringList kAggregates = {QStringLiteral("sum"), QStringLiteral("count"), QStringLiteral("avg"),
                                 QStringLiteral("min"), QStringLiteral("max")};

} // namespace

void registerFunction(const QString &name, ReportFunction fn)
{
    FunctionRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Names are stored in lower case, so lookup ignores case, and registering a name again
    // replaces the earlier function. A registered function also wins over a built-in of the same
    // name, but not over aggregates or IIF, which evalCall handles before looking here.
    r.functions.insert(name.toLower(), std::move(fn));
}

bool isAggregateName(const QString &name) { return kAggregates.contains(name.toLower()); }

QStringList functionNames()
{
    // Written out by hand for its spelling, so a function added to builtins() or kAggregates must
    // be added here as well. Registered names follow in lower case and in no fixed order; one that
    // replaces a built-in appears twice.
    QStringList names = {QStringLiteral("IIF"), QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                         QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("FormatFloat"),
                         QStringLiteral("FormatDateTime"), QStringLiteral("Copy"), QStringLiteral("Length"),
                         QStringLiteral("Pos"), QStringLiteral("Trim"), QStringLiteral("UpperCase"),
                         QStringLiteral("LowerCase"), QStringLiteral("Str"), QStringLiteral("Val"), QStringLiteral("Int"),
                         QStringLiteral("Abs"), QStringLiteral("Round"), QStringLiteral("Date"), QStringLiteral("Time"),
                         QStringLiteral("Now")};
    FunctionRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (auto it = r.functions.cbegin(); it != r.functions.cend(); ++it)
        names << it.key();
    return names;
}

// ---------------------------------------------------------------- parser

namespace {

struct Token {
    // String is text in single quotes, a constant; Quoted is text in double quotes, a name that
    // may hold spaces or other signs. End is the default, which advance() relies on at the end of
    // the text.
    enum Kind { End, Number, String, Ident, Quoted, Op } kind = End;
    QString text;
    double number = 0;
};

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
// '#' is allowed after the first character so that names such as Line# and Page# are one token.
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

// Recursive descent with one token of lookahead: m_tok is the token under inspection and m_pos
// already points past it. Each parse method handles one level of precedence and calls the next
// tighter one, from or, and, not, comparison, sum and product down to sign and primary. On return,
// m_tok is the first token the method did not use.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) { advance(); }

    std::unique_ptr<ExprNode> parseAll()
    {
        auto node = parseOr();
        // The grammar stops at the first token it can't continue with, so "1 2" would pass as 1
        // without this check.
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("多余的“%1”").arg(m_tok.text));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(QStringLiteral("表达式错误：%1（%2）").arg(what, m_text));
    }

    void advance()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        // Resetting before the end test leaves an End token when only spaces remain; calling
        // advance() again there is harmless.
        m_tok = Token();
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        // A leading point starts a number only if a digit follows, so ".5" is a number while the
        // point in a dotted name stays an operator.
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            int end = m_pos;
            while (end < m_text.size() && (m_text[end].isDigit() || m_text[end] == u'.'))
                ++end;
            m_tok.kind = Token::Number;
            m_tok.text = m_text.mid(m_pos, end - m_pos);
            bool ok = false;
            m_tok.number = m_tok.text.toDouble(&ok);
            // The loop above takes digits and points greedily, so "1.2.3" arrives here whole and
            // is rejected instead of being split into two numbers.
            if (!ok)
                fail(QStringLiteral("数字“%1”").arg(m_tok.text));
            m_pos = end;
        } else if (c == u'\'' || c == u'"') {
            QString s;
            int i = m_pos + 1;
            for (;; ++i) {
                if (i >= m_text.size())
                    fail(QStringLiteral("引号不成对"));
                if (m_text[i] == c) {
                    // A doubled quote stands for one quote character inside the text: 'it''s'
                    // yields it's.
                    if (i + 1 < m_text.size() && m_text[i + 1] == c) {
                        s += c;
                        ++i;
                        continue;
                    }
                    break;
                }
                s += m_text[i];
            }
            m_tok.kind = c == u'\'' ? Token::String : Token::Quoted;
            m_tok.text = s;
            m_pos = i + 1;
        } else if (identStart(c)) {
            int end = m_pos;
            while (end < m_text.size() && identPart(m_text[end]))
                ++end;
            m_tok.kind = Token::Ident;
            m_tok.text = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
        } else {
            static const QStringList two = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
            const QString pair = m_text.mid(m_pos, 2);
            m_tok.kind = Token::Op;
            // Two-character operators are tried first; otherwise "<=" would come out as "<"
            // followed by "=".
            if (two.contains(pair)) {
                m_tok.text = pair;
                m_pos += 2;
            } else if (QStringLiteral("+-*/=<>(),.").contains(c)) {
                m_tok.text = c;
                ++m_pos;
            } else {
                fail(QStringLiteral("无法识别的字符“%1”").arg(c));
            }
        }
    }

    bool isOp(const char *op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }
    bool isWord(const char *w) const
    {
        return m_tok.kind == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    static std::unique_ptr<ExprNode> binary(const QString &op, std::unique_ptr<ExprNode> l, std::unique_ptr<ExprNode> r)
    {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Kind::Binary;
        n->op = op;
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    std::unique_ptr<ExprNode> parseOr()
    {
        auto l = parseAnd();
        while (isWord("or")) {
            advance();
            // Folding each new operand onto l makes the chain group from the left, which also
            // keeps evaluation in reading order.
            l = binary(QStringLiteral("or"), std::move(l), parseAnd());
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseAnd()
    {
        auto l = parseNot();
        while (isWord("and")) {
            advance();
            l = binary(QStringLiteral("and"), std::move(l), parseNot());
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseNot()
    {
        if (isWord("not")) {
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Kind::Unary;
            n->op = QStringLiteral("not");
            // The operand may be another "not" or a whole comparison, so "not a = b" means not (a
            // = b).
            n->args.push_back(parseNot());
            return n;
        }
        return parseCompare();
    }

    std::unique_ptr<ExprNode> parseCompare()
    {
        auto l = parseAdd();
        // An if, not a loop: comparisons don't chain. In "1 < 2 < 3" the second "<" is left over
        // and parseAll rejects it.
        if (m_tok.kind == Token::Op && QStringList{"=", "<>", "<", ">", "<=", ">="}.contains(m_tok.text)) {
            const QString op = m_tok.text;
            advance();
            l = binary(op, std::move(l), parseAdd());
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseAdd()
    {
        auto l = parseMul();
        while (isOp("+") || isOp("-")) {
            const QString op = m_tok.text;
            advance();
            // Left grouping matters for subtraction: "10 - 4 - 3" becomes (10 - 4) - 3, which is
            // 3, not 9.
            l = binary(op, std::move(l), parseMul());
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseMul()
    {
        auto l = parseUnary();
        while (isOp("*") || isOp("/") || isWord("mod") || isWord("div")) {
            // Lowered so that MOD and Div match the lower-case names evalBinary compares with.
            const QString op = m_tok.text.toLower();
            advance();
            l = binary(op, std::move(l), parseUnary());
        }
        return l;
    }

    std::unique_ptr<ExprNode> parseUnary()
    {
        if (isOp("-") || isOp("+")) {
            const QString op = m_tok.text;
            advance();
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Kind::Unary;
            n->op = op;
            // A sign binds tighter than '*', so "-2 * 3" is (-2) * 3; recursion allows repeated
            // signs such as "--2".
            n->args.push_back(parseUnary());
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<ExprNode> parsePrimary()
    {
        auto n = std::make_unique<ExprNode>();
        switch (m_tok.kind) {
        case Token::End:
            // fail() never returns, so control can't run on into the Number case; the same holds
            // for the fail() at the end of the Op case.
            fail(QStringLiteral("表达式不完整"));
        case Token::Number:
            n->constant = m_tok.number;
            advance();
            return n;
        case Token::String:
            n->constant = m_tok.text;
            advance();
            return n;
        case Token::Op:
            if (isOp("(")) {
                advance();
                n = parseOr();
                if (!isOp(")"))
                    fail(QStringLiteral("缺少“)”"));
                advance();
                return n;
            }
            fail(QStringLiteral("多余的“%1”").arg(m_tok.text));
        case Token::Ident:
        case Token::Quoted:
            break;
        }
        n->kind = ExprNode::Kind::Name;
        const bool quoted = m_tok.kind == Token::Quoted;
        n->name << m_tok.text;
        advance();
        // Only a bare word can be a call. A double-quoted name stays a field or variable even if
        // "(" follows, and that bracket is then an error.
        if (!quoted && isOp("(")) {
            n->kind = ExprNode::Kind::Call;
            advance();
            if (!isOp(")")) {
                for (;;) {
                    n->args.push_back(parseOr());
                    if (isOp(","))
                        advance();
                    else
                        break;
                }
            }
            if (!isOp(")"))
                fail(QStringLiteral("函数 %1 缺少“)”").arg(n->name[0]));
            advance();
            return n;
        }
        // Collects a dotted path such as orders."unit price" as separate name parts, which
        // EvalScope::lookup receives as a list.
        while (isOp(".")) {
            advance();
            if (m_tok.kind != Token::Ident && m_tok.kind != Token::Quoted)
                fail(QStringLiteral("“.”后缺少字段名"));
            n->name << m_tok.text;
            advance();
        }
        return n;
    }

    QString m_text;
    int m_pos = 0;
    Token m_tok;
};

// Bool and numbers count as usual; for other values the text decides. Empty text, "false" in any
// case and exactly "0" are false, so a null is false as well.
bool truthy(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    const QString s = v.toString();
    return !s.isEmpty() && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && s != u"0";
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const auto numberish = [](const QVariant &v) { return isNumeric(v) || v.typeId() == QMetaType::Bool; };
    double x = 0, y = 0;
    // Compares as numbers when at least one side is a number or Bool and the other is a number, a
    // Bool, null or numeric text. Thus 10 against '9' is numeric and null counts as 0, but 10
    // against 'abc' is a text comparison.
    const bool numeric = (numberish(a) && (numberish(b) || b.isNull() || numberText(b, &y)))
        || (numberish(b) && (a.isNull() || numberText(a, &x)));
    if (numeric) {
        x = toNumber(a);
        y = toNumber(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Two texts compare character by character, even if both look like numbers: '10' sorts before
    // '9'. Dates also end up here, and their year-first text puts them in time order.
    return toText(a).compare(toText(b));
}

// Declared ahead because evalBinary and evalCall recurse through it, while it dispatches to both.
QVariant evalNode(const ExprNode *n, EvalScope &scope);

QVariant evalBinary(const ExprNode *n, EvalScope &scope)
{
    const QString &op = n->op;
    // The right side is evaluated only if the left doesn't settle the result, so an unknown name
    // there raises no error when it is skipped. This is why "and" and "or" come before both
    // operands are fetched below.
    if (op == u"and")
        return truthy(evalNode(n->args[0].get(), scope)) && truthy(evalNode(n->args[1].get(), scope));
    if (op == u"or")
        return truthy(evalNode(n->args[0].get(), scope)) || truthy(evalNode(n->args[1].get(), scope));
    const QVariant a = evalNode(n->args[0].get(), scope);
    const QVariant b = evalNode(n->args[1].get(), scope);
    // Whatever is reckoned from a withheld figure is withheld too.
    if (isWithheld(a) || isWithheld(b))
        return withheldValue();
    if (op == u"+") {
        // A text on either side joins texts; otherwise numbers add.
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return toText(a) + toText(b);
        return toNumber(a) + toNumber(b);
    }
    if (op == u"-")
        return toNumber(a) - toNumber(b);
    if (op == u"*")
        return toNumber(a) * toNumber(b);
    if (op == u"/") {
        const double d = toNumber(b);
        // Division by zero gives 0 rather than infinity or an error, so one empty divisor doesn't
        // stop the report.
        return d == 0 ? QVariant(0.0) : QVariant(toNumber(a) / d);
    }
    if (op == u"mod" || op == u"div") {
        // Both operands lose their fraction before the division: 7.9 mod 3 is 7 % 3, which is 1.
        // The divisor is tested after that cut, so 0.5 also counts as zero and gives 0. Signs
        // follow C++: -7 div 2 is -3 and -7 mod 2 is -1.
        const qint64 d = qint64(toNumber(b));
        if (d == 0)
            return 0;
        const qint64 x = qint64(toNumber(a));
        return op == u"mod" ? double(x % d) : double(x / d);
    }
    const int c = compareValues(a, b);
    if (op == u"=")
        return c == 0;
    if (op == u"<>")
        return c != 0;
    if (op == u"<")
        return c < 0;
    if (op == u">")
        return c > 0;
    if (op == u"<=")
        return c <= 0;
    // ">=" is the only operator the parser can produce that is left here; a new operator needs its
    // own test above.
    return c >= 0;
}

QVariant evalCall(const ExprNode *n, EvalScope &scope)
{
    const QString name = n->name[0].toLower();
    if (isAggregateName(name)) {
        // The scope gets the call node itself with its arguments unevaluated. An invalid result
        // means that no aggregate is available at this point, which is an error; a null of a known
        // type passes through as a value.
        const QVariant v = scope.aggregate(n);
        if (!v.isValid())
            throw ReportError(QStringLiteral("合计函数 %1 不能用在这里").arg(n->name[0]));
        return v;
    }
    if (name == u"iif" || name == u"if") {
        if (n->args.size() != 3)
            throw ReportError(QStringLiteral("函数 IIF 需要 3 个参数"));
        // Evaluates the condition and then only the chosen branch, so an unknown field or function
        // in the other one does no harm.
        return evalNode(n->args[truthy(evalNode(n->args[0].get(), scope)) ? 1 : 2].get(), scope);
    }
    QVariantList args;
    args.reserve(int(n->args.size()));
    for (const auto &a : n->args) {
        args << evalNode(a.get(), scope);
        if (isWithheld(args.constLast()))
            return withheldValue();   // a figure spelled, rounded or formatted stays withheld
    }
    ReportFunction fn;
    {
        FunctionRegistry &r = registry();
        QMutexLocker lock(&r.mutex);
        // The function is copied out under the lock and called after its release. A registered
        // function may thus evaluate expressions or register others itself without deadlocking on
        // this non-recursive mutex.
        fn = r.functions.value(name);
    }
    if (!fn)
        fn = builtins().value(name);
    if (!fn)
        throw ReportError(QStringLiteral("未知的函数：%1").arg(n->name[0]));
    return fn(args);
}

QVariant evalNode(const ExprNode *n, EvalScope &scope)
{
    switch (n->kind) {
    case ExprNode::Kind::Constant:
        return n->constant;
    case ExprNode::Kind::Name: {
        QVariant v;
        // A false return means the name is unknown and stops the evaluation; a known name with a
        // null value is returned as it is.
        if (!scope.lookup(n->name, &v))
            throw ReportError(QStringLiteral("未知的变量或字段：%1").arg(n->name.join(u'.')));
        return v;
    }
    case ExprNode::Kind::Unary: {
        const QVariant v = evalNode(n->args[0].get(), scope);
        if (isWithheld(v))
            return v;
        if (n->op == u"not")
            return !truthy(v);
        // Either sign turns the operand into a number, so +'5' is the number 5, and a '+' next to
        // it can then add instead of joining texts.
        return n->op == u"-" ? QVariant(-toNumber(v)) : QVariant(toNumber(v));
    }
    case ExprNode::Kind::Binary:
        return evalBinary(n, scope);
    case ExprNode::Kind::Call:
        return evalCall(n, scope);
    }
    return {};
}

} // namespace

// Entry point for callers who hold a bare node, such as one from TextTemplate::roots(), and not a
// whole Expression. A null node gives an invalid value.
QVariant evaluateNode(const ExprNode *node, EvalScope &scope) { return node ? evalNode(node, scope) : QVariant(); }

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Expression Expression::parse(const QString &text)
{
    Expression e;
    // Blank text is not an error: the root stays null, isEmpty() is true and evaluate() gives an
    // invalid value, which prints as nothing. Any other text must parse completely or Parser
    // throws.
    if (!text.trimmed().isEmpty())
        e.m_root = Parser(text).parseAll();
    return e;
}

QVariant Expression::evaluate(EvalScope &scope) const { return m_root ? evalNode(m_root.get(), scope) : QVariant(); }
const ExprNode *Expression::root() const { return m_root.get(); }
bool Expression::isEmpty() const { return !m_root; }

// ---------------------------------------------------------------- text with [expressions]

TextTemplate TextTemplate::parse(const QString &text)
{
    // Builds the parts in reading order: "No [a] of [b]" becomes the literal "No ", expression a,
    // the literal " of " and expression b. A ']' outside brackets is ordinary text.
    TextTemplate t;
    QString literal;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        // The matching bracket, skipping quoted texts and nested brackets.
        int depth = 0, j = i;
        // A null quote means the scan is outside quotes; inside them brackets don't count. A
        // doubled quote closes and at once reopens, so it needs no case of its own.
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        if (j >= text.size())
            throw ReportError(QStringLiteral("表达式错误：缺少“]”（%1）").arg(text));
        // The text gathered so far must be stored before the expression, or the parts would change
        // places.
        if (!literal.isEmpty()) {
            t.m_parts.push_back({literal, nullptr});
            literal.clear();
        }
        // Takes what lies between the brackets: for "[ab]", i is 0 and j is 3, so mid(1, 2) is
        // "ab". An empty pair makes an expression without a root, which prints nothing.
        t.m_parts.push_back({QString(), std::make_shared<Expression>(Expression::parse(text.mid(i + 1, j - i - 1)))});
        i = j;
    }
    if (!literal.isEmpty())
        t.m_parts.push_back({literal, nullptr});
    return t;
}

QString TextTemplate::evaluate(EvalScope &scope, const QString &format, bool *number) const
{
    // *number becomes true only if the whole text is a single expression with a numeric result.
    // Literal text such as "12", or an expression with words around it, leaves it false.
    if (number)
        *number = false;
    if (m_parts.size() == 1 && !m_parts[0].expr)
        return m_parts[0].literal;
    if (number && m_parts.size() == 1) {
        const QVariant v = m_parts[0].expr->evaluate(scope);
        *number = isNumeric(v);
        return formatValue(v, format);
    }
    QString out;
    // The one format applies to each expression in turn, while the literals between them are
    // copied unchanged.
    for (const Part &p : m_parts)
        out += p.expr ? formatValue(p.expr->evaluate(scope), format) : p.literal;
    return out;
}

bool TextTemplate::isConstant() const
{
    // Judged by the presence of expression parts, so even an empty "[]" makes the text
    // non-constant.
    for (const Part &p : m_parts)
        if (p.expr)
            return false;
    return true;
}

std::vector<const ExprNode *> TextTemplate::roots() const
{
    // The pointers are borrowed from the expressions held in the parts: they must not be deleted,
    // nor used after those expressions are gone. Empty expressions have no root and are left out,
    // so the list may be shorter than the number of brackets.
    std::vector<const ExprNode *> r;
    for (const Part &p : m_parts)
        if (p.expr && p.expr->root())
            r.push_back(p.expr->root());
    return r;
}

} // namespace tavro::report
