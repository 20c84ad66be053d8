#pragma once

#include "tavro/report/template.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace tavro {
class Dataset;
}

namespace tavro::report {

// Rows a template reads, by name. The dataset is read, never moved or changed; `sort`
// ("Field1, Field2 DESC") orders the rows for this print only.
struct DataSource {
    QString name;
    const Dataset *dataset = nullptr;
    QString sort;
};

// One placed object on a page, its text already evaluated. Rectangles in millimetres.
struct RenderItem {
    const ReportObject *object = nullptr;
    QRectF rect;
    QString text;            // text, or barcode data
    QImage image;            // picture
    bool number = false;     // the text is one value, and that value a number
    // The share of its object's font size the text is printed at: below 1 where the text would
    // not fit its box whole (a figure wider than its column, a title wider than its line); a
    // text that wraps is never printed below a size a person reads.
    double fontScale = 1;
    // A word wider than its line (a long code) breaks inside itself over the lines.
    bool breakWords = false;
};

struct RenderedPage {
    std::vector<RenderItem> items;
};

// The laid-out pages, independent of any output device.
class RenderedReport {
public:
    std::shared_ptr<const ReportTemplate> tmpl;
    std::vector<RenderedPage> pages;

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSizeMm() const;
    // Paints one page into target (device coordinates) scaled to fit its width.
    void paintPage(QPainter &painter, int page, const QRectF &target) const;
    QImage pageImage(int page, double dpi = 96) const;
    // Writes every page to a PDF file; throws ReportError when the file cannot be written.
    void writePdf(const QString &fileName) const;
    // Prints the pages (or the printer's chosen range) on an already set-up printer.
    void print(QPrinter &printer) const;
    // Every text of a page in placement order, for tests and exports.
    QStringList pageTexts(int page) const;
};

// Lays a template out over its data. Variables passed here override the template's own;
// their values are expressions (a text in single quotes). Throws ReportError naming what failed.
RenderedReport render(const ReportTemplate &tmpl, const std::vector<DataSource> &sources,
                      const QHash<QString, QString> &variables = {});

// The font of a text object at a scale of unitsPerMm device units per millimetre, its size
// times `scale`.
QFont reportFont(const ReportTemplate &tmpl, const ReportObject &object, double unitsPerMm, double scale = 1);
// The text flags and box inside its frame an item's text is drawn with, in the units of `rect`.
int textFlags(const RenderItem &item);
QRectF textBox(const QRectF &rect, double unitsPerMm);

// Quotes a text as a report expression ('it''s').
QString quoteText(const QString &text);

} // namespace tavro::report
