/*
 * Builds navigation pages of clickable tiles from a constant table, one row per page, and a
 * separate help page. A row packs its tiles and drill-downs into short strings, which the page
 * constructor splits to fill a tile control, with captions taken from the application's menu
 * entries. A drill-down names another row of the same table, so pages nest: the sub-page is built
 * only when its tile asks for it, and it then serves its own drill-downs in the same way. Every
 * page shares one white two-panel shell and puts its content in the upper panel.
 */
#include "tavro/core/navframes.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/tiles.h"

#include <QHBoxLayout>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

namespace tavro::core {

namespace {

// clang-format off
constexpr NavPageInfo kPages[] = {
    {"TfrmFramSysMsg", "ZDH",
     "acXTUseraa*,NJB,Nwl,NMobile,NKH;acJBJXC*,NJH,NXS,NCK,NCW;acJBXTReport*,nqt,NSC,NXT,NReport",
     "NJB=TfrmFramBaseInfo,nqt=TfrmFramPOSInfo,NKH=TfrmFramKH,NMobile=TfrmframYD,NJH=TfrmFramJH,NXS=TfrmFramXS,"
     "NCK=TfrmFramCK,Nwl=TfrmframWL,NCW=TfrmFramCW,NReport=TfrmFramReport,NSC=TfrmFramSC,NXT=TfrmFramXT"},
    {"TfrmFramBaseInfo", "JBZL", "NJBCompany,NJBSupplier,NJBClient,NJBGoods,NJBStore,N33;N70,NPinyin,NJBImport,N26;NJBInitStore,N31,N39",
     "NJBInitStore=TfrmframQC,N39=TfrmframOrtherBase,N26=TfrmframYSCM,N31=TfrmframType"},
    {"TfrmframOrtherBase", "JBZL\\QTZL", "NJBSetGoodsPrice,NJBAccount,NJBPayKind,NJBPayType,NJBOtherInOut,N71;N49,N25,N30",
     "N25=TfrmframQY,N49=TfrmframFY"},
    {"TfrmframQY", "JBZL\\QTZL\\QYZL", "NJBEmployee,NJBDepartment", ""},
    {"TfrmframFY", "JBZL\\QTZL\\FYSRZL", "NJBExpenseType,NJBExpense", ""},
    {"TfrmframQC", "JBZL\\QCKCSPLR", "NJBInitStoreOrder,NQryInitStoreTotal,NQryInitStoreDetail", ""},
    {"TfrmframType", "JBZL\\LBZL", "NJBGoodsType,NJBBrand,NJBSupplierType,NJBClientLevel;NJBClientType", ""},
    {"TfrmframYSCM", "JBZL\\YSCMZL", "N27,N28,NCGroup,NSGroup", ""},
    {"TfrmFramPOSInfo", "QTGL",
     "NQTShop,NQTShopTem,NQTEmployee,NQTCahier,NQTSysSet,N69;N164,NQTCashierLog,NQTPointDoscount;N56,NQTCards,NQTSaleOrder,NQTCardADD,N171,NQTDayCollate",
     "N164=TfrmframWX"},
    {"TfrmframWX", "QTGL\\WXHYKYHQ", "N169,N166,N167;N170", ""},
    {"TfrmFramJH", "CGGL", "NJHORder,NCKBuyOrder,NJHExpense,NJHPay;NReport,NJHReport", "NJHReport=TfrmframJHReport,NReport=TfrmFramReport"},
    {"TfrmframJHReport", "CGGL\\DJBB", "N90,N91,N116,N117,N93,N94;N103,N104,N106,N107", ""},
    {"TfrmFramXS", "XSGL", "NXSOrder,NCKSaleORder,NXSExpense,NXSPay;NXSReport,NReport", "NXSReport=TfrmframXSReport,NReport=TfrmFramReport"},
    {"TfrmframXSReport", "XSGL\\DJBB", "N97,N98,N119,N120,N100,N101;N109,N110,N112,N113", ""},
    {"TfrmFramCK", "CKGL",
     "NCKMove,NCKOtherInOut,NCKQryCurrStore,NCKAdirice,NCKLose;NCKReport,objectN34TMenuItem1,N34,NCKCombine,NSCInStore,N72,NCKDepart,NCKTakeMaterial",
     "NCKTakeMaterial=TfrmframCKLL,N72=TfrmframPD,NCKReport=TfrmframCKReport"},
    {"TfrmframCKLL", "CKGL\\LLTLD", "NSCTakeOrder,NSCTakeReOrder,N16,N17,N19,N21", ""},
    {"TfrmframPD", "CKGL\\PDGL", "NCKCheck,NCKWholeCheck,NCKInputCheck", ""},
    {"TfrmframCKReport", "CKGL\\DJBB", "N122,N123,N126,N127,N291,N292;N129,N130,N132,N133,N135,N136;N138,N139,N88,N89", ""},
    {"TfrmFramCW", "CWGL", "NCWExpense,NCWInCome,NCWBank,NCWJHExpense,NCWJhPay,NCWXSExpense;NCWXSPay,NCWReport,NReport",
     "NCWReport=TfrmframCWReport,NReport=TfrmFramReport"},
    {"TfrmframCWReport", "CWGL\\DJBB", "N142,N143,N145,N146,N154,N155;N148,N149,N151,N152,N157,N158", ""},
    {"TfrmFramSC", "SCGL", "NSCMaterail,NSCMaterBack,NSCMRP,NSCMacOrder;NSCMain,MRP1,NSCReport", "NSCMain=TfrmframSCPlan,NSCReport=TfrmframSCReport"},
    {"TfrmframSCPlan", "SCGL\\SCJH", "N9,N12,NSCMainPlanOrder;NSCMpalnChange", ""},
    {"TfrmframSCReport", "SCGL\\DJBB", "j1,N3,N286", ""},
    {"TfrmFramKH", "KHGL", "NKHManage,NKHShareClient,NKHMoveClient,NKHBaseData;NKHReport,NReport", "NKHReport=TfrmframKHReport,NReport=TfrmFramReport"},
    {"TfrmframKHReport", "KHGL\\DJBB", "N280,N299,N300,N309,N304,N305;N307,N308,N302,N303", ""},
    {"TfrmFramReport", "BBZX",
     "NReportJH,N73,NReportXS,NReportCK,NReportXSProft,NReportPrice;NReportFinish,NReportCWIO,NReportCW,NReportSC,NReportQT,NReportBankTotal;"
     "NReportBankDetail,NReportMonthXS,NReportStopXS,NReportNewSale,NOrderAllMsg",
     "NReportJH=TfrmframBBCGReport,N73=TfrmframBBXSDDReport,NReportXS=TfrmframBBXSReport,NReportCK=TfrmframBBCKReport,"
     "NReportXSProft=TfrmframBBXSMLReport,NReportPrice=TfrmframBBJGReport,NReportFinish=TfrmframBBDDReport,"
     "NReportCWIO=TfrmframBBSZReport,NReportCW=TfrmframBBYSYFReport,NReportSC=TfrmframBBSCReport,NReportQT=TfrmframBBQTReport"},
    {"TfrmframBBCGReport", "BBZX\\CGBBTJ", "N172,N173,N175,N176,N178,N179;N183,N37,N181", ""},
    {"TfrmframBBXSDDReport", "BBZX\\XSDDTJ", "N74,N75,N77,N78;N80", ""},
    {"TfrmframBBXSReport", "BBZX\\XSBBTJ", "N203,N184,N185,N187,N188,N190;N36,N193;N191,N195,N29", ""},
    {"TfrmframBBCKReport", "BBZX\\CKBBTJ", "N199,N202,N214,N215;N35,N14,N23", ""},
    {"TfrmframBBXSMLReport", "BBZX\\XSMLTJ", "N211,N221,N212;N213", ""},
    {"TfrmframBBJGReport", "BBZX\\JGGZFX", "N255,N256", ""},
    {"TfrmframBBDDReport", "BBZX\\DDWCQKTJ", "N244,N245,N247,N248;N81", ""},
    {"TfrmframBBSZReport", "BBZX\\SZBBTJ", "N4,N5,N7,N8", ""},
    {"TfrmframBBYSYFReport", "BBZX\\YSYFZTJ", "N206,N207,N253,N208;N209,N252,N197", ""},
    {"TfrmframBBSCReport", "BBZX\\SCBBTJ", "N285,N288,N294,N295;N289", ""},
    {"TfrmframBBQTReport", "BBZX\\QTPOSXSTJ", "N52,N115,N259,N260,N265,N266;N263,N262,N274;N268,N269,N273;N271,N272", ""},
    {"TfrmframWL", "WLYX", "N141;N121", "N121=TfrmframWLYX"},
    {"TfrmframWLYX", "WLYX\\WXYX", "N159,N161,N162,N163;N160", ""},
    {"TfrmframYD", "YDHLWBG", "N61,PDA1,N82", "N61=TfrmframDXQF,N82=TfrmframSJKHD"},
    {"TfrmframDXQF", "YDHLWBG\\DXQF", "N65,N66,N63,N64", ""},
    {"TfrmframSJKHD", "YDHLWBG\\SJKHD", "N86,N87,N83", ""},
    {"TfrmFramXT", "XTGL",
     "NXTUser,NXTChangePSW,NXTChangeUeser,NXTChangeAccount,NXTAccountOptions,NXTSetColumns;NXTClearData,N54,N53,NXTBackUp,NXTRestore,N68;N200,NXTLog",
     ""},
    {"TfrmframFZGJ", "FZGJ", "N95,NFZAffic,NFZMemory,N55;NFZOA,NOASend,OA3", ""},
};
// clang-format on

// Design captions of the section headings of the root page, which match no menu item.
QString headingCaption(const QString &name)
{
    // The names are matched exactly and without the trailing '*' of the table, which the page
    // constructor has cut off by the time it asks.
    if (name == QLatin1String("acXTUseraa"))
        return QStringLiteral("资料管理");
    if (name == QLatin1String("acJBJXC"))
        return QStringLiteral("进销存");
    if (name == QLatin1String("acJBXTReport"))
        return QStringLiteral("系统和报表");
    // A null string leaves the tile without a design caption.
    return {};
}

// The caption a tile is designed with: its menu item's (letter case ignored), else its heading.
QString designCaption(const QString &name)
{
    // The first entry that matches wins, even if its caption is empty; the headings are tried only
    // when no entry has the key. Ignoring case lets table spellings such as NJHORder find a menu
    // key written with other capitals.
    for (const MenuEntry &e : menuEntries())
        if (e.keyText().compare(name, Qt::CaseInsensitive) == 0)
            return PlainMenuCaption(e.captionText());
    return headingCaption(name);
}

} // namespace

std::span<const NavPageInfo> navPages()
{
    // The span views a constant with static storage, so it stays valid for the whole run and
    // nobody has to free it.
    return kPages;
}

// Finds the row by exact class name. Case counts here, unlike in the caption lookup: the table
// mixes "TfrmFram..." and "Tfrmfram...", so a drill-down must repeat the spelling of its target
// row. The pointer leads into the static table and must not be deleted; an unknown name gives
// null.
const NavPageInfo *findNavPage(const QString &className)
{
    for (const NavPageInfo &p : kPages)
        if (className == QLatin1String(p.className))
            return &p;
    return nullptr;
}

TfrmRootFram::TfrmRootFram(QWidget *parent) : QFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);
    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    pnlMain = new QFrame(Panel1);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlBotoom = new QFrame(Panel1);
    pnlBotoom->setObjectName(QStringLiteral("pnlBotoom"));
    pnlBotoom->setFixedHeight(6);
    // A child widget does not paint its palette's Window colour unless autoFillBackground is on,
    // so both settings are needed for the white.
    for (QFrame *f : {pnlMain, pnlBotoom}) {
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, Qt::white);
        f->setPalette(pal);
    }
    // The stretch of 1 gives pnlMain all the height that the fixed 6 pixels of pnlBotoom leave
    // over.
    inner->addWidget(pnlMain, 1);
    inner->addWidget(pnlBotoom);
    // Starts out empty. TfrmNavFrame reaches it through pnlMain->layout() without a null check, so
    // it has to exist before a derived constructor runs.
    new QVBoxLayout(pnlMain);
    pnlMain->layout()->setContentsMargins(0, 0, 0, 0);
}

TfrmNavFrame::TfrmNavFrame(const QString &className, QWidget *parent) : TfrmRootFram(parent), m_class(className)
{
    const NavPageInfo *info = findNavPage(className);
    // Without a row there is nothing to build from, so an unknown class throws. CreateNavFrame
    // looks the name up first and returns null instead.
    if (!info)
        throw std::invalid_argument("unknown navigation page");
    setObjectName(formComponentName(className));
    m_folder = QString::fromLatin1(info->imageFolder);
    dtxTile1 = new TdxTileControl(pnlMain);
    pnlMain->layout()->addWidget(dtxTile1);

    // Semicolons separate groups and commas separate tiles. "N141;N121" puts N141 in group 0 and
    // N121 in group 1. Empty groups are not skipped, so the group number always equals the
    // position in the string.
    const QStringList groups = QString::fromLatin1(info->tiles).split(QLatin1Char(';'));
    for (int g = 0; g < groups.size(); ++g) {
        for (QString name : groups.at(g).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // A trailing '*' marks a large tile and is no part of its name: "acXTUseraa*" adds the
            // tile acXTUseraa with large set.
            const bool large = name.endsWith(QLatin1Char('*'));
            if (large)
                name.chop(1);
            dtxTile1->addItem(name, designCaption(name), g, large);
        }
    }
    // Each pair reads tile=page class: "NJB=TfrmFramBaseInfo" stores TfrmFramBaseInfo under NJB.
    // Skipping empty parts makes an empty string yield no pairs at all.
    for (const QString &pair : QString::fromLatin1(info->drillDowns).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tileName = pair.section(QLatin1Char('='), 0, 0);
        m_drillDowns.insert(tileName, pair.section(QLatin1Char('='), 1));
        // Runs after the tiles are added, since it looks them up by name. A non-empty
        // DetailCaption also marks the tile as one whose title is to be refreshed further down.
        if (TdxTileItem *t = dtxTile1->item(tileName))
            t->DetailCaption = t->Caption();
    }
    connect(dtxTile1, &TdxTileControl::detailRequested, this, &TfrmNavFrame::AttachDetailFrame);

    // Has to come before the loop below, which copies whatever captions the tiles carry once the
    // layout is applied.
    ApplyTileLayout(m_folder, dtxTile1);
    // The detail page's title follows the caption the menu gave the tile.
    for (TdxTileItem *t : dtxTile1->Items())
        if (!t->DetailCaption.isEmpty())
            t->DetailCaption = t->Caption();
}

// The result can be null when the page has no such tile; the constructor tests the same lookup
// before using it.
TdxTileItem *TfrmNavFrame::tile(const QString &name) const
{
    return dtxTile1->item(name);
}

// Answers detailRequested by building the sub-page on first use. From the root page, NJB creates
// TfrmFramBaseInfo, and only a request from its tile N39 creates TfrmframOrtherBase inside that.
void TfrmNavFrame::AttachDetailFrame(TdxTileItem *item)
{
    // A tile that already has its page keeps it, so repeated requests build nothing new.
    if (!item || item->DetailPage())
        return;
    // The tile's object name is the key, so it must equal the name on the left of '=' in the
    // table, case included. Tiles with no drill-down give an empty string and are left alone.
    const QString subClass = m_drillDowns.value(item->objectName());
    if (subClass.isEmpty())
        return;
    // Throws if the drill-down names a class that has no row, so each target added to the table
    // needs a row of its own.
    auto *page = new TfrmNavFrame(subClass, this);
    // Replaces the name the constructor set, so a page is found by its tile: NJB gives
    // "NJBDetailControl".
    page->setObjectName(item->objectName() + QStringLiteral("DetailControl"));
    // An explicit hide keeps the child from appearing along with its parent.
    page->hide();
    item->setDetailPage(page);
    // Counts the pages this frame built itself; deeper ones are counted by the frame that holds
    // their tile.
    ++m_detailsCreated;
}

TfrmFramHelp::TfrmFramHelp(QWidget *parent) : TfrmRootFram(parent)
{
    setObjectName(QStringLiteral("frmFramHelp"));
    auto *layout = new QVBoxLayout(pnlMain);
    auto *pictures = new QHBoxLayout;
    pictures->addStretch(1);
    // Each row carries the address of a member pointer, so the one loop below can fill both Image1
    // and Image2.
    const struct {
        TImageEx **image;
        const char *name, *picture, *hot, *hint, *command;
    } buttons[] = {{&Image1, "Image1", "Image/Help.png", "Image/Help1.png", "帮助说明", "NHelpDocunment"},
                   {&Image2, "Image2", "Image/QQ.png", "Image/QQ1.png", "在线客服", "QQ1"}};
    for (const auto &b : buttons) {
        auto *image = new TImageEx(pnlMain);
        image->setObjectName(QString::fromLatin1(b.name));
        // The hints are Chinese text and need UTF-8; the other strings of the row are plain ASCII,
        // for which Latin-1 is enough.
        image->setToolTip(QString::fromUtf8(b.hint));
        image->setFixedSize(64, 64);
        image->Center = true;
        image->Proportional = true;
        // Read as the page opens: each picture shows as it comes.
        image->IncrementalDisplay = true;
        image->LoadPicture(FindProgramPath(QString::fromLatin1(b.picture)));
        image->setHotPicture(QPixmap(FindProgramPath(QString::fromLatin1(b.hot))));
        // Copied so that the lambda owns its string: the button table is local and is gone when
        // the constructor returns, long before a click.
        const QString command = QString::fromLatin1(b.command);
        connect(image, &TImageEx::clicked, this, [command] { ClickMainMenuItem(command); });
        pictures->addWidget(image);
        *b.image = image;
    }
    pictures->addStretch(1);
    layout->addLayout(pictures);
    WebBrowser1 = new QTextBrowser(pnlMain);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setFrameShape(QFrame::NoFrame);
    // Web links open in the system's browser instead of replacing the page shown here.
    WebBrowser1->setOpenExternalLinks(true);
    // An empty path means the read-me was not found, and the short built-in text is shown in its
    // place.
    const QString readMe = FindProgramPath(QStringLiteral("tavroread/tavroreadme.html"));
    if (!readMe.isEmpty())
        WebBrowser1->setSource(QUrl::fromLocalFile(readMe));
    else
        WebBrowser1->setHtml(QStringLiteral("<h2>Tavro服装鞋业软件</h2><p>左侧导航栏选择业务分组，右侧图形导航点击进入对应功能。</p>"));
    layout->addWidget(WebBrowser1, 1);
}

// Makes a page by class name, with null for a name outside the table; that includes TfrmFramHelp,
// which has no row and is constructed directly. A given parent owns the page, otherwise the caller
// does.
TfrmNavFrame *CreateNavFrame(const QString &className, QWidget *parent)
{
    if (!findNavPage(className))
        return nullptr;
    return new TfrmNavFrame(className, parent);
}

} // namespace tavro::core

#include "tavro/core/moc_navframes.cpp"
