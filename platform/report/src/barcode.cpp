/*
 * Turns a barcode kind name and its data into a drawn symbol, using zint to encode and QPainter to
 * draw. One table maps the names to zint symbologies and serves the listing, the check and the
 * painting alike. Painting looks up the kind, encodes the data, has zint lay the result out as
 * vector shapes, then scales those shapes into the caller's rectangle. Data that zint rejects
 * becomes a crossed frame.
 */
#include "tavro/report/barcode.h"

#include <QFont>
#include <QPainter>
#include <zint.h>

#include <memory>

namespace tavro::report {

namespace {

struct Kind {
    const char *name = nullptr;
    int symbology;
};

// EAN13 and EAN8 share one zint symbology, which picks the variant from the number of digits, so
// the chosen name does not fix the length.
const Kind kKinds[] = {
    {"Code128", BARCODE_CODE128}, {"EAN13", BARCODE_EANX},   {"EAN8", BARCODE_EANX},
    {"QR", BARCODE_QRCODE},       {"Code39", BARCODE_CODE39}, {"Code93", BARCODE_CODE93},
    {"UPCA", BARCODE_UPCA},       {"ITF14", BARCODE_ITF14},   {"DataMatrix", BARCODE_DATAMATRIX},
    {"PDF417", BARCODE_PDF417},
};

int symbologyOf(const QString &name)
{
    for (const Kind &k : kKinds)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.symbology;
    // 0 marks an unknown name; zint's symbology numbers start at 1.
    return 0;
}

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

void paintFailure(QPainter &p, const QRectF &rect, const QString &data)
{
    p.save();
    // Width 0 is a cosmetic pen, one device pixel wide at any painter scale.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
    p.drawLine(rect.topLeft(), rect.bottomRight());
    p.drawLine(rect.topRight(), rect.bottomLeft());
    p.drawText(rect, Qt::AlignCenter, data);
    p.restore();
}

} // namespace

QStringList barcodeKinds()
{
    QStringList names;
    for (const Kind &k : kKinds)
        names << QLatin1String(k.name);
    return names;
}

bool isBarcodeKind(const QString &name) { return symbologyOf(name) != 0; }

bool paintBarcode(QPainter &painter, const QRectF &rect, const QString &kind, const QString &data, bool showText,
                  QString *error)
{
    const int symbology = symbologyOf(kind);
    if (!symbology || data.isEmpty() || rect.width() <= 0 || rect.height() <= 0) {
        if (error)
            *error = !symbology ? QStringLiteral("未知的条码类型：%1").arg(kind) : QStringLiteral("条码内容为空");
        // Empty data draws nothing, while an unknown kind with data still leaves a visible mark on
        // the page.
        if (!data.isEmpty())
            paintFailure(painter, rect, data);
        return false;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = showText ? 1 : 0;
    // No margin is requested from zint, so the bars can fill rect; any quiet zone has to come from
    // the space around it.
    sym->whitespace_width = 0;
    sym->border_width = 0;
    const QByteArray utf8 = data.toUtf8();
    int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(sym.get(), 0);
    if (rc >= ZINT_ERROR || !sym->vector) {
        if (error)
            *error = QStringLiteral("条码“%1”无法编码：%2").arg(data, QString::fromUtf8(sym->errtxt));
        paintFailure(painter, rect, data);
        return false;
    }
    // The vector belongs to sym, which must outlive the drawing below.
    const zint_vector *v = sym->vector;
    if (v->width <= 0 || v->height <= 0)
        return false;
    // Linear symbols stretch to the box; two-dimensional ones keep square modules.
    const bool matrix = symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX;
    double sx = rect.width() / v->width, sy = rect.height() / v->height;
    QPointF origin = rect.topLeft();
    if (matrix) {
        // The smaller scale wins and the rest is split evenly: a 42 by 42 vector in a 126 by 84
        // box gets scale 2, is 84 wide and moves right by 21.
        sx = sy = qMin(sx, sy);
        origin += QPointF((rect.width() - v->width * sx) / 2, (rect.height() - v->height * sy) / 2);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        painter.fillRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy),
                         r->colour == 8 ? Qt::white : Qt::black);
    }
    for (const zint_vector_circle *c = v->circles; c; c = c->next) {
        const double d = c->diameter * sx;
        painter.setBrush(c->colour ? Qt::white : Qt::black);
        painter.drawEllipse(QPointF(origin.x() + c->x * sx, origin.y() + c->y * sy), d / 2, d / 2);
    }
    if (showText) {
        painter.setPen(Qt::black);
        for (const zint_vector_string *s = v->strings; s; s = s->next) {
            QFont f(QStringLiteral("DejaVu Sans"));
            // Qt refuses a pixel size of 0, which tiny boxes would otherwise produce.
            f.setPixelSize(qMax(1, int(s->fsize * sy * 0.9)));
            painter.setFont(f);
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
            const double w = (s->width > 0 ? s->width : v->width) * sx;
            const double cx = origin.x() + s->x * sx;
            const double baseline = origin.y() + s->y * sy;
            // The box reaches a fifth of the font size below the baseline. It is centred on cx
            // unless halign makes cx its left or right edge.
            QRectF box(cx - w / 2, baseline - s->fsize * sy, w, s->fsize * sy * 1.2);
            int align = Qt::AlignHCenter;
            if (s->halign == 1)
                box.moveLeft(cx), align = Qt::AlignLeft;
            else if (s->halign == 2)
                box.moveRight(cx), align = Qt::AlignRight;
            painter.drawText(box, align | Qt::AlignBottom | Qt::TextDontClip, text);
        }
    }
    painter.restore();
    return true;
}

} // namespace tavro::report
