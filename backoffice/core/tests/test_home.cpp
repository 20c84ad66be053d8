#include "rightsfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/guidform.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/usererror.h"
#include "tavro/core/maindock.h"
#include "tavro/core/mainform.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/navframes.h"
#include "tavro/core/tiles.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/test/programfolder.h"
#include "tavro/test/waits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QScopeGuard>
#include <QChart>
#include <QLineSeries>
#include <QSet>
#include <QValueAxis>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <utility>

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// A form standing in for a report of another library, recording what it was opened with.
class StubReport : public QWidget {
public:
    explicit StubReport(const FormCreateArgs &args) : handed(args.filterWhere)
    {
        types = new QComboBox(this);
        types->setObjectName(QStringLiteral("suicmbOrderType"));
        types->setEditable(true);
        auto *query = new QPushButton(this);
        query->setObjectName(QStringLiteral("suiBtQuery"));
        QObject::connect(query, &QPushButton::clicked, this, [this] {
            // The report's first query takes the condition it was handed.
            condition = std::exchange(handed, QString());
            ++queries;
        });
    }
    QComboBox *types = nullptr;
    QString handed;
    QString condition;
    int queries = 0;
};

// The main window of the program over a test account set, with the home page and dashboard
// registered as the program registers them; operators and rights of RightsFixture.
class HomeTest : public coretest::RightsFixture {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    void SetUp() override
    {
        RightsFixture::SetUp();
        if (IsSkipped())
            return;
        QFile::remove(configIniPath());
        // The pictures the build drew for the program.
        const QString image = programHome() + QStringLiteral("/Image");
        if (!QFileInfo::exists(image))
            QFile::link(tavro::test::besideProgram(TAVRO_IMAGE_HOME "/Image"), image);
        loadShippedModules();   // the module SQL every account set ships
        registerHomeForms(formRegistry());
        grant("01", "90004", {"01"});   // op1 may see the turnover
        grant("01", "90003", {"01"});   // and the business overview
    }

    void TearDown() override
    {
        main.reset();
        pumpEvents();
        formRegistry().unregisterForm(QStringLiteral("TfrmGuidForm"));
        formRegistry().unregisterForm(QStringLiteral("TfrmMainDock"));
        formRegistry().unregisterForm(QStringLiteral("TfrmQryAllOrderMsg"));
        QFile::remove(configIniPath());
        RightsFixture::TearDown();
    }

    // Shown as the program shows it after a login: home page and dashboard open.
    TfrmMain &showMain()
    {
        Login().CurrentAccountName = QStringLiteral("测试帐套");
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        pumpEvents();
        return *main;
    }

    TfrmGuidForm *home() const { return findForm<TfrmGuidForm>(QStringLiteral("frmGuidForm")); }
    TfrmMainDock *dock() const { return findForm<TfrmMainDock>(QStringLiteral("frmMainDock")); }

    template <class F> F *findForm(const QString &name) const
    {
        return main ? main->findChild<F *>(name) : nullptr;
    }

    QAction *item(const QString &key) const { return FindMenuItem(main.get(), key); }

    // Warehouse deliveries (number, date, in/out type, amount, approved flag) in the shipped table.
    void addDeliveries(const QList<QVariantList> &rows)
    {
        for (const QVariantList &r : rows)
            db().exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, InOutTypeNo, Amount, CheckFlag) VALUES (?,?,?,?,?)"), r);
    }

    std::unique_ptr<TfrmMain> main;
};

QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// ---------------------------------------------------------------- home page and menu

TEST_P(HomeTest, HomePageAndDashboardOpenWithTheMainWindowAndThroughTheirCommands)
{
    loginOp1();
    showMain();
    ASSERT_NE(home(), nullptr);
    ASSERT_NE(dock(), nullptr);
    EXPECT_EQ(home()->windowTitle(), QStringLiteral("导航窗体"));
    EXPECT_EQ(dock()->windowTitle(), QStringLiteral("简易桌面"));
    // Closed, each comes back through its menu command for a plain operator.
    CloseForm(home());
    CloseForm(dock());
    pumpEvents();
    ASSERT_EQ(home(), nullptr);
    EXPECT_TRUE(main->suiMainMenu1->click(QStringLiteral("N62")));
    EXPECT_TRUE(main->suiMainMenu1->click(QStringLiteral("N227")));
    pumpEvents();
    ASSERT_NE(home(), nullptr);
    ASSERT_NE(dock(), nullptr);
    EXPECT_FALSE(home()->isHidden());
    EXPECT_FALSE(dock()->isHidden());
}

TEST_P(HomeTest, MirroringHidesSeparatorOnlySubmenusButKeepsMerelyInvisibleOnes)
{
    loginAdmin();
    TfrmMain &m = showMain();
    CloseForm(home());
    pumpEvents();
    // Two extra branches of the help menu: one of separators only, one whose entry is hidden.
    QMenu *help = m.suiMainMenu1->menu(QStringLiteral("NHelp"));
    QMenu *separators = help->addMenu(QStringLiteral("分隔"));
    separators->setObjectName(QStringLiteral("TestSeparators"));
    separators->addSeparator();
    separators->addSeparator();
    QMenu *hidden = help->addMenu(QStringLiteral("隐藏"));
    hidden->setObjectName(QStringLiteral("TestHidden"));
    hidden->addAction(QStringLiteral("看不见"))->setVisible(false);
    ASSERT_TRUE(separators->menuAction()->isVisible());

    m.suiMainMenu1->click(QStringLiteral("N62"));
    pumpEvents();
    ASSERT_NE(home(), nullptr);
    EXPECT_FALSE(separators->menuAction()->isVisible());
    EXPECT_TRUE(hidden->menuAction()->isVisible());
    for (QAction *a : help->actions())
        if (a->isSeparator())
            EXPECT_FALSE(a->isVisible());
    // The trees hold visible items only: the hidden entry and the separators are not there.
    QTreeWidgetItem *root = home()->suiMunuTree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("菜单树"));
    EXPECT_TRUE(childTexts(root).contains(QStringLiteral("资料管理")));
    QTreeWidgetItem *helpNode = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("NHelp"))
            helpNode = root->child(i);
    ASSERT_NE(helpNode, nullptr);
    EXPECT_FALSE(childTexts(helpNode).contains(QStringLiteral("分隔")));
    EXPECT_TRUE(childTexts(helpNode).contains(QStringLiteral("隐藏")));
}

TEST_P(HomeTest, GroupsShowTheirPageAndMirrorTheirMenuBranch)
{
    loginAdmin();
    showMain();
    TfrmGuidForm *h = home();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->ZCDHMain->groupCount(), 13);
    EXPECT_EQ(h->Panel3->currentWidget(), h->frmframsysmsg1);
    h->GroupClick(5);   // 仓库管理
    EXPECT_EQ(h->Panel3->currentWidget()->objectName(), QStringLiteral("frmFramCK1"));
    EXPECT_EQ(h->MainForm->tabText(0), QStringLiteral("仓库管理-图形导航"));
    QTreeWidgetItem *root = h->ZCDHMain->groupTree(5)->topLevelItem(0);
    EXPECT_TRUE(childTexts(root).contains(QStringLiteral("盘点管理")));
    // A leaf double-clicked runs its command; a branch does nothing.
    QTreeWidgetItem *branch = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->childCount() > 0)
            branch = root->child(i);
    ASSERT_NE(branch, nullptr);
    int triggered = 0;
    QObject::connect(item(QStringLiteral("NCKCheck")), &QAction::triggered, [&] { ++triggered; });
    h->ZCDHMain->groupTree(5)->setCurrentItem(branch);
    h->TreeDblClick(h->ZCDHMain->groupTree(5));
    QTreeWidgetItem *leaf = nullptr;
    branch = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("N72"))
            branch = root->child(i);
    ASSERT_NE(branch, nullptr);
    for (int i = 0; i < branch->childCount(); ++i)
        if (branch->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("NCKCheck"))
            leaf = branch->child(i);
    ASSERT_NE(leaf, nullptr);
    h->ZCDHMain->groupTree(5)->setCurrentItem(leaf);
    h->TreeDblClick(h->ZCDHMain->groupTree(5));
    // The command exists but its form is another library's: the menu decides what runs.
    EXPECT_EQ(triggered, item(QStringLiteral("NCKCheck"))->isEnabled() ? 1 : 0);
}

TEST_P(HomeTest, FrontDeskGroupAndTilesFollowTheMenu)
{
    loginAdmin();
    Login().AccPosFlag = false;
    showMain();
    EXPECT_FALSE(item(QStringLiteral("NQT"))->isVisible());
    EXPECT_FALSE(home()->ZCDHMain->groupVisible(2));
    EXPECT_TRUE(home()->frmframsysmsg1->tile(QStringLiteral("nqt"))->isHidden());
    main.reset();
    pumpEvents();
    Login().AccPosFlag = true;
    showMain();
    EXPECT_TRUE(home()->ZCDHMain->groupVisible(2));
    EXPECT_FALSE(home()->frmframsysmsg1->tile(QStringLiteral("nqt"))->isHidden());
}

// ---------------------------------------------------------------- tiles

TEST_P(HomeTest, TilesMirrorAndClickTheirMenuItemWhateverTheLetterCase)
{
    loginAdmin();
    Login().AccPosFlag = true;   // the front desk offered, so its tile clicks
    showMain();
    TdxTileItem *nqt = home()->frmframsysmsg1->tile(QStringLiteral("nqt"));
    ASSERT_NE(nqt, nullptr);
    EXPECT_EQ(nqt->Caption(), QStringLiteral("前台管理"));
    EXPECT_EQ(home()->frmframsysmsg1->tile(QStringLiteral("Nwl"))->Caption(), QStringLiteral("网络营销"));
    // The section headings keep their design captions.
    EXPECT_EQ(home()->frmframsysmsg1->tile(QStringLiteral("acJBJXC"))->Caption(), QStringLiteral("进销存"));

    // A command tile named in another case clicks its item.
    TdxTileControl control;
    TdxTileItem *tile = control.addItem(QStringLiteral("nqt"), QStringLiteral("设计"), 0);
    TdxTileItem *supplier = control.addItem(QStringLiteral("njbsupplier"), QStringLiteral("设计"), 0);
    ApplyTileLayout(QStringLiteral("ZDH"), &control);
    EXPECT_EQ(tile->Caption(), QStringLiteral("前台管理"));
    // How often a click on the tile triggers its menu item.
    const auto clicksOf = [&](TdxTileItem *t, const QString &key) {
        int n = 0;
        const QMetaObject::Connection counted = QObject::connect(item(key), &QAction::triggered, [&] { ++n; });
        control.clickItem(t);
        QObject::disconnect(counted);
        return n;
    };
    EXPECT_EQ(clicksOf(tile, QStringLiteral("NQT")), 1);
    item(QStringLiteral("NJBSupplier"))->setVisible(false);
    ApplyTileLayout(QStringLiteral("ZDH"), &control);
    EXPECT_TRUE(supplier->isHidden());

    // A command the program does not offer (its menu item disabled) gives a disabled tile that
    // clicks nothing; offered again, the tile works again.
    item(QStringLiteral("NJBSupplier"))->setVisible(true);
    item(QStringLiteral("NJBSupplier"))->setEnabled(false);
    ApplyTileLayout(QStringLiteral("ZDH"), &control);
    EXPECT_FALSE(supplier->isHidden());
    EXPECT_FALSE(supplier->isEnabled());
    EXPECT_EQ(clicksOf(supplier, QStringLiteral("NJBSupplier")), 0);
    item(QStringLiteral("NJBSupplier"))->setEnabled(true);
    ApplyTileLayout(QStringLiteral("ZDH"), &control);
    EXPECT_TRUE(supplier->isEnabled());
    EXPECT_TRUE(tile->isEnabled());
}

TEST_P(HomeTest, UnknownTileKeepsItsDesignAndDoesNothing)
{
    loginAdmin();
    showMain();
    TdxTileControl control;
    TdxTileItem *tile = control.addItem(QStringLiteral("NoSuchItem"), QStringLiteral("设计标题"), 0);
    ApplyTileLayout(QStringLiteral("ZDH"), &control);
    EXPECT_EQ(tile->Caption(), QStringLiteral("设计标题"));
    EXPECT_FALSE(tile->isHidden());
    EXPECT_FALSE(tile->isEnabled());   // shown as a heading, not as a command
    EXPECT_FALSE(tile->OnClick);
    const int before = main->MDIClient->subWindowList().size();
    control.clickItem(tile);
    pumpEvents();
    EXPECT_EQ(main->MDIClient->subWindowList().size(), before);
    EXPECT_FALSE(ClickMainMenuItem(QStringLiteral("NoSuchItem")));
}

TEST_P(HomeTest, DrillDownPageIsCreatedOnceAndShown)
{
    loginAdmin();
    showMain();
    TfrmNavFrame *root = home()->frmframsysmsg1;
    TdxTileItem *jb = root->tile(QStringLiteral("NJB"));
    ASSERT_NE(jb, nullptr);
    EXPECT_FALSE(jb->DetailCaption.isEmpty());
    root->dtxTile1->clickItem(jb);
    QWidget *page = jb->DetailPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("NJBDetailControl"));
    EXPECT_EQ(root->dtxTile1->ActiveDetail(), page);
    root->dtxTile1->closeDetail();
    root->dtxTile1->clickItem(jb);
    EXPECT_EQ(jb->DetailPage(), page);
    EXPECT_EQ(root->DetailFramesCreated(), 1);
    // The sub-page's tiles mirror the menu as well.
    auto *sub = qobject_cast<TfrmNavFrame *>(page);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->tile(QStringLiteral("NJBSupplier"))->Caption(), QStringLiteral("供应商资料"));
}

TEST_P(HomeTest, EveryTileHasItsPicture)
{
    for (const NavPageInfo &page : navPages()) {
        TfrmNavFrame frame(QString::fromLatin1(page.className));
        const QList<TdxTileItem *> tiles = frame.dtxTile1->Items();
        for (TdxTileItem *t : tiles)
            EXPECT_FALSE(t->Glyph().isNull()) << page.className << " " << qPrintable(t->objectName());
    }
    // Folders are found whatever their letter case and slash direction.
    EXPECT_FALSE(FindProgramPath(QStringLiteral("image\\dico")).isEmpty());
    EXPECT_FALSE(FindProgramPath(QStringLiteral("IMAGE/DTico")).isEmpty());
    EXPECT_FALSE(FindProgramPath(QStringLiteral("image\\jbzl\\qtzl\\QYZL\\0.PNG")).isEmpty());
    EXPECT_TRUE(FindProgramPath(QStringLiteral("image/none")).isEmpty());
}

// A page built again shows a tile picture that was replaced on disk since, and the same picture
// while the file stays as it was.
TEST_P(HomeTest, ATilePictureReplacedOnDiskShowsOnTheNextPage)
{
    const NavPageInfo &page = navPages().front();
    const QString folderName = QString::fromLatin1(page.imageFolder);
    // A folder of the program's own: each entry links to the build's, the page's pictures are
    // copies this test may replace.
    const QString image = programHome() + QStringLiteral("/Image");
    const QString built = tavro::test::besideProgram(TAVRO_IMAGE_HOME "/Image");
    QFile::remove(image);
    QDir(image).removeRecursively();
    const auto restore = qScopeGuard([&] {
        QDir(image).removeRecursively();
        QFile::link(built, image);
    });
    // Each folder on the way to the page's is a real one of links, the page's own holds copies.
    QString mine = image, theirs = built;
    for (const QString &part : QStringList{QString()} + folderName.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!part.isEmpty()) {
            mine += QLatin1Char('/') + part;
            theirs += QLatin1Char('/') + part;
            ASSERT_TRUE(QFile::remove(mine)) << mine.toStdString();
        }
        QDir().mkpath(mine);
        for (const QFileInfo &entry : QDir(theirs).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QFile::link(entry.filePath(), mine + QLatin1Char('/') + entry.fileName());
    }
    const QString copy = mine;
    for (const QFileInfo &png : QDir(theirs).entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
        QFile::remove(copy + QLatin1Char('/') + png.fileName());
        ASSERT_TRUE(QFile::copy(png.filePath(), copy + QLatin1Char('/') + png.fileName()));
    }
    const QString first = copy + QStringLiteral("/0.png");
    ASSERT_TRUE(QFileInfo::exists(first));

    const auto glyphs = [&] {
        TfrmNavFrame frame(QString::fromLatin1(page.className));
        QList<QImage> out;
        for (TdxTileItem *t : frame.dtxTile1->Items())
            out << t->Glyph().toImage();
        return out;
    };
    const QList<QImage> before = glyphs();
    ASSERT_GE(before.size(), 2);
    EXPECT_EQ(glyphs(), before);

    QImage red(before.at(0).size(), QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(red.save(first));
    const QList<QImage> after = glyphs();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.at(0).convertToFormat(QImage::Format_ARGB32), red);
    for (int i = 1; i < after.size(); ++i)
        EXPECT_EQ(after.at(i), before.at(i)) << i;
}

// ---------------------------------------------------------------- colours and settings

TEST_P(HomeTest, ColourEntriesWriteTheirKeysAndTheRootPageTakesThem)
{
    loginAdmin();
    showMain();
    TfrmGuidForm *h = home();
    QColor answer = QColor(0x12, 0x34, 0x56);
    const auto previous = TfrmGuidForm::setColorChooser([&](const QColor &) { return answer; });
    h->runColorEntry(QStringLiteral("N1"));       // 小按钮背景色
    h->runColorEntry(QStringLiteral("N8"));       // 导航图背景色
    h->runColorEntry(QStringLiteral("NTitleColor1"));
    answer = QColor();                            // cancelled
    h->runColorEntry(QStringLiteral("N7"));       // 按钮字体颜色: black
    h->runColorEntry(QStringLiteral("N9"));       // 导航图渐变开始颜色: white
    h->runColorEntry(QStringLiteral("NMainFormColor"));
    TfrmGuidForm::setColorChooser(previous);

    const TileColors tiles = ReadTileColors();
    EXPECT_EQ(StringToColor(tiles.BtOne), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(tiles.BtOne, QStringLiteral("$00563412"));
    EXPECT_EQ(StringToColor(tiles.DHForm1), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(tiles.BtFont, QStringLiteral("clBlack"));
    EXPECT_EQ(tiles.DHForm2, QStringLiteral("clWhite"));
    EXPECT_EQ(tiles.MainForm, QStringLiteral("clWhite"));
    EXPECT_EQ(StringToColor(ReadNavBarColors().TitleColor1), QColor(0x12, 0x34, 0x56));
    TdxTileItem *small = h->frmframsysmsg1->tile(QStringLiteral("NJH"));
    EXPECT_EQ(small->ColorOne, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(small->FontColor, QColor(Qt::black));
    EXPECT_EQ(h->frmframsysmsg1->dtxTile1->FocusColor, QColor(0x12, 0x34, 0x56));
    // Large tiles keep their own colours.
    EXPECT_FALSE(h->frmframsysmsg1->tile(QStringLiteral("acJBJXC"))->ColorOne.isValid());
}

TEST_P(HomeTest, CollapsedNavigationBarAndWindowModeSurviveARestart)
{
    loginAdmin();
    showMain();
    EXPECT_FALSE(home()->ZCDHMain->Collapsed());
    messages.answers = {QMessageBox::Yes, QMessageBox::No};
    home()->runColorEntry(QStringLiteral("NZCDHForm"));
    EXPECT_EQ(messages.shown.value(0).text, QStringLiteral("是否确定默认最小化左侧菜单导航栏？"));
    EXPECT_EQ(messages.shown.value(0).caption, QStringLiteral("询问"));
    EXPECT_TRUE(home()->ZCDHMain->Collapsed());
    home()->runColorEntry(QStringLiteral("NMainShowFlag"));
    EXPECT_EQ(IniReadString(configIniPath(), QStringLiteral("MainForm"), QStringLiteral("MainShowFlag")), QStringLiteral("False"));

    main.reset();
    pumpEvents();
    showMain();
    EXPECT_TRUE(home()->ZCDHMain->Collapsed());
    EXPECT_FALSE(main->tabbedView());
}

TEST_P(HomeTest, BannerLoadsItsPicturesAndTheHoverPictureShowsUnderTheMouse)
{
    loginAdmin();
    showMain();
    TImageEx *gs = home()->imgGS;
    ASSERT_FALSE(gs->Picture().isNull());
    EXPECT_FALSE(home()->imgBanner->pixmap().isNull());
    EXPECT_EQ(home()->suiImageList1.size(), 13);
    const QImage normal = gs->ShownPicture().toImage();
    gs->setActive(true);
    EXPECT_NE(gs->ShownPicture().toImage(), normal);
    EXPECT_EQ(gs->DestRect().topLeft(), QPoint(-2, -2) + QPoint((gs->width() - gs->DestRect().width()) / 2, (gs->height() - gs->DestRect().height()) / 2));
    gs->setActive(false);
    EXPECT_EQ(gs->ShownPicture().toImage(), normal);
    // Without a hover picture the control shows nothing while the mouse is over it.
    TImageEx bare;
    bare.setPicture(gs->Picture());
    bare.setActive(true);
    EXPECT_TRUE(bare.ShownPicture().isNull());
}

// Where nothing can open a banner button's target (this test's desktop has no browser), a click
// tells the operator what to open by hand instead of doing nothing.
TEST_P(HomeTest, BannerButtonsSayWhatToOpenWhereNothingCanOpenIt)
{
    loginAdmin();
    showMain();
    const ShellRunner previous = setShellRunner({});
    const auto restore = qScopeGuard([&] { setShellRunner(previous); });
    const struct {
        TImageEx *button = nullptr;
        QString text;
    } cases[] = {{home()->imgGS, QStringLiteral("没有可以打开公司网站的浏览器，请用浏览器打开网址：\nhttps://www.tavro.cn/")},
                 {home()->imgLT, QStringLiteral("没有可以打开论坛的浏览器，请用浏览器打开网址：\nhttps://bbs.tavro.cn/")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        messages.clear();
        QTest::mouseClick(c.button, Qt::LeftButton, {}, c.button->rect().center());
        pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{c.text});
    }
    // 在线客服 names its address too.
    messages.clear();
    QTest::mouseClick(home()->imgQQ, Qt::LeftButton, {}, home()->imgQQ->rect().center());
    pumpEvents();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("没有可以打开在线客服的浏览器，请用浏览器打开网址：\nhttp")))
        << messages.texts().at(0).toStdString();
}

// The help page holds two hover pictures, each clicking its command, above the read-me document;
// the pictures were read band by band as the page opened.
TEST_P(HomeTest, HelpPageHasTwoHoverPicturesAndTheDocument)
{
    loginAdmin();
    showMain();
    auto *help = qobject_cast<TfrmFramHelp *>(home()->frmFramHelp1);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->findChildren<QLabel *>().size(), 0);
    home()->Panel3->setCurrentWidget(help);
    pumpEvents();
    ASSERT_NE(help->WebBrowser1, nullptr);
    EXPECT_FALSE(help->WebBrowser1->toPlainText().trimmed().isEmpty());
    QStringList opened;
    const ShellRunner previous = setShellRunner([&](const ShellRequest &r) { opened << r.target; });
    const auto restore = qScopeGuard([&] { setShellRunner(previous); });
    for (TImageEx *image : {help->Image1, help->Image2}) {
        SCOPED_TRACE(image->objectName().toStdString());
        ASSERT_FALSE(image->Picture().isNull());
        EXPECT_TRUE(image->IncrementalDisplay);
        EXPECT_EQ(image->PictureGraphic(), TImageEx::Graphic::Other);   // read from a PNG file
        const QImage normal = image->ShownPicture().toImage();
        image->setActive(true);
        EXPECT_NE(image->ShownPicture().toImage(), normal);
        image->setActive(false);
    }
    // 帮助说明: the help pages are not installed in this home, which it says; 在线客服 opens its address.
    messages.clear();
    QTest::mouseClick(help->Image1, Qt::LeftButton, {}, help->Image1->rect().center());
    pumpEvents();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("找不到帮助说明文件："))) << messages.texts().at(0).toStdString();
    QTest::mouseClick(help->Image2, Qt::LeftButton, {}, help->Image2->rect().center());
    pumpEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.at(0).startsWith(QLatin1String("http"))) << opened.at(0).toStdString();
}

// ---- replacing the banner through its pop-up "更换图片": the new picture takes the old one's
// place in one step; a file that is no picture, or a picture that cannot be written, leaves the
// old banner as it was, on disk and on screen.
TEST_P(HomeTest, BannerReplacementKeepsTheOldPictureUntilTheNewOneIsInPlace)
{
    // A folder of the program's own for the pictures, so that the build's pictures stay as drawn:
    // each entry links to the build's, the banner is a copy this test may replace.
    const QString image = programHome() + QStringLiteral("/Image");
    const QString built = tavro::test::besideProgram(TAVRO_IMAGE_HOME "/Image");
    QFile::remove(image);
    QDir(image).removeRecursively();
    QDir().mkpath(image);
    for (const QFileInfo &entry : QDir(built).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("MainTop.jpg"))
            QFile::link(entry.filePath(), image + QLatin1Char('/') + entry.fileName());
    }
    const QString banner = image + QStringLiteral("/MainTop.jpg");
    ASSERT_TRUE(QFile::copy(built + QStringLiteral("/MainTop.jpg"), banner));
    const auto restore = qScopeGuard([&] {
        QDir(image).removeRecursively();
        QFile::link(built, image);
    });
    const auto bytes = [&] {
        QFile f(banner);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = bytes();
    ASSERT_FALSE(original.isEmpty());

    const QString folder = tavro::test::scratchFolder() + QStringLiteral("/banner");
    QDir().mkpath(folder);
    const QString notAPicture = folder + QStringLiteral("/text.jpg");
    {
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }
    const QString red = folder + QStringLiteral("/red.png");
    QImage picture(64, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(red));

    loginAdmin();
    showMain();
    QString chosen;
    const auto previous = TfrmGuidForm::setPictureChooser([&] { return chosen; });
    const auto chooser = qScopeGuard([&] { TfrmGuidForm::setPictureChooser(previous); });
    QAction *change = home()->findChild<QAction *>(QStringLiteral("N118"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), QStringLiteral("更换图片"));
    const QSize shown = home()->imgBanner->pixmap().size();

    struct Case {
        const char *label;
        QString file;
        bool blockWrite;   // a folder where the new picture would be written first
        bool replaced;
    };
    const Case cases[] = {
        {"no picture", notAPicture, false, false},
        {"cannot be written", red, true, false},
        {"chooser cancelled", QString(), false, false},
        {"replaced", red, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        chosen = c.file;
        if (c.blockWrite)
            QDir().mkpath(banner + QStringLiteral(".new"));
        change->trigger();
        pumpEvents();
        if (c.blockWrite)
            QDir(banner + QStringLiteral(".new")).removeRecursively();
        EXPECT_FALSE(QFileInfo::exists(banner + QStringLiteral(".new")));
        const QImage stored(banner);
        if (!c.replaced) {
            EXPECT_EQ(bytes(), original);
            EXPECT_EQ(home()->imgBanner->pixmap().size(), shown);
            continue;
        }
        ASSERT_EQ(stored.size(), QSize(64, 16));
        EXPECT_GT(qRed(stored.pixel(8, 8)), 200);
        EXPECT_EQ(home()->imgBanner->pixmap().size(), QSize(64, 16));
    }
}

// ---------------------------------------------------------------- dashboard

TEST_P(HomeTest, ChartGroupAndOverviewNeedTheirRights)
{
    loginOp11();
    showMain();
    ASSERT_NE(dock(), nullptr);
    EXPECT_TRUE(dock()->dxLayoutGroup2->isHidden());
    EXPECT_EQ(dock()->cxListView5->topLevelItemCount(), 0);
    main.reset();
    pumpEvents();
    loginOp1();
    showMain();
    EXPECT_FALSE(dock()->dxLayoutGroup2->isHidden());
    // Without the front desk only the five back-office rows.
    ASSERT_EQ(dock()->cxListView5->topLevelItemCount(), 5);
    EXPECT_EQ(dock()->cxListView5->topLevelItem(0)->text(0), QStringLiteral("销售总件数为："));
    EXPECT_EQ(dock()->cxListView5->topLevelItem(0)->text(1), QStringLiteral("0件"));
}

TEST_P(HomeTest, MemosAndNoticesOfThePeriodAndTheirClicks)
{
    db().exec(QStringLiteral("INSERT INTO FZMemory (FZMemoryNo, Operator, OperatorNo, MemoryDate, ExcutDate, MemoryContent, ExcuteFlag) VALUES "
                             "('M1', '张三', '01', GetDate(), GetDate(), '给供应商回电', '0'), "
                             "('M2', '张三', '03', GetDate(), GetDate(), '同名的另一位', '0'), "
                             "('M3', '张三', '01', GetDate(), GetDate(), '已办', '1')"));
    db().exec(QStringLiteral("INSERT INTO FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheManNo, AfficheSubject) VALUES "
                             "('A1', GetDate(), '管理员', '900', '盘点通知'), ('A2', ?, '管理员', '900', '旧通知')"),
              Params{QDateTime::currentDateTime().addDays(-40)});
    loginOp1();
    showMain();
    TfrmMainDock *d = dock();
    ASSERT_EQ(d->cxListView3->topLevelItemCount(), 1);
    EXPECT_EQ(d->cxListView3->topLevelItem(0)->text(1), QStringLiteral("给供应商回电"));
    ASSERT_EQ(d->cxListView2->topLevelItemCount(), 1);
    EXPECT_EQ(d->cxListView2->topLevelItem(0)->text(0), QStringLiteral("管理员"));
    EXPECT_EQ(d->cxListView2->topLevelItem(0)->text(1), QStringLiteral("盘点通知"));

    // A row opens its list filtered on it, owned by the dashboard.
    bool filtered = false;
    formRegistry().registerForm(QStringLiteral("TfrmFZMemory"), [&](const FormCreateArgs &args) -> QWidget * {
        filtered = args.filterWhere == QStringLiteral(" FZMemoryNo='M1'");
        return new QWidget;
    });
    d->cxListView3->setCurrentItem(d->cxListView3->topLevelItem(0));
    d->cxListView3Click();
    pumpEvents();
    EXPECT_TRUE(filtered);
    QWidget *memoList = formRegistry().slot(QStringLiteral("TfrmFZMemory"));
    ASSERT_NE(memoList, nullptr);
    CloseForm(d);
    pumpEvents();
    EXPECT_EQ(formRegistry().slot(QStringLiteral("TfrmFZMemory")), nullptr);
    formRegistry().unregisterForm(QStringLiteral("TfrmFZMemory"));
}

// An empty turnover chart labels its value axis with distinct whole numbers.
TEST_P(HomeTest, AnEmptyTurnoverChartHasDistinctAxisLabels)
{
    loginOp1();
    showMain();
    QChart *chart = dock()->LineSeries1->chart();
    ASSERT_NE(chart, nullptr);
    const QList<QAbstractAxis *> axes = chart->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto *y = qobject_cast<QValueAxis *>(axes.first());
    ASSERT_NE(y, nullptr);
    QStringList labels;
    for (int i = 0; i < y->tickCount(); ++i)
        labels << QString::asprintf(qPrintable(y->labelFormat()), y->min() + (y->max() - y->min()) * i / (y->tickCount() - 1));
    EXPECT_EQ(QSet<QString>(labels.cbegin(), labels.cend()).size(), labels.size()) << labels.join(QLatin1Char(',')).toStdString();
}

TEST_P(HomeTest, StockAlertsCountVariantsOutsideTheirLimits)
{
    // Goods G1 in store S1: black/M is limited to 5..8 with 2 in stock (short), black/L to 1..3
    // with 6 (over), white/M to 0..0 (no limit) with 50; G1 red/M is short with no stock row.
    db().exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1', 'S1', '总仓')"));
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) VALUES ('G1', 'G1', '衬衫')"));
    const QList<QVariantList> limits{{"BK", "M", 5.0, 8.0}, {"BK", "L", 1.0, 3.0}, {"WH", "M", 0.0, 0.0}, {"RD", "M", 2.0, 0.0}};
    for (const QVariantList &l : limits)
        db().exec(QStringLiteral("INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage) VALUES ('G1','S1',?,?,?,?)"), l);
    for (const QVariantList &q : QList<QVariantList>{{"BK", "M", 2.0}, {"BK", "L", 6.0}, {"WH", "M", 50.0}})
        db().exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G1','S1',?,?,?)"), q);
    loginOp1();
    showMain();
    QStringList rows;
    for (int i = 0; i < dock()->cxListView2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = dock()->cxListView2->topLevelItem(i);
        rows << it->text(0) + it->text(1) + QLatin1Char('|') + it->text(2);
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("短缺商品(2)个|lack"))) << rows.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("积压商品(1)个|Over"))) << rows.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char(',')).toStdString();

    // What an administrator leaves at the end of the alerts' texts (a change note, a ';', both, a
    // block comment) is no part of the count round them: 刷新 counts the same.
    const QString keys[] = {QStringLiteral("SQLQryCKGoodsLack"), QStringLiteral("SQLQryCKGoodsAlarm")};
    QString shipped[2];
    for (int k = 0; k < 2; ++k)
        shipped[k] = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{keys[k]}).toString();
    for (const char *ending : {"\n-- 2026-12-17 14:30 改：加条码", ";", ";\n-- 2026-12-17 14:30 改：加条码\n", "\n/* 改：加条码 */"}) {
        for (int k = 0; k < 2; ++k)
            db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"), Params{shipped[k] + QString::fromUtf8(ending), keys[k]});
        messages.clear();
        QTest::mouseClick(dock()->findChild<QPushButton *>(QStringLiteral("cxButton5")), Qt::LeftButton);
        pumpEvents();
        QStringList counted;
        for (int i = 0; i < dock()->cxListView2->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = dock()->cxListView2->topLevelItem(i);
            counted << it->text(0) + it->text(1) + QLatin1Char('|') + it->text(2);
        }
        EXPECT_TRUE(counted.contains(QStringLiteral("短缺商品(2)个|lack"))) << ending << counted.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(counted.contains(QStringLiteral("积压商品(1)个|Over"))) << ending << counted.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(messages.texts().isEmpty()) << ending << messages.texts().join(QLatin1Char(',')).toStdString();
    }

    // Without the alarm's module SQL the dashboard says so instead of showing no alert.
    db().exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataNo='SQLQryCKGoodsAlarm'"));
    messages.clear();
    QTest::mouseClick(dock()->findChild<QPushButton *>(QStringLiteral("cxButton5")), Qt::LeftButton);
    pumpEvents();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("该模块没有SQL语句！"))) << messages.texts().join(QLatin1Char(',')).toStdString();
}

TEST_P(HomeTest, PendingDocumentRowOpensTheAllDocumentsReportOnItsType)
{
    // Unapproved documents of two kinds, read through the shipped view of all documents.
    const QDateTime now = GetServerTime();
    for (const auto &[no, flag] : {std::pair{"D1", 0}, {"D2", 0}})
        db().exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, CheckFlag) VALUES (?, ?, ?)"), Params{QString::fromLatin1(no), now, flag});
    for (const auto &[no, flag] : {std::pair{"D3", 0}, {"D4", 1}})
        db().exec(QStringLiteral("INSERT INTO JHOrder (OrderNo, OrderDate, CheckFlag) VALUES (?, ?, ?)"), Params{QString::fromLatin1(no), now, flag});
    formRegistry().registerForm(QStringLiteral("TfrmQryAllOrderMsg"), [](const FormCreateArgs &a) -> QWidget * { return new StubReport(a); });
    loginOp1();
    showMain();
    TfrmMainDock *d = dock();
    ASSERT_EQ(d->cxListView9->topLevelItemCount(), 2);
    EXPECT_EQ(d->cxListView9->topLevelItem(0)->text(0), QStringLiteral("销售发货出库单"));
    EXPECT_EQ(d->cxListView9->topLevelItem(0)->text(1), QStringLiteral("(2)张"));

    d->cxListView9->setCurrentItem(d->cxListView9->topLevelItem(0));
    d->cxListView9Click();
    pumpEvents();
    auto *report = dynamic_cast<StubReport *>(formRegistry().slot(QStringLiteral("TfrmQryAllOrderMsg")));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->types->currentText(), QStringLiteral("销售发货出库单"));
    EXPECT_EQ(report->condition, QStringLiteral(" COALESCE(CheckFlag,0)=0 And OrderType='销售发货出库单'"));
    EXPECT_EQ(report->queries, 1);
    // The condition is a working filter of the view, also for a type with a quote in its name.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_JXCAllOrder WHERE") + report->condition).toInt(), 2);
    // A type with a quote in its name still gives a working filter.
    auto *quoted = new QTreeWidgetItem(d->cxListView9, QStringList{QStringLiteral("O'Brien单"), QStringLiteral("(1)张")});
    d->cxListView9->setCurrentItem(quoted);
    d->cxListView9Click();
    pumpEvents();
    auto *second = dynamic_cast<StubReport *>(formRegistry().slot(QStringLiteral("TfrmQryAllOrderMsg")));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, report);   // the open report was replaced
    EXPECT_EQ(second->condition, QStringLiteral(" COALESCE(CheckFlag,0)=0 And OrderType='O''Brien单'"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_JXCAllOrder WHERE") + second->condition).toInt(), 0);
}

TEST_P(HomeTest, TurnoverCountsApprovedDeliveriesOnFirstLoadAndOnQuery)
{
    const QDateTime today = GetServerTime();
    addDeliveries({{"X1", today, 1, 100.0, 1}, {"X2", today, 2, 30.0, 1}, {"X3", today, 1, 999.0, 0},
                   {"X4", today.addDays(-1), 1, 50.0, 1}, {"X5", today.addDays(-20), 1, 7.0, 1}});
    loginOp1();
    showMain();
    TfrmMainDock *d = dock();
    auto points = [&] {
        QList<double> out;
        for (const QPointF &p : d->LineSeries1->points())
            out << p.y();
        return out;
    };
    ASSERT_EQ(d->dtsReport.rowCount(), 2);
    EXPECT_EQ(d->dtsReport.value(1, QStringLiteral("OrderDate")).toString(), today.date().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(points(), (QList<double>{50.0, 70.0}));
    d->cxButton1Click();
    EXPECT_EQ(points(), (QList<double>{50.0, 70.0}));

    // A typed begin widens the period; an emptied bound is asked for and changes nothing.
    d->dtSBeginDate->clear();
    QTest::keyClicks(d->dtSBeginDate, today.date().addDays(-20).toString(QStringLiteral("yyyy-MM-dd")));
    d->cxButton4->click();
    EXPECT_EQ(points(), (QList<double>{7.0, 50.0, 70.0}));
    d->dtSEndDate->clear();
    messages.clear();
    d->cxButton4->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择开始日期和结束日期！")});
    EXPECT_EQ(points(), (QList<double>{7.0, 50.0, 70.0}));
}

TEST(UpcomingBirthdays, CountFromTodayIntoNextYear)
{
    Dataset cards = coretest::datasetOf({QStringLiteral("CardsCode"), QStringLiteral("HolderNAme"), QStringLiteral("BirhtDate"), QStringLiteral("SendOperator")},
                                        {{"C1", "元旦", QDate(1990, 1, 2), ""},
                                         {"C2", "除夕", QDate(1985, 12, 30), "微信"},
                                         {"C3", "早过", QDate(1980, 12, 1), ""},
                                         {"C4", "闰日", QDate(1992, 2, 29), ""},
                                         {"C5", "无", QVariant(), ""}});
    struct Case {
        QDate today;
        int days;
        QStringList codes;
    };
    const Case cases[] = {
        {QDate(2026, 12, 29), 5, {"C2", "C1"}},   // next year's 2 January is 4 days ahead
        {QDate(2026, 12, 30), 0, {"C2"}},         // 0: today only
        {QDate(2026, 1, 1), 1, {"C1"}},
        {QDate(2027, 2, 27), 2, {"C4"}},          // 29 February on the 28th in a common year
        {QDate(2028, 2, 28), 0, {}},              // and on its own day in a leap year
        {QDate(2028, 2, 29), 0, {"C4"}},
    };
    for (const Case &c : cases) {
        QStringList codes;
        for (const BirthdayRow &b : UpcomingBirthdays(cards, c.today, c.days))
            codes << b.cardsCode;
        EXPECT_EQ(codes, c.codes) << qPrintable(c.today.toString());
    }
    const QList<BirthdayRow> rows = UpcomingBirthdays(cards, QDate(2026, 12, 29), 5);
    EXPECT_TRUE(rows.at(0).weChat);
    EXPECT_FALSE(rows.at(1).weChat);
}

TEST_P(HomeTest, BirthdaysOfMembersAreListedWithTheirKind)
{
    const QDate today = GetServerTime().date();
    db().exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, BirhtDate, SendOperator) VALUES ('V1', 'V1', '王芳', ?, '微信'), ('V2', 'V2', '李雷', ?, ''), ('V3', 'V3', '远', ?, '')"),
              Params{QDateTime(QDate(1990, today.month(), std::min(today.day(), 28)), QTime()), QDateTime(today.addDays(3).addYears(-30), QTime()),
                     QDateTime(today.addDays(40).addYears(-30), QTime())});
    loginOp1();
    Login().AccAlarmBeforeDay = 7;
    showMain();
    QStringList rows;
    for (int i = 0; i < dock()->cxListView2->topLevelItemCount(); ++i)
        rows << dock()->cxListView2->topLevelItem(i)->text(0) + QLatin1Char('|') + dock()->cxListView2->topLevelItem(i)->text(2);
    EXPECT_TRUE(rows.contains(QStringLiteral("普通会员生日:李雷|BH:V2")));
    EXPECT_FALSE(rows.contains(QStringLiteral("普通会员生日:远|BH:V3")));
}

// Pictures of the home page and the dashboard for a person to look at, written to the folder
// named by TAVRO_SCREENSHOTS (nothing is written without it).
TEST_P(HomeTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("TAVRO_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TAVRO_SCREENSHOTS not set";
    db().exec(QStringLiteral("INSERT INTO FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheManNo, AfficheSubject) VALUES "
                             "('A1', GetDate(), '系统管理员', '001', '年底盘点安排'), ('A2', GetDate(), '系统管理员', '001', '新品上架通知')"));
    db().exec(QStringLiteral("INSERT INTO FZMemory (FZMemoryNo, Operator, OperatorNo, MemoryDate, ExcutDate, MemoryContent, ExcuteFlag) VALUES "
                             "('M1', '管理员', '900', GetDate(), GetDate(), '给供应商回电确认交期', '0')"));
    const QDateTime today = GetServerTime();
    for (int i = 0; i <= 15; ++i)
        addDeliveries({{QStringLiteral("X%1").arg(i), today.addDays(-i), 1, 800.0 + (i * 137) % 900, 1}});
    loginAdmin();
    Login().AccPosFlag = true;
    showMain();
    QDir().mkpath(folder);
    auto front = [&](QWidget *form) {
        for (QMdiSubWindow *sub : main->MDIClient->subWindowList())
            if (sub->widget() == form)
                main->MDIClient->setActiveSubWindow(sub);
        pumpEvents();
    };
    front(home());
    main->grab().save(folder + QStringLiteral("/home.png"));
    home()->frmframsysmsg1->dtxTile1->clickItem(home()->frmframsysmsg1->tile(QStringLiteral("NJB")));
    pumpEvents();
    main->grab().save(folder + QStringLiteral("/home-drilldown.png"));
    home()->GroupClick(8);
    pumpEvents();
    main->grab().save(folder + QStringLiteral("/home-reports.png"));
    home()->ZCDHMain->setCollapsed(true);
    pumpEvents();
    main->grab().save(folder + QStringLiteral("/home-collapsed.png"));
    front(dock());
    main->grab().save(folder + QStringLiteral("/dashboard.png"));
}

TAVRO_INSTANTIATE_ENGINES(HomeTest);

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A picture read from a file notifies its progress band by band; with IncrementalDisplay each band
// is painted as it arrives (the control shows the picture growing), without it nothing is painted
// until the picture is complete. Either way the notices reach OnProgress in order and the whole
// picture ends up shown.
TEST(HoverPicture, IncrementalDisplayPaintsEachBandAsItIsRead)
{
    QTemporaryDir dir;
    QImage source(40, 64, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 6, y * 4, 90));
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(source.save(file));
    for (const bool incremental : {true, false}) {
        SCOPED_TRACE(incremental ? "incremental" : "whole");
        TImageEx image;
        image.resize(40, 64);
        image.IncrementalDisplay = incremental;
        image.show();
        tavro::test::waitForExposed(&image);
        pumpEvents();
        PaintCounter counter(&image);
        struct Notice {
            TImageEx::ProgressStage stage;
            int percent;
            int paints;
            QRect rect;
        };
        QList<Notice> notices;
        QObject::connect(&image, &TImageEx::OnProgress, &image,
                         [&](QObject *sender, TImageEx::ProgressStage stage, int percent, bool, const QRect &r, const QString &) {
                             EXPECT_EQ(sender, &image);
                             notices << Notice{stage, percent, counter.paints, r};
                         });
        ASSERT_TRUE(image.LoadPicture(file));
        ASSERT_EQ(notices.size(), 10);   // starting, eight bands, ending
        EXPECT_EQ(notices.first().stage, TImageEx::ProgressStage::Starting);
        EXPECT_EQ(notices.last().stage, TImageEx::ProgressStage::Ending);
        EXPECT_EQ(notices.last().percent, 100);
        int covered = 0;
        for (int i = 1; i <= 8; ++i) {
            const Notice &n = notices.at(i);
            EXPECT_EQ(n.stage, TImageEx::ProgressStage::Running);
            EXPECT_EQ(n.percent, 100 * i / 8);
            EXPECT_EQ(n.rect.top(), covered);
            covered = n.rect.bottom() + 1;
            // Painted at once when the picture shows as it comes, else not before it is complete.
            EXPECT_EQ(n.paints, incremental ? i : 0) << i;
        }
        EXPECT_EQ(covered, 64);
        EXPECT_EQ(image.Picture().toImage().convertToFormat(QImage::Format_RGB32), source);
        EXPECT_EQ(image.PictureGraphic(), TImageEx::Graphic::Other);
    }
    // A file that holds no picture leaves the control empty.
    TImageEx empty;
    QFile text(dir.filePath(QStringLiteral("not.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    EXPECT_FALSE(empty.LoadPicture(text.fileName()));
    EXPECT_EQ(empty.PictureGraphic(), TImageEx::Graphic::None);
}

// The canvas: an empty control gets a bitmap of its own size to draw on, which it then shows; a
// bitmap read from a file can be drawn on too; another graphic is refused with the message.
TEST(HoverPicture, TheCanvasDrawsOnBitmapsOnly)
{
    TImageEx image;
    image.resize(30, 20);
    {
        QPainter p(&image.Canvas());
        p.fillRect(QRect(0, 0, 5, 5), Qt::red);
    }
    EXPECT_EQ(image.PictureGraphic(), TImageEx::Graphic::Bitmap);
    EXPECT_EQ(image.Picture().size(), QSize(30, 20));
    EXPECT_EQ(image.Picture().toImage().pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(image.Picture().toImage().pixelColor(20, 10), QColor(Qt::white));

    QTemporaryDir dir;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const struct {
        const char *file;
        bool drawable;
    } cases[] = {{"picture.bmp", true}, {"picture.png", false}, {"picture.jpg", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(picture.save(file));
        TImageEx loaded;
        ASSERT_TRUE(loaded.LoadPicture(file));
        if (c.drawable) {
            {
                QPainter p(&loaded.Canvas());
                p.fillRect(QRect(0, 0, 1, 1), Qt::green);
            }
            EXPECT_EQ(loaded.Picture().toImage().pixelColor(0, 0), QColor(Qt::green));
            EXPECT_EQ(loaded.Picture().size(), QSize(8, 8));
        } else {
            try {
                loaded.Canvas();
                ADD_FAILURE() << "drawn on a picture that is not a bitmap";
            } catch (const UserError &e) {
                EXPECT_EQ(e.text(), QStringLiteral("Can only modify an image if it contains a bitmap"));
            }
        }
    }
}

} // namespace
