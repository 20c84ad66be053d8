#include "retailfixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include "tavro/widgets/datagrid.h"

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class CardsTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, Amount, StopFlag, DownLogNo) VALUES (?,?,?,?,?,0,?)",
             {{"1", "V001", "李雷", "储值卡", 10, 3}, {"2", "V002", "韩梅", "储值卡", 0, 8}, {"3", "M001", "王五", "会员卡", 0, 1}});
        // V001's 10 came from a top-up, as a card's stored value always does.
        exec("INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, EndAmount, InAmount, GiveAmount, Amount) VALUES ('000000','V001',0,10,0,10)");
    }
    double balance(const char *card) { return num(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode=?"), {QString::fromLatin1(card)}); }
    int logNo(const char *card)
    {
        return db().scalar(QStringLiteral("SELECT DownLogNo FROM QTCards WHERE CardsCode=?"), Params{QString::fromLatin1(card)}).toInt();
    }
    // Adds a top-up (or edits the one the list stands on) through its editor: the card typed and
    // confirmed, the amounts typed, saved; a picker that opens is cancelled.
    void editTopUp(core::TfrmRootBaseInfo *list, bool add, const char *card, const char *in, const char *give)
    {
        withModal([&] { add ? list->bAddExecute() : list->bEditExecute(); },
                  [&](QWidget *form) {
                      if (form->objectName() != QLatin1String("frmAddCardAmountEdit")) {
                          form->close();  // the card picker: cancelled
                          return;
                      }
                      if (*card) {
                          type(form, "suidbCardsCode", QString::fromLatin1(card));
                          form->findChild<QLineEdit *>(QStringLiteral("suidbCardsCode"))->setModified(true);
                          emit form->findChild<QLineEdit *>(QStringLiteral("suidbCardsCode"))->editingFinished();
                      }
                      if (*in)
                          type(form, "suidbInAmount", QString::fromLatin1(in));
                      if (*give)
                          type(form, "suidbGiveAmount", QString::fromLatin1(give));
                      save(form);
                      if (form->isVisible())
                          form->close();
                  });
    }
    // A top-up the case starts from: it saves and says so.
    void addTopUp(core::TfrmRootBaseInfo *list, const char *card, const char *in, const char *give)
    {
        messages.clear();
        editTopUp(list, true, card, in, give);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("冲值成功")});
    }
};

// A top-up of 100 + 20 credits 120 with a new change number; edited to 150 paid in it credits 50
// more; moved to another card it takes its whole amount there. A card that is no stored-value card
// opens the picker, and cancelling it clears the card.
TEST_P(CardsTest, TopUpsCreditTheCardByTheirChange)
{
    grantAll("frmAddCardAmount");
    core::TfrmRootBaseInfo *list = openList("NQTCardADD", "frmAddCardAmount");
    ASSERT_NE(list, nullptr);
    messages.clear();
    editTopUp(list, true, "V001", "100", "20");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("冲值成功")});
    EXPECT_DOUBLE_EQ(balance("V001"), 130);
    EXPECT_EQ(logNo("V001"), 9);
    const Dataset row = db().query(QStringLiteral("SELECT * FROM QTAddCardAmount WHERE AddCardNo<>'000000'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_DOUBLE_EQ(row.value(0, QStringLiteral("EndAmount")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(row.value(0, QStringLiteral("Amount")).toDouble(), 120);
    EXPECT_EQ(row.text(QStringLiteral("Operator")), QStringLiteral("张三"));

    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AddCardNo"), row.text(QStringLiteral("AddCardNo"))));
    messages.clear();
    editTopUp(list, false, "", "150", "");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("冲值成功")});
    EXPECT_DOUBLE_EQ(balance("V001"), 180);
    EXPECT_EQ(logNo("V001"), 10);

    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AddCardNo"), row.text(QStringLiteral("AddCardNo"))));
    messages.clear();
    editTopUp(list, false, "V002", "", "");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("冲值成功")});
    EXPECT_DOUBLE_EQ(balance("V001"), 10);
    EXPECT_DOUBLE_EQ(balance("V002"), 170);

    // A member card is no stored-value card: the picker opens, is cancelled, and nothing is saved.
    messages.clear();
    editTopUp(list, true, "M001", "50", "");
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("卡号不能为空"));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")), 2);
    EXPECT_DOUBLE_EQ(balance("M001"), 0);
}

// Deleting a top-up takes its amount off the card it credited in the same transaction, with a new
// change number for the tills; the other card keeps its balance.
TEST_P(CardsTest, DeletingATopUpTakesItsAmountOffTheCard)
{
    grantAll("frmAddCardAmount");
    core::TfrmRootBaseInfo *list = openList("NQTCardADD", "frmAddCardAmount");
    ASSERT_NE(list, nullptr);
    addTopUp(list, "V001", "100", "20");
    addTopUp(list, "V002", "30", "");
    ASSERT_DOUBLE_EQ(balance("V001"), 130);
    const QString first = db().scalar(QStringLiteral("SELECT AddCardNo FROM QTAddCardAmount WHERE CardsCode='V001' AND AddCardNo<>'000000'")).toString();
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AddCardNo"), first));
    messages.clear();
    list->bDeleteOrderExecute();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确实要删除该资料吗？")});
    // the set's own top-up of V001's 10 stays
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount WHERE CardsCode='V001'")), 1);
    EXPECT_DOUBLE_EQ(balance("V001"), 10);
    EXPECT_EQ(logNo("V001"), 11);
    EXPECT_DOUBLE_EQ(balance("V002"), 30);
}

// Deleting a top-up the card has spent says what the card will owe and asks; No keeps both, Yes
// deletes it and leaves the card owing that much.
TEST_P(CardsTest, DeletingASpentTopUpSaysWhatTheCardWillOweAndAsks)
{
    grantAll("frmAddCardAmount");
    core::TfrmRootBaseInfo *list = openList("NQTCardADD", "frmAddCardAmount");
    ASSERT_NE(list, nullptr);
    addTopUp(list, "V001", "100", "20");
    ASSERT_DOUBLE_EQ(balance("V001"), 130);
    // A till spent 100 of it.
    exec("INSERT INTO QTSaleOrder (OrderNo, StoreNo, CardCode, CardAmount, Amount, RealAmount) VALUES ('T1', 'K1', 'V001', 100, 100, 100)");
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount) VALUES ('T1', 1, 1, 100, 100)");
    exec("UPDATE QTCards SET Amount=Amount-100 WHERE CardsCode='V001'");
    const QString topUp = db().scalar(QStringLiteral("SELECT AddCardNo FROM QTAddCardAmount WHERE CardsCode='V001' AND AddCardNo<>'000000'")).toString();
    const QString question = QStringLiteral("该冲值已被消费，删除后卡[V001]将欠款90.00元，确实要删除吗？");
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AddCardNo"), topUp));
        messages.clear();
        messages.answers = {answer};
        // The key where the operator's keys go: the list's grid, in the active main window.
        QApplication::setActiveWindow(list->window());
        list->dbgBaseInfo->setFocus();
        QTest::keyClick(list->dbgBaseInfo, Qt::Key_Delete);
        pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{question});
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount WHERE AddCardNo=?"), {topUp}), answer == QMessageBox::Yes ? 0 : 1);
        EXPECT_DOUBLE_EQ(balance("V001"), answer == QMessageBox::Yes ? -90 : 30);
    }
}

// Editing a spent top-up down, or moving it to another card, takes back more than the card still
// holds: it says what the card will owe and asks, as deleting it does; No keeps the record and the
// balance (the edit stays open), Yes saves and leaves the card owing that much.
TEST_P(CardsTest, EditingASpentTopUpSaysWhatTheCardWillOweAndAsks)
{
    grantAll("frmAddCardAmount");
    core::TfrmRootBaseInfo *list = openList("NQTCardADD", "frmAddCardAmount");
    ASSERT_NE(list, nullptr);
    const struct {
        const char *what, *card, *in;
        const char *question;
        double owing, other;  // V001 after Yes, and V002
    } cases[] = {
        {"100 paid in edited to 10", "", "10", "该冲值已被消费，修改后卡[V001]将欠款60.00元，确实要修改吗？", -60, 0},
        {"moved to another card", "V002", "", "该冲值已被消费，修改后卡[V001]将欠款90.00元，确实要修改吗？", -90, 120},
    };
    for (const auto &c : cases) {
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == QMessageBox::Yes ? ": yes" : ": no"));
            exec("DELETE FROM QTAddCardAmount WHERE AddCardNo<>'000000'");
            exec("DELETE FROM QTSaleOrderDetail");
            exec("DELETE FROM QTSaleOrder");
            exec("UPDATE QTCards SET Amount=? WHERE CardsCode='V001'", {{10}});
            exec("UPDATE QTCards SET Amount=0 WHERE CardsCode='V002'");
            addTopUp(list, "V001", "100", "20");
            ASSERT_DOUBLE_EQ(balance("V001"), 130);
            // A till spent 100 of it.
            exec("INSERT INTO QTSaleOrder (OrderNo, StoreNo, CardCode, CardAmount, Amount, RealAmount) VALUES ('T1', 'K1', 'V001', 100, 100, 100)");
            exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount) VALUES ('T1', 1, 1, 100, 100)");
            exec("UPDATE QTCards SET Amount=Amount-100 WHERE CardsCode='V001'");
            const QString topUp =
                db().scalar(QStringLiteral("SELECT AddCardNo FROM QTAddCardAmount WHERE CardsCode='V001' AND AddCardNo<>'000000'")).toString();
            ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AddCardNo"), topUp));
            messages.clear();
            messages.answers = {answer};
            editTopUp(list, false, c.card, c.in, "");
            const QString question = QString::fromUtf8(c.question);
            // No leaves the edit open: closing it then asks about the unsaved change.
            const QStringList shown = answer == QMessageBox::Yes ? QStringList{question, QStringLiteral("冲值成功")}
                                                                 : QStringList{question, QStringLiteral("基本资料未保存,是否要退出吗？")};
            EXPECT_EQ(messages.texts(), shown);
            EXPECT_DOUBLE_EQ(balance("V001"), answer == QMessageBox::Yes ? c.owing : 30);
            EXPECT_DOUBLE_EQ(balance("V002"), answer == QMessageBox::Yes ? c.other : 0);
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM QTAddCardAmount WHERE AddCardNo=?"), {topUp}),
                      answer == QMessageBox::Yes && !*c.card ? 30 : 120);
        }
    }
    // Edited up, or down within what the card holds, it asks nothing.
    messages.clear();
    messages.answers = {};
    const QString topUp = db().scalar(QStringLiteral("SELECT AddCardNo FROM QTAddCardAmount WHERE CardsCode='V002'")).toString();
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AddCardNo"), topUp));
    editTopUp(list, false, "", "90", "");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("冲值成功")});
    EXPECT_DOUBLE_EQ(balance("V002"), 110);
}

// Card levels and discount bands refuse what is missing or not above 0, in order; a system level
// keeps its code and name.
TEST_P(CardsTest, LevelAndBandEditorsCheckTheirInputs)
{
    exec("INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount, SystemFlag) VALUES ('0001000001','01','普通会员',100,1)");
    grantAll("frmCardType");
    grantAll("frmCardDiscount");
    struct Case {
        const char *command, *module;
        const char *a, *b, *c;
        const char *message;
    };
    const Case cases[] = {
        {"N56", "frmCardType", "", "金卡", "90", "编号不能为空"},
        {"N56", "frmCardType", "02", "", "90", "名称不能为空"},
        {"N56", "frmCardType", "02", "金卡", "", "折扣不能为空"},
        {"N56", "frmCardType", "02", "金卡", "0", "折扣率必须大于0！"},
        {"N56", "frmCardType", "02", "金卡", "90", "保存成功"},
        {"NQTPointDoscount", "frmCardDiscount", "", "100", "95", "积分下限不能为空！"},
        {"NQTPointDoscount", "frmCardDiscount", "0", "", "95", "积分上限不能为空！"},
        {"NQTPointDoscount", "frmCardDiscount", "0", "100", "", "折扣不能为空！"},
        {"NQTPointDoscount", "frmCardDiscount", "0", "100", "-5", "折扣率必须大于0！"},
        {"NQTPointDoscount", "frmCardDiscount", "0", "100", "95", "保存成功"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.message);
        core::TfrmRootBaseInfo *list = openList(c.command, c.module);
        ASSERT_NE(list, nullptr);
        const bool level = QLatin1String(c.module) == QLatin1String("frmCardType");
        messages.clear();
        withModal([&] { list->bAddExecute(); },
                  [&](QWidget *form) {
                      type(form, level ? "suidbCardTypeCode" : "suidbDownAmount", QString::fromUtf8(c.a));
                      type(form, level ? "suidbCardTypeName" : "suidbUpAmount", QString::fromUtf8(c.b));
                      type(form, "suidbDiscount", QString::fromUtf8(c.c));
                      save(form);
                      if (form->isVisible())
                          form->close();
                  });
        EXPECT_EQ(messages.texts().value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(num(QStringLiteral("SELECT Discount FROM JBCardType WHERE CardTypeName='金卡'")), 90);
    EXPECT_EQ(num(QStringLiteral("SELECT Discount FROM QTCardDiscount WHERE UpAmount=100")), 95);

    core::TfrmRootBaseInfo *levels = openList("N56", "frmCardType");
    ASSERT_TRUE(levels->dtsBaseData.locate(QStringLiteral("CardTypeID"), QStringLiteral("0001000001")));
    withModal([&] { levels->bEditExecute(); },
              [&](QWidget *form) {
                  EXPECT_TRUE(form->findChild<QLineEdit *>(QStringLiteral("suidbCardTypeCode"))->isReadOnly());
                  EXPECT_TRUE(form->findChild<QLineEdit *>(QStringLiteral("suidbCardTypeName"))->isReadOnly());
                  EXPECT_FALSE(form->findChild<QLineEdit *>(QStringLiteral("suidbDiscount"))->isReadOnly());
                  form->close();
              });
}

TAVRO_INSTANTIATE_ENGINES(CardsTest);

} // namespace
