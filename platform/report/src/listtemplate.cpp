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

ReportTemplate makeListTemplate(const QString &title, const QList<ListColumn> &columns, const QString &dataset)
{
    ReportTemplate t;
    t.name = title;
    t.page.landscape = columns.size() > 8;
    t.variables.push_back({QStringLiteral("操作员"), QStringLiteral("''")});
    const double width = t.page.pageWidth() - t.page.leftMargin - t.page.rightMargin;
    double pixels = 0;
    for (const ListColumn &c : columns)
        pixels += qMax(20, c.width);

    ReportObject heading = cell(title, 0, width, 10);
    heading.frame = 0;
    heading.fontSize = 16;
    heading.bold = true;
    heading.hAlign = HAlign::Center;
    t.bands.push_back(band(BandKind::ReportTitle, 14, {heading}));

    Band header = band(BandKind::MasterHeader, 7);
    header.repeatOnEveryPage = true;
    Band data = band(BandKind::MasterData, 6);
    data.dataset = dataset;
    Band totals = band(BandKind::MasterFooter, 6);
    bool anySum = false;
    double x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const ListColumn &c = columns[i];
        const double w = pixels > 0 ? width * qMax(20, c.width) / pixels : 0;
        ReportObject h = cell(c.caption, x, w, 7);
        h.bold = true;
        h.hAlign = HAlign::Center;
        h.fill = QColor(235, 235, 235);
        header.objects.push_back(h);
        ReportObject v = cell(QStringLiteral("[%1.\"%2\"]").arg(dataset, c.field), x, w, 6);
        ReportObject s = cell(QString(), x, w, 6);
        if (c.sum) {
            v.hAlign = HAlign::Right;
            v.format = QStringLiteral("0.##");
            s.text = QStringLiteral("[SUM(%1.\"%2\")]").arg(dataset, c.field);
            s.format = v.format;
            s.hAlign = HAlign::Right;
            anySum = true;
        }
        if (i == 0 && !c.sum)
            s.text = QStringLiteral("合计");
        data.objects.push_back(v);
        totals.objects.push_back(s);
        x += w;
    }
    t.bands.push_back(header);
    t.bands.push_back(data);
    if (anySum)
        t.bands.push_back(totals);

    ReportObject who = cell(QStringLiteral("操作员：[操作员]    打印日期：[FormatDateTime('yyyy-mm-dd', Date)]"), 0, width / 2, 6);
    who.frame = 0;
    ReportObject pages = cell(QStringLiteral("第[Page#]页 共[TotalPages#]页"), width / 2, width / 2, 6);
    pages.frame = 0;
    pages.hAlign = HAlign::Right;
    t.bands.push_back(band(BandKind::PageFooter, 8, {who, pages}));
    return t;
}

} // namespace tavro::report
