/*
 * Checks how vouchers are issued in batches, listed and edited, by working the voucher list and
 * its dialogs and reading the voucher table afterwards. The set-up stores an ordinary voucher and
 * a WeChat one and grants the module, so each test starts from the same two rows. The expected
 * keys and change numbers follow from those rows, and a change to them has to be carried into the
 * tests. A refused attempt must leave its dialog open, which the helpers then close so that the
 * next case starts with a new one.
 */
#include "retailfixture.h"

#include "tavro/widgets/dateinput.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class VouchersTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        // The base set-up may have skipped the test, and then there is nothing to write to.
        if (IsSkipped())
            return;
        // The highest key, 0001000002, and the highest DownLogNo, 6, are on different rows, so new
        // vouchers must take each from its own maximum: key 0001000003 and number 7.
        exec("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, IsBack, IsWXTake, DownLogNo) VALUES (?,?,?,?,?,?)",
             {{"0001000001", "A1001", 50, "0", 0, 6}, {"0001000002", "WX001", 20, "0", 1, 2}});
        grantAll("frmVoucherInfo");
    }
    QStringList codes() { return column(QStringLiteral("SELECT VoucherCode FROM QTVoucher ORDER BY VoucherCode")); }
    // The first column of every row as text, in the order of the query; no rows give an empty
    // list.
    QStringList column(const QString &sql)
    {
        QStringList out;
        const Dataset rows = db().query(sql);
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, 0).toString();
        return out;
    }
    // The batch dialog from the list's button, filled and confirmed; whether it closed.
    bool issueBatch(core::TfrmRootBaseInfo *list, const char *first, const char *count, const char *amount, bool dates = true)
    {
        // Stays false when the dialog never opens, so a missing dialog is not taken for a batch
        // that was issued.
        bool closed = false;
        // On this list the button named suitbCancel opens the batch dialog; the first test checks
        // its text.
        withModal([&] { list->findChild<QToolButton *>(QStringLiteral("suitbCancel"))->click(); },
                  [&](QWidget *form) {
                      EXPECT_EQ(form->objectName(), QStringLiteral("frmAllAddVoucher"));
                      type(form, "suidbBeginCode", QString::fromUtf8(first));
                      type(form, "suidbCount", QString::fromLatin1(count));
                      type(form, "suidbAmount", QString::fromLatin1(amount));
                      // Without dates the editors keep what the dialog opened with, which the save
                      // must then refuse as empty.
                      if (dates) {
                          form->findChild<TDateInput *>(QStringLiteral("suidbBeginDate"))->setDate(QDate(2026, 12, 1));
                          form->findChild<TDateInput *>(QStringLiteral("suidbEndDate"))->setDate(QDate(2027, 3, 31));
                      }
                      form->findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
                      pumpEvents();
                      // Read before the close below, which hides the dialog in either case.
                      closed = !form->isVisible();
                      if (!closed)
                          form->close();
                  });
        return closed;
    }
};

// The batch numbers on from its first number, each voucher with a new key and change number, and the
// list shows them; refusals come in order and write nothing; a batch meeting an existing number
// writes none of its vouchers and stays open.
TEST_P(VouchersTest, BatchIssueNumbersOnAndWritesAllOrNone)
{
    core::TfrmRootBaseInfo *list = openList("N171", "frmVoucherInfo");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("购物卷/礼卷资料"));
    // The ordinary view includes the WeChat voucher.
    EXPECT_EQ(list->dtsBaseData.rowCount(), 2);
    auto *batch = list->findChild<QToolButton *>(QStringLiteral("suitbCancel"));
    ASSERT_TRUE(batch->isVisible());
    EXPECT_EQ(batch->text(), QStringLiteral("批量生成礼劵"));

    struct Case {
        const char *first, *count, *amount;
        bool dates;
        const char *message;
    };
    // Each of the first five rows has one wrong entry. The last is valid in itself, but A1000 with
    // a count of 2 also needs A1001, which exists; A1000 is free and must still not be stored.
    const Case refusals[] = {
        {"", "2", "100", true, "起始号码不能为空！"},
        {"0999", "2", "100", true, "起始号码不能以0开头！"},
        {"A0999", "0", "100", true, "生成张数必须大于0！"},
        {"A0999", "2", "0", true, "面值必须大于0！"},
        {"A0999", "2", "100", false, "开始日期和有效日期不能为空"},
        {"A1000", "2", "100", true, "保存失败，已存在相同编号"},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.message);
        messages.clear();
        EXPECT_FALSE(issueBatch(list, c.first, c.count, c.amount, c.dates));
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        // Checked after each refusal, so a row left behind is reported under the case that wrote
        // it.
        EXPECT_EQ(codes(), (QStringList{QStringLiteral("A1001"), QStringLiteral("WX001")}));
    }

    messages.clear();
    // Counting on from A0999 carries into the next digit and keeps the letter, giving A1000; the
    // batch ends just before the existing A1001.
    EXPECT_TRUE(issueBatch(list, "A0999", "2", "100"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // Joins four fields so that one comparison covers number, change number, key and IsBack. The
    // values follow directly on 6 and 0001000002, so the refused batches used up none.
    EXPECT_EQ(column(QStringLiteral("SELECT VoucherCode || ':' || CAST(DownLogNo AS VARCHAR(10)) || ':' || VoucherNo || ':' || IsBack "
                                    "FROM QTVoucher WHERE VoucherCode IN ('A0999','A1000') ORDER BY VoucherCode")),
              (QStringList{QStringLiteral("A0999:7:0001000003:0"), QStringLiteral("A1000:8:0001000004:0")}));
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(Amount) FROM QTVoucher WHERE VoucherCode IN ('A0999','A1000')")), 200);
    EXPECT_EQ(list->dtsBaseData.rowCount(), 4) << "the list reads its rows again";
}

// "微信优惠劵资料" opens the same list on the vouchers taken through WeChat, without add and batch.
TEST_P(VouchersTest, WeChatViewListsWeChatVouchersOnly)
{
    core::TfrmRootBaseInfo *list = openList("N166", "frmVoucherInfo");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("微信优惠卷资料"));
    // A1001 has IsWXTake 0 and drops out; in the N171 view the same table gives two rows.
    ASSERT_EQ(list->dtsBaseData.rowCount(), 1);
    EXPECT_EQ(list->dtsBaseData.text(QStringLiteral("VoucherCode")), QStringLiteral("WX001"));
    // Both buttons still exist in the form and are only hidden.
    EXPECT_FALSE(list->findChild<QToolButton *>(QStringLiteral("suitbAdd"))->isVisible());
    EXPECT_FALSE(list->findChild<QToolButton *>(QStringLiteral("suitbCancel"))->isVisible());
}

// The editor refuses a missing number, face value or date in order; a new voucher starts today, is
// saved with a key and change number, and a second one with its number is refused.
TEST_P(VouchersTest, EditorChecksAndSaves)
{
    core::TfrmRootBaseInfo *list = openList("N171", "frmVoucherInfo");
    ASSERT_NE(list, nullptr);
    struct Case {
        const char *code, *amount;
        bool clearBegin;
        const char *message;
    };
    // The order matters: the fourth row stores B001, and the fifth is refused only because of it.
    const Case cases[] = {
        {"", "50", false, "编号不能为空"},
        {"B001", "", false, "面值不能为空"},
        {"B001", "50", true, "开始日期和有效日期不能为空"},
        {"B001", "50", false, "保存成功"},
        {"B001", "60", false, "保存失败，已存在相同编号"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        withModal([&] { list->bAddExecute(); },
                  [&](QWidget *form) {
                      auto *begin = form->findChild<TDateInput *>(QStringLiteral("suidbBeginDate"));
                      // Checked at every opening, so a date cleared in an earlier case must not
                      // carry over into the next editor.
                      EXPECT_EQ(begin->date(), QDate::currentDate());
                      if (c.clearBegin)
                          begin->clear();
                      // Filled in every case, so in the third one only the start date is missing.
                      form->findChild<TDateInput *>(QStringLiteral("suidbEndDate"))->setDate(QDate(2027, 6, 30));
                      type(form, "suidbVoucherCode", QString::fromLatin1(c.code));
                      type(form, "suidbAmount", QString::fromLatin1(c.amount));
                      save(form);
                      if (form->isVisible())
                          form->close();
                  });
        EXPECT_EQ(messages.texts().value(0), QString::fromUtf8(c.message));
    }
    const Dataset row = db().query(QStringLiteral("SELECT * FROM QTVoucher WHERE VoucherCode='B001'"));
    // One row with 50 shows that the second B001, entered with 60, neither was added nor replaced
    // the first.
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_DOUBLE_EQ(row.value(0, QStringLiteral("Amount")).toDouble(), 50);
    // One above the highest stored 6, so the three refusals before the save used no number.
    EXPECT_EQ(row.value(0, QStringLiteral("DownLogNo")).toInt(), 7);
    EXPECT_EQ(row.text(QStringLiteral("IsBack")), QStringLiteral("0"));
    // The start date was not typed in the saved case; the editor's own default was stored.
    EXPECT_EQ(row.value(0, QStringLiteral("BeginDate")).toDate(), QDate::currentDate());
}

TAVRO_INSTANTIATE_ENGINES(VouchersTest);

} // namespace
