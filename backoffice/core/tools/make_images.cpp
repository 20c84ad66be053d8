// Draws the pictures of the home page into the program's "Image" folder: one glyph per tile of
// every page (named by its position), the navigation-group and action icons, the banner with its
// buttons and the background of the main window. Everything is drawn here; no outside artwork.
//   tavro_make_images <program home>

#include "tavro/core/commandregistry.h"
#include "tavro/core/navframes.h"
#include "tavro/core/tiles.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

using namespace tavro::core;

namespace {

// Renders every picture in memory with QPainter and writes it out through one save helper. The
// main routine walks the navigation pages, turns each tile name into a caption by way of the menu
// entries and draws a glyph from it, then goes through fixed tables for the icons and banner
// buttons, and ends with the two large pictures. File names come from positions in those lists, so
// reordering a list changes which picture a number stands for. A failed write does not stop the
// run; it only shows in the exit code.
const QString kFont = QStringLiteral("Noto Sans CJK SC");

// Steps of 47 degrees keep neighbours apart on the colour wheel: index 0 gives 200, 1 gives 247,
// and 4 gives 388, wrapped to 28. As 47 and 360 share no factor, a hue comes back only after 360
// indexes.
QColor hueColor(int index, int saturation = 150, int value = 205)
{
    return QColor::fromHsv((index * 47 + 200) % 360, saturation, value);
}

// The file format follows from the path's suffix, so the same call writes PNG and JPEG.
bool save(const QImage &image, const QString &path)
{
    // QImage::save creates no folders, so the path down to the file is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, whatever the drawing leaves
    // uncovered would be noise instead of transparent.
    img.fill(Qt::transparent);
    return img;
}

// A tile glyph: a white disc carrying the caption's first character, with a small badge for
// the kind of report ("汇" totals, "明" details, "析" analyses).
QImage tileGlyph(const QString &caption, const QColor &accent)
{
    const int s = 96;
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRadialGradient disc(QPointF(s * 0.4, s * 0.35), s * 0.6);
    disc.setColorAt(0, QColor(255, 255, 255));
    disc.setColorAt(1, QColor(232, 240, 250));
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(disc);
    p.drawEllipse(QRectF(4, 4, s - 8, s - 8));
    const QString main = caption.isEmpty() ? QStringLiteral("?") : caption.left(1);
    QFont f(kFont);
    f.setPixelSize(50);
    f.setBold(true);
    p.setFont(f);
    p.setPen(accent.darker(115));
    p.drawText(QRectF(0, 0, s, s - 4), Qt::AlignCenter, main);
    QString badge;
    // The first match wins: a caption holding both "汇总" and "分析" gets "汇". A caption with none of
    // these words gets no badge.
    if (caption.contains(QStringLiteral("汇总")))
        badge = QStringLiteral("汇");
    else if (caption.contains(QStringLiteral("明细")))
        badge = QStringLiteral("明");
    else if (caption.contains(QStringLiteral("分析")) || caption.contains(QStringLiteral("统计")))
        badge = QStringLiteral("析");
    if (!badge.isEmpty()) {
        // The badge covers 56 to 92 on both axes, ending where the disc's bounding box ends.
        const QRectF b(s - 40, s - 40, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf0, 0x8a, 0x24));
        p.drawEllipse(b);
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(b, Qt::AlignCenter, badge);
    }
    return img;
}

// A square icon with one character, for the navigation groups and actions.
QImage letterIcon(int size, const QString &text, const QColor &color)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(125));
    g.setColorAt(1, color);
    QPainterPath path;
    // Dividing by 5.0 keeps the fraction of the corner radius: 6.4 for a 32 pixel icon, where
    // integer division would give 6.
    path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    p.fillPath(path, g);
    QFont f(kFont);
    // The glyph size is cut to whole pixels: 18 for a 32 pixel icon, 13 for a 24 pixel one.
    f.setPixelSize(int(size * 0.58));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text.left(1));
    return img;
}

// A round banner button with a small symbol; the hover picture is brighter with a ring.
QImage bannerButton(const QString &symbol, const QColor &color, bool hot)
{
    const int s = 48;
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(s * 0.4, s * 0.3), s * 0.7);
    g.setColorAt(0, hot ? color.lighter(150) : color.lighter(120));
    g.setColorAt(1, hot ? color.lighter(110) : color.darker(110));
    p.setBrush(g);
    p.setPen(QPen(hot ? QColor(255, 255, 255) : QColor(255, 255, 255, 150), hot ? 3 : 2));
    // The inset of 3 leaves room for the outer half of the pen, 1.5 pixels at its widest, so the
    // hover ring is not clipped.
    p.drawEllipse(QRectF(3, 3, s - 6, s - 6));
    QFont f(kFont);
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, symbol);
    return img;
}

QImage banner()
{
    const int w = 1400, h = 72;
    // Opaque format, as the picture goes to a JPEG, which has no transparency; the gradient fill
    // below covers every pixel.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(0.6, QColor(0x2f, 0x7b, 0xc4));
    g.setColorAt(1, QColor(0x5c, 0xa7, 0xe0));
    p.fillRect(img.rect(), g);
    // Soft arcs as a background motif.
    p.setPen(QPen(QColor(255, 255, 255, 28), 18));
    // The centres lie at y = 110, below the 72 pixel strip, so only upper parts of the ellipses
    // show. The first one peaks at y = 20.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(880 + i * 90, 110), 140 + i * 20, 90 + i * 12);
    QFont title(kFont);
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 0, 600, h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tavro服装鞋业软件"));
    QFont sub(kFont);
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 210));
    // This text starts at x = 330, inside the title's box (24 to 624), so a longer or larger title
    // would run into it.
    p.drawText(QRect(330, 0, 500, h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("进销存 · 零售 · 会员 · 报表一体化管理"));
    return img;
}

QImage background()
{
    const int w = 1600, h = 1000;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xe8, 0xf0, 0xfa));
    g.setColorAt(1, QColor(0xb8, 0xcc, 0xe4));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 30));
    // Centred at (1280, 1100), under the lower edge; the outermost ellipse, 660 high from its
    // centre, reaches up to y = 440.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(w * 0.8, h * 1.1), 300 + i * 120, 260 + i * 100);
    QFont f(kFont);
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 150));
    p.drawText(QRect(0, h - 200, w - 60, 120), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Tavro"));
    return img;
}

// The menu is searched first, ignoring case; the fixed captions serve only names it does not hold.
// An unknown name is returned itself, so its tile shows the name's first letter.
QString menuCaption(const QString &name)
{
    for (const MenuEntry &e : menuEntries())
        if (e.keyText().compare(name, Qt::CaseInsensitive) == 0)
            return PlainMenuCaption(e.captionText());
    if (name == QLatin1String("acXTUseraa"))
        return QStringLiteral("资料");
    if (name == QLatin1String("acJBJXC"))
        return QStringLiteral("进销存");
    if (name == QLatin1String("acJBXTReport"))
        return QStringLiteral("系统");
    return name;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, which picks its platform plugin on construction;
    // this lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavro_make_images <program home>\n");
        return 2;
    }
    const QString image = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Image");
    bool ok = true;
    int pageIndex = 0;
    for (const NavPageInfo &page : navPages()) {
        const QString folder = image + QLatin1Char('/') + QString::fromLatin1(page.imageFolder).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QColor accent = hueColor(pageIndex++, 170, 170);
        // Counts through all groups of a page without restarting: tiles "a,b;c" become 0.png,
        // 1.png and 2.png. Empty names are skipped and use up no number.
        int i = 0;
        for (const QString &group : QString::fromLatin1(page.tiles).split(QLatin1Char(';')))
            for (QString name : group.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // The marker is no part of the command name and would make the menu lookup miss.
                name.remove(QLatin1Char('*'));
                // The & does not short-circuit, so save still runs after an earlier failure.
                ok &= save(tileGlyph(menuCaption(name), accent), QStringLiteral("%1/%2.png").arg(folder).arg(i++));
            }
    }
    const char *const groups[] = {"我", "资", "前", "采", "销", "仓", "客", "财", "报", "网", "移", "系", "辅"};
    // The bound must match the array's length; the files are numbered with two digits, 00 to 12.
    for (int i = 0; i < 13; ++i)
        ok &= save(letterIcon(32, QString::fromUtf8(groups[i]), hueColor(i)), QStringLiteral("%1/Dico/%2.png").arg(image).arg(i, 2, 10, QLatin1Char('0')));
    const char *const actions[] = {"新", "改", "删", "存", "印", "查"};
    for (int i = 0; i < 6; ++i)
        ok &= save(letterIcon(24, QString::fromUtf8(actions[i]), hueColor(i + 3)), QStringLiteral("%1/DTico/%2.png").arg(image).arg(i, 2, 10, QLatin1Char('0')));
    const struct {
        const char *file = nullptr;
        const char *symbol = nullptr;
        QColor color;
    } buttons[] = {{"NET", "网", QColor(0x2a, 0x9d, 0x8f)}, {"bbs", "论", QColor(0x8e, 0x6c, 0xc4)}, {"QQ", "客", QColor(0xe7, 0x6f, 0x51)},
                   {"Help", "?", QColor(0x3a, 0x86, 0xd0)}, {"Color", "色", QColor(0xe9, 0xa8, 0x20)}};
    for (const auto &b : buttons) {
        ok &= save(bannerButton(QString::fromUtf8(b.symbol), b.color, false), QStringLiteral("%1/%2.png").arg(image, QLatin1String(b.file)));
        // The "1" is appended apart from the pattern, because "%21" would be read as place marker
        // 21: NET.png gets the hover picture NET1.png.
        ok &= save(bannerButton(QString::fromUtf8(b.symbol), b.color, true), QStringLiteral("%1/%2").arg(image, QLatin1String(b.file)) + QStringLiteral("1.png"));
    }
    ok &= save(banner(), image + QStringLiteral("/MainTop.jpg"));
    ok &= save(background(), image + QStringLiteral("/MainBack.jpg"));
    return ok ? 0 : 1;
}
