#pragma once

#include "tavro/report/template.h"

#include <QList>
#include <QString>

namespace tavro::report {

struct ListColumn {
    QString field;
    QString caption;
    int width = 90;       // grid pixels; the template shares the page width in proportion
    bool sum = false;     // totalled in the list's footer
    QString format;       // the figure's format as its window shows it (values and total); empty: as it is
};

// A plain list: title, column titles repeated on every page, one framed line per row of the
// dataset `dataset`, totals of the summed columns, operator, date and page numbers at the foot.
// A4, landscape when the columns are many.
ReportTemplate makeListTemplate(const QString &title, const QList<ListColumn> &columns,
                                const QString &dataset = QStringLiteral("Master"));

// A document: title, the header fields of dataset `master` three to a row, then the lines of
// dataset `detail` numbered and framed like a list with their totals, the amount in Chinese
// capitals of the header's `capitalField` (none when empty), operator, date and page numbers.
// Its variable "StortStr" (empty) names the order of the printed lines.
ReportTemplate makeDocumentTemplate(const QString &title, const QList<ListColumn> &headerFields,
                                    const QList<ListColumn> &lineColumns, const QString &capitalField = {},
                                    const QString &master = QStringLiteral("Master"), const QString &detail = QStringLiteral("Detail"));

} // namespace tavro::report
