#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace tavro {

// The little "searching" animation beside a busy message: a magnifier circling over a page. It
// moves only while the event loop runs; a caller that blocks the main thread sees the frame it
// stopped on.
class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget *parent = nullptr);

    static constexpr int FrameCount = 16;
    // The frame shown while the animation stands still.
    int StopFrame = 0;

    bool Active() const { return m_timer.isActive(); }
    void setActive(bool on);
    int frame() const { return m_frame; }
    // Next frame, as a tick of the animation's timer does.
    void step();

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

// A frameless busy window that stays on top, centred on the desktop: the animation Animate1 and a
// one-line message. The texts change while the caller works on the main thread, so every change
// paints at once without running the event loop (which would let timers and input reach the
// program in the middle of the work).
class TProgressWindow : public QWidget {
    Q_OBJECT
public:
    // labelName: the component name of the message label.
    TProgressWindow(const QString &labelName, const QString &text, QWidget *parent);

    TAnimate *Animate1 = nullptr;

    QString message() const { return m_label->text(); }
    // Shows the window when hidden and paints the new text at once.
    void setMessage(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QLabel *m_label = nullptr;
};

// Busy window of the schema upgrade and the WeChat upload: "系统正在处理中。。。。" until the caller
// sets its text; the animation starts whenever it is shown.
class TfrmMsg : public TProgressWindow {
    Q_OBJECT
public:
    explicit TfrmMsg(QWidget *parent = nullptr);
    QLabel *lblMSG = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Busy window of the demo account-set creation: the caller fills lblMsg and starts Animate1.
class TfrmShowMessage : public TProgressWindow {
    Q_OBJECT
public:
    explicit TfrmShowMessage(QWidget *parent = nullptr);
    QLabel *lblMsg = nullptr;
};

} // namespace tavro
