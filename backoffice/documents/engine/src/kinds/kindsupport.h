#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents::kindsupport {

[[noreturn]] void refuse(const QString &text);
// The header column is absent or holds only blanks.
bool isBlank(const Dataset &header, const QString &field);
// The next number of the bill counter, committed with the action; "取单号失败！" when none.
QString drawNumber(const Session &s, const QString &billName);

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

} // namespace tavro::documents::kindsupport
