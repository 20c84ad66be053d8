/*
 * Builds the home window of the shell: a banner with picture buttons, a collapsible navigation bar
 * of menu groups, and a stack of navigation pages, one per group. The table kGroups drives the
 * bar, the trees and the pages, so one index addresses the same group in each of them. A group
 * click goes from the bar through its groupClicked signal to GroupClick, which switches the page
 * and refills the tree from the main menu. Tiles and tree leaves act by passing an object name to
 * ClickMainMenuItem. Colours are written to the configuration file first and then read back and
 * applied.
 */
#include "tavro/core/guidform.h"

#include "tavro/core/shellhint.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/platform/inifile.h"
#include "tavro/core/maindock.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/navframes.h"
#include "tavro/core/tiles.h"

#include <filesystem>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::core {

namespace {

// The thirteen groups: name, caption, page class and component name, menu branch (empty: the
// whole menu), tree, and the caption the group gives the page.
struct GroupInfo {
    const char *name = nullptr;
    const char *caption = nullptr;
    const char *pageClass = nullptr;
    const char *pageName = nullptr;
    const char *menu = nullptr;
    const char *tree = nullptr;
    const char *tabCaption = nullptr;
};

// clang-format off
constexpr GroupInfo kGroups[] = {
    {"bgSysMsg", "我的工作台", "TfrmFramSysMsg", "frmframsysmsg1", "", "suiTreeView1", "我的工作台-工作备忘录"},
    {"bgJB", "资料管理", "TfrmFramBaseInfo", "frmFramBaseInfo1", "NJB", "suiTreeView2", "基本资料-图形导航"},
    {"bgQT", "前台管理", "TfrmFramPOSInfo", "frmFramPOSInfo1", "NQT", "suiTreeView3", "前台管理-图形导航"},
    {"bgCK", "采购管理", "TfrmFramJH", "frmFramJH1", "NJH", "suiTreeView4", "采购管理-图形导航"},
    {"bgXS", "销售管理", "TfrmFramXS", "frmFramXS1", "NXS", "suiTreeView5", "销售管理-图形导航"},
    {"bgKC", "仓库管理", "TfrmFramCK", "frmFramCK1", "NCK", "suiTreeView6", "仓库管理-图形导航"},
    {"bgKH", "客户关系管理", "TfrmFramKH", "frmFramKH1", "NKH", "suiTreeView7", "客户管理-图形导航"},
    {"bgCW", "财务管理", "TfrmFramCW", "frmFramCW1", "NCW", "suiTreeView8", "财务管理-图形导航"},
    {"bgBB", "报表中心", "TfrmFramReport", "frmFramReport1", "NReport", "suiTreeView9", "报表中心-图形导航"},
    {"bgWL", "网络营销", "TfrmframWL", "frmframWL1", "NWL", "suiTreeView10", "网络营销管理-图形导航"},
    {"bgYD", "移动互联网办公", "TfrmframYD", "frmframyd1", "NMobile", "suiTreeView11", "移动互联网办公-图形导航"},
    {"bgXT", "系统管理", "TfrmFramXT", "frmFramXT1", "NXT", "suiTreeView12", "系统管理-图形导航"},
    {"bgFZ", "辅助工具", "TfrmframFZGJ", "frmframFZGJ1", "NFZ", "suiTreeView13", "辅助功能-图形导航"},
};

// The colour menu: entry name, caption, section and key ("" for the entries with their own
// handling), white when the dialog is cancelled.
struct ColorEntry {
    const char *name = nullptr;
    const char *caption = nullptr;
    const char *section = nullptr;
    const char *key = nullptr;
    bool white;
};
// buildColorMenu creates the entries from this table and runColorEntry looks the clicked name up
// in it, so a new row gets both its menu item and its handling.
constexpr ColorEntry kTileColorEntries[] = {
    {"N1", "小按钮背景色", "TileColor", "BtOne", false},
    {"N2", "小按钮渐变开始颜色", "TileColor", "BtTwo", false},
    {"N3", "小按钮渐变结束颜色", "TileColor", "BtThree", false},
    {"N4", "大按钮背景色", "TileColor", "BtLOne", false},
    {"N5", "大按钮渐变开始颜色", "TileColor", "BtLTwo", false},
    {"N6", "大按钮渐变结束颜色", "TileColor", "BtLThree", false},
    {"N7", "按钮字体颜色", "TileColor", "BtFont", false},
    {"N8", "导航图背景色", "TileColor", "DHForm1", true},
    {"N9", "导航图渐变开始颜色", "TileColor", "DHForm2", true},
    {"N10", "导航图渐变结束颜色", "TileColor", "DHForm3", true},
};
// Each row becomes a submenu with two entries, whose names and ini keys get the suffix 1 for the
// gradient start and 2 for its end: NTitleColor yields NTitleColor1 and NTitleColor2, stored under
// TitleColor1 and TitleColor2.
constexpr ColorEntry kNavBarColorEntries[] = {
    {"NTitleColor", "Title颜色设置", "ZCDHColor", "TitleColor", false},
    {"NButtonColor", "Button背景颜色设置", "ZCDHColor", "ButtonColor", false},
    {"NHotButtonColor", "HotButton颜色设置", "ZCDHColor", "HotButtonColor", false},
    {"NHitButtonColor", "HitButton颜色设置", "ZCDHColor", "HitButtonColor", false},
};
// clang-format on

const QString kMenuTreeRoot = QStringLiteral("菜单树");

// The function-local static is one chooser shared by the whole process and is constructed on first
// use, so it does not depend on the initialisation order of other globals.
TfrmGuidForm::ColorChooser &colorChooser()
{
    static TfrmGuidForm::ColorChooser chooser;
    return chooser;
}

TfrmGuidForm::PictureChooser &pictureChooser()
{
    static TfrmGuidForm::PictureChooser chooser;
    return chooser;
}

// Asks the installed chooser if there is one, otherwise the Qt dialog, which starts at white when
// no valid colour is stored. An invalid result means the user cancelled; colorEntry relies on
// that.
QColor chooseColor(const QColor &initial)
{
    if (colorChooser())
        return colorChooser()(initial);
    return QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), QApplication::activeWindow());
}

// Vertical gradient from a at the top to b at the bottom. QColor::name() gives #rrggbb, so an
// alpha value is not carried over.
QString gradientCss(const QColor &a, const QColor &b)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(a.name(), b.name());
}

QColor either(const QColor &c, const QColor &fallback)
{
    return c.isValid() ? c : fallback;
}

// The component name of a menu action (a submenu's action carries the submenu's name).
QString itemName(QAction *a)
{
    return a->objectName().isEmpty() && a->menu() ? a->menu()->objectName() : a->objectName();
}

// Icons of the image files in a folder beside the program, in name order, of the given height.
QList<QString> iconFiles(const QString &folder)
{
    const QString dir = FindProgramPath(folder);
    if (dir.isEmpty())
        return {};
    QStringList files;
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        files << f.absoluteFilePath();
    return files;
}

} // namespace

// ---- navigation bar

TdxNavBar::TdxNavBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZCDHMain"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("ZCDHHead"));
    auto *headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(6, 2, 2, 2);
    m_title = new QLabel(QStringLiteral("导航菜单"), head);
    m_title->setObjectName(QStringLiteral("lblNavTitle"));
    m_toggle = new QToolButton(head);
    m_toggle->setObjectName(QStringLiteral("btnNavCollapse"));
    m_toggle->setAutoRaise(true);
    m_toggle->setToolTip(QStringLiteral("收起/展开导航栏"));
    connect(m_toggle, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    headLayout->addWidget(m_title, 1);
    headLayout->addWidget(m_toggle);
    layout->addWidget(head);

    m_box = new QToolBox(this);
    m_box->setObjectName(QStringLiteral("ZCDHGroups"));
    layout->addWidget(m_box, 1);
    // Translates a box position into a group index by comparing the tree widgets. The two numbers
    // differ once a group is hidden: with group 2 out of the box, group 5 sits at position 4. An
    // emptied box reports -1, which is ignored.
    connect(m_box, &QToolBox::currentChanged, this, [this](int boxIndex) {
        if (boxIndex < 0)
            return;
        QWidget *page = m_box->widget(boxIndex);
        for (int i = 0; i < m_groups.size(); ++i)
            if (m_groups.at(i).tree == page)
                emit groupClicked(i);
    });

    m_compactColumn = new QWidget(this);
    m_compactColumn->setObjectName(QStringLiteral("ZCDHCompact"));
    m_compactLayout = new QVBoxLayout(m_compactColumn);
    m_compactLayout->setContentsMargins(2, 2, 2, 2);
    m_compactLayout->setSpacing(2);
    m_compactLayout->addStretch(1);
    // The box and the compact column both take the remaining height, but setCollapsed shows one
    // and hides the other, so they do not share it.
    layout->addWidget(m_compactColumn, 1);
    // Has to come after the box, the compact column, the title and the toggle are created, because
    // it touches all four.
    setCollapsed(false);
    applyStyle();
}

// Adds the group twice: as a page of the tool box and as a button in the compact column. The box
// takes over the tree as its parent. The page is inserted before the group is recorded, so a
// currentChanged raised by the insertion matches no group and no groupClicked goes out.
void TdxNavBar::addGroup(const QString &name, const QString &caption, QTreeWidget *tree)
{
    tree->setParent(m_box);
    m_box->addItem(tree, caption);
    auto *compact = new QToolButton(m_compactColumn);
    compact->setObjectName(name + QStringLiteral("Compact"));
    compact->setToolTip(caption);
    compact->setAutoRaise(true);
    compact->setIconSize(QSize(24, 24));
    compact->setFixedSize(36, 32);
    const int index = m_groups.size();
    connect(compact, &QToolButton::clicked, this, [this, index] { setActiveGroup(index); });
    // The last layout item is the stretch added in the constructor; inserting before it keeps the
    // buttons packed at the top in group order.
    m_compactLayout->insertWidget(m_compactLayout->count() - 1, compact);
    m_groups.append({name, caption, tree, compact, true});
}

int TdxNavBar::groupCount() const
{
    return m_groups.size();
}

// QList::value returns a default-constructed group for an index out of range, so the name is then
// empty instead of an access past the end.
QString TdxNavBar::groupName(int index) const
{
    return m_groups.value(index).name;
}

QTreeWidget *TdxNavBar::groupTree(int index) const
{
    return index >= 0 && index < m_groups.size() ? m_groups.at(index).tree : nullptr;
}

// Index of the group whose tree the box shows, or -1 when there is none. It is looked up by
// widget, since box positions shift when groups are hidden.
int TdxNavBar::activeGroup() const
{
    QWidget *current = m_box->currentWidget();
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups.at(i).tree == current)
            return i;
    return -1;
}

// Each accepted call leads to groupClicked. A change of page reaches it through currentChanged,
// but the box stays silent when the page is already current, so that case emits the signal
// directly. This lets a second click on the same group refresh its page and tree. Hidden groups
// and bad indexes are ignored.
void TdxNavBar::setActiveGroup(int index)
{
    if (index < 0 || index >= m_groups.size() || !m_groups.at(index).visible)
        return;
    const int boxIndex = m_box->indexOf(m_groups.at(index).tree);
    if (m_box->currentIndex() == boxIndex)
        emit groupClicked(index);
    else
        m_box->setCurrentIndex(boxIndex);
}

void TdxNavBar::setGroupVisible(int index, bool visible)
{
    if (index < 0 || index >= m_groups.size() || m_groups.at(index).visible == visible)
        return;
    Group &g = m_groups[index];
    g.visible = visible;
    g.compact->setVisible(visible);
    if (!visible) {
        // removeItem takes the page out of the box without deleting the widget, so the tree keeps
        // its nodes and can be inserted again later. It has to be hidden explicitly.
        m_box->removeItem(m_box->indexOf(g.tree));
        g.tree->hide();
        return;
    }
    // Back at its place among the visible groups.
    int at = 0;
    // Counts the visible groups before this one to get its box position. If groups 0, 1 and 3 are
    // visible and group 2 returns, the count is 2 and it lands between 1 and 3.
    for (int i = 0; i < index; ++i)
        if (m_groups.at(i).visible)
            ++at;
    m_box->insertItem(at, g.tree, g.caption);
}

bool TdxNavBar::groupVisible(int index) const
{
    return index >= 0 && index < m_groups.size() && m_groups.at(index).visible;
}

// The compact button exists even for a hidden group and gets the icon in either case. The box
// gives -1 for a tree it does not hold, so the page icon is skipped then.
void TdxNavBar::setGroupIcon(int index, const QIcon &icon)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_groups[index].compact->setIcon(icon);
    const int boxIndex = m_box->indexOf(m_groups.at(index).tree);
    if (boxIndex >= 0)
        m_box->setItemIcon(boxIndex, icon);
}

// Switches between the full bar and the column of icon buttons. The collapsed width of 42 holds
// the 36 pixel buttons plus the 2 pixel margins on both sides. The toggle arrow points to where
// the next click will move the edge.
void TdxNavBar::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_box->setVisible(!collapsed);
    m_compactColumn->setVisible(collapsed);
    m_title->setVisible(!collapsed);
    m_toggle->setArrowType(collapsed ? Qt::RightArrow : Qt::LeftArrow);
    setFixedWidth(collapsed ? 42 : 210);
}

// Builds the style sheet from the public colour fields. Setting a field has no effect until this
// is called. Each invalid colour is replaced on its own by its built-in default, so a
// half-configured gradient still has two ends.
void TdxNavBar::applyStyle()
{
    const QColor t1 = either(TitleColor1, QColor(0xe9, 0xf1, 0xfb)), t2 = either(TitleColor2, QColor(0xc4, 0xd8, 0xf0));
    const QColor b1 = either(ButtonColor1, QColor(0xf7, 0xfa, 0xfd)), b2 = either(ButtonColor2, QColor(0xdd, 0xe8, 0xf5));
    const QColor h1 = either(HotButtonColor1, QColor(0xff, 0xf4, 0xd6)), h2 = either(HotButtonColor2, QColor(0xff, 0xd9, 0x8a));
    const QColor p1 = either(HitButtonColor1, QColor(0xff, 0xd9, 0x8a)), p2 = either(HitButtonColor2, QColor(0xf5, 0xb8, 0x4c));
    const QString sheet = QStringLiteral("QWidget#ZCDHHead { background: %1; border-bottom: 1px solid #9fb6d3; }"
                                 "QToolBox::tab { background: %2; border: 1px solid #a9bfdb; border-radius: 2px; padding: 4px; "
                                 "  font-weight: bold; color: #1d3b63; }"
                                 "QToolBox::tab:hover { background: %3; }"
                                 "QToolBox::tab:selected { background: %4; }"
                                 "QWidget#ZCDHCompact { background: %2; }"
                                 "QWidget#ZCDHCompact QToolButton:hover { background: %3; }"
                                 "QWidget#ZCDHCompact QToolButton:pressed { background: %4; }")
                      .arg(gradientCss(t1, t2), gradientCss(b1, b2), gradientCss(h1, h2), gradientCss(p1, p2));
    // A style sheet set again restyles every child even when unchanged.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

// ---- home page

TfrmGuidForm::TfrmGuidForm(const FormCreateArgs &args) : TfrmRootMDI(args)
{
    setUp();
}

// Takes the router installed by setUp away again, so that tile clicks are no longer passed on once
// the form is gone.
TfrmGuidForm::~TfrmGuidForm()
{
    setTileClickRouter({});
}

void TfrmGuidForm::setUp()
{
    setWindowTitle(QStringLiteral("导航窗体"));
    // Tiles of every page click through this form while it exists.
    setTileClickRouter([](TdxTileItem *tile) { Myclick(tile); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Banner: picture, then the five picture buttons at its right end.
    suiImagePanel1 = new QWidget(this);
    suiImagePanel1->setObjectName(QStringLiteral("suiImagePanel1"));
    suiImagePanel1->setFixedHeight(72);
    auto *banner = new QHBoxLayout(suiImagePanel1);
    banner->setContentsMargins(0, 0, 12, 0);
    banner->setSpacing(6);
    imgBanner = new QLabel(suiImagePanel1);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setScaledContents(true);
    // A label showing a pixmap asks for at least the size of the picture. The explicit minimum
    // overrides that, so a wide banner scales down instead of forcing the window to its width.
    imgBanner->setMinimumWidth(1);
    banner->addWidget(imgBanner, 1);
    // Names, hints and target members are parallel arrays: position i in each describes the same
    // button, so a new button needs an entry in all three and a higher loop limit.
    const char *const buttons[] = {"imgGS", "imgLT", "imgQQ", "imgHelp", "imgYS"};
    const char *const hints[] = {"公司网站", "论坛", "在线客服", "帮助说明", "颜色设置"};
    TImageEx **targets[] = {&imgGS, &imgLT, &imgQQ, &imgHelp, &imgYS};
    for (int i = 0; i < 5; ++i) {
        auto *img = new TImageEx(suiImagePanel1);
        img->setObjectName(QString::fromLatin1(buttons[i]));
        img->setToolTip(QString::fromUtf8(hints[i]));
        img->setFixedSize(48, 48);
        img->Center = true;
        img->Proportional = true;
        banner->addWidget(img, 0, Qt::AlignVCenter);
        *targets[i] = img;
    }
    connect(imgGS, &TImageEx::clicked, this, [] { RunShellOrSay({QStringLiteral("https://www.tavro.cn/"), QStringLiteral("open"), {}}, QStringLiteral("公司网站")); });
    connect(imgLT, &TImageEx::clicked, this, [] { RunShellOrSay({QStringLiteral("https://bbs.tavro.cn/"), QStringLiteral("open"), {}}, QStringLiteral("论坛")); });
    connect(imgQQ, &TImageEx::clicked, this, [] { ClickMainMenuItem(QStringLiteral("QQ1")); });
    connect(imgHelp, &TImageEx::clicked, this, [] { ClickMainMenuItem(QStringLiteral("NHelpDocunment")); });
    // Opens the colour menu at the pointer on a left press. pmColor is created later, by
    // buildColorMenu at the end of setUp; the handler reads the member at the time of the press,
    // when it is set.
    connect(imgYS, &TImageEx::mousePressed, this, [this](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton)
            pmColor->popup(e->globalPosition().toPoint());
    });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *changePicture = PopupMenu1->addAction(QStringLiteral("更换图片"));
    changePicture->setObjectName(QStringLiteral("N118"));
    connect(changePicture, &QAction::triggered, this, &TfrmGuidForm::replaceBanner);
    suiImagePanel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(suiImagePanel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(suiImagePanel1->mapToGlobal(pos)); });
    outer->addWidget(suiImagePanel1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    // Hidden side panel with the full menu.
    suiSideChannel1 = new QWidget(this);
    suiSideChannel1->setObjectName(QStringLiteral("suiSideChannel1"));
    suiSideChannel1->setWindowTitle(QStringLiteral("导航菜单"));
    auto *side = new QVBoxLayout(suiSideChannel1);
    side->setContentsMargins(0, 0, 0, 0);
    suiMunuTree = new QTreeWidget(suiSideChannel1);
    suiMunuTree->setObjectName(QStringLiteral("suiMunuTree"));
    suiMunuTree->setHeaderHidden(true);
    // The root node must exist before the first FormShow, which takes top-level item 0 without
    // checking it.
    new QTreeWidgetItem(suiMunuTree, {kMenuTreeRoot});
    side->addWidget(suiMunuTree);
    suiSideChannel1->hide();
    body->addWidget(suiSideChannel1);

    ZCDHMain = new TdxNavBar(this);
    body->addWidget(ZCDHMain);

    MainForm = new QTabWidget(this);
    MainForm->setObjectName(QStringLiteral("MainForm"));
    // The tab bar is hidden, so the user does not switch sheets here. The tab still carries a
    // text, which FormShow and GroupClick set to the caption of the current group.
    MainForm->tabBar()->hide();
    MainForm->setDocumentMode(true);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    MainForm->addTab(TabSheet1, QStringLiteral("我的工作台"));
    auto *sheet = new QVBoxLayout(TabSheet1);
    sheet->setContentsMargins(0, 0, 0, 0);
    Panel3 = new QStackedWidget(TabSheet1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    sheet->addWidget(Panel3);
    body->addWidget(MainForm, 1);

    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // One pass per group creates the tree, its entry in the bar and its page. All are appended in
    // table order, which is what lets GroupClick use the same index for kGroups, m_pages and the
    // bar. Reordering rows also affects FormShow, which addresses the front desk group by the
    // fixed index 2 and expects the workbench page first.
    for (const GroupInfo &g : kGroups) {
        // Created without a parent; addGroup hands it to the tool box, which then owns it.
        auto *tree = new QTreeWidget;
        tree->setObjectName(QString::fromLatin1(g.tree));
        tree->setHeaderHidden(true);
        tree->setFrameShape(QFrame::NoFrame);
        new QTreeWidgetItem(tree, {kMenuTreeRoot});
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree] { TreeDblClick(tree); });
        connect(tree, &QTreeWidget::itemExpanded, tree, [](QTreeWidgetItem *i) {
            i->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
        });
        connect(tree, &QTreeWidget::itemCollapsed, tree, [closed](QTreeWidgetItem *i) { i->setIcon(0, closed); });
        ZCDHMain->addGroup(QString::fromLatin1(g.name), QString::fromUtf8(g.caption), tree);
        TfrmNavFrame *page = CreateNavFrame(QString::fromLatin1(g.pageClass), Panel3);
        page->setObjectName(QString::fromLatin1(g.pageName));
        Panel3->addWidget(page);
        m_pages << page;
    }
    frmframsysmsg1 = m_pages.first();
    // The help page joins the stack after the group pages but not m_pages, so neither page() nor
    // GroupClick reaches it.
    frmFramHelp1 = new TfrmFramHelp(Panel3);
    frmFramHelp1->setObjectName(QStringLiteral("frmFramHelp1"));
    Panel3->addWidget(frmFramHelp1);
    // Connected once the groups and pages exist, because GroupClick reads m_pages at the index it
    // receives.
    connect(ZCDHMain, &TdxNavBar::groupClicked, this, &TfrmGuidForm::GroupClick);

    buildColorMenu();
}

// Finds a group page by its object name, which comes from the pageName column of kGroups. The
// comparison is case sensitive, and an unknown name gives nullptr.
TfrmNavFrame *TfrmGuidForm::page(const QString &name) const
{
    for (TfrmNavFrame *p : m_pages)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

// Brings the window up to date on each show. The menu is mirrored first, which also hides
// separators in the main menu, then come the base class, the pictures, the icons and the saved
// colours. Last, the front desk group is removed if its menu is absent or hidden.
void TfrmGuidForm::FormShow()
{
    QWidget *main = tileMainWindow();
    // 1. The menu into the side panel's tree and the first group's tree; separators and empty
    // submenus leave the main menu here.
    for (QTreeWidget *tree : {suiMunuTree, ZCDHMain->groupTree(0)}) {
        QTreeWidgetItem *root = tree->topLevelItem(0);
        // takeChildren passes ownership of the nodes to the caller, so they are deleted here. The
        // root itself stays and is filled again.
        qDeleteAll(root->takeChildren());
        MirrorMainMenu(main, root);
        root->setExpanded(true);
    }
    MainForm->setTabText(0, QStringLiteral("我的工作台"));
    // 2.
    TfrmRootMDI::FormShow();
    Panel3->setCurrentWidget(frmframsysmsg1);
    // 3. to 5.
    LoadBannerPictures();
    // The list must start empty, because LoadGroupIcon uses its size to choose the group. Without
    // this, the icons of a second show would be numbered on from the first.
    suiImageList1.clear();
    for (const QString &f : iconFiles(QStringLiteral("image/Dico")))
        LoadGroupIcon(f);
    imgAction.clear();
    for (const QString &f : iconFiles(QStringLiteral("image/DTico")))
        LoadActionIcon(f);
    // 6.
    ApplySavedColors();
    // 7. Without the front desk its group goes too.
    QAction *qt = main ? FindMenuItem(main, QStringLiteral("NQT")) : nullptr;
    if (!qt || !qt->isVisible())
        ZCDHMain->setGroupVisible(2, false);
}

namespace {

// The icons of branch and leaf nodes, taken from the style once per mirror: the style decodes
// its pictures anew on every request, which cost more than the rest of a menu of hundreds.
struct NodeIcons {
    QIcon branch = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    QIcon leaf = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
};

// The mirroring rules over one level of menu items; see MirrorMenuToTree.
bool mirrorActions(const QList<QAction *> &actions, QTreeWidgetItem *parent, const NodeIcons &icons = NodeIcons())
{
    bool result = false;
    for (QAction *a : actions) {
        // An item counts as a separator when Qt marks it so or when its caption is a single dash.
        const bool separator = a->isSeparator() || a->text() == QLatin1String("-");
        QMenu *sub = a->menu();
        const bool hasSubItems = sub && !sub->actions().isEmpty();
        QTreeWidgetItem *node = nullptr;
        if (parent && a->isVisible() && !a->text().isEmpty() && !separator) {
            node = new QTreeWidgetItem(parent, {PlainMenuCaption(a->text())});
            // The stored name is what TreeDblClick later passes to ClickMainMenuItem, so the node
            // needs no pointer to the action and cannot outlive it badly.
            node->setData(0, Qt::UserRole, itemName(a));
            node->setIcon(0, hasSubItems ? icons.branch : icons.leaf);
        }
        if (hasSubItems) {
            // A branch that got no node is still walked, so that its separators and empty
            // submenus leave the menu too; nothing of it is placed in the tree.
            if (mirrorActions(sub->actions(), node, icons)) {
                result = true;
            } else {
                // Nothing under it: the submenu leaves the menu and its node the tree.
                a->setVisible(false);
                // The node may be null here, when the branch was hidden or had no parent node, and
                // deleting null does nothing. Otherwise the destructor of the item also detaches
                // it from its parent.
                delete node;
            }
        } else if (separator) {
            a->setVisible(false);
        } else {
            result = true;
        }
    }
    return result;
}

} // namespace

// Mirrors the menu bar under the given node. It returns false when the widget is null or no main
// window, or when the menu holds nothing but separators. As a side effect, separators and submenus
// left without content are hidden in the real menu.
bool TfrmGuidForm::MirrorMainMenu(QWidget *mainWindow, QTreeWidgetItem *parent)
{
    auto *main = qobject_cast<QMainWindow *>(mainWindow);
    return main && mirrorActions(main->menuBar()->actions(), parent);
}

bool TfrmGuidForm::MirrorMenuToTree(QMenu *menu, QTreeWidgetItem *parent)
{
    return menu && mirrorActions(menu->actions(), parent);
}

// Shows the page of a group and rebuilds its tree from the menu as it is now, so items hidden or
// shown since the last click are taken into account. It runs from the bar's signal and can also be
// called directly with an index.
void TfrmGuidForm::GroupClick(int index)
{
    if (index < 0 || index >= int(std::size(kGroups)))
        return;
    const GroupInfo &g = kGroups[index];
    // On a direct call the bar has to follow. Its signals are blocked meanwhile, because
    // setActiveGroup would emit groupClicked and run this method a second time.
    if (ZCDHMain->activeGroup() != index) {
        const QSignalBlocker quiet(ZCDHMain);
        ZCDHMain->setActiveGroup(index);
    }
    Panel3->setCurrentWidget(m_pages.at(index));
    QTreeWidget *tree = ZCDHMain->groupTree(index);
    // Clearing removes the old root as well, so a new one is made at once; FormShow counts on
    // finding it as top-level item 0.
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {kMenuTreeRoot});
    QWidget *main = tileMainWindow();
    if (*g.menu == 0) {
        MirrorMainMenu(main, root);
    } else if (auto *mw = qobject_cast<QMainWindow *>(main)) {
        if (QMenu *m = mw->findChild<QMenu *>(QString::fromLatin1(g.menu)))
            MirrorMenuToTree(m, root);
    }
    root->setExpanded(true);
    MainForm->setTabText(0, QString::fromUtf8(g.tabCaption));
}

// A tile is tied to its command by name alone: its object name is looked up as a menu item. A null
// tile is ignored.
void TfrmGuidForm::Myclick(QWidget *tile)
{
    if (tile)
        ClickMainMenuItem(tile->objectName());
}

// Runs the menu command of a leaf, using the name the mirroring stored in the node. Nodes with
// children are left alone, so a double click on them does no more than expand or collapse.
void TfrmGuidForm::TreeDblClick(QTreeWidget *tree)
{
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || node->childCount() > 0)
        return;
    node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    ClickMainMenuItem(node->data(0, Qt::UserRole).toString());
}

// Sets the normal and hot pictures of the buttons in table order, then the banner. Because the
// first missing file ends the method, the banner picture is reached only when both files of each
// button were found.
void TfrmGuidForm::LoadBannerPictures()
{
    const struct {
        TImageEx *img = nullptr;
        const char *normal = nullptr;
        const char *hot = nullptr;
    } pictures[] = {{imgGS, "NET.png", "NET1.png"}, {imgLT, "bbs.png", "bbs1.png"}, {imgQQ, "QQ.png", "QQ1.png"},
                    {imgHelp, "Help.png", "Help1.png"}, {imgYS, "Color.png", "Color1.png"}};
    for (const auto &p : pictures) {
        const QString normal = FindProgramPath(QStringLiteral("Image/") + QLatin1String(p.normal));
        const QString hot = FindProgramPath(QStringLiteral("Image/") + QLatin1String(p.hot));
        if (normal.isEmpty() || hot.isEmpty())
            return;   // a missing picture stops the loading; the rest stay as they were
        p.img->setPicture(QPixmap(normal));
        p.img->setHotPicture(QPixmap(hot));
    }
    const QString top = FindProgramPath(QStringLiteral("Image/MainTop.jpg"));
    if (!top.isEmpty())
        imgBanner->setPixmap(QPixmap(top));
}

// The icon goes to the group whose index equals the number of icons accepted before it, not the
// number of files seen. If the second of three files has the wrong height, the third one becomes
// the icon of group 1. Icons beyond the last group stay in the list without being shown on the
// bar.
void TfrmGuidForm::LoadGroupIcon(const QString &fileName)
{
    const QPixmap pixmap(fileName);
    if (pixmap.isNull() || pixmap.height() != GroupIconHeight)
        return;
    suiImageList1 << QIcon(pixmap);
    const int index = suiImageList1.size() - 1;
    if (index < ZCDHMain->groupCount())
        ZCDHMain->setGroupIcon(index, suiImageList1.last());
}

void TfrmGuidForm::LoadActionIcon(const QString &fileName)
{
    const QPixmap pixmap(fileName);
    if (!pixmap.isNull() && pixmap.height() == ActionIconHeight)
        imgAction << QIcon(pixmap);
}

// Reads the tile and bar settings and applies them to the page background and the bar. FormShow
// calls it, and so does runColorEntry after a colour was written, so the screen shows what is
// stored.
void TfrmGuidForm::ApplySavedColors()
{
    const TileColors tiles = ReadTileColors();
    const QColor back = StringToColor(tiles.MainForm);
    MainForm->setStyleSheet(QStringLiteral("QTabWidget#MainForm > QWidget, QWidget#TabSheet1 { background: %1; }")
                                .arg((back.isValid() ? back : QColor(Qt::white)).name()));
    const NavBarColors nav = ReadNavBarColors();
    // The collapsed state comes from the settings too, so each call puts a bar that was toggled by
    // hand back to its stored state.
    ZCDHMain->setCollapsed(nav.ZCDHForm);
    // An unset or unreadable colour may stay invalid in these fields; applyStyle puts its default
    // in place. The fields take effect with that call, which therefore has to come last.
    ZCDHMain->TitleColor1 = StringToColor(nav.TitleColor1);
    ZCDHMain->TitleColor2 = StringToColor(nav.TitleColor2);
    ZCDHMain->ButtonColor1 = StringToColor(nav.ButtonColor1);
    ZCDHMain->ButtonColor2 = StringToColor(nav.ButtonColor2);
    ZCDHMain->HotButtonColor1 = StringToColor(nav.HotButtonColor1);
    ZCDHMain->HotButtonColor2 = StringToColor(nav.HotButtonColor2);
    ZCDHMain->HitButtonColor1 = StringToColor(nav.HitButtonColor1);
    ZCDHMain->HitButtonColor2 = StringToColor(nav.HitButtonColor2);
    ZCDHMain->applyStyle();
}

// ---- colour menu

TfrmGuidForm::ColorChooser TfrmGuidForm::setColorChooser(ColorChooser chooser)
{
    ColorChooser previous = std::move(colorChooser());
    colorChooser() = std::move(chooser);
    return previous;
}

TfrmGuidForm::PictureChooser TfrmGuidForm::setPictureChooser(PictureChooser chooser)
{
    PictureChooser previous = std::move(pictureChooser());
    pictureChooser() = std::move(chooser);
    return previous;
}

void TfrmGuidForm::buildColorMenu()
{
    pmColor = new QMenu(this);
    pmColor->setObjectName(QStringLiteral("pmColor"));
    // Creates an entry and connects it to runColorEntry. The name is captured by value because the
    // handler runs long after this method has returned. The action is returned so that the caller
    // can still change it.
    auto add = [this](QMenu *menu, const QString &name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, name] { runColorEntry(name); });
        return a;
    };
    for (const ColorEntry &e : kTileColorEntries)
        add(pmColor, QString::fromLatin1(e.name), QString::fromUtf8(e.caption));
    pmColor->addSeparator();
    add(pmColor, QStringLiteral("NMainFormColor"), QStringLiteral("导航窗体背景颜色"));
    QMenu *nav = pmColor->addMenu(QStringLiteral("左侧导航栏颜色设置"));
    nav->setObjectName(QStringLiteral("NZCDHColor"));
    for (const ColorEntry &e : kNavBarColorEntries) {
        QMenu *sub = nav->addMenu(QString::fromUtf8(e.caption));
        sub->setObjectName(QString::fromLatin1(e.name));
        add(sub, QString::fromLatin1(e.name) + QStringLiteral("1"), QStringLiteral("渐变开始颜色"));
        add(sub, QString::fromLatin1(e.name) + QStringLiteral("2"), QStringLiteral("渐变结束颜色"));
    }
    add(pmColor, QStringLiteral("NZCDHForm"), QStringLiteral("左侧导航栏默认最小化"));
    add(pmColor, QStringLiteral("NMainShowFlag"), QStringLiteral("窗体是否默认自动组合？"));
    pmColor->addSeparator();
    add(pmColor, QStringLiteral("NBannerButtons"), QStringLiteral("广告栏按钮图替换"));
    add(pmColor, QStringLiteral("NBannerPicture"), QStringLiteral("广告栏图片替换"))->setVisible(false);
}

// Lets the user pick a colour, starting from the stored one, and writes the result to the
// configuration file. Cancelling writes as well: white or black replaces the stored colour,
// depending on the flag. Applying the new colour is left to the caller.
void TfrmGuidForm::colorEntry(const QString &section, const QString &key, bool whiteWhenCancelled)
{
    QColor color = chooseColor(StringToColor(IniReadString(configIniPath(), section, key)));
    if (!color.isValid())
        color = whiteWhenCancelled ? QColor(Qt::white) : QColor(Qt::black);
    IniWriteString(configIniPath(), section, key, ColorToString(color));
}

// Dispatches a colour menu entry by its name. The tile table is tried first, then the bar table,
// then the entries with their own handling; a name found nowhere does nothing.
void TfrmGuidForm::runColorEntry(const QString &name)
{
    const QString ini = configIniPath();
    for (const ColorEntry &e : kTileColorEntries) {
        // The whole name is compared, so N1 does not also catch N10.
        if (name == QLatin1String(e.name)) {
            colorEntry(QString::fromLatin1(e.section), QString::fromLatin1(e.key), e.white);
            // The root page takes the colours now, the other pages when next created.
            ApplyTileLayout(frmframsysmsg1->ImageFolder(), frmframsysmsg1->dtxTile1);
            return;
        }
    }
    for (const ColorEntry &e : kNavBarColorEntries) {
        const QString base = QString::fromLatin1(e.name);
        // The last character selects the gradient end and is carried over to the key.
        // NHotButtonColor2 matches the row NHotButtonColor and writes HotButtonColor2 in section
        // ZCDHColor.
        if (name == base + QLatin1String("1") || name == base + QLatin1String("2")) {
            colorEntry(QString::fromLatin1(e.section), QString::fromLatin1(e.key) + name.right(1), false);
            ApplySavedColors();
            return;
        }
    }
    if (name == QLatin1String("NMainFormColor")) {
        colorEntry(ini::TileColorSection, QStringLiteral("MainForm"), true);
        ApplySavedColors();
    } else if (name == QLatin1String("NZCDHForm")) {
        const bool yes = AskYesNo(QStringLiteral("是否确定默认最小化左侧菜单导航栏？"), QStringLiteral("询问"), QMessageBox::Question);
        IniWriteString(ini, ini::NavBarColorSection, QStringLiteral("ZCDHForm"), yes ? QStringLiteral("True") : QStringLiteral("False"));
        // The answer takes effect at once as well as being stored for the next start.
        ZCDHMain->setCollapsed(yes);
    } else if (name == QLatin1String("NMainShowFlag")) {
        const bool yes = AskYesNo(QStringLiteral("是否确定打开软件默认组合窗体界面？"), QStringLiteral("询问"), QMessageBox::Question);
        IniWriteString(ini, QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"), yes ? QStringLiteral("True") : QStringLiteral("False"));
    } else if (name == QLatin1String("NBannerButtons")) {
        LoadBannerPictures();
    } else if (name == QLatin1String("NBannerPicture")) {
        replaceBanner();
    }
}

// Replaces the banner file with a picture chosen by the user, converted to JPEG, and reloads the
// banner. An empty file name means the choice was cancelled. Each failure returns early and leaves
// the current banner file as it was.
void TfrmGuidForm::replaceBanner()
{
    const QString file = pictureChooser() ? pictureChooser()()
                                          : QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                                         QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
    if (file.isEmpty())
        return;
    QString folder = FindProgramPath(QStringLiteral("image"));
    if (folder.isEmpty())
        folder = programFolder(QStringLiteral("Image"));
    // An existing banner file is overwritten under the path it was found at; a new name in the
    // image folder is used when there is none yet.
    QString target = FindProgramPath(QStringLiteral("image/MainTop.Jpg"));
    if (target.isEmpty())
        target = folder + QStringLiteral("/MainTop.jpg");
    // The old banner stays when the new picture cannot be read or written.
    const QImage picture(file);
    if (picture.isNull())
        return;
    // The temporary file lies beside the target, which keeps the later rename within one folder.
    const QString temporary = target + QStringLiteral(".new");
    // The format is given explicitly because the suffix .new tells Qt nothing about it.
    if (!picture.save(temporary, "JPG"))
        return;
    // One step replaces the old picture with the new: never a moment without either.
    std::error_code failed;
    // With an error code argument, rename reports a failure there instead of throwing. An existing
    // target file is replaced.
    std::filesystem::rename(temporary.toStdString(), target.toStdString(), failed);
    if (failed) {
        // Without this, a failed rename would leave the .new file lying in the image folder.
        QFile::remove(temporary);
        return;
    }
    LoadBannerPictures();
}

// ---- registration

void registerHomeForms(FormRegistry &registry)
{
    registerFormClass<TfrmGuidForm>(registry, QStringLiteral("TfrmGuidForm"));
    registerFormClass<TfrmMainDock>(registry, QStringLiteral("TfrmMainDock"));
}

} // namespace tavro::core

#include "tavro/core/moc_guidform.cpp"
