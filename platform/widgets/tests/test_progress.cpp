/*
 * Checks two progress windows and the animation they contain. The first window shows itself and
 * starts its animation when it is given a message; the second leaves the start to its caller. Both
 * stop the animation when they go out of sight. The animation is also driven by hand, frame by
 * frame, so its test does not wait for a timer.
 */
#include "tavro/widgets/progress.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <memory>

using namespace tavro;

namespace {

TEST(ProgressWindows, MsgStartsWithBusyTextAndAnimatesOnlyWhileShown)
{
    TfrmMsg msg;
    EXPECT_EQ(msg.objectName(), QStringLiteral("frmMsg"));
    ASSERT_EQ(msg.findChild<QLabel *>(QStringLiteral("lblMSG")), msg.lblMSG);
    EXPECT_EQ(msg.lblMSG->text(), QStringLiteral("系统正在处理中。。。。"));
    EXPECT_TRUE(msg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(msg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(msg.size(), QSize(432, 56));
    EXPECT_FALSE(msg.Animate1->Active());

    // Created hidden; the first text shows it, centred on the desktop, and starts the animation.
    msg.setMessage(QStringLiteral("正在升级数据库......"));
    EXPECT_TRUE(msg.isVisible());
    EXPECT_EQ(msg.lblMSG->text(), QStringLiteral("正在升级数据库......"));
    EXPECT_TRUE(msg.Animate1->Active());
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // Halving odd sizes can move a centre by a pixel in each direction, so a distance of 2 is
    // allowed.
    EXPECT_LE((msg.frameGeometry().center() - desktop.center()).manhattanLength(), 2);

    msg.setMessage(QStringLiteral("正在升级数据库的系统数据......"));
    EXPECT_EQ(msg.message(), QStringLiteral("正在升级数据库的系统数据......"));
    msg.close();
    EXPECT_FALSE(msg.Animate1->Active());
}

TEST(ProgressWindows, ShowMessageAnimatesWhenTheCallerStartsIt)
{
    TfrmShowMessage window;
    EXPECT_EQ(window.objectName(), QStringLiteral("frmShowMessage"));
    ASSERT_EQ(window.findChild<QLabel *>(QStringLiteral("lblMsg")), window.lblMsg);
    ASSERT_EQ(window.findChild<TAnimate *>(QStringLiteral("Animate1")), window.Animate1);

    window.lblMsg->setText(QStringLiteral("正在创建默认帐套，请销候......"));
    window.show();
    // Showing this window does not start the animation; the caller has to.
    EXPECT_FALSE(window.Animate1->Active());
    window.Animate1->setActive(true);
    EXPECT_TRUE(window.Animate1->Active());
    window.hide();
    EXPECT_FALSE(window.Animate1->Active());
}

TEST(ProgressWindows, AnimationCyclesAndRestsOnItsStopFrame)
{
    TAnimate animate;
    animate.StopFrame = 8;
    animate.setActive(true);
    for (int i = 0; i < TAnimate::FrameCount + 3; ++i)
        animate.step();
    // One full cycle and three more steps, counted from frame 0, end on frame 3.
    EXPECT_EQ(animate.frame(), 3);
    animate.setActive(false);
    // Stopping jumps to StopFrame, whatever frame was showing.
    EXPECT_EQ(animate.frame(), 8);
    // Painting every frame works (the window paints while the caller blocks).
    animate.resize(animate.sizeHint());
    // FrameCount steps pass through each frame once, wherever the cycle starts.
    for (int i = 0; i < TAnimate::FrameCount; ++i) {
        animate.step();
        EXPECT_FALSE(animate.grab().isNull());
    }
}

} // namespace
