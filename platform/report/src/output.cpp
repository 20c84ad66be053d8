/*
 * Draws a finished report through QPainter onto a caller's rectangle, an image, a PDF or a
 * printer. The drawing methods work out a scale in device units per millimetre and give it to a
 * PagePainter, which converts item rectangles and draws them by object kind. writePdf and print
 * keep one PagePainter for the whole job, so its font cache serves all pages, and they start
 * device pages only between report pages. Without a template there is nothing to draw: paintPage
 * and print return silently, while writePdf throws ReportError.
 */
#include "tavro/report/barcode.h"
#include "tavro/report/engine.h"

#include <QFile>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

namespace tavro::report {

namespace {

// Paints pages at one scale, keeping fonts per object across pages.
class PagePainter {
public:
    PagePainter(QPainter &p, const ReportTemplate &t, double unitsPerMm) : m_p(p), m_t(t), m_s(unitsPerMm) {}

    void paint(const RenderedPage &page, const QPointF &origin)
    {
        for (const RenderItem &item : page.items)
            paintItem(item, origin);
    }

private:
    // Scales position and size from millimetres, then adds the origin, which is already in device
    // units and must not be scaled. At 600 dpi the scale is 600 / 25.4 = 23.62, so an x of 10 mm
    // lands 236.2 units right of the origin.
    QRectF dev(const QRectF &mm, const QPointF &origin) const
    {
        return QRectF(origin.x() + mm.x() * m_s, origin.y() + mm.y() * m_s, mm.width() * m_s, mm.height() * m_s);
    }

    // The key is the object's address plus its font scale, so the template's objects must stay in
    // place while this painter lives. The returned reference lasts only until the next insertion
    // into the hash; use it at once, as paintItem does.
    const QFont &fontOf(const RenderItem &item)
    {
        const auto key = std::pair(item.object, item.fontScale);
        auto it = m_fonts.find(key);
        if (it == m_fonts.end())
            it = m_fonts.insert(key, reportFont(m_t, *item.object, m_s, item.fontScale));
        return it.value();
    }

    QPen pen(const ReportObject &o) const
    {
        QPen p(o.color);
        // A negative line width is raised to 0, which Qt draws as a cosmetic line one device pixel
        // wide, not as no line.
        p.setWidthF(qMax(0.0, o.lineWidth * m_s));
        return p;
    }

    void paintItem(const RenderItem &item, const QPointF &origin)
    {
        const ReportObject &o = *item.object;
        const QRectF r = dev(item.rect, origin);
        switch (o.kind) {
        case ObjectKind::Line:
            m_p.setPen(pen(o));
            // A line runs along its box's longer side, or corner to corner when both are set.
            if (item.rect.height() < 0.01)
                m_p.drawLine(r.topLeft(), r.topRight());
            else if (item.rect.width() < 0.01)
                m_p.drawLine(r.topLeft(), r.bottomLeft());
            else
                m_p.drawLine(r.topLeft(), r.bottomRight());
            // Lines and rectangles return here, so the frame bits handled after the switch have no
            // effect on them.
            return;
        case ObjectKind::Rect:
            if (o.fill.isValid())
                m_p.fillRect(r, o.fill);
            m_p.setPen(pen(o));
            // The fill was painted before the outline so that it can't cover it; without NoBrush,
            // drawRect would fill again with whatever brush the painter still holds.
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r);
            return;
        case ObjectKind::Picture:
            if (!item.image.isNull()) {
                QRectF target = r;
                // Fits the image inside the box and centres it. A 200 x 100 image in a 100 x 100
                // box becomes 100 x 50, moved down by 25.
                if (o.keepAspect) {
                    const QSizeF s = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
                }
                m_p.drawImage(target, item.image);
            }
            break;
        case ObjectKind::Barcode:
            paintBarcode(m_p, r, o.symbology, item.text, o.showText);
            break;
        case ObjectKind::Text:
        case ObjectKind::Field: {
            if (o.fill.isValid())
                m_p.fillRect(r, o.fill);
            // Empty text skips only the font lookup and the drawing; the background above and the
            // frame below still appear.
            if (!item.text.isEmpty()) {
                m_p.setFont(fontOf(item));
                m_p.setPen(o.color);
                m_p.drawText(textBox(r, m_s), textFlags(item), item.text);
            }
            break;
        }
        }
        // Each bit is one side: 1 left, 2 top, 4 right, 8 bottom. So 15 gives a full box and 10
        // just the top and bottom. Sides are drawn last, over the content.
        if (o.frame) {
            m_p.setPen(pen(o));
            if (o.frame & 1)
                m_p.drawLine(r.topLeft(), r.bottomLeft());
            if (o.frame & 2)
                m_p.drawLine(r.topLeft(), r.topRight());
            if (o.frame & 4)
                m_p.drawLine(r.topRight(), r.bottomRight());
            if (o.frame & 8)
                m_p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }

    QPainter &m_p;
    const ReportTemplate &m_t;
    double m_s;
    QHash<std::pair<const ReportObject *, double>, QFont> m_fonts;
};

// Passes the stored width and height unturned, because callers set the orientation separately.
// ExactMatch keeps Qt from replacing a custom size with a standard one that is merely close.
QPageSize pageSizeOf(const ReportTemplate &t)
{
    return QPageSize(QSizeF(t.page.width, t.page.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

QSizeF RenderedReport::pageSizeMm() const
{
    // With no template the size falls back to A4 portrait, so the preview can still show an empty
    // sheet.
    return tmpl ? QSizeF(tmpl->page.pageWidth(), tmpl->page.pageHeight()) : QSizeF(210, 297);
}

void RenderedReport::paintPage(QPainter &painter, int page, const QRectF &target) const
{
    if (!tmpl || page < 0 || page >= pageCount())
        return;
    // The scale comes from the width alone, so the target needs the page's proportions or the
    // content will not fit its height. The font cache lives for this one call.
    PagePainter pp(painter, *tmpl, target.width() / pageSizeMm().width());
    pp.paint(pages[page], target.topLeft());
}

QImage RenderedReport::pageImage(int page, double dpi) const
{
    const QSizeF mm = pageSizeMm();
    // Sizes are cut to whole pixels: 210 mm at 96 dpi is 793.7 and gives 793. The lower bound of 1
    // avoids a null image. A page number out of range leaves the image white, since paintPage then
    // draws nothing.
    QImage img(qMax(1, int(mm.width() / 25.4 * dpi)), qMax(1, int(mm.height() / 25.4 * dpi)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, page, QRectF(0, 0, img.width(), img.height()));
    return img;
}

void RenderedReport::writePdf(const QString &fileName) const
{
    if (!tmpl)
        throw ReportError(QStringLiteral("没有可导出的页面"));
    QPdfWriter writer(fileName);
    writer.setTitle(tmpl->name);
    writer.setCreator(QStringLiteral("Tavro"));
    writer.setResolution(600);
    // Resolution, size, orientation and margins must be set before begin(), which opens the first
    // page with them.
    writer.setPageSize(pageSizeOf(*tmpl));
    writer.setPageOrientation(tmpl->page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("无法写入文件：%1").arg(fileName));
    const double unitsPerMm = writer.resolution() / 25.4;
    PagePainter pp(painter, *tmpl, unitsPerMm);
    for (int i = 0; i < pageCount(); ++i) {
        // begin() has already opened a page, so calling newPage() for the first one would put a
        // blank sheet in front.
        if (i > 0)
            writer.newPage();
        pp.paint(pages[i], QPointF(0, 0));
    }
    // Finishing the document can fail even when begin() succeeded, so this result is reported as a
    // write error too.
    if (!painter.end())
        throw ReportError(QStringLiteral("无法写入文件：%1").arg(fileName));
}

void RenderedReport::print(QPrinter &printer) const
{
    if (!tmpl)
        return;
    // Full page mode puts the painter's origin at the corner of the paper instead of the printable
    // area, matching the paper width used for the scale below.
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(*tmpl));
    printer.setPageOrientation(tmpl->page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (printer.docName().isEmpty())
        printer.setDocName(tmpl->name);
    int from = 1, to = pageCount();
    // Page numbers here count from 1 and are limited to the report. With 5 pages, a request for 4
    // to 9 prints 4 and 5; a missing end page means the last one.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(pageCount(), printer.toPage() > 0 ? printer.toPage() : pageCount());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("无法连接打印机：%1").arg(printer.printerName()));
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The scale follows the paper width the printer reports, so the report's width fills the sheet
    // even if the printer's paper differs from the template's.
    PagePainter pp(painter, *tmpl, paper.width() / pageSizeMm().width());
    for (int i = from; i <= to; ++i) {
        // Compared with from, not 1, because a range may start later and its first page is already
        // open.
        if (i > from)
            printer.newPage();
        pp.paint(pages[i - 1], QPointF(0, 0));
    }
    painter.end();
}

// Lists texts in item order, including empty ones. Barcode contents are left out, and a page out
// of range gives an empty list.
QStringList RenderedReport::pageTexts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= pageCount())
        return texts;
    for (const RenderItem &item : pages[page].items)
        if (item.object->kind == ObjectKind::Text || item.object->kind == ObjectKind::Field)
            texts << item.text;
    return texts;
}

} // namespace tavro::report
