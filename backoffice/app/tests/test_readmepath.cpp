// A newcomer's first hour as the README tells it, on both engines, every window driven by keys:
// the back office's first start makes the demo set (the set marked for tills) and logs the
// administrator in; the till, in connected mode on the same server, takes the shop 天河店, logs
// cashier 01 in, opens the sale screen and sells a demo goods, which reaches the server and lowers
// the store's stock at the retail day close.
#include "registerall.h"
#include "tillcardwindow.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/guidform.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/mainform.h"
#include "tavro/core/navframes.h"
#include "tavro/core/tiles.h"
#include "tavro/core/upgrade.h"
#include "tavro/core/useaccount.h"
#include "tavro/core/rootreport.h"
#include "tavro/database/accountdb.h"
#include "tavro/documents/document.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/webshopkinds.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/platform/dataset.h"
#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/posforms.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/startforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/retail/retailclose.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/engines.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"
#include "tavro/test/programfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using tavro::test::Engine;
using tavro::test::paramsFor;

namespace {

using coretest::keysInto;

// The examples the demo leaves to approve, each approved in the order an operator meets them: the
// home page's 待审核单据 (its types by count) and, per type, the documents as 单据汇总信息 lists
// them; then those in windows of their own in the README's order (the promotion scheme, the web
// shop's order and its delivery). Returns each refusal with the document it refused.
QStringList approveExamplesTopDown(Connection &c)
{
    documents::Session s = documents::counterSession(c, QStringLiteral("系统管理员"));
    s.minusStorage = false;
    QStringList refused;
    int approved = 0;
    auto approve = [&](const documents::DocumentKind &kind, const QString &no) {
        try {
            documents::Document d(s, kind);
            d.load(no);
            d.approve();
            ++approved;
        } catch (const DbError &e) {
            refused << no + QLatin1Char(' ') + e.text();
        }
    };
    auto kindOfForm = [](const QString &formClass) -> const documents::DocumentKind * {
        for (const documents::DocumentKind *k : documents::allKinds())
            if (k->formClass == formClass)
                return k;
        return nullptr;
    };
    const Dataset types = c.query(QStringLiteral("Select OrderType,Count(OrderType) As OrderCount From V_JXCAllOrder Where COALESCE(CheckFlag,0)=0 "
                                                 "Group By OrderType Order By OrderCount Desc"));
    const QString listed = c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLQryAllOrderMsg'")).toString();
    EXPECT_FALSE(listed.isEmpty());
    for (int t = 0; t < types.rowCount(); ++t) {
        const QString type = types.value(t, 0).toString().trimmed();
        const documents::DocumentKind *kind = kindOfForm(core::TfrmRootReport::DocumentClassOfType(type));
        EXPECT_NE(kind, nullptr) << type.toStdString();
        if (!kind)
            continue;
        const Dataset docs = c.query(QString(listed).replace(QStringLiteral("%s"), QStringLiteral("COALESCE(CheckFlag,0)=0 AND OrderType=:t")),
                                     QVariantMap{{QStringLiteral("t"), type}});
        for (int r = 0; r < docs.rowCount(); ++r)
            approve(*kind, docs.value(r, QStringLiteral("OrderNo")).toString());
    }
    const struct {
        const documents::DocumentKind &kind;
        const char *table;
    } own[] = {{documents::promotionKind(), "QTCXOrder"}, {documents::webShopOrderKind(), "B2COrder"}, {documents::webShopDeliveryKind(), "B2CCKXSCheck"}};
    for (const auto &o : own) {
        const Dataset docs = c.query(QStringLiteral("SELECT OrderNo FROM %1 WHERE COALESCE(CheckFlag,0)=0 ORDER BY OrderNo").arg(QLatin1String(o.table)));
        EXPECT_EQ(docs.rowCount(), 1) << o.table;
        for (int r = 0; r < docs.rowCount(); ++r)
            approve(o.kind, docs.value(r, 0).toString());
    }
    EXPECT_EQ(approved + refused.size(), 14);
    return refused;
}

class ReadmePath : public tavro::test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // A new program home, given what the build wrote beside the programs as the run script
        // gives it (TAVRO_HOME).
        home = tavro::test::scratchFolder() + QLatin1Char('/') + tavro::test::uniqueDatabaseName(QStringLiteral("readme"));
        QProcess seed;
        seed.setProcessChannelMode(QProcess::MergedChannels);
        seed.start(QStringLiteral("bash"), {tavro::test::besideProgram(TAVRO_SOURCE_DIR "/scripts/seed-home.sh"), tavro::test::besideProgram(TAVRO_BUILD_DIR), home});
        ASSERT_TRUE(seed.waitForFinished(-1));
        ASSERT_EQ(seed.exitCode(), 0) << seed.readAll().toStdString();
        for (const char *file : {"Data/Tavr.dat", "Data/yszt.dat", "Upgrade.dat", "Image/MainTop.jpg"})
            ASSERT_TRUE(QFile::exists(home + QLatin1Char('/') + QLatin1String(file))) << file << " " << seed.readAll().toStdString();
        qputenv("TAVRO_HOME", home.toUtf8());

        const ConnectParams p = paramsFor(engine());
        if (engine() == Engine::PostgreSQL) {
            // A server of this process alone: on the shared test database other processes
            // register sets of their own. What the wizard's server page saves comes first.
            s_serverDatabase = QStringLiteral("tavro_test_readme_%1").arg(QCoreApplication::applicationPid());
            core::DMFM().ServerDatabase = s_serverDatabase;
            pos::setServerDefaults(QString(), s_serverDatabase);
            core::WriteServerSettings({p.server, p.user, p.password}, home + QStringLiteral("/ConfigServer.ini"));
            server = p.server;
            user = p.user;
            password = p.password;
        } else {
            server = QStringLiteral(".");
            user = QStringLiteral("sa");
        }
    }
    void TearDown() override
    {
        pos::closeConnections();
        core::DMFM().PADOConnetion1.close();
        core::DMFM().ServerDatabase = QStringLiteral("tavro");
        pos::setServerDefaults(QString(), QString());
        qunsetenv("TAVRO_HOME");
        if (!s_serverDatabase.isEmpty())
            dropServerDatabase();
        EngineTest::TearDown();
    }
    static void dropServerDatabase()
    {
        const ConnectParams p = paramsFor(Engine::PostgreSQL);
        const QString connName = QStringLiteral("tavro-readme-cleanup");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
            admin.setHostName(p.server.section(QLatin1Char(':'), 0, 0));
            if (p.server.contains(QLatin1Char(':')))
                admin.setPort(p.server.section(QLatin1Char(':'), 1).toInt());
            admin.setUserName(p.user);
            admin.setPassword(p.password);
            admin.setDatabaseName(p.pgDatabase);
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + s_serverDatabase + QStringLiteral(" WITH (FORCE)"));
            admin.close();
        }
        QSqlDatabase::removeDatabase(connName);
        s_serverDatabase.clear();
    }

    QString home, server, user, password;
    static inline QString s_serverDatabase;
};

TEST_P(ReadmePath, FirstStartThenTheTillSellsADemoGoods)
{
    RecordingScope boxes;

    // ---- the back office's first start: the demo set, then the administrator's login
    {
        QStringList wizardPages;
        core::ScopedModalRunner wizard([&](QWidget *form) {
            auto *w = qobject_cast<core::TfrmUseAccount *>(form);
            if (!w)
                return 0;
            w->show();
            w->activateWindow();
            tavro::test::waitForActive(w);
            wizardPages << QString::number(w->pageControl->currentIndex());
            // The account list offers the demo set alone; Enter opens it.
            EXPECT_EQ(w->dtsAccount.rowCount(), 1);
            w->dbgAccount->view()->setFocus();
            QTest::keyClick(w->dbgAccount->view(), Qt::Key_Return);
            wizardPages << QString::number(w->pageControl->currentIndex());
            // 系统管理员, the operator offered first, with an empty password: Enter in the password box.
            EXPECT_EQ(w->suicmbName->currentText(), QStringLiteral("系统管理员"));
            w->suidbPassWord->setFocus();
            QTest::keyClick(w->suidbPassWord, Qt::Key_Return);
            if (w->isVisible())
                w->close();
            return 0;
        });
        core::TfrmMain office;
        office.Steps.wait = [](int) {};   // the splash's pause
        ASSERT_TRUE(office.IniMain()) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(wizardPages, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(core::Login().CurrentDBName, core::DemoDatabaseName());
        EXPECT_TRUE(core::Login().AccPosFlag);

        // The set holds the demo business, its documents dated up to today.
        Connection &set = core::DMFM().PADOConnetion1;
        EXPECT_EQ(set.scalar(QStringLiteral("SELECT ShopNAme FROM QTShop")).toString(), QStringLiteral("天河店"));
        EXPECT_GT(set.scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods")).toInt(), 10);
        EXPECT_GT(set.scalar(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck WHERE CheckFlag=1")).toInt(), 0);
        const QDate latest = set.query(QStringLiteral("SELECT MAX(OrderDate) AS D FROM CKXSCheck")).toDateTime(QStringLiteral("D")).date();
        EXPECT_EQ(latest, QDate::currentDate());

        // The home page with the pictures the build drew: the banner and its buttons, the group
        // icons and every tile's picture.
        app::registerAllForms(core::formRegistry());   // as the program's start does
        office.resize(1024, 768);
        office.show();
        QApplication::processEvents();
        auto *guide = office.findChild<core::TfrmGuidForm *>(QStringLiteral("frmGuidForm"));
        ASSERT_NE(guide, nullptr);
        EXPECT_FALSE(guide->imgBanner->pixmap().isNull());
        for (core::TImageEx *button : {guide->imgGS, guide->imgLT, guide->imgQQ, guide->imgHelp, guide->imgYS})
            EXPECT_FALSE(button->ShownPicture().isNull()) << button->objectName().toStdString();
        EXPECT_FALSE(guide->suiImageList1.isEmpty());
        int tiles = 0;
        for (core::TfrmNavFrame *page : guide->findChildren<core::TfrmNavFrame *>())
            for (core::TdxTileItem *tile : page->dtxTile1->Items()) {
                ++tiles;
                EXPECT_FALSE(tile->Glyph().isNull()) << tile->objectName().toStdString();
            }
        EXPECT_GT(tiles, 0);

        // The SMS broadcast left to approve, found as the README says: 移动互联网办公 → 短信群发 →
        // 未发送短信查询, 时间段 本月 (上月 in the days of a new month before it), by keys; a double click
        // on its row opens it in 短信群发单.
        {
            const QDate sent = set.query(QStringLiteral("SELECT OrderDate AS D FROM SMOrder WHERE COALESCE(CheckFlag,0)=0"))
                                   .toDateTime(QStringLiteral("D"))
                                   .date();
            const QDate today = QDate::currentDate();
            const bool thisMonth = sent.year() == today.year() && sent.month() == today.month();
            EXPECT_TRUE(thisMonth || sent >= QDate(today.year(), today.month(), 1).addMonths(-1)) << sent.toString(Qt::ISODate).toStdString();
            ASSERT_TRUE(office.suiMainMenu1->click(QStringLiteral("N65")));
            QApplication::processEvents();
            auto *unsent = office.findChild<core::TfrmRootReport *>(QStringLiteral("frmQryNotSendMsg"));
            ASSERT_NE(unsent, nullptr);
            auto *filter = unsent->pnlSimpleQuery->findChild<QLineEdit *>();
            ASSERT_NE(filter, nullptr);
            filter->setFocus();
            QTimer chooser;  // the period menu holds the keyboard in a loop of its own
            chooser.setInterval(15);
            QObject::connect(&chooser, &QTimer::timeout, [&] {
                if (QWidget *menu = QApplication::activePopupWidget()) {
                    chooser.stop();
                    // 今天, 本周, 上周, 本月, 上月
                    for (int i = 0; i < (thisMonth ? 4 : 5); ++i)
                        QTest::keyClick(menu, Qt::Key_Down);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            });
            chooser.start();
            coretest::pressByKeys(unsent->bbtCC);
            QApplication::processEvents();
            int row = -1;
            for (int r = 0; r < unsent->dtsReport.rowCount() && row < 0; ++r)
                if (unsent->dtsReport.value(r, QStringLiteral("OrderNo")).toString() == QLatin1String("1001SM0002"))
                    row = r;
            ASSERT_GE(row, 0) << "the broadcast is not listed";
            QTableView *view = unsent->dbgReport->view();
            const QRect cell = view->visualRect(view->model()->index(row, view->horizontalHeader()->logicalIndex(0)));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QApplication::processEvents();
            auto *broadcast = office.findChild<documentforms::TfrmRootOrderBill *>(QStringLiteral("frmSendMsg1"));
            ASSERT_NE(broadcast, nullptr);
            EXPECT_EQ(broadcast->dtsMain.text(QStringLiteral("OrderNo")), QStringLiteral("1001SM0002"));
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        }
        set.close();
    }
    // The demo T-shirt's stock in the shop's store.
    const QString shopStock = QStringLiteral("SELECT COALESCE(SUM(s.Quantity),0) FROM CKCurrStore s JOIN QTShop p ON p.StoreNo=s.StoreNo "
                                             "WHERE p.ShopNAme='天河店' AND s.GoodsNo='1001000001'");
    const auto [salesBefore, stockBefore] = [&] {
        ConnectParams p = paramsFor(engine());
        if (engine() == Engine::SQLite)
            p.dataFolder = home + QStringLiteral("/Data");
        else
            p.pgDatabase = s_serverDatabase;
        p.database = core::DemoDatabaseName();
        Connection c;
        c.open(p);
        return std::pair{c.scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), c.scalar(shopStock).toDouble()};
    }();

    // ---- the till: connected mode, the server, the shop, cashier 01
    boxes.clear();
    boxes.answers = {QMessageBox::Yes, QMessageBox::No};   // the shop is right; no quick login
    QStringList shown;
    QString soldOrder;
    pos::ScopedModalRunner till([&](QDialog *d) {
        shown << d->objectName();
        d->show();
        if (auto *options = qobject_cast<pos::TfrmLoginOptions *>(d)) {
            QTest::keyClick(options, Qt::Key_F4);   // 连网模式[F4]
        } else if (auto *page = qobject_cast<pos::TfrmConnectToServer *>(d); page && page->PageControl1->currentIndex() == 0) {
            keysInto(page->edtServer, server);
            keysInto(page->edtUser, user);
            keysInto(page->edtPassword, password);
            page->btnConnect->setFocus();
            QTest::keyClick(page->btnConnect, Qt::Key_Space);
        } else if (auto *shop = qobject_cast<pos::TfrmSelectShop *>(d)) {
            EXPECT_EQ(shop->cmbShop->currentText(), QStringLiteral("天河店"));
            shop->cmbShop->setFocus();
            QTest::keyClick(shop->cmbShop, Qt::Key_Return);
        } else if (auto *login = qobject_cast<pos::TfrmConnectToServer *>(d)) {
            keysInto(login->edtCode, QStringLiteral("01"));
            keysInto(login->edtCashierPassword, QStringLiteral("1"));
            QTest::keyClick(login->edtCashierPassword, Qt::Key_Return);
        } else if (d->objectName() == QLatin1String("frmGetBoxMoney")) {
            // The shift opens with the cash in the drawer.
            auto *cash = static_cast<pos::TfrmRootInput *>(d);
            keysInto(cash->suiEdtInput, QStringLiteral("200"));
            QTest::keyClick(cash->suiEdtInput, Qt::Key_Return);
        } else if (auto *sale = qobject_cast<pos::TfrmQTSale *>(d)) {
            soldOrder = sale->sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
            // A demo goods' barcode, scanned; F12 to checkout.
            keysInto(sale->suiEdtGoods, QStringLiteral("6901234567892"));
            QTest::keyClick(sale->suiEdtGoods, Qt::Key_Return);
            EXPECT_EQ(sale->sale.dtsDetail.rowCount(), 1);
            QTest::keyClick(sale->suiEdtGoods, Qt::Key_F12);
            QTest::keyClick(sale->suiEdtGoods, Qt::Key_Escape);   // leaves the sale screen (asks)
        } else if (auto *pay = qobject_cast<pos::TfrmQTXSPay *>(d)) {
            // Cash: the amount received typed, Enter to the button, Enter to confirm.
            keysInto(pay->suiEdtReciveAmount, QStringLiteral("100"));
            QTest::keyClick(pay->suiEdtReciveAmount, Qt::Key_Return);
            QTest::keyClick(pay->btnOK, Qt::Key_Return);
        }
        if (d->isVisible())
            d->close();
        return 0;
    });
    pos::TfrmMain tillMain;
    ASSERT_TRUE(tillMain.IniMain()) << boxes.texts().join(u'\n').toStdString() << shown.join(u' ').toStdString();
    EXPECT_TRUE(pos::Till().blnNetMode);
    EXPECT_EQ(pos::Till().strShopName, QStringLiteral("天河店"));
    EXPECT_EQ(pos::Till().strCashierCode, QStringLiteral("01"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmLoginOptions"), QStringLiteral("frmConnectToServer"), QStringLiteral("frmSelectShop"),
                                  QStringLiteral("frmConnectToServer")}));

    // ---- the shift (F2), the sale screen (F6) and a sale of the demo goods
    tillMain.show();
    boxes.clear();
    shown.clear();
    QTest::keyClick(&tillMain, Qt::Key_F2);
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmGetBoxMoney")});
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("当班操作完成，您可以开始销售了！")});
    boxes.clear();
    boxes.answers = {QMessageBox::Yes};   // leave the sale screen
    shown.clear();
    QTest::keyClick(&tillMain, Qt::Key_F6);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmQTSale"), QStringLiteral("frmQTXSPay")})) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("确实退出前台销售吗？")});

    Connection &tillServer = pos::DMFM().conServer;
    EXPECT_EQ(tillServer.scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), salesBefore + 1);
    const Dataset line = tillServer.query(QStringLiteral("SELECT d.GoodsNo, d.Quantity, h.ShopNo FROM QTSaleOrderDetail d "
                                                         "JOIN QTSaleOrder h ON h.OrderNo=d.OrderNo WHERE h.OrderNo=?"),
                                          Params{soldOrder});
    ASSERT_EQ(line.rowCount(), 1) << soldOrder.toStdString();
    // The demo's own till is number 01: this one is the next.
    EXPECT_TRUE(soldOrder.startsWith(QLatin1String("XS0201"))) << soldOrder.toStdString();
    EXPECT_EQ(line.text(QStringLiteral("GoodsNo")), QStringLiteral("1001000001"));
    EXPECT_DOUBLE_EQ(line.toDouble(QStringLiteral("Quantity")), 1);
    EXPECT_EQ(line.text(QStringLiteral("ShopNo")), QStringLiteral("1001000001"));
    // The sale lowers the store's stock when the back office closes the retail day, not before
    // (the demo leaves 零售直接减库存 off).
    EXPECT_DOUBLE_EQ(tillServer.scalar(shopStock).toDouble(), stockBefore);
    retail::DayCloseOptions close;
    close.numbering = services::BillNumbering{1, 4, QStringLiteral("1001")};
    close.checkMan = QStringLiteral("系统管理员");
    close.allowNegative = false;
    EXPECT_EQ(retail::RunRetailDayClose(tillServer, close).deliveries, 1);
    EXPECT_DOUBLE_EQ(tillServer.scalar(shopStock).toDouble(), stockBefore - 1);
    EXPECT_BOOKS_BALANCE(tillServer);

    // ---- the demo's stored-value card C0001 in the till's card window, with the password the demo
    // gives it ("1", as the cashiers'): a wrong one is refused, then the card is taken
    boxes.clear();
    {
        QStringList typed = {QStringLiteral("2"), QStringLiteral("1")};
        const bool taken = apptest::tillTakesCard(QStringLiteral("C0001"), typed);
        EXPECT_TRUE(taken) << boxes.texts().join(u'\n').toStdString();
        EXPECT_TRUE(typed.isEmpty());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("您输入的密码不正确，请重新输入！")});
    }

    // ---- the examples the demo leaves are dated inside its weeks: from its first business to the
    // first start; then every one of them is approved top-down, none refused
    const QDateTime first = tillServer.scalar(QStringLiteral("SELECT MIN(OrderDate) FROM CKInitStore")).toDateTime();
    for (const char *table : {"QTCXOrder", "B2COrder", "B2CCKXSCheck", "SMOrder", "CKXSCheck", "CKJHCheck", "XSOrder", "JHOrder", "CKCheck"})
        for (const char *column : {"OrderDate", "BeginDate", "EndDate", "TimingDate"}) {
            if (!tillServer.columnNames(QLatin1String(table)).contains(QLatin1String(column), Qt::CaseInsensitive))
                continue;
            const Dataset span = tillServer.query(QStringLiteral("SELECT MIN(%1) AS F, MAX(%1) AS L FROM %2 WHERE COALESCE(CheckFlag,0)=0")
                                                      .arg(QLatin1String(column), QLatin1String(table)));
            if (span.isEmpty() || !span.toDateTime(QStringLiteral("L")).isValid())
                continue;
            EXPECT_GE(span.toDateTime(QStringLiteral("F")), first) << table << "." << column;
            EXPECT_LE(span.toDateTime(QStringLiteral("L")).date(), QDate::currentDate()) << table << "." << column;
        }
    EXPECT_EQ(approveExamplesTopDown(tillServer), QStringList{});
    EXPECT_BOOKS_BALANCE(tillServer);
}

TAVRO_INSTANTIATE_ENGINES(ReadmePath);

} // namespace
