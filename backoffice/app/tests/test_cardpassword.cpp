// A card's password across the two programs, every window driven by keys: set in the back office's
// card window by a plain operator, it is typed at the till's card window and accepted, connected
// and offline (from the till's downloaded copy); the till's password change and card issue store a
// hash that the back office's window keeps and both programs accept.
#include "plainoperatorfixture.h"
#include "postest.h"
#include "tillcardwindow.h"

#include "mainwindowfixture.h"
#include "tavro/core/baseinfo.h"
#include "tavro/core/commandregistry.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/pos/download.h"
#include "tavro/pos/posforms.h"
#include "tavro/pos/qrpay.h"
#include "tavro/pos/queryforms.h"
#include "tavro/pos/startforms.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/sale.h"
#include "tavro/services/passwords.h"
#include "tavro/test/booksbalance.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tavro;

namespace {

using coretest::keysInto;

// A drop-down list walked by the arrow key to the item shown as text.
void chooseByKeys(QComboBox *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), text) << box->objectName().toStdString();
}

class CardPassword : public apptest::PlainOperatorTest {
protected:
    void SetUp() override
    {
        PlainOperatorTest::SetUp();
        if (IsSkipped())
            return;
        // The set is the one the tills use; the till's cashier holds the right to change a card's
        // password (no password of his is needed here).
        Connection registry;
        registry.open(test::paramsFor(engine()));
        db::setAccountOptions(registry, registryRow(set).value(0, QStringLiteral("AccountNo")).toInt(), {{QStringLiteral("PosFlag"), 1}});
        auto own = openSet(set);
        own->exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName) VALUES ('C1', '01', '收银一号')"));
        own->exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C1', 17)"));
        test::resetTill();
        home = test::scratchFolder() + QStringLiteral("/till-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(home + QStringLiteral("/SysFile"));
        test::pointTillAt(engine(), home + QStringLiteral("/SysFile/QTSet.ini"));
    }
    void TearDown() override
    {
        host.reset();
        mainWindow.reset();
        test::resetTill();
        PlainOperatorTest::TearDown();
    }

    // A back-office list opened through its menu command, the editor Ctrl+A or Ctrl+E opens over it
    // worked by inEditor.
    void inEditorOf(const char *command, const char *list, const char *keyField, const QString &key,
                    const std::function<void(core::TfrmRootSet &)> &inEditor)
    {
        if (!mainWindow)
            coretest::openMainWindow(mainWindow, area, host, menu);
        coretest::inEditorOf(*menu, *host, command, list, keyField, key, inEditor);
    }
    void inCardWindow(const QString &code, const std::function<void(core::TfrmRootSet &)> &inEditor)
    {
        inEditorOf("NQTCards", "frmCardsInfo", "CardsCode", code, inEditor);
    }
    // Boxes of the editor given text by keys, then F5 saves it.
    static void typeAndSave(core::TfrmRootSet &editor, const QList<std::pair<const char *, QString>> &boxes)
    {
        for (const auto &[name, text] : boxes)
            keysInto(editor.findChild<QWidget *>(QString::fromLatin1(name)), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        coretest::pumpEvents();
        if (editor.isVisible())
            editor.close();
    }

    // The card typed by keys into the till's card window, and the password into the question that
    // follows; true when the window took the card. afterwards works the window once it has.
    bool tillAccepts(const QString &code, const QString &password, const std::function<void(pos::TfrmSelectCards &)> &afterwards = {})
    {
        pos::CurrentSale() = pos::SaleValues{};
        QStringList passwords{password};
        bool accepted = false;
        apptest::tillTakesCard(code, passwords, [&](pos::TfrmSelectCards &cards) {
            accepted = pos::CurrentSale().strCardCode == code;
            if (accepted && afterwards)
                afterwards(cards);
        });
        return accepted;
    }

    // What the till says of the password, connected and then offline from the copy it downloads.
    QString tillSays(const QString &code, const QString &password)
    {
        QStringList said;
        for (bool connected : {true, false}) {
            pos::Till().blnNetMode = true;
            if (!connected)
                pos::DownloadBaseData(pos::DownloadMode::Incremental, false);
            pos::Till().blnNetMode = connected;
            said << (tillAccepts(code, password) ? QStringLiteral("accepted") : QStringLiteral("refused"));
        }
        pos::Till().blnNetMode = true;
        return said.join(QLatin1Char(' '));
    }

    QString storedOn(Connection &c, const QString &code)
    {
        return c.scalar(QStringLiteral("SELECT Password FROM QTCards WHERE CardsCode=?"), Params{code}).toString();
    }

    QString home;
    std::unique_ptr<QMainWindow> mainWindow;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
};

TEST_P(CardPassword, SetInEitherProgramTypedInTheOther)
{
    logIn();
    if (HasFatalFailure())
        return;
    Connection &office = core::DMFM().PADOConnetion1;

    // ---- the back office's card window: a stored-value card with a password
    inCardWindow(QString(), [&](core::TfrmRootSet &editor) {
        keysInto(editor.findChild<QLineEdit *>(QStringLiteral("suidbCardsCode")), QStringLiteral("K1"));
        chooseByKeys(editor.findChild<QComboBox *>(QStringLiteral("suidbCardType")), QStringLiteral("储值卡"));
        chooseByKeys(editor.findChild<QComboBox *>(QStringLiteral("suidbSalesType")), QStringLiteral("会员价消费"));
        typeAndSave(editor, {{"suiedtPassword", QStringLiteral("k'1 x")}});
    });
    ASSERT_EQ(office.scalar(QStringLiteral("SELECT COUNT(*) FROM QTCards WHERE CardsCode='K1'")).toInt(), 1)
        << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(IsHashedPassword(storedOn(office, QStringLiteral("K1"))));

    // ---- the till: connected, then offline from its downloaded copy
    ASSERT_TRUE(test::connectTillTo(engine()));
    ASSERT_TRUE(pos::OpenLocalDatabase(home + QStringLiteral("/SysFile/Tavro.mdb")));
    pos::Till().strCashierNo = QStringLiteral("C1");
    EXPECT_EQ(tillSays(QStringLiteral("K1"), QStringLiteral("k'1 x")), QStringLiteral("accepted accepted"));
    EXPECT_EQ(storedOn(pos::DMFM().conClient, QStringLiteral("K1")), storedOn(office, QStringLiteral("K1")));   // the copy carries the hash
    messages.clear();
    EXPECT_EQ(tillSays(QStringLiteral("K1"), QStringLiteral("k'1")), QStringLiteral("refused refused"));
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("您输入的密码不正确，请重新输入！"));

    // ---- the till's password change (F9 in the card window): the back office's window keeps the
    // new hash when it saves the card, and both programs accept it
    EXPECT_TRUE(tillAccepts(QStringLiteral("K1"), QStringLiteral("k'1 x"), [](pos::TfrmSelectCards &cards) {
        pos::ScopedModalRunner change([](QDialog *d) {
            auto *c = qobject_cast<pos::TfrmChangeCardPSW *>(d);
            if (!c)
                return 0;
            d->show();
            keysInto(c->suiEdtOldPsw, QStringLiteral("k'1 x"));
            keysInto(c->suiEdtNewPsw, QStringLiteral("n2"));
            keysInto(c->suiEdtNewPswCon, QStringLiteral("n2"));
            c->suiButton1->setFocus();
            QTest::keyClick(c->suiButton1, Qt::Key_Space);
            return 0;
        });
        QTest::keyClick(cards.suiEdtCardCode, Qt::Key_F9);
    }));
    EXPECT_TRUE(IsHashedPassword(storedOn(office, QStringLiteral("K1"))));
    inCardWindow(QStringLiteral("K1"), [&](core::TfrmRootSet &editor) {
        EXPECT_TRUE(editor.findChild<QLineEdit *>(QStringLiteral("suiedtPassword"))->text().isEmpty());
        typeAndSave(editor, {{"suidbTelephone", QStringLiteral("13700000001")}});
    });
    EXPECT_EQ(office.scalar(QStringLiteral("SELECT Telephone FROM QTCards WHERE CardsCode='K1'")).toString(), QStringLiteral("13700000001"));
    EXPECT_TRUE(services::CheckCardPassword(office, {}, QStringLiteral("K1"), QStringLiteral("n2")));
    EXPECT_EQ(tillSays(QStringLiteral("K1"), QStringLiteral("n2")), QStringLiteral("accepted accepted"));
    EXPECT_EQ(tillSays(QStringLiteral("K1"), QStringLiteral("k'1 x")), QStringLiteral("refused refused"));

    // ---- a card issued at the till with a password
    messages.clear();
    pos::ScopedModalRunner issue([&](QDialog *d) {
        auto *f = qobject_cast<pos::TfrmQTAddCards *>(d);
        if (!f)
            return 0;
        d->show();
        keysInto(f->suidbCardNo, QStringLiteral("K2"));
        chooseByKeys(f->suidbCardType, QStringLiteral("普通会员卡"));
        chooseByKeys(f->suidbtDiscountType, QStringLiteral("会员价消费"));
        keysInto(f->suidbPassword, QStringLiteral("t2"));
        QTest::keyClick(f->suidbPassword, Qt::Key_F5);
        if (d->isVisible())
            d->close();
        return 0;
    });
    pos::TfrmQTAddCards issueWindow;
    pos::ShowModal(&issueWindow);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(IsHashedPassword(storedOn(office, QStringLiteral("K2"))));
    inCardWindow(QStringLiteral("K2"), [&](core::TfrmRootSet &editor) { typeAndSave(editor, {{"suidbHolderNAme", QStringLiteral("Li")}}); });
    EXPECT_EQ(office.scalar(QStringLiteral("SELECT HolderNAme FROM QTCards WHERE CardsCode='K2'")).toString(), QStringLiteral("Li"));
    EXPECT_TRUE(services::CheckCardPassword(office, {}, QStringLiteral("K2"), QStringLiteral("t2")));
    EXPECT_EQ(tillSays(QStringLiteral("K2"), QStringLiteral("t2")), QStringLiteral("accepted accepted"));
    EXPECT_EQ(tillSays(QStringLiteral("K2"), QStringLiteral("t")), QStringLiteral("refused refused"));
    EXPECT_BOOKS_BALANCE(office);
}

// A cashier's password set in the back office's cashier window is typed into the till's login,
// connected and offline; a wrong one is refused.
TEST_P(CardPassword, ACashiersPasswordSetInTheBackOfficeLogsInAtTheTill)
{
    logIn();
    if (HasFatalFailure())
        return;
    Connection &office = core::DMFM().PADOConnetion1;
    office.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1', 'S1', '店仓')"));
    office.exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo, IsRegist) VALUES ('P1', 'P1', '一店', 'S1', 0)"));
    inEditorOf("NQTCahier", "frmCashierInfo", "CashierCode", QString(), [&](core::TfrmRootSet &editor) {
        chooseByKeys(editor.findChild<QComboBox *>(QStringLiteral("suidbShop")), QStringLiteral("一店"));
        typeAndSave(editor, {{"suidbCashierCode", QStringLiteral("07")}, {"suidbCashierName", QStringLiteral("Qi")}, {"suiedtPassword", QStringLiteral("c'7 x")}});
    });
    const QString stored = office.scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierCode='07'")).toString();
    ASSERT_TRUE(IsHashedPassword(stored)) << messages.texts().join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(test::connectTillTo(engine()));
    ASSERT_TRUE(pos::OpenLocalDatabase(home + QStringLiteral("/SysFile/Tavro.mdb")));
    pos::Till().strShopNo = QStringLiteral("P1");
    pos::DownloadBaseData(pos::DownloadMode::Incremental, false);
    const auto logsIn = [](const QString &password) {
        pos::Till().resetLogin();
        pos::TfrmConnectToServer login;
        login.PageControl1->setCurrentIndex(1);
        login.show();
        keysInto(login.edtCode, QStringLiteral("07"));
        keysInto(login.edtCashierPassword, password);
        QTest::keyClick(login.edtCashierPassword, Qt::Key_Return);
        return login.blnIsLogin && pos::Till().strCashierCode == QLatin1String("07");
    };
    for (bool connected : {true, false}) {
        pos::Till().blnNetMode = connected;
        EXPECT_TRUE(logsIn(QStringLiteral("c'7 x"))) << connected;
        EXPECT_FALSE(logsIn(QStringLiteral("c'7"))) << connected;
    }
    pos::Till().blnNetMode = true;
}

// The payment merchant's key typed in the back office's payment settings is the key the till sends
// with a payment, and the account set keeps it scrambled, not as typed.
TEST_P(CardPassword, ThePaymentKeySetInTheBackOfficeIsTheOneTheTillSends)
{
    logIn();
    if (HasFatalFailure())
        return;
    coretest::openMainWindow(mainWindow, area, host, menu);
    bool saved = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        if (!form->findChild<QLineEdit *>(QStringLiteral("suidbWXPartnerKey")))
            return 0;
        form->show();
        coretest::pumpEvents();
        keysInto(form->findChild<QLineEdit *>(QStringLiteral("suidbWXAppID")), QStringLiteral("wx01"));
        keysInto(form->findChild<QLineEdit *>(QStringLiteral("suidbWXMachID")), QStringLiteral("m01"));
        keysInto(form->findChild<QLineEdit *>(QStringLiteral("suidbWXPartnerKey")), QStringLiteral("k'9 z"));
        auto *save = form->findChild<QPushButton *>(QStringLiteral("suibtSave"));
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Space);
        coretest::pumpEvents();
        saved = !form->isVisible();
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("N118")));
    EXPECT_TRUE(saved) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString kept = core::DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT PartnerKey FROM WXPaySet WHERE WTType=0")).toString();
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_FALSE(kept.contains(QStringLiteral("k'9")));

    ASSERT_TRUE(test::connectTillTo(engine()));
    pos::LoadPaySettings();
    EXPECT_EQ(pos::PaySet().strWXAppID, QStringLiteral("wx01"));
    EXPECT_EQ(pos::PaySet().strWXPartnerKey, QStringLiteral("k'9 z"));
}

TAVRO_INSTANTIATE_ENGINES(CardPassword);

} // namespace
