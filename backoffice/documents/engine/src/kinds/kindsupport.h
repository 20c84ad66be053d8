#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents::kinds {

// A refusal of a step: the whole action rolls back and the user reads text.
[[noreturn]] inline void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// A number drawn from the bill counter inside the action's transaction.
inline QString newNumber(const Session &s, const QString &billName)
{
    const QString no = s.newNumber(billName, true);
    if (no.isEmpty())
        refuse(QStringLiteral("取单号失败！"));
    return no;
}

// True when the first row of ds has no text in field (or no such column).
inline bool isBlank(const Dataset &ds, const QString &field)
{
    return ds.isEmpty() || !ds.hasField(field) || ds.value(0, field).toString().trimmed().isEmpty();
}

// What a red copy negates: header and line columns (those the table has), and the header link
// columns it starts without; colour x size rows are copied negated when cs is named.
struct RedCopy {
    QString header, lines, cs;
    QString lineKey;                   // lines without it are blank rows and are not copied
    QStringList negatedHeader, negatedLines, clearedHeader;
};
// Stores the red copy of the stored document no under a new number of the header's counter:
// RedFlag 1, RedMan the operator, RedDate the server day, Memo "冲红单据[no]". Returns its number.
QString makeRedCopy(const Session &s, const RedCopy &rc, const QString &no);

} // namespace tavro::documents::kinds
