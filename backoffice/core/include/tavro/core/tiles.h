#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tavro::core {

// ---- files beside the program

// The file or folder at a relative path under the program's home, found without regard to letter
// case and with either slash direction ("image\Dico", "Image/ZDH/0.png"). Empty when missing.
QString FindProgramPath(const QString &relativePath);

// ---- tiles

class TdxTileControl;

// One tile: a glyph above a caption, normal (one cell) or large (two cells wide). A tile with a
// detail caption opens a detail page (a sub-page of tiles) instead of running a command.
class TdxTileItem : public QAbstractButton {
    Q_OBJECT
public:
    TdxTileItem(TdxTileControl *control, const QString &name, const QString &caption, int group, bool large);

    int GroupIndex() const { return m_group; }
    bool IsLarge() const { return m_large; }
    // First text line: the caption shown under the glyph.
    QString Caption() const { return text(); }
    void setCaption(const QString &caption);
    // Caption of the detail page; empty for tiles that run a command.
    QString DetailCaption;
    QWidget *DetailPage() const { return m_detail; }
    void setDetailPage(QWidget *page);
    void setGlyph(const QPixmap &glyph);
    QPixmap Glyph() const { return m_glyph; }
    // The click handler; empty: the tile does nothing of its own (a detail tile still opens its
    // page).
    std::function<void(TdxTileItem *)> OnClick;
    // Gradient start, border and end of the face; invalid: the control's defaults.
    QColor ColorOne, ColorTwo, ColorThree;
    QColor FontColor;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TdxTileControl *m_control = nullptr;
    int m_group;
    bool m_large;
    bool m_hover = false;
    QPixmap m_glyph;
    QPointer<QWidget> m_detail;
};

// Tiles arranged in groups (each group a block of rows, blocks side by side and wrapped to the
// width), on a gradient background; a detail page replaces the tiles until its back button is
// pressed.
class TdxTileControl : public QWidget {
    Q_OBJECT
public:
    explicit TdxTileControl(QWidget *parent = nullptr);

    TdxTileItem *addItem(const QString &name, const QString &caption, int group, bool large = false);
    const QList<TdxTileItem *> &Items() const { return m_items; }
    TdxTileItem *item(const QString &name) const;

    // Colour of the focused tile and the background gradient; invalid: defaults.
    QColor FocusColor;
    QColor BackColorBegin, BackColorEnd;
    void applyStyle();

    // Clicks a tile as the user does: a detail tile shows its page, any other runs its handler.
    void clickItem(TdxTileItem *item);
    // The detail page shown, or null while the tiles are shown.
    QWidget *ActiveDetail() const;
    void closeDetail();

    // Lays the tiles out again (visibility changed).
    void relayout();

signals:
    // A detail tile was clicked: its handler creates the page the first time.
    void detailRequested(TdxTileItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDetail(TdxTileItem *item);

    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_canvas = nullptr;
    QWidget *m_detailHost = nullptr;
    QLabel *m_detailTitle = nullptr;
    QToolButton *m_back = nullptr;
    QPointer<QWidget> m_shownDetail;
    QList<TdxTileItem *> m_items;
};

// ---- tile layout

// The handler every tile named after a main-menu item gets: the home page's click router. Set by
// the home page while it exists; without one such tiles are routed straight to the main window's
// menu item of their name.
using TileClickRouter = std::function<void(TdxTileItem *)>;
void setTileClickRouter(TileClickRouter router);

// The main window whose menu the tiles mirror (the program's main window unless a test sets
// another); returns the previous one.
QWidget *setTileMainWindow(QWidget *mainWindow);
QWidget *tileMainWindow();

// Clicks the main window's menu item named name (letter case ignored); false when there is none
// or it cannot run.
bool ClickMainMenuItem(const QString &name);

// Styles the tiles from the "TileColor" keys of the settings and binds them to the main menu:
// a tile named after a menu item (letter case ignored) takes its visibility and caption and,
// unless it opens a detail page, clicks it. Glyphs from "Image/<imageFolder>/<i>.png" under the
// program's home. An error while styling leaves the rest as it was.
void ApplyTileLayout(const QString &imageFolder, TdxTileControl *control);

// ---- the picture control with a hover picture

class TImageEx : public QWidget {
    Q_OBJECT
public:
    explicit TImageEx(QWidget *parent = nullptr);

    // What the picture holds: nothing, a bitmap (drawn in code or read from a .bmp file), or another
    // graphic (a compressed image, an icon), which is shown but cannot be drawn on.
    enum class Graphic { None, Bitmap, Other };
    // Where a picture being read is (the stages of its progress notifications).
    enum class ProgressStage { Starting, Running, Ending };

    QPixmap Picture() const { return m_picture; }
    // A bitmap.
    void setPicture(const QPixmap &picture);
    Graphic PictureGraphic() const { return m_graphic; }
    // Reads the picture from a file, band by band, notifying its progress (PictureProgress) after
    // each band; false when the file holds no picture (the picture is then empty).
    bool LoadPicture(const QString &file);
    // The picture's progress notification: with IncrementalDisplay a band that asks to be redrawn
    // is painted at once, so the picture shows as it is read; then passed on to OnProgress.
    void PictureProgress(ProgressStage stage, int percentDone, bool redrawNow, const QRect &rect, const QString &message);
    // The bitmap to draw on: an empty picture first becomes a bitmap of the control's size; any
    // other graphic raises UserError "Can only modify an image if it contains a bitmap". The
    // control repaints with what was drawn.
    QPixmap &Canvas();
    QPixmap HotPicture() const { return m_hotPicture; }
    void setHotPicture(const QPixmap &picture) { m_hotPicture = picture; }
    // The picture drawn now (the hover picture while the mouse is over the control).
    QPixmap ShownPicture() const { return m_active ? m_hotPicture : m_picture; }

    bool Stretch = false;
    bool Proportional = false;
    bool Center = false;
    bool Transparent = false;
    bool AutoSize = false;
    bool IncrementalDisplay = false;
    bool Active() const { return m_active; }

    // Where the picture is drawn in the client area.
    QRect DestRect() const;

    // Mouse over the control or not (as the mouse does).
    void setActive(bool active);

signals:
    void OnActiveChange(QObject *sender, bool active);
    void OnProgress(QObject *sender, tavro::core::TImageEx::ProgressStage stage, int percentDone, bool redrawNow, const QRect &rect,
                    const QString &message);
    void clicked();
    void mousePressed(QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void pictureChanged();

    QPixmap m_picture;
    QPixmap m_hotPicture;
    Graphic m_graphic = Graphic::None;
    bool m_active = false;
};

// The picture "Image/MainBack.jpg" beside the program, stretched over the MDI area's client
// (kept to its size); the area keeps its own background when the picture is missing.
void InstallMdiBackground(QWidget *mdiArea);

// Drops the mnemonic marks of a menu caption: "资料管理(&A)" -> "资料管理", "&&" -> "&".
QString PlainMenuCaption(const QString &caption);

} // namespace tavro::core
