#pragma once

#include <QList>
#include <QString>

namespace tavro::pgfunctions {

// How a guarded read treats a call of one of the server's functions (sql/pgfunctions.tsv, which
// says what each means). The table is the one place this is decided: the guard's rewrites read it,
// and the bounded versions sql/pgfunctions.sql makes are checked against it.
enum Treat : unsigned {
    Refused = 1,
    Bounded = 2,
    Sized = 4,
    Shown = 8,
    Free = 16,
};

struct Row {
    QString name;        // lower case; a pattern where it holds "*"
    QString arguments;   // the argument types as the server lists them; "*" for every list
    unsigned treat = 0;  // Treat flags
};

// The table's rows, as shipped.
const QList<Row> &rows();

// A name's treatment: the flags of every row of that name (or pattern it matches), a refusal
// outweighing the rest; 0 for a name nobody classified.
unsigned treatmentOf(const QString &name);

// The server DDL the table's bounded rows are made by, with its version and cap to fill in
// (%1, %2).
QString serverSql();

} // namespace tavro::pgfunctions
