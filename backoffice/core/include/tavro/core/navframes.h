#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <span>

class QTextBrowser;
class QWidget;

namespace tavro::core {

class TdxTileControl;
class TdxTileItem;
class TImageEx;

// ---- the pages of tiles that show the main menu on the home page

// One page: its class name, the folder of its tile pictures under "Image", its tiles by group
// ("Name" per tile, "*" after a name marks a large tile, ";" separates groups) and its drill-down
// tiles ("Tile=SubPageClass" separated by ",").
struct NavPageInfo {
    const char *className = nullptr;
    const char *imageFolder = nullptr;
    const char *tiles = nullptr;
    const char *drillDowns = nullptr;
};

std::span<const NavPageInfo> navPages();
const NavPageInfo *findNavPage(const QString &className);

// The panel every page derives from: Panel1 holding the white client area pnlMain and the white
// bottom strip pnlBotoom.
class TfrmRootFram : public QFrame {
    Q_OBJECT
public:
    explicit TfrmRootFram(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QFrame *pnlMain = nullptr;
    QFrame *pnlBotoom = nullptr;
};

// A page of tiles built from its NavPageInfo. Its tiles mirror the main menu (ApplyTileLayout)
// once, when the page is created; a drill-down tile creates its sub-page on the first click.
class TfrmNavFrame : public TfrmRootFram {
    Q_OBJECT
public:
    // Throws std::invalid_argument for a class that is not in the page table.
    TfrmNavFrame(const QString &className, QWidget *parent = nullptr);

    QString ClassName() const { return m_class; }
    QString ImageFolder() const { return m_folder; }
    TdxTileControl *dtxTile1 = nullptr;

    TdxTileItem *tile(const QString &name) const;
    // The drill-down of a tile: creates the sub-page the first time (owned by this page, named
    // after the tile with "DetailControl") and makes it the tile's detail page.
    void AttachDetailFrame(TdxTileItem *item);
    // Sub-pages created so far.
    int DetailFramesCreated() const { return m_detailsCreated; }

private:
    QString m_class;
    QString m_folder;
    QHash<QString, QString> m_drillDowns;
    int m_detailsCreated = 0;
};

// The help page: no tiles; two hover pictures, 帮助说明 (Image1) and 在线客服 (Image2), each
// clicking its main-menu command, above the embedded read-me document (WebBrowser1): the program
// home's "tavroread/tavroreadme.html", or a short guide to the home page when that is missing.
class TfrmFramHelp : public TfrmRootFram {
    Q_OBJECT
public:
    explicit TfrmFramHelp(QWidget *parent = nullptr);

    TImageEx *Image1 = nullptr;
    TImageEx *Image2 = nullptr;
    QTextBrowser *WebBrowser1 = nullptr;
};

// Creates a page of the table by class name, or null for an unknown one.
TfrmNavFrame *CreateNavFrame(const QString &className, QWidget *parent = nullptr);

} // namespace tavro::core
