/*
 * Checks the message box functions mostly without opening a window: while a RecordingScope lives,
 * each request is recorded in it and answered from its queue, then from its fallback. Where the
 * behaviour of a real box matters, such as the default button or the width, the test passes a
 * request to MakeMessageBox and shows the result. Scopes can be nested, and the innermost one
 * receives the requests.
 */
#include "tavro/widgets/messages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QTest>

using namespace tavro;

TEST(Messages, StandardBoxesShowTheirCaptionsWithOneOkButton)
{
    const struct {
        void (*show)(const QString &);
        const char *caption;
        QMessageBox::Icon icon;
    } cases[] = {
        {ShowErrorBox, "错误！", QMessageBox::Critical},
        {ShowHintBox, "提示！", QMessageBox::Information},
        {ShowWarningBox, "警告！", QMessageBox::Information},
        {ShowErrorDialog, "错误", QMessageBox::Critical},
    };
    RecordingScope rec;
    for (const auto &c : cases) {
        rec.clear();
        c.show(QStringLiteral("文本"));
        // Stops the test if nothing was recorded, since last() needs an entry.
        ASSERT_EQ(rec.shown.size(), 1) << c.caption;
        EXPECT_EQ(rec.last().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(rec.last().text, QStringLiteral("文本"));
        // The warning box carries the information icon too, so only its caption tells it from a
        // hint.
        EXPECT_EQ(rec.last().icon, c.icon) << c.caption;
        EXPECT_EQ(rec.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << c.caption;
    }
}

TEST(Messages, QuestionsTakeQueuedAnswersThenTheFallback)
{
    RecordingScope rec;
    // Used up in order by q1 and q2, so that q3 is the first question to reach the fallback.
    rec.answers = {QMessageBox::No, QMessageBox::Yes};
    EXPECT_FALSE(AskYesNo(QStringLiteral("q1")));
    EXPECT_TRUE(AskYesNo(QStringLiteral("q2"), QStringLiteral("提示"), QMessageBox::Question));
    EXPECT_EQ(rec.last().icon, QMessageBox::Question);
    rec.fallback = QMessageBox::No;
    EXPECT_FALSE(AskYesNo(QStringLiteral("q3")));
    // A box without the fallback's button answers with its first one.
    EXPECT_EQ(ShowMessageBox(QStringLiteral("x"), QString(), QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel), QMessageBox::Ok);
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3"), QStringLiteral("x")}));
    // q1 gave no caption, so this is the default one of AskYesNo.
    EXPECT_EQ(rec.shown.first().caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
}

// A question whose Yes loses work offers No as its default, so Enter on the real box keeps the
// work; a plain question keeps Yes.
TEST(Messages, EnterOnAQuestionThatLosesWorkAnswersNo)
{
    const struct {
        // A call through a function pointer cannot use default arguments, so the loop passes all
        // three; the defaults of AskBeforeLosing are checked after it.
        bool (*ask)(const QString &, const QString &, QMessageBox::Icon);
        QMessageBox::StandardButton enter;
    } cases[] = {{AskBeforeLosing, QMessageBox::No}, {AskYesNo, QMessageBox::Yes}};
    for (const auto &c : cases) {
        RecordingScope rec;
        c.ask(QStringLiteral("确实要删除该资料吗？"), QStringLiteral("询问"), QMessageBox::Information);
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.last().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(rec.last().caption, QStringLiteral("询问"));
        // The scope answers without a window, so Enter can only be tried on a real box built from
        // the recorded request.
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(rec.last());
        box->show();
        // Lets the box handle its pending show events before it gets the key.
        QApplication::processEvents();
        QTest::keyClick(box.get(), Qt::Key_Return);
        EXPECT_EQ(box->standardButton(box->clickedButton()), c.enter);
    }
    RecordingScope rec;
    AskBeforeLosing(QStringLiteral("q"));
    EXPECT_EQ(rec.last().caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.last().icon, QMessageBox::Question);
}

TEST(Messages, ScopedPresentersNestAndRestore)
{
    RecordingScope outer;
    {
        RecordingScope inner;
        ShowHintBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.shown.size(), 1);
    }
    ShowHintBox(QStringLiteral("outer"));
    // The list holds one text only: the inner message did not reach this scope, and the end of the
    // inner scope gave the requests back to it.
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("outer")});
}

// The box shown to the user is wide enough for its whole caption in the window frame, however
// short its text; a long text still sets the width itself.
TEST(Messages, BoxesAreWideEnoughForTheirCaption)
{
    struct Case {
        const char *caption;
        const char *text;
    };
    for (const Case &c : {Case{"提示！", "保存成功！"}, Case{"", "OK"}, Case{"询问", "确实要删除该资料吗？"},
                          Case{"提示！", "单据保存失败！失败原因：商品\"裤子\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"}}) {
        SCOPED_TRACE(c.text);
        const MessageBoxRequest request{QString::fromUtf8(c.caption), QString::fromUtf8(c.text)};
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(request);
        box->show();
        QApplication::processEvents();
        const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(request.caption);
        // 140 pixels are kept for the rest of the title bar. With an empty caption this asks for
        // only 140, so the minimum of 220 below decides.
        EXPECT_GE(box->width(), caption + 140);
        EXPECT_GE(box->width(), 220);
        EXPECT_EQ(box->text(), request.text);
        // Never narrower than the plain box would be for its text.
        QMessageBox plain(request.icon, request.caption, request.text, request.buttons);
        plain.show();
        QApplication::processEvents();
        EXPECT_GE(box->width(), plain.width());
        plain.close();
        box->close();
    }
}
