#pragma once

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

} // namespace tavro
