/*
 * Turns the rows of a filter dataset into an SQL condition and a readable explanation.
 * FilterRowsToWhere reads each row with rowAt, clauseOf checks the field and passes the row on by
 * data type, and the clauses are joined by the rows' own connector words. Input that cannot be
 * used travels back as the clause's error text and leaves as a UserError. The remaining functions
 * supply operators, fixed lists and registered pickers by code, and ShowFilterDialog runs the
 * filter dialog on the form's own condition rows.
 */
#include "tavro/core/condition.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"
#include "tavro/widgets/messages.h"

#include <QHash>
#include <QRegularExpression>

#include <climits>
#include <memory>

namespace tavro::core {

namespace {

const QString kAnd = QStringLiteral("并且");
// A row's AndOr is compared with this word only; both words also appear between the terms of the
// explanation.
const QString kOr = QStringLiteral("或者");

// ---- typed values

std::optional<QVariant> numberOf(const QString &text)
{
    const std::optional<double> n = numberFromText(text, kConditionNumbers);
    if (!n)
        return std::nullopt;
    // The whole part lies within 32 bits, so an integer is exact.
    if (!text.contains(QLatin1Char('.')))
        return QVariant(qlonglong(*n));
    // A dot in the text keeps the value a double: "12" becomes the integer 12, "12.0" stays a
    // double.
    return QVariant(*n);
}

// Accepts a four-digit year with one or two digits each for month and day, ignoring blanks around
// the text. The pattern checks the shape only: 2024-2-30 matches it and is turned down by isValid.
std::optional<QDate> dateOf(const QString &text)
{
    static const QRegularExpression ymd(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch m = ymd.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// ---- one condition row

struct Row {
    // v1 and v2 hold the values that go into the SQL; shown is the text the explanation uses in
    // their place.
    QString field, caption, op, andOr, v1, v2, shown;
    int dataType = 0;
    QString name() const { return caption.isEmpty() ? field : caption; }
};

// A column the dataset lacks reads as empty text, so condition rows need not carry the full set of
// columns.
QString columnText(const Dataset &rows, int r, const QString &column)
{
    return rows.hasField(column) ? rows.value(r, column).toString() : QString();
}

Row rowAt(const Dataset &rows, int r)
{
    Row row;
    row.field = columnText(rows, r, QStringLiteral("FieldsName"));
    row.caption = columnText(rows, r, QStringLiteral("CFieldName"));
    // Text that is no number gives 0, which clauseOf refuses as an invalid data type.
    row.dataType = columnText(rows, r, QStringLiteral("DataType")).trimmed().toInt();
    row.op = columnText(rows, r, QStringLiteral("Operator")).trimmed();
    row.andOr = columnText(rows, r, QStringLiteral("AndOr")).trimmed();
    // Unlike the operator and connector, the values keep their outer blanks, which therefore count
    // in a text comparison.
    row.v1 = columnText(rows, r, QStringLiteral("CValue1"));
    row.v2 = columnText(rows, r, QStringLiteral("CValue2"));
    row.shown = columnText(rows, r, QStringLiteral("CValue"));
    return row;
}

// A field comes from the module's settings (or a form's own controls), never from typing; what
// could end the statement or hide the rest of it is refused all the same.
bool plausibleField(const QString &field)
{
    return !field.trimmed().isEmpty() && !field.contains(QLatin1Char(';')) && !field.contains(QLatin1String("--"))
        && !field.contains(QLatin1String("/*")) && !field.contains(QLatin1String("*/"));
}

// Either error is set and the other two are empty, or sql and explain are filled and error is
// empty. Callers must test error first.
struct Clause {
    QString sql;
    QString explain;   // between 【 and 】
    QString error;
};

Clause refused(const QString &text)
{
    return Clause{{}, {}, text};
}

Clause badOperator(const Row &row)
{
    return refused(QStringLiteral("查询条件 [%1] 不能使用比较符“%2”！").arg(row.name(), row.op));
}

// The pattern matches the typed text literally: % and _ are escaped.
QString likeClause(const QString &field, const char *op, const QString &prefix, const QString &value, const QString &suffix)
{
    // The value is escaped before the wildcards are added, so only the added ones act as
    // wildcards: 50% searched with 包含 gives the pattern %50\%%.
    return field + QLatin1String(op) + sql::quote(prefix + sql::escapeLike(value) + suffix) + QStringLiteral(" ESCAPE '\\'");
}

QString bracketed(const QString &term)
{
    return QStringLiteral("【") + term + QStringLiteral("】 ");
}

// The side named by the operator is where the wildcard goes. For the value AB, 左包含 gives %AB, so
// the field must end with AB, and 右包含 gives AB%, so it must begin with AB.
Clause textClause(const Row &row)
{
    const QString &f = row.field;
    const QString &v = row.v1;
    QString sql;
    if (row.op == QStringLiteral("等于"))
        sql = f + QLatin1Char('=') + sql::quote(v);
    else if (row.op == QStringLiteral("不等于"))
        sql = f + QStringLiteral("<>") + sql::quote(v);
    else if (row.op == QStringLiteral("包含"))
        sql = likeClause(f, " like ", QStringLiteral("%"), v, QStringLiteral("%"));
    else if (row.op == QStringLiteral("不包含"))
        sql = likeClause(f, " Not like ", QStringLiteral("%"), v, QStringLiteral("%"));
    else if (row.op == QStringLiteral("左包含"))
        sql = likeClause(f, " like ", QStringLiteral("%"), v, {});
    else if (row.op == QStringLiteral("右包含"))
        sql = likeClause(f, " like ", {}, v, QStringLiteral("%"));
    else
        return badOperator(row);
    return Clause{sql, row.caption + QLatin1Char(' ') + row.op + QLatin1Char(' ') + row.shown, {}};
}

Clause notANumber(const Row &row)
{
    return refused(QStringLiteral("查询条件 [%1] 的值“%2”不是数字，请输入数字！").arg(row.name(), row.v1));
}

Clause numberClause(const Row &row)
{
    static const QHash<QString, QString> comparisons = {
        {QStringLiteral("大于"), QStringLiteral(">")},      {QStringLiteral("小于"), QStringLiteral("<")},
        {QStringLiteral("大于等于"), QStringLiteral(">=")}, {QStringLiteral("小于等于"), QStringLiteral("<=")},
        {QStringLiteral("等于"), QStringLiteral("=")},      {QStringLiteral("不等于"), QStringLiteral("<>")},
    };
    const auto cmp = comparisons.constFind(row.op);
    if (cmp == comparisons.cend())
        return badOperator(row);
    // The SQL is built from the parsed number, not from the typed text. The operator was looked up
    // before this, so a row with both a bad operator and a bad value reports the operator.
    const std::optional<QVariant> n = numberOf(row.v1);
    if (!n)
        return notANumber(row);
    return Clause{row.field + *cmp + sql::quote(*n), row.caption + QLatin1Char(' ') + row.op + QLatin1Char(' ') + row.shown, {}};
}

} // namespace

// Builds a half-open range so that times during the last day are included: 2024-03-01 to
// 2024-03-31 becomes >= 2024-03-01 and < 2024-04-01. The dates are not swapped, so a range whose
// end lies before its start matches nothing.
QString DateRangeTerm(const QString &field, const QDate &from, const QDate &to)
{
    return field + QStringLiteral(">=") + sql::quote(QVariant(from)) + QStringLiteral(" and ") + field + QLatin1Char('<')
           + sql::quote(QVariant(to.addDays(1))) + QLatin1Char(' ');
}

namespace {

Clause dateClause(const Row &row)
{
    const auto badDate = [&row](const QString &text) {
        return refused(QStringLiteral("查询条件 [%1] 的日期“%2”无效，请输入年-月-日格式的日期！").arg(row.name(), text));
    };
    if (row.op == QStringLiteral("属于")) {
        const std::optional<QDate> from = dateOf(row.v1);
        if (!from)
            return badDate(row.v1);
        const std::optional<QDate> to = dateOf(row.v2);
        if (!to)
            return badDate(row.v2);
        return Clause{DateRangeTerm(row.field, *from, *to), QStringLiteral("时间段：") + row.shown, {}};
    }
    if (row.op == QStringLiteral("等于")) {
        // The report panels' single-date control fills only the end value.
        const QString text = row.v1.trimmed().isEmpty() ? row.v2 : row.v1;
        const std::optional<QDate> day = dateOf(text);
        if (!day)
            return badDate(text);
        // One day is a range from that day to itself, so 2024-05-10 also finds values with a time
        // later that day, which a plain equality would miss.
        return Clause{DateRangeTerm(row.field, *day, *day), QStringLiteral(" 等于 ") + row.shown, {}};
    }
    return badOperator(row);
}

Clause clauseOf(const Row &row)
{
    // The field name is put into the SQL unquoted by all the builders, so this check has to come
    // before the switch.
    if (!plausibleField(row.field))
        return refused(QStringLiteral("查询条件 [%1] 的字段“%2”无效！").arg(row.name(), row.field));
    switch (row.dataType) {
    case 1:
        return textClause(row);
    case 2:
        return numberClause(row);
    case 3:
        return dateClause(row);
    case 4:   // the type code and every code below it
        // The value 01 finds 01, 0101 and 0102. Types 4 to 6 do not look at the row's operator;
        // their comparison is fixed here.
        return Clause{likeClause(row.field, " like ", {}, row.v1, QStringLiteral("%")), row.caption + QStringLiteral(" 属于 ") + row.shown, {}};
    case 5:
        return Clause{row.field + QLatin1Char('=') + sql::quote(row.v1), row.caption + QStringLiteral("：") + row.shown, {}};
    case 6: {
        const std::optional<QVariant> n = numberOf(row.v1);
        if (!n)
            return notANumber(row);
        return Clause{row.field + QLatin1Char('=') + sql::quote(*n), row.caption + QStringLiteral("：") + row.shown, {}};
    }
    default:
        return refused(QStringLiteral("查询条件 [%1] 的数据类型%2无效！").arg(row.name()).arg(row.dataType));
    }
}

// The registry is created on first use, so a picker can be registered even while other static
// objects are still being set up.
QHash<int, ConditionPicker> &pickers()
{
    static QHash<int, ConditionPicker> registry;
    return registry;
}

} // namespace


bool IsDateText(const QString &text)
{
    return dateOf(text).has_value();
}

void FilterRowsToWhere(const Dataset &rows, QString &condition, QString &explanation)
{
    // Both results are cleared first and assigned only after the last row, so a refused row leaves
    // them empty when the exception is thrown.
    condition.clear();
    explanation.clear();
    QString body;
    QString explain;
    bool anyOr = false;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const Row row = rowAt(rows, r);
        const Clause c = clauseOf(row);
        if (!c.error.isEmpty())
            throw UserError(c.error);
        // Any other word, an empty one included, joins with "and". The first row's connector has
        // no effect, as nothing stands before it.
        const bool isOr = row.andOr == kOr;
        if (r > 0) {
            anyOr = anyOr || isOr;
            body += isOr ? QStringLiteral(" Or ") : QStringLiteral(" and ");
            explain += isOr ? kOr : kAnd;
        }
        body += c.sql;
        explain += bracketed(c.explain);
    }
    if (body.isEmpty())
        return;
    // The result is meant to follow an existing condition. "Or" binds more loosely than "and", so
    // without the brackets the clauses A and B joined by 或者 would free B from whatever comes
    // before; with them the result is " and (A Or B)".
    condition = anyOr ? QStringLiteral(" and (") + body + QLatin1Char(')') : QStringLiteral(" and ") + body;
    explanation = explain;
}

QString ExplanationAndEqual(const QString &explanation, const QString &caption, const QString &value)
{
    const QString term = bracketed(caption + QStringLiteral(" 等于 ") + value);
    return explanation.isEmpty() ? term : explanation + kAnd + term;
}

// Searches only the first five characters, in either letter case. For " and x=1" the word is found
// at position 1 and the text from position 5, "x=1", is returned. Without a connector there the
// condition comes back unchanged.
QString StripLeadingConnector(const QString &condition)
{
    const QString head = condition.left(5);
    for (const QLatin1String word : {QLatin1String("and "), QLatin1String("or ")}) {
        const int at = head.indexOf(word, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return condition.mid(at + word.size());
    }
    return condition;
}

QStringList ConditionOperators(int dataType)
{
    switch (dataType) {
    case 1:
        return {QStringLiteral("等于"),   QStringLiteral("包含"),   QStringLiteral("不等于"),
                QStringLiteral("不包含"), QStringLiteral("左包含"), QStringLiteral("右包含")};
    case 2:
        return {QStringLiteral("等于"), QStringLiteral("大于"),     QStringLiteral("大于等于"),
                QStringLiteral("小于"), QStringLiteral("小于等于"), QStringLiteral("不等于")};
    case 3:
        // dateClause also accepts 等于, for rows that were not filled from this list.
        return {QStringLiteral("属于")};
    case 4:
    case 5:
    case 6:
        return {QStringLiteral("等于")};
    default:
        return {};
    }
}

QString DefaultConditionOperator(int dataType)
{
    // value(0) gives an empty string for an unknown data type, whose operator list is empty.
    return dataType == 1 ? QStringLiteral("包含") : ConditionOperators(dataType).value(0);
}

// Each item pairs a readable text with a value. Codes 31 to 33 use the text for both, 34 to 36
// pair it with a digit, and other codes give an empty list.
QList<ConditionListItem> ConditionFixedList(int typeValue)
{
    const auto same = [](std::initializer_list<const char *> texts) {
        QList<ConditionListItem> items;
        for (const char *t : texts)
            items.append({QString::fromUtf8(t), QString::fromUtf8(t)});
        return items;
    };
    switch (typeValue) {
    case 31:
        return same({"进货订单", "进货退回单"});
    case 32:
        return same({"销售订单", "销售退回单"});
    case 33:
        return same({"进货订单", "进货单", "进货退货单", "付款单", "销售订单", "销售单", "现款销售单", "销售退货单", "收款单",
                     "仓库盘点单", "仓库调拨单", "组装/拆卸单", "其他出入库", "费用单", "其他收入单", "银行存取款"});
    case 34:
        return {{QStringLiteral("已审核"), QStringLiteral("1")}, {QStringLiteral("未审核"), QStringLiteral("0")}};
    case 35:
        return {{QStringLiteral("销售出库"), QStringLiteral("1")}, {QStringLiteral("销售退回"), QStringLiteral("2")}};
    case 36:
        return {{QStringLiteral("采购入库"), QStringLiteral("1")}, {QStringLiteral("采购退回"), QStringLiteral("2")}};
    default:
        return {};
    }
}

bool IsPickerCode(int typeValue)
{
    // Tells only that the code lies in the picker range; whether a picker is registered shows when
    // PickConditionValue finds one.
    return typeValue >= 10 && typeValue <= 26;
}

// An empty picker removes the entry. The one replaced is returned, so a caller can put it back
// later.
ConditionPicker setConditionPicker(int typeValue, ConditionPicker picker)
{
    ConditionPicker previous = pickers().value(typeValue);
    if (picker)
        pickers().insert(typeValue, std::move(picker));
    else
        pickers().remove(typeValue);
    return previous;
}

std::optional<ConditionPick> PickConditionValue(int typeValue, QWidget *parent)
{
    // Calls a copy, so a picker that replaces its own registration while running does not destroy
    // itself.
    const ConditionPicker picker = pickers().value(typeValue);
    if (!picker)
        return std::nullopt;
    return picker(parent);
}

void ShowFilterDialog(TfrmRoot &form, QString &condition, QString &explanation)
{
    // A cancelled dialog leaves both results empty, since they are filled only when blnIsOK is
    // set.
    condition.clear();
    explanation.clear();
    Connection &conn = DMFM().PADOConnetion1;
    Dataset fields = conn.query(QStringLiteral("SELECT * FROM XTFCondition WHERE ModuleNo=? ORDER BY FilterID"), Params{form.ModuleNo()});
    // A dataset without fields has not been opened yet. The condition 1=2 fetches the columns and
    // no rows, and the form keeps the dataset, so conditions entered now are there at the next
    // call.
    if (form.dtsQuery.fieldCount() == 0)
        form.dtsQuery = conn.query(QStringLiteral("SELECT * FROM XTFilterTemp WHERE 1=2"));
    // Declared after fields, so the dialog, which was given a pointer to that dataset, is
    // destroyed before it.
    auto dialog = std::make_unique<TfrmFilterCondition>(&form);
    dialog->setFields(&fields);
    dialog->setConditionRows(&form.dtsQuery);
    ShowModalForm(dialog.get());
    if (dialog->blnIsOK) {
        condition = StripLeadingConnector(dialog->strFilterString);
        explanation = dialog->strFilterExplain;
    }
}

} // namespace tavro::core

#include "tavro/core/moc_condition.cpp"
