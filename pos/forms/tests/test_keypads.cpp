// The till's key pads, prompts and screen lock, driven as a cashier touches them.
#include "tavro/pos/posforms.h"
#include "tavro/widgets/messages.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace {

// Each row gets a fresh pad, a starting text and a run of keys pressed by caption, then text and
// cursor are compared. "12" with Del and "." goes 12, 1, "1."; "1" with the key "100" gives
// "1100", the whole caption added.
TEST(KeyPadTest, KeysAppendTheirCaptionsAndDeleteTakesTheLast)
{
    struct Case {
        QString start;
        QStringList keys;
        QString expected;
    };
    // The case typed follows the pad's state, not the caption asked for: "A" types "a" until 切换 is
    // pressed, then "B" types "B", and a second 切换 brings back small letters. Del on an empty text
    // leaves it empty.
    const Case cases[] = {
        {QString(), {"1", "0", "0"}, QStringLiteral("100")},
        {QStringLiteral("1"), {"100"}, QStringLiteral("1100")},
        {QStringLiteral("12"), {"Del", "."}, QStringLiteral("1.")},
        {QString(), {"A", "切换", "B", "切换", "c"}, QStringLiteral("aBc")},
        {QString(), {"Del"}, QString()},
    };
    for (const Case &c : cases) {
        TfrmScreenEdit pad;
        pad.suiEdit->setText(c.start);
        for (const QString &k : c.keys)
            pad.pressKey(k);
        EXPECT_EQ(pad.suiEdit->text(), c.expected) << c.keys.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(pad.suiEdit->cursorPosition(), c.expected.size());
    }
    // The letter keys show the case they type.
    TfrmScreenEdit pad;
    // The key is looked up as "Q" both times while its face changes from "q" to "Q", so the lookup
    // does not depend on the case shown.
    EXPECT_EQ(pad.key(QStringLiteral("Q"))->text(), QStringLiteral("q"));
    pad.pressKey(QStringLiteral("切换"));
    EXPECT_EQ(pad.key(QStringLiteral("Q"))->text(), QStringLiteral("Q"));
}

// Two rounds through ShowScreenEdit on one box, left first by btnClose and then by btnOK. The box
// holds "old" at the start, so the first round also shows what becomes of a text that was there
// before.
TEST(KeyPadTest, ThePadFillsTheBoxOnlyWhenConfirmed)
{
    QLineEdit box;
    box.setText(QStringLiteral("old"));
    {
        // The runner takes the place of the modal loop, so the handler must show the pad and press
        // its buttons itself. It has to exist before ShowScreenEdit is called, and the braces end
        // it before the second round sets up its own.
        ScopedModalRunner runner([](QDialog *d) {
            auto *pad = qobject_cast<TfrmScreenEdit *>(d);
            pad->show();
            pad->key(QStringLiteral("7"))->click();
            pad->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
            return 0;
        });
        ShowScreenEdit(&box);
    }
    // The typed 7 does not reach the box, and "old" is gone as well: the box is expected empty.
    EXPECT_EQ(box.text(), QString());
    {
        ScopedModalRunner runner([](QDialog *d) {
            auto *pad = qobject_cast<TfrmScreenEdit *>(d);
            pad->show();
            pad->key(QStringLiteral("7"))->click();
            pad->key(QStringLiteral("50"))->click();
            pad->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return 0;
        });
        ShowScreenEdit(&box);
    }
    // The key "50" adds both digits after the 7, and nothing of the first round is left in front.
    EXPECT_EQ(box.text(), QStringLiteral("750"));
}

// The data type picks the check made on Return: 0 refuses an empty text, 1 wants a whole number, 3
// a number, and 2 takes letters. A refusal shows one message and keeps the prompt open; an
// accepted text lands in strResult and closes it.
TEST(PromptTest, ChecksWhatTheCallerAsksFor)
{
    struct Case {
        int type;
        const char *text;
        const char *refusal;   // nullptr: accepted
    };
    const Case cases[] = {
        {0, "", "输入的内容不能为空！"}, {1, "12", nullptr}, {1, "1.5", "您输入的不是整数！"}, {3, "12.5", nullptr},
        {3, "12,5", "“数量”的值“12,5”不是有效的数字！"}, {3, "1e20", "“数量”的值“1e20”不是有效的数字！"}, {2, "abc", nullptr}, {0, "x", nullptr},
    };
    for (const Case &c : cases) {
        RecordingScope boxes;
        TfrmRootInput prompt;
        prompt.intDataType = c.type;
        // The caption is part of the answer: type 3 names it in its refusal, as in “数量”的值“12,5”.
        prompt.lblMsg->setText(QStringLiteral("数量"));
        prompt.show();
        // Page 0 is offered only for type 2, and the type is set before show(), when the page is
        // looked at.
        EXPECT_EQ(prompt.pages->isTabVisible(0), c.type == 2);
        prompt.suiEdtInput->setText(QString::fromUtf8(c.text));
        QTest::keyClick(prompt.suiEdtInput, Qt::Key_Return);
        EXPECT_EQ(prompt.blnSave, c.refusal == nullptr) << c.type << " " << c.text;
        if (c.refusal) {
            // An assertion that stops the test, because last() below needs a box to read.
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.refusal));
            EXPECT_TRUE(prompt.isVisible());
        } else {
            EXPECT_EQ(prompt.strResult, QString::fromUtf8(c.text));
            EXPECT_FALSE(prompt.isVisible());
        }
    }
}

// Every word on the key pads is Chinese: the page titles and the keys longer than a letter.
TEST(PromptTest, ThePadsSpeakChinese)
{
    TfrmRootInput prompt;
    prompt.intDataType = 2;
    prompt.show();
    TfrmScreenEdit pad;
    pad.show();
    for (QWidget *w : {static_cast<QWidget *>(&prompt), static_cast<QWidget *>(&pad)}) {
        QStringList words;
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("pages"));
        ASSERT_TRUE(pages);
        for (int i = 0; i < pages->count(); ++i)
            words << pages->tabText(i);
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text().size() > 1)
                words << b->text();
        for (const QString &word : words)
            EXPECT_FALSE(word.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << w->objectName().toStdString() << ": " << word.toStdString();
    }
    // The case switch of the prompt's letter page, by its caption.
    for (QPushButton *b : prompt.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("切换"))
            b->click();
    // The key is found by its object name, which stays the same when 切换 changes its face; after
    // the switch it types a capital.
    prompt.findChild<QPushButton *>(QStringLiteral("key_A"))->click();
    EXPECT_EQ(prompt.suiEdtInput->text(), QStringLiteral("A"));
}

// The caption alone decides on the second box: 冲值金额 shows it, 钱箱金额 does not. One prompt is shown
// twice, so the second show must clear the text and the blnSave left by the first.
TEST(PromptTest, TheSecondBoxIsOnlyForATopUpAndEveryShowStartsEmpty)
{
    TfrmRootInput prompt;
    prompt.lblMsg->setText(QStringLiteral("冲值金额"));
    prompt.show();
    EXPECT_TRUE(prompt.suiEdtInput2->isVisible());
    prompt.suiEdtInput->setText(QStringLiteral("100"));
    prompt.suiEdtInput2->setText(QStringLiteral("20"));
    prompt.btnOK->click();
    EXPECT_EQ(prompt.strResult2, QStringLiteral("20"));
    prompt.lblMsg->setText(QStringLiteral("钱箱金额"));
    prompt.show();
    EXPECT_FALSE(prompt.suiEdtInput2->isVisible());
    EXPECT_TRUE(prompt.suiEdtInput->text().isEmpty());
    EXPECT_FALSE(prompt.blnSave);
}

// strLockPassword() carries the password from the locking window to the unlocking one, and empty
// means unlocked. The three windows therefore run in order, each starting from the state the one
// before left.
TEST(ScreenLockTest, OnlyThePasswordTypedTwiceUnlocks)
{
    RecordingScope boxes;
    TfrmLockScreen lock;
    lock.show();
    lock.edtPassword->setText(QStringLiteral("42"));
    lock.edtConfirm->setText(QStringLiteral("43"));
    lock.btnOK->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("前后密码不一致！"));
    // A mismatch must leave the till unlocked, or it would be locked with a password the cashier
    // did not confirm.
    EXPECT_TRUE(strLockPassword().isEmpty());
    lock.edtConfirm->setText(QStringLiteral("42"));
    lock.btnOK->click();
    EXPECT_EQ(strLockPassword(), QStringLiteral("42"));

    TfrmOpenLock unlock;
    unlock.show();
    // Neither Esc nor close() gets past the lock; only btnOK with the right password does.
    QTest::keyClick(&unlock, Qt::Key_Escape);
    EXPECT_TRUE(unlock.isVisible());
    unlock.close();
    EXPECT_TRUE(unlock.isVisible());
    // "4" is the beginning of "42", so this shows that the whole password is compared.
    unlock.edtPassword->setText(QStringLiteral("4"));
    unlock.btnOK->click();
    EXPECT_EQ(boxes.last().text, QStringLiteral("密码错误，不能解锁！"));
    unlock.edtPassword->setText(QStringLiteral("42"));
    unlock.btnOK->click();
    EXPECT_FALSE(unlock.isVisible());
    EXPECT_TRUE(strLockPassword().isEmpty());

    // Esc at locking leaves the till unlocked.
    TfrmLockScreen again;
    again.show();
    again.edtPassword->setText(QStringLiteral("1"));
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(strLockPassword().isEmpty());
}

} // namespace
