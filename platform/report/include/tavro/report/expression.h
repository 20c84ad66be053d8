#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace tavro::report {

struct ExprNode;

// Answers names and aggregates while an expression is evaluated.
class EvalScope {
public:
    virtual ~EvalScope() = default;
    // Resolves a name ("Field", "Dataset.Field", a variable); false when unknown.
    virtual bool lookup(const QStringList &parts, QVariant *value) = 0;
    // Value of an aggregate call compiled by the renderer; invalid when not an aggregate here.
    virtual QVariant aggregate(const ExprNode *call) { Q_UNUSED(call); return {}; }
};

// A compiled expression: numbers, 'texts' ('' for a quote), names (Dataset.Field, Dataset."Field",
// variables, Chinese names), + - * / mod, = <> < > <= >=, and or not, parentheses and function
// calls. Function names ignore letter case.
class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

    // Throws ReportError naming the fault and the text.
    static Expression parse(const QString &text);
    QVariant evaluate(EvalScope &scope) const;
    const ExprNode *root() const;
    bool isEmpty() const;

private:
    std::unique_ptr<ExprNode> m_root;
};

// Literal text with [expression] parts ("单号：[OrderNo]"), compiled once.
class TextTemplate {
public:
    static TextTemplate parse(const QString &text);
    // Each part's value is formatted with `format`; a text of one literal returns as it is.
    // `number`, when given, tells whether the text is one expression whose value is a number.
    QString evaluate(EvalScope &scope, const QString &format = {}, bool *number = nullptr) const;
    bool isConstant() const;
    std::vector<const ExprNode *> roots() const;

private:
    struct Part {
        QString literal;
        std::shared_ptr<Expression> expr;
    };
    std::vector<Part> m_parts;
};

// The syntax tree, visible so the renderer can find aggregate calls.
struct ExprNode {
    enum class Kind { Constant, Name, Unary, Binary, Call };
    Kind kind = Kind::Constant;
    QVariant constant;
    QStringList name;                 // Name: its parts; Call: the function name in parts[0]
    QString op;                       // Unary / Binary operator, lower case
    std::vector<std::unique_ptr<ExprNode>> args;
    // Renderer's cache: where a name was found the last time (-1 unknown).
    mutable int cacheSource = -1;
    mutable int cacheField = -1;
};

// Evaluates one node of a compiled expression (an aggregate's argument).
QVariant evaluateNode(const ExprNode *node, EvalScope &scope);

using ReportFunction = std::function<QVariant(const QVariantList &args)>;

// Functions that templates may call besides the built-in ones; names ignore case. Programs
// register their own (amounts in capitals, integer tests) once at start.
void registerFunction(const QString &name, ReportFunction fn);
bool isAggregateName(const QString &name);
// The built-in and registered function names, for the designer.
QStringList functionNames();

// Helpers shared by the renderer and functions.
bool isNumeric(const QVariant &v);
double toNumber(const QVariant &v);
QString toText(const QVariant &v);
// Formats a value: numbers with Delphi-style masks ("#,##0.00", "0.##"), dates with
// "yyyy-mm-dd hh:nn:ss" masks; an empty mask gives the plain text.
QString formatValue(const QVariant &v, const QString &format);

} // namespace tavro::report
