/*
 * Draws a small searching animation and the frameless windows that show it beside a message during
 * long work. TAnimate advances a frame on a timer and repaints itself. TProgressWindow lays out
 * the animation and the label, centres itself when shown and stops the animation when hidden. Of
 * the two windows built on it, only TfrmMsg starts the animation by itself.
 */
#include "tavro/widgets/progress.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QtMath>

namespace tavro {

// ---- animation

TAnimate::TAnimate(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Animate1"));
    setFixedSize(sizeHint());
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, &TAnimate::step);
}

void TAnimate::setActive(bool on)
{
    if (on == Active())
        return;
    if (on) {
        m_timer.start();
    } else {
        m_timer.stop();
        // Stopping goes back to the resting frame, so the next start begins from there.
        m_frame = StopFrame;
    }
    update();
}

void TAnimate::step()
{
    m_frame = (m_frame + 1) % FrameCount;
    update();
}

void TAnimate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF page(6, 4, 22, 28);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    // Five lines of text, at heights 10 to 26 in steps of 4, on a page that ends at 32.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(page.left() + 4, page.top() + 6 + i * 4), QPointF(page.right() - 4, page.top() + 6 + i * 4));
    // The magnifier circles over the page, one step per frame.
    const double angle = 2 * M_PI * m_frame / FrameCount;
    // The page's centre is (17, 18), so frame 0 puts the lens at (24, 18).
    const QPointF centre(page.center().x() + 7 * qCos(angle), page.center().y() + 7 * qSin(angle));
    p.setPen(QPen(QColor(40, 70, 140), 2));
    p.setBrush(QColor(200, 225, 255, 170));
    p.drawEllipse(centre, 6, 6);
    p.drawLine(centre + QPointF(4.5, 4.5), centre + QPointF(10, 10));
}

// ---- busy windows

TProgressWindow::TProgressWindow(const QString &labelName, const QString &text, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(432, 56);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    Animate1 = new TAnimate(this);
    m_label = new QLabel(text, this);
    m_label->setObjectName(labelName);
    layout->addWidget(Animate1);
    layout->addWidget(m_label, 1);
}

void TProgressWindow::setMessage(const QString &text)
{
    m_label->setText(text);
    if (isHidden())
        show();
    // repaint draws at once, so the new text appears even if the caller goes on working without
    // returning to the event loop.
    repaint();
}

void TProgressWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        // The available geometry leaves out taskbars and the like.
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TProgressWindow::hideEvent(QHideEvent *event)
{
    // A hidden window needs no running timer; TfrmMsg starts it again on the next show.
    Animate1->setActive(false);
    QWidget::hideEvent(event);
}

TfrmMsg::TfrmMsg(QWidget *parent) : TProgressWindow(QStringLiteral("lblMSG"), QStringLiteral("系统正在处理中。。。。"), parent)
{
    setObjectName(QStringLiteral("frmMsg"));
    lblMSG = m_label;
}

void TfrmMsg::showEvent(QShowEvent *event)
{
    TProgressWindow::showEvent(event);
    Animate1->setActive(true);
}

TfrmShowMessage::TfrmShowMessage(QWidget *parent) : TProgressWindow(QStringLiteral("lblMsg"), QString(), parent)
{
    setObjectName(QStringLiteral("frmShowMessage"));
    lblMsg = m_label;
}

} // namespace tavro

#include "tavro/widgets/moc_progress.cpp"
