#include "tavro/report/listtemplate.h"

namespace tavro::report {

namespace {

ReportObject cell(const QString &text, double x, double width, double height)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.text = text;
    o.x = x;
    o.width = width;
    o.height = height;
    o.fontSize = 9;
    o.frame = 15;
    o.lineWidth = 0.1;
    return o;
}

Band band(BandKind kind, double height, std::vector<ReportObject> objects = {})
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

} // namespace

namespace {

double contentWidth(const ReportTemplate &t)
{
    return t.page.pageWidth() - t.page.leftMargin - t.page.rightMargin;
}

ReportObject heading(const QString &title, double width)
{
    ReportObject o = cell(title, 0, width, 10);
    o.frame = 0;
    o.fontSize = 16;
    o.bold = true;
    o.hAlign = HAlign::Center;
    return o;
}

// Column titles repeated on every page, one framed line per row of `dataset`, and the totals of
// the summed columns; `numbered` puts the row number ("序号") first. Titles and values wrap within
// their column, the band growing to hold them; numbers stand to the right, in their column's
// format, and a figure wider than its cell is printed whole in a smaller font (the engine's).
void addTable(ReportTemplate &t, const QList<ListColumn> &given, const QString &dataset, bool numbered)
{
    QList<ListColumn> columns = given;
    if (numbered)
        columns.prepend({QStringLiteral("Line#"), QStringLiteral("序号"), 30, false});
    const double width = contentWidth(t);
    double pixels = 0;
    for (const ListColumn &c : columns)
        pixels += qMax(20, c.width);

    Band header = band(BandKind::MasterHeader, 7);
    header.repeatOnEveryPage = true;
    header.stretch = true;
    Band data = band(BandKind::MasterData, 6);
    data.dataset = dataset;
    data.stretch = true;
    Band totals = band(BandKind::MasterFooter, 6);
    // "合计" spans the columns before the first total, so that a narrow first column does not cut it.
    ReportObject caption = cell(QStringLiteral("合计"), 0, 0, 6);
    bool anySum = false;
    double x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const ListColumn &c = columns[i];
        const double w = pixels > 0 ? width * qMax(20, c.width) / pixels : 0;
        ReportObject h = cell(c.caption, x, w, 7);
        h.bold = true;
        h.hAlign = HAlign::Center;
        h.fill = QColor(235, 235, 235);
        h.wordWrap = true;
        header.objects.push_back(h);
        const bool lineNo = numbered && i == 0;
        ReportObject v = cell(lineNo ? QStringLiteral("[Line#]") : QStringLiteral("[%1.\"%2\"]").arg(dataset, c.field), x, w, 6);
        v.hAlign = lineNo ? HAlign::Center : HAlign::Auto;
        v.wordWrap = !lineNo;
        v.format = c.format;
        if (c.sum) {
            v.hAlign = HAlign::Right;
            ReportObject s = cell(QStringLiteral("[SUM(%1.\"%2\")]").arg(dataset, c.field), x, w, 6);
            s.format = v.format;
            s.hAlign = HAlign::Right;
            totals.objects.push_back(s);
            anySum = true;
        } else if (anySum) {
            totals.objects.push_back(cell(QString(), x, w, 6));
        } else {
            caption.width += w;
        }
        data.objects.push_back(v);
        x += w;
    }
    if (caption.width > 0)
        totals.objects.insert(totals.objects.begin(), caption);
    t.bands.push_back(header);
    t.bands.push_back(data);
    if (anySum)
        t.bands.push_back(totals);
}

void addPageFooter(ReportTemplate &t)
{
    const double width = contentWidth(t);
    ReportObject who = cell(QStringLiteral("操作员：[操作员]    打印日期：[FormatDateTime('yyyy-mm-dd', Date)]"), 0, width / 2, 6);
    who.frame = 0;
    ReportObject pages = cell(QStringLiteral("第[Page#]页 共[TotalPages#]页"), width / 2, width / 2, 6);
    pages.frame = 0;
    pages.hAlign = HAlign::Right;
    t.bands.push_back(band(BandKind::PageFooter, 8, {who, pages}));
}

} // namespace

ReportTemplate makeListTemplate(const QString &title, const QList<ListColumn> &columns, const QString &dataset)
{
    ReportTemplate t;
    t.name = title;
    t.page.landscape = columns.size() > 8;
    t.variables.push_back({QStringLiteral("操作员"), QStringLiteral("''")});
    t.bands.push_back(band(BandKind::ReportTitle, 14, {heading(title, contentWidth(t))}));
    addTable(t, columns, dataset, false);
    addPageFooter(t);
    return t;
}

ReportTemplate makeDocumentTemplate(const QString &title, const QList<ListColumn> &headerFields,
                                    const QList<ListColumn> &lineColumns, const QString &capitalField, const QString &master,
                                    const QString &detail)
{
    ReportTemplate t;
    t.name = title;
    t.page.landscape = lineColumns.size() > 8;
    t.variables.push_back({QStringLiteral("操作员"), QStringLiteral("''")});
    // The variable that orders the printed lines; empty keeps the window's order.
    t.variables.push_back({QStringLiteral("StortStr"), QString()});
    const double width = contentWidth(t);

    // Title, then the header fields three to a row, caption and value.
    Band top = band(BandKind::ReportTitle, 14, {heading(title, width)});
    constexpr int perRow = 3;
    const double fieldWidth = width / perRow;
    for (int i = 0; i < headerFields.size(); ++i) {
        const ListColumn &f = headerFields[i];
        ReportObject o = cell(QStringLiteral("%1：[%3.\"%2\"]").arg(f.caption, f.field, master), (i % perRow) * fieldWidth,
                              fieldWidth, 6);
        o.frame = 0;
        // A header figure prints as its column does: "金额：395.33", never the stored digits.
        o.format = f.format;
        o.y = 12 + (i / perRow) * 6;
        top.objects.push_back(o);
    }
    top.height = 14 + ((int(headerFields.size()) + perRow - 1) / perRow) * 6;
    t.bands.push_back(top);

    addTable(t, lineColumns, detail, true);

    if (!capitalField.isEmpty()) {
        ReportObject capital = cell(QStringLiteral("金额大写：[ChangeToCh(%2.\"%1\")]").arg(capitalField, master), 0, width, 7);
        capital.frame = 0;
        t.bands.push_back(band(BandKind::Summary, 8, {capital}));
    }
    addPageFooter(t);
    return t;
}

} // namespace tavro::report
