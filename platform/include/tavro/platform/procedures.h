#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace tavro {

class Connection;
class Dataset;

// One call of a registered procedure: positional arguments in, output values and a return
// value out. A refusal is a DbError(Kind::Refused) whose text is the user message.
class ProcedureCall {
public:
    QString name;
    QVariantList args;
    QVariantList outputs;
    QVariant returnValue;
    // The rows a procedure returns (a query of its text reads them); null when it returns none.
    std::shared_ptr<Dataset> rows;

    QVariant arg(int i) const { return i < args.size() ? args.at(i) : QVariant(); }
    QString argText(int i) const { return arg(i).toString(); }
    double argDouble(int i) const { return arg(i).toDouble(); }
    int argInt(int i) const { return arg(i).toInt(); }
};

using ProcedureFn = std::function<void(Connection &, ProcedureCall &)>;

// Procedures and functions of the account database, written in C++ and registered by name
// (letter case ignored). They run on the caller's connection inside the caller's transaction.
namespace procedures {
void add(const QString &name, ProcedureFn fn);
const ProcedureFn *find(const QString &name);
QStringList names();
} // namespace procedures

// A scalar SQL function of the account database that statements call by name. On the embedded
// engine it runs here in C++, registered on every connection: lookupSql (optional, one row, the
// function's arguments bound as ?1, ?2, ...) is read first and compute turns the arguments and that
// row (empty when none) into the result. On the server engine a schema script creates its twin,
// which tests hold to the same results.
struct SqlFunction {
    QString name;
    int argCount = 0;
    QString lookupSql;
    std::function<QVariant(const QVariantList &args, const QVariantList &row)> compute;
};

namespace sqlfunctions {
// Register before connections open (a connection registers what exists when it selects a database).
void add(SqlFunction fn);
QList<SqlFunction> all();
} // namespace sqlfunctions

} // namespace tavro
