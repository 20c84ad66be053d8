// "促销商品不积分" and "会员价销售不积分" as a person sets them: ticked or cleared by keys in the back
// office's till settings window by a plain operator, taken by the till at its connected start,
// in force from its next start, connected and offline; a sale rung up by keys on a member card
// earns points for the lines the ticked boxes leave, in the account set.
#include "keycashier.h"
#include "tillonset.h"

#include "shops/shops.h"

#include "tavro/pos/download.h"
#include "tavro/pos/posforms.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/test/waits.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;
using tavro::coretest::pumpEvents;
using tavro::test::KeyCashier;

namespace {

class PointSettingsAtTheTill : public apptest::TillOnSetFixture {
protected:
    void TearDown() override
    {
        pos::Options() = pos::TillOptions();
        TillOnSetFixture::TearDown();
    }

    // The two boxes set by keys in the till settings window, opened by its menu command, and saved.
    void tickInTheBackOffice(bool specials, bool memberPrices)
    {
        bool saved = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *set = qobject_cast<retail::TfrmSHOPSysSet *>(form);
            if (!set)
                return 0;
            form->show();
            form->activateWindow();
            tavro::test::waitForActive(form);
            for (const auto &[name, ticked] : {std::pair{"suichkSPNotDiscount", specials}, std::pair{"suichkVIPNotDiscount", memberPrices}}) {
                auto *box = set->findChild<QCheckBox *>(QLatin1String(name));
                EXPECT_NE(box, nullptr) << name;
                if (box && box->isChecked() != ticked)
                    coretest::pressByKeys(box);
                EXPECT_EQ(box && box->isChecked(), ticked) << name;
            }
            coretest::pressByKeys(set->suibtSave);
            saved = !set->isVisible();
            return 0;
        });
        ASSERT_TRUE(menu->click(QStringLiteral("NQTSysSet")));
        pumpEvents();
        ASSERT_TRUE(saved) << messages.texts().join(QLatin1Char('|')).toStdString();
        const Dataset row = db().query(QStringLiteral("SELECT SPNotDiscount, VIPNotDiscount FROM QTSysSet"));
        ASSERT_EQ(row.rowCount(), 1);
        EXPECT_EQ(row.toInt(QStringLiteral("SPNotDiscount")), specials ? 1 : 0);
        EXPECT_EQ(row.toInt(QStringLiteral("VIPNotDiscount")), memberPrices ? 1 : 0);
    }

    // The till's connected start takes the options and its base data; the next start, connected
    // or not, reads them.
    void startTillTwice(bool connectedAfter)
    {
        pos::Till().blnNetMode = true;
        pos::InitShopInfo();
        pos::InitShopSysSet();
        pos::DownloadBaseData(pos::DownloadMode::Incremental, true);
        pos::Till().blnNetMode = connectedAfter;
        pos::InitShopInfo();
        pos::Till().fltMinDiscount = 100;
    }

    double points(Connection &c)
    {
        return c.scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode='M1'")).toDouble();
    }
};

} // namespace

TEST_P(PointSettingsAtTheTill, TickedBoxesLeaveTheirLinesWithoutPointsConnectedAndOffline)
{
    startTill();
    if (HasFatalFailure())
        return;
    pos::writeShop(pos::Till().strIniFile, QStringLiteral("01"), QStringLiteral("K1"));
    const QDate today = QDate::currentDate();
    // A goods on a special-price promotion of the shop's store, one with a member price, one
    // ordinary; a member card buying at member prices.
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, BaseUnit, CSOptions, CGroupNo, SGroupNo, SRefPrice, MemberPrice, "
         "CostPrice, StopFlag, DownLogNo) VALUES (?,?,?,?,'件',0,'001','001',?,?,10,0,?)",
         {{"TJ", "TJ01", "特价T恤", "TJ01", 79, 0, 101}, {"HY", "HY01", "会员衬衫", "HY01", 100, 80, 102}, {"PT", "PT01", "圆领T恤", "PT01", 69, 0, 103}});
    exec("INSERT INTO QTCXOrder (OrderNo, CXFlag, CXQty, GiftQty, AddMoney, StoreNoList, BeginDate, EndDate, CheckFlag) VALUES (?,1,0,0,0,'K1',?,?,1)",
         {{"CX1", QDateTime(today.addDays(-1), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0))}});
    exec("INSERT INTO QTCXOrderDetail (OrderNo, SerialNo, GoodsNo, SPrice, Discount) VALUES ('CX1', 1, 'TJ', 59, 100)");
    exec("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Amount, PointTotal, TotalSaleAmount, TotalSaleCount, "
         "StopFlag, DownLogNo) VALUES ('M1', 'M1', '持卡人', '会员卡', '会员价消费', 100, 0, 0, 0, 0, 0, 1)");

    const struct Case {
        bool specials, memberPrices, connected;
        double earned;   // of 59 (special price), 80 (member price) and 69
    } cases[] = {
        {true, true, true, 69},   {false, false, true, 59 + 80 + 69}, {true, false, true, 80 + 69},
        {false, true, true, 59 + 69}, {true, true, false, 69},     {false, false, false, 59 + 80 + 69},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "促销商品不积分 " << c.specials << ", 会员价销售不积分 " << c.memberPrices
                                        << (c.connected ? ", connected" : ", offline"));
        tickInTheBackOffice(c.specials, c.memberPrices);
        ASSERT_FALSE(HasFatalFailure());
        startTillTwice(c.connected);
        EXPECT_EQ(pos::Options().SPNotDiscount, c.specials);
        EXPECT_EQ(pos::Options().VIPNotDiscount, c.memberPrices);
        const double serverBefore = points(pos::DMFM().conServer), localBefore = points(pos::DMFM().conClient);

        // The sale by keys: the card (F4) first, so the member price applies, then the three
        // goods, then F12 and the cash.
        KeyCashier k;
        pos::TfrmQTSale screen;
        screen.show();
        screen.activateWindow();
        tavro::test::waitForActive(&screen);
        k.on(QStringLiteral("frmSelectCards"), [](QWidget *) {
            QTest::keyClicks(KeyCashier::focus(), QStringLiteral("M1"));
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
            QTest::keyClick(KeyCashier::focus(), Qt::Key_F12);
        });
        QTest::keyClick(screen.suiEdtGoods, Qt::Key_F4);
        ASSERT_EQ(screen.lblCardCode->text(), QStringLiteral("M1")) << k.shown.join(u'|').toStdString();
        for (const char *code : {"TJ01", "HY01", "PT01"}) {
            QTest::keyClicks(screen.suiEdtGoods, QLatin1String(code));
            QTest::keyClick(screen.suiEdtGoods, Qt::Key_Return);
        }
        ASSERT_EQ(screen.sale.dtsDetail.rowCount(), 3) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(screen.sale.realAmount(), 59 + 80 + 69);
        k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("300"), Qt::Key_F12));
        QTest::keyClick(screen.suiEdtGoods, Qt::Key_F12);
        EXPECT_TRUE(screen.sale.dtsDetail.isEmpty()) << k.shown.join(u'|').toStdString();
        EXPECT_EQ(k.shown, (QStringList{QStringLiteral("frmSelectCards"), QStringLiteral("frmQTXSPay")}));
        EXPECT_FALSE(k.pendingSteps());
        if (!c.connected) {
            EXPECT_EQ(points(pos::DMFM().conClient), localBefore + c.earned);
            pos::Till().blnNetMode = true;
            QTest::keyClick(screen.suiEdtGoods, Qt::Key_S, Qt::ControlModifier);   // the upload
        }
        EXPECT_EQ(points(pos::DMFM().conServer), serverBefore + c.earned);
        EXPECT_EQ(messages.texts().filter(QStringLiteral("错误")), QStringList{});
        messages.clear();
        screen.hide();
    }
}

TAVRO_INSTANTIATE_ENGINES(PointSettingsAtTheTill);
