/*
 * Draws and arranges pages of tiles that stand for main menu items, and supplies an image control
 * with a hover picture and a scaled background for the MDI area. A TdxTileControl keeps its tiles
 * on a scrolled canvas and switches to a detail page in the same stack. ApplyTileLayout matches
 * tiles to menu items by object name, sets their state, pictures and colours, and then places them
 * again. A click runs from the tile through clickItem to a detail page or to OnClick, which hands
 * it to the router if one is set and otherwise to the main window's CommandMenu.
 */
#include "tavro/core/tiles.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/mainform.h"
#include "tavro/platform/usererror.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavro::core {

namespace {

// A tile's picture read from its file once per version of the file (path, time, size): every page
// of every main window shows the same few hundred, and decoding them each time cost more than
// building the pages. A file replaced on disk is read again.
QPixmap tilePicture(const QString &file)
{
    struct Kept {
        QDateTime modified;
        // No file has size -1, so a new entry fails the comparison below and is read on first use.
        qint64 size = -1;
        QImage picture;   // an image, unlike a pixmap, may outlive the application object
    };
    static QHash<QString, Kept> kept;
    const QFileInfo info(file);
    Kept &k = kept[info.absoluteFilePath()];
    if (k.size != info.size() || k.modified != info.lastModified()) {
        // A picture that can't be decoded is remembered as a null image for that version of the
        // file; the tile then paints without a glyph.
        k.picture = QImage(file);
        k.size = info.size();
        k.modified = info.lastModified();
    }
    return QPixmap::fromImage(k.picture);
}

constexpr int kCell = 112;        // a normal tile is one cell square
constexpr int kGap = 8;
constexpr int kGroupGap = 28;
constexpr int kGlyph = 48;

const QColor kDefaultOne(0x3a, 0x8e, 0xd8);
const QColor kDefaultBorder(0x2b, 0x6c, 0xa8);
const QColor kDefaultThree(0x25, 0x5f, 0xa5);
const QColor kDefaultLargeOne(0xf0, 0x8a, 0x24);
const QColor kDefaultLargeBorder(0xc0, 0x66, 0x10);
const QColor kDefaultLargeThree(0xd9, 0x5b, 0x1a);
const QColor kDefaultBackBegin(0xf4, 0xf8, 0xfc);
const QColor kDefaultBackEnd(0xdc, 0xe8, 0xf4);

TileClickRouter &router()
{
    static TileClickRouter r;
    return r;
}

// The guarded pointer turns null when the window is destroyed, and tileMainWindow then falls back
// to frmMain().
QPointer<QWidget> &mainWindowOverride()
{
    static QPointer<QWidget> w;
    return w;
}

// An invalid colour means "not set", so a tile or control without configured colours still gets a
// full set.
QColor orDefault(const QColor &c, const QColor &fallback)
{
    return c.isValid() ? c : fallback;
}

// The menu item of a name on the main window, letter case ignored.
QAction *menuItemOf(const QString &name)
{
    QWidget *main = tileMainWindow();
    if (!main || name.isEmpty())
        return nullptr;
    // The name is tried as given first. On a miss the command registry supplies its own spelling,
    // and the first entry that matches decides the result even if the main window has no such
    // item.
    if (QAction *a = FindMenuItem(main, name))
        return a;
    for (const MenuEntry &e : menuEntries())
        if (e.keyText().compare(name, Qt::CaseInsensitive) == 0)
            return FindMenuItem(main, e.keyText());
    return nullptr;
}

} // namespace

// ---- files beside the program

QString FindProgramPath(const QString &relativePath)
{
    QString path = programHome();
    // Both slash styles separate parts and empty parts are dropped, so "Image\\Main//3.png" gives
    // Image, Main and 3.png. An empty path yields the program's home folder itself.
    const QStringList parts = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString exact = path + QLatin1Char('/') + part;
        // The exact name is tried first, which saves listing the folder and prefers it over an
        // entry that differs only in letter case.
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const QString &e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
        // One part without a match makes the whole result empty, which callers test for as "not
        // there".
        if (it == entries.end())
            return {};
        path += QLatin1Char('/') + *it;
    }
    return path;
}

QString PlainMenuCaption(const QString &caption)
{
    // Matches an accelerator in brackets at the very end of a caption: "文件(&F)" becomes "文件".
    // Anywhere else just the ampersand goes, so "文件(&F)..." becomes "文件(F)...".
    static const QRegularExpression accel(QStringLiteral("\\(&[^)]\\)$"));
    QString text = caption;
    text.remove(accel);
    // A doubled ampersand is an escaped literal one. It is parked as a control character while the
    // single ones are removed, so "A&&B &C" ends as "A&B C".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// ---- tile

TdxTileItem::TdxTileItem(TdxTileControl *control, const QString &name, const QString &caption, int group, bool large)
    : QAbstractButton(nullptr), m_control(control), m_group(group), m_large(large)
{
    // The object name is the tile's key: item() finds the tile by it, and ApplyTileLayout and
    // ClickMainMenuItem find the menu item by it.
    setObjectName(name);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    // The tile takes no decision about a click itself; clickItem chooses between the detail page
    // and OnClick.
    connect(this, &QAbstractButton::clicked, this, [this] { m_control->clickItem(this); });
}

void TdxTileItem::setCaption(const QString &caption)
{
    setText(caption);
    update();
}

void TdxTileItem::setDetailPage(QWidget *page)
{
    m_detail = page;
}

void TdxTileItem::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    update();
}

QSize TdxTileItem::sizeHint() const
{
    // A large tile spans two cells and the gap between them, 2 * 112 + 8 = 232, so it lines up
    // with the columns used by relayout.
    return {m_large ? 2 * kCell + kGap : kCell, kCell};
}

void TdxTileItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QColor one = orDefault(ColorOne, m_large ? kDefaultLargeOne : kDefaultOne);
    const QColor border = orDefault(ColorTwo, m_large ? kDefaultLargeBorder : kDefaultBorder);
    const QColor three = orDefault(ColorThree, m_large ? kDefaultLargeThree : kDefaultThree);
    // The inset of one pixel leaves room for the outer half of the two-pixel border pen, which
    // would otherwise be clipped at the edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, m_hover ? one.lighter(112) : one);
    face.setColorAt(1, m_hover ? three.lighter(112) : three);
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, face);
    // Focus is marked only when the control has a valid FocusColor; without one a focused tile
    // keeps its normal border.
    const bool focused = hasFocus() && m_control->FocusColor.isValid();
    p.setPen(QPen(focused ? m_control->FocusColor : border, focused || m_hover ? 2 : 1));
    p.drawPath(path);

    const int textHeight = 36;
    if (!m_glyph.isNull()) {
        // The glyph is fitted into 48 by 48 with its proportions kept, and smaller ones are
        // enlarged: 96 by 64 becomes 48 by 32, and 24 by 24 becomes 48 by 48.
        const QSize size = m_glyph.size().scaled(kGlyph, kGlyph, Qt::KeepAspectRatio);
        const QRect area(0, 8, width(), height() - textHeight - 8);
        // QRect::center() rounds down for even sizes, hence the + 1. In a normal tile the centre
        // is 55, so a glyph 48 wide starts at 55 - 24 + 1 = 32 and leaves 32 pixels on either
        // side.
        const QRect target(area.center().x() - size.width() / 2 + 1, area.center().y() - size.height() / 2 + 1, size.width(), size.height());
        p.drawPixmap(target, m_glyph);
    }
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    p.setPen(FontColor.isValid() ? FontColor : QColor(Qt::black));
    const QRect textRect(4, height() - textHeight, width() - 8, textHeight - 4);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, text());
}

void TdxTileItem::enterEvent(QEnterEvent *event)
{
    // A disabled tile doesn't light up, so it doesn't look as if it could be clicked.
    m_hover = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void TdxTileItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- tile control

TdxTileControl::TdxTileControl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dtxTile1"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area must not size the canvas, because relayout sets its size from the placed
    // tiles and the vertical scroll range follows from that.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("dtxTile1Canvas"));
    m_scroll->setWidget(m_canvas);
    // The tiles follow the width actually given to them.
    m_scroll->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroll);

    m_detailHost = new QWidget(m_stack);
    auto *detailLayout = new QVBoxLayout(m_detailHost);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    auto *bar = new QWidget(m_detailHost);
    bar->setObjectName(QStringLiteral("DetailBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("btnDetailBack"));
    m_back->setText(QStringLiteral("← 返回"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, &TdxTileControl::closeDetail);
    m_detailTitle = new QLabel(bar);
    m_detailTitle->setObjectName(QStringLiteral("lblDetailCaption"));
    QFont title = m_detailTitle->font();
    title.setPointSize(12);
    title.setBold(true);
    m_detailTitle->setFont(title);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_detailTitle, 1);
    detailLayout->addWidget(bar);
    m_stack->addWidget(m_detailHost);
    applyStyle();
}

TdxTileItem *TdxTileControl::addItem(const QString &name, const QString &caption, int group, bool large)
{
    auto *item = new TdxTileItem(this, name, caption, group, large);
    item->setParent(m_canvas);
    // The order of adding matters twice: tiles of one group are placed in this order, and
    // ApplyTileLayout numbers the picture files by it.
    m_items << item;
    relayout();
    return item;
}

// The comparison is case-sensitive, unlike the menu lookup, and null is returned when no tile has
// the name.
TdxTileItem *TdxTileControl::item(const QString &name) const
{
    for (TdxTileItem *i : m_items)
        if (i->objectName() == name)
            return i;
    return nullptr;
}

// Has to be called after BackColorBegin or BackColorEnd changes, because the colours are copied
// into style sheets here. The constructor calls it once so that the defaults show until then.
void TdxTileControl::applyStyle()
{
    const QColor begin = orDefault(BackColorBegin, kDefaultBackBegin);
    const QColor end = orDefault(BackColorEnd, kDefaultBackEnd);
    const QString gradient = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(begin.name(), end.name());
    // A style sheet set again restyles every tile even when unchanged: only a change is set.
    const auto set = [](QWidget *w, const QString &sheet) {
        if (w->styleSheet() != sheet)
            w->setStyleSheet(sheet);
    };
    set(m_scroll, QStringLiteral("QScrollArea { background: %1; } QWidget#dtxTile1Canvas { background: transparent; }").arg(gradient));
    set(m_scroll->viewport(), QStringLiteral("background: %1;").arg(gradient));
    set(m_detailHost, QStringLiteral("QWidget#DetailBar { background: %1; border-bottom: 1px solid %2; }").arg(begin.name(), end.darker(115).name()));
    // The tiles read FocusColor from the control while painting, so they are repainted even if no
    // style sheet changed.
    for (TdxTileItem *i : m_items)
        i->update();
}

// The width is taken as at least one group with its margins, 3 * 112 + 2 * 8 + 2 * 28 = 408; a
// narrower viewport doesn't break up a group. Run this again whenever tiles are added, shown or
// hidden.
void TdxTileControl::relayout()
{
    // Groups side by side; inside a group, rows of up to three cells (a large tile takes two),
    // wrapping to the next band of groups when the width is used up.
    const int width = std::max(m_scroll->viewport()->width(), 3 * kCell + 2 * kGap + 2 * kGroupGap);
    int groupMax = 0;
    for (TdxTileItem *i : m_items)
        groupMax = std::max(groupMax, i->GroupIndex());
    const int columns = 3;
    const int groupWidth = columns * kCell + (columns - 1) * kGap;
    int x = kGroupGap, y = kGroupGap, bandHeight = 0;
    // Group numbers may have gaps, as a group without tiles to show takes no space. Counting
    // starts at 0, so a tile with a negative group index is not placed.
    for (int g = 0; g <= groupMax; ++g) {
        QList<TdxTileItem *> tiles;
        for (TdxTileItem *i : m_items)
            if (i->GroupIndex() == g && !i->isHidden())
                tiles << i;
        if (tiles.isEmpty())
            continue;
        // With a width of 1000, groups 352 wide start at 28 and 408; a third at 788 would end at
        // 1140, beyond 972, and opens a new band. The first test keeps the first group of a band
        // from wrapping, which would only leave an empty band.
        if (x > kGroupGap && x + groupWidth > width - kGroupGap) {
            x = kGroupGap;
            y += bandHeight + kGroupGap;
            bandHeight = 0;
        }
        int col = 0, row = 0;
        for (TdxTileItem *t : tiles) {
            const int span = t->IsLarge() ? 2 : 1;
            // After two normal tiles a large one needs columns 2 and 3, but 2 + 2 exceeds 3, so it
            // starts the next row and the third cell stays empty.
            if (col + span > columns) {
                col = 0;
                ++row;
            }
            t->move(x + col * (kCell + kGap), y + row * (kCell + kGap));
            col += span;
        }
        // The band is as high as its tallest group, without the gap after the last row: two rows
        // give 2 * 120 - 8 = 232.
        bandHeight = std::max(bandHeight, (row + 1) * (kCell + kGap) - kGap);
        x += groupWidth + kGroupGap;
    }
    m_canvas->resize(width, y + bandHeight + kGroupGap);
}

void TdxTileControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool TdxTileControl::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport also changes width when the vertical scroll bar comes or goes. The control
    // itself keeps its size then, so resizeEvent alone would miss it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void TdxTileControl::clickItem(TdxTileItem *item)
{
    if (!item || !m_items.contains(item))
        return;
    // A detail caption takes precedence: such a tile opens its page and its OnClick is not called.
    if (!item->DetailCaption.isEmpty()) {
        // The page is looked up after the signal, so a directly connected slot can create it on
        // the first click and hand it over with setDetailPage. If there is still no page, the
        // tiles stay in view.
        emit detailRequested(item);
        if (item->DetailPage())
            showDetail(item);
        return;
    }
    // A disabled button sends no clicks of its own, but clickItem can also be called directly, so
    // the state is tested here too.
    if (item->OnClick && item->isEnabled())
        item->OnClick(item);
}

// The item must have a detail page, since the pointer is used without a test; clickItem checks
// this before calling.
void TdxTileControl::showDetail(TdxTileItem *item)
{
    QWidget *page = item->DetailPage();
    // Pages opened earlier stay in the same layout. Hiding the previous one keeps two from sharing
    // the space.
    if (m_shownDetail && m_shownDetail != page)
        m_shownDetail->hide();
    // The cast relies on the constructor giving m_detailHost a QVBoxLayout; changing that layout
    // means changing this line.
    auto *layout = static_cast<QVBoxLayout *>(m_detailHost->layout());
    // The page moves into this control, inside the page that created it, and goes with it.
    if (page->parentWidget() != m_detailHost)
        layout->addWidget(page, 1);
    page->show();
    m_shownDetail = page;
    m_detailTitle->setText(item->DetailCaption);
    m_stack->setCurrentWidget(m_detailHost);
}

QWidget *TdxTileControl::ActiveDetail() const
{
    return m_stack->currentWidget() == m_detailHost ? m_shownDetail.data() : nullptr;
}

void TdxTileControl::closeDetail()
{
    // The page is hidden, not deleted, so the next click on its tile can show the same page again.
    if (m_shownDetail)
        m_shownDetail->hide();
    m_shownDetail = nullptr;
    m_stack->setCurrentWidget(m_scroll);
}

// ---- tile layout

void setTileClickRouter(TileClickRouter r)
{
    router() = std::move(r);
}

// Returns the earlier override so that a caller can put it back. Passing null makes tileMainWindow
// use frmMain() again.
QWidget *setTileMainWindow(QWidget *mainWindow)
{
    QWidget *previous = mainWindowOverride();
    mainWindowOverride() = mainWindow;
    return previous;
}

QWidget *tileMainWindow()
{
    if (mainWindowOverride())
        return mainWindowOverride();
    return frmMain();
}

bool ClickMainMenuItem(const QString &name)
{
    QAction *a = menuItemOf(name);
    QWidget *main = tileMainWindow();
    if (!a || !main)
        return false;
    // Only a CommandMenu that is a direct child of the main window counts. It is given the
    // action's own object name, because the caller's spelling may differ in letter case.
    auto *menu = main->findChild<CommandMenu *>(QString(), Qt::FindDirectChildrenOnly);
    return menu && menu->click(a->objectName());
}

void ApplyTileLayout(const QString &imageFolder, TdxTileControl *control)
{
    if (!control)
        return;
    const TileColors colors = ReadTileColors();
    control->FocusColor = StringToColor(colors.DHForm1);
    control->BackColorBegin = StringToColor(colors.DHForm2);
    control->BackColorEnd = StringToColor(colors.DHForm3);
    control->applyStyle();
    const QString folder = FindProgramPath(QStringLiteral("Image/") + imageFolder);
    try {
        const QList<TdxTileItem *> items = control->Items();
        for (int i = 0; i < items.size(); ++i) {
            TdxTileItem *tile = items.at(i);
            QAction *a = menuItemOf(tile->objectName());
            // A tile without a menu item keeps the visibility and caption it was created with.
            if (a) {
                tile->setVisible(a->isVisible());
                tile->setCaption(PlainMenuCaption(a->text()));
                if (tile->DetailCaption.isEmpty()) {
                    // The router is looked up at the time of the click, so one set or removed
                    // after this layout still takes effect.
                    tile->OnClick = [](TdxTileItem *t) {
                        if (router())
                            router()(t);
                        else
                            ClickMainMenuItem(t->objectName());
                    };
                }
            }
            // A tile opens its page or clicks its menu item; one that can do neither (a heading,
            // a command this program does not offer) does not look like one that works.
            tile->setEnabled(!tile->DetailCaption.isEmpty() || (a && a->isEnabled()));
            if (!folder.isEmpty()) {
                // Pictures are named by position: the fourth tile takes 3.png from the folder.
                // Hidden tiles are counted too, so hiding a command doesn't shift the pictures of
                // the others.
                const QString glyph = FindProgramPath(QStringLiteral("Image/%1/%2.png").arg(imageFolder).arg(i));
                if (!glyph.isEmpty())
                    tile->setGlyph(tilePicture(glyph));
            }
            tile->FontColor = StringToColor(colors.BtFont);
            if (tile->IsLarge()) {
                tile->ColorOne = StringToColor(colors.BtLOne);
                tile->ColorTwo = StringToColor(colors.BtLTwo);
                tile->ColorThree = StringToColor(colors.BtLThree);
            } else {
                tile->ColorOne = StringToColor(colors.BtOne);
                tile->ColorTwo = StringToColor(colors.BtTwo);
                tile->ColorThree = StringToColor(colors.BtThree);
            }
            tile->update();
        }
    } catch (const std::exception &) {
        // Styling is cosmetic: tiles keep what they had when something fails.
    }
    // Stands outside the try block because tiles may have been shown or hidden before a failure,
    // and their places must still close up.
    control->relayout();
}

// ---- picture control with a hover picture

TImageEx::TImageEx(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
    setAttribute(Qt::WA_Hover);
}

void TImageEx::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A picture set here counts as a bitmap whatever it was loaded from, so Canvas() allows
    // drawing on it. LoadPicture grants that only to the bmp format.
    m_graphic = picture.isNull() ? Graphic::None : Graphic::Bitmap;
    pictureChanged();
}

void TImageEx::pictureChanged()
{
    if (AutoSize && !m_picture.isNull())
        resize(m_picture.size());
    setAttribute(Qt::WA_OpaquePaintEvent, !Transparent && Stretch && !Proportional);
    update();
}

bool TImageEx::LoadPicture(const QString &file)
{
    QImageReader probe(file);
    const QSize size = probe.size();
    const QByteArray format = probe.format();
    // The size is asked for before anything is decoded. A missing file, or a format whose reader
    // can't tell its size, clears the old picture and returns false.
    if (!size.isValid() || size.isEmpty()) {
        m_picture = QPixmap();
        m_graphic = Graphic::None;
        pictureChanged();
        return false;
    }
    m_graphic = format == "bmp" ? Graphic::Bitmap : Graphic::Other;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A transparent picture of the full size goes in first, so that with AutoSize the control has
    // its final size before the first progress signal.
    m_picture = QPixmap::fromImage(image);
    pictureChanged();
    PictureProgress(ProgressStage::Starting, 0, false, QRect(), QString());
    // Band by band, each read on its own (a reader that cannot clip reads the whole and cuts it).
    const int bands = qMin(8, size.height());
    for (int b = 0; b < bands; ++b) {
        const int top = size.height() * b / bands, bottom = size.height() * (b + 1) / bands;
        const QRect band(0, top, size.width(), bottom - top);
        QImageReader reader(file);
        reader.setClipRect(band);
        const QImage part = reader.read();
        if (part.isNull())
            break;
        {
            QPainter p(&image);
            // Source mode replaces the pixels together with their alpha instead of blending them
            // with what is there.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(band.topLeft(), part);
        }
        m_picture = QPixmap::fromImage(image);
        PictureProgress(ProgressStage::Running, 100 * (b + 1) / bands, true, band, QString());
    }
    PictureProgress(ProgressStage::Ending, 100, true, QRect(QPoint(0, 0), size), QString());
    return true;
}

void TImageEx::PictureProgress(ProgressStage stage, int percentDone, bool redrawNow, const QRect &rect, const QString &message)
{
    // The loading loop doesn't return to the event loop, so a queued update() would show nothing
    // until the end; repaint() draws at once.
    if (IncrementalDisplay && redrawNow)
        repaint();
    emit OnProgress(this, stage, percentDone, redrawNow, rect, message);
}

QPixmap &TImageEx::Canvas()
{
    // A control without a picture gets a white one of its own size. It is at least 1 by 1, as a
    // pixmap of zero size is null and can't be painted on.
    if (m_graphic == Graphic::None) {
        m_picture = QPixmap(qMax(1, width()), qMax(1, height()));
        m_picture.fill(Qt::white);
        m_graphic = Graphic::Bitmap;
        pictureChanged();
    }
    if (m_graphic != Graphic::Bitmap)
        throw UserError(QStringLiteral("Can only modify an image if it contains a bitmap"));
    // Painted after the caller has drawn, in the next paint.
    update();
    // While the control is active and has a hover picture, the caller draws on that one, not on
    // the normal picture.
    return m_active && !m_hotPicture.isNull() ? m_hotPicture : m_picture;
}

QRect TImageEx::DestRect() const
{
    const QPixmap pic = ShownPicture();
    int w = pic.width(), h = pic.height();
    const int cw = width(), ch = height();
    // Proportional alone only shrinks a picture that doesn't fit; together with Stretch it also
    // enlarges a small one.
    if (Stretch || (Proportional && (w > cw || h > ch))) {
        if (Proportional && w > 0 && h > 0) {
            // The longer side is fitted first and the other checked after. A picture of 200 by 150
            // in a control of 100 by 50 first becomes 100 by 75, which is too high, and then 66 by
            // 50.
            if (w > h) {
                h = cw * h / w;
                w = cw;
                if (h > ch) {
                    w = ch * w / h;
                    h = ch;
                }
            } else {
                w = ch * w / h;
                h = ch;
                if (w > cw) {
                    h = cw * h / w;
                    w = cw;
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    QRect r(0, 0, w, h);
    if (Center)
        r.moveTo((cw - w) / 2, (ch - h) / 2);
    // The active picture is drawn two pixels up and to the left. This comes after centring, which
    // would otherwise undo it.
    if (m_active)
        r.translate(-2, -2);
    return r;
}

void TImageEx::paintEvent(QPaintEvent *)
{
    const QPixmap pic = ShownPicture();
    if (pic.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(DestRect(), pic);
}

void TImageEx::setActive(bool active)
{
    // Leaving early on an unchanged state means OnActiveChange reports real changes only.
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
    emit OnActiveChange(this, active);
}

void TImageEx::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setActive(true);
}

void TImageEx::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setActive(false);
}

void TImageEx::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event);
    QWidget::mousePressEvent(event);
}

void TImageEx::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the control is no click, so the user can cancel by dragging off before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

// ---- background of the MDI area

namespace {

// Keeps the area's background scaled to its viewport. It is a child of the area and is deleted
// with it, which is why InstallMdiBackground keeps no pointer.
class MdiBackground : public QObject {
public:
    MdiBackground(QMdiArea *area, const QPixmap &picture) : QObject(area), m_area(area), m_picture(picture)
    {
        area->viewport()->installEventFilter(this);
        rescale();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            rescale();
        // The event is only observed; returning true would keep the viewport from handling its own
        // resize.
        return false;
    }

private:
    void rescale()
    {
        // Scaling starts from the kept original each time, so repeated resizing doesn't add up
        // losses. An empty viewport is skipped and keeps the last background.
        const QSize size = m_area->viewport()->size();
        if (!size.isEmpty())
            m_area->setBackground(QBrush(m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }

    QMdiArea *m_area = nullptr;
    QPixmap m_picture;
};

} // namespace

void InstallMdiBackground(QWidget *mdiArea)
{
    auto *area = qobject_cast<QMdiArea *>(mdiArea);
    const QString file = FindProgramPath(QStringLiteral("Image/MainBack.jpg"));
    const QPixmap picture(file);
    // With another kind of widget, or a picture that is missing or unreadable, the area simply
    // keeps its own background.
    if (area && !file.isEmpty() && !picture.isNull())
        new MdiBackground(area, picture);
}

} // namespace tavro::core

#include "tavro/core/moc_tiles.cpp"
