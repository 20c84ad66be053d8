#pragma once

#include "tavro/core/rootform.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QToolBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tavro::core {

class TfrmNavFrame;
class TImageEx;
struct FormCreateArgs;
class FormRegistry;

// ---- the collapsible navigation bar of the home page: groups, each showing a tree when it is
// the open group; collapsed, only a column of the groups' icons stays.
class TdxNavBar : public QWidget {
    Q_OBJECT
public:
    explicit TdxNavBar(QWidget *parent = nullptr);

    // Adds a group whose open content is tree; its objectName is name.
    void addGroup(const QString &name, const QString &caption, QTreeWidget *tree);
    int groupCount() const;
    QString groupName(int index) const;
    QTreeWidget *groupTree(int index) const;
    int activeGroup() const;
    void setActiveGroup(int index);
    void setGroupVisible(int index, bool visible);
    bool groupVisible(int index) const;
    void setGroupIcon(int index, const QIcon &icon);

    bool Collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

    // Gradients of the group titles, buttons, hovered and pressed buttons (start, end); invalid
    // colours keep the defaults.
    QColor TitleColor1, TitleColor2, ButtonColor1, ButtonColor2, HotButtonColor1, HotButtonColor2, HitButtonColor1,
        HitButtonColor2;
    void applyStyle();

signals:
    // A group was opened by the user (or by setActiveGroup).
    void groupClicked(int index);

private:
    struct Group {
        QString name;
        QString caption;
        QTreeWidget *tree = nullptr;
        QToolButton *compact = nullptr;
        bool visible = true;
    };
    QToolBox *m_box = nullptr;
    QWidget *m_compactColumn = nullptr;
    QVBoxLayout *m_compactLayout = nullptr;
    QToolButton *m_toggle = nullptr;
    QLabel *m_title = nullptr;
    QList<Group> m_groups;
    bool m_collapsed = false;
};

// ---- the home page "导航窗体": navigation bar, tile pages and banner; every tile and tree leaf
// clicks the main-menu item of its name, so the menu's rights and visibility apply unchanged.
class TfrmGuidForm : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmGuidForm(const FormCreateArgs &args);
    ~TfrmGuidForm() override;

    // ---- components
    TdxNavBar *ZCDHMain = nullptr;
    QTabWidget *MainForm = nullptr;       // hidden tabs, one page TabSheet1
    QWidget *TabSheet1 = nullptr;
    QStackedWidget *Panel3 = nullptr;     // the pages, the open group's in front
    QWidget *suiImagePanel1 = nullptr;    // banner
    QLabel *imgBanner = nullptr;
    TImageEx *imgGS = nullptr, *imgQQ = nullptr, *imgHelp = nullptr, *imgLT = nullptr, *imgYS = nullptr;
    QMenu *PopupMenu1 = nullptr;          // banner: "更换图片"
    QWidget *suiSideChannel1 = nullptr;   // hidden side panel "导航菜单"
    QTreeWidget *suiMunuTree = nullptr;
    QMenu *pmColor = nullptr;
    QList<QIcon> suiImageList1;           // group icons ("image\Dico")
    QList<QIcon> imgAction;               // action icons ("image\DTico")
    static constexpr int GroupIconHeight = 32;
    static constexpr int ActionIconHeight = 24;

    // Pages by their component name (frmframsysmsg1, frmFramBaseInfo1, ...).
    TfrmNavFrame *page(const QString &name) const;
    TfrmNavFrame *frmframsysmsg1 = nullptr;
    QWidget *frmFramHelp1 = nullptr;

    // ---- operations
    // Opens group index as a click on it does: its page to the front, its tree rebuilt.
    void GroupClick(int index);
    // The tile click router: clicks the main-menu item named like the tile.
    static void Myclick(QWidget *tile);
    // Copies the visible, captioned items under menu into the tree under parent (recursively);
    // separators and submenus left empty hide themselves in the main menu. True when the branch
    // holds at least one item.
    static bool MirrorMenuToTree(QMenu *menu, QTreeWidgetItem *parent);
    // The whole menu bar mirrored under parent.
    static bool MirrorMainMenu(QWidget *mainWindow, QTreeWidgetItem *parent);
    // Tree double-click: a leaf clicks its menu item.
    void TreeDblClick(QTreeWidget *tree);
    void LoadBannerPictures();
    void LoadGroupIcon(const QString &fileName);
    void LoadActionIcon(const QString &fileName);
    // Reads the colour keys and the navigation bar's start state.
    void ApplySavedColors();

    // Where colour entries get their colour: an invalid answer is a cancelled dialog.
    using ColorChooser = std::function<QColor(const QColor &initial)>;
    static ColorChooser setColorChooser(ColorChooser chooser);
    // Where the banner's replacement picture comes from: a file name, empty when cancelled.
    using PictureChooser = std::function<QString()>;
    static PictureChooser setPictureChooser(PictureChooser chooser);
    // Runs a colour-menu entry by its object name (as clicking it does).
    void runColorEntry(const QString &entryName);

protected:
    void FormShow() override;

private:
    void setUp();
    void buildColorMenu();
    void colorEntry(const QString &section, const QString &key, bool whiteWhenCancelled);
    void replaceBanner();

    QList<TfrmNavFrame *> m_pages;  // by group, then the help page is separate
    bool m_shownOnce = false;
};

// Registers the home page and the dashboard.
void registerHomeForms(FormRegistry &registry);

} // namespace tavro::core
