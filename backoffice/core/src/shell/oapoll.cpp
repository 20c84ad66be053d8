/*
 * Delivers an operator's unread office messages as small stay-on-top windows. PollOfficeMessages
 * reads the unmarked rows, marks one row as received and then builds a TfrmOARec for it, so a
 * message that was already taken is skipped. The window is filled and parked just under the
 * desktop before it is shown. Showing it starts Timer1, whose ticks move it up until slideTick
 * finds it in place.
 */
#include "tavro/core/oapoll.h"

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tavro::core {

// ---- pop-up

TfrmOARec::TfrmOARec(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmOARec"));
    setWindowTitle(QStringLiteral("OA接收"));
    // Closing the window deletes it, so a caller that keeps the pointers returned by
    // PollOfficeMessages must allow for them going stale.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(299, 243);

    auto *grid = new QGridLayout(this);
    const auto caption = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    const auto value = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    SendOperator = value("SendOperator");
    lblSubject = value("lblSubject");
    lblSendTime = value("lblSendTime");
    ReceiveMsg = new QPlainTextEdit(this);
    ReceiveMsg->setObjectName(QStringLiteral("ReceiveMsg"));
    ReceiveMsg->setReadOnly(true);
    grid->addWidget(caption("发送人："), 0, 0);
    grid->addWidget(SendOperator, 0, 1);
    grid->addWidget(caption("信息主题："), 1, 0);
    grid->addWidget(lblSubject, 1, 1);
    grid->addWidget(caption("发时间："), 2, 0);
    grid->addWidget(lblSendTime, 2, 1);
    grid->addWidget(ReceiveMsg, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &TfrmOARec::slideTick);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        Desktop = screen->availableGeometry();
}

void TfrmOARec::setMessage(const QString &sender, const QString &subject, const QDateTime &sendTime, const QString &text)
{
    SendOperator->setText(sender);
    lblSubject->setText(subject);
    lblSendTime->setText(sendTime.isValid() ? sendTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
    ReceiveMsg->setPlainText(text);
}

void TfrmOARec::placeBelowDesktop()
{
    // The top starts on the first row below the desktop, out of view. On a desktop 1920 wide
    // starting at x 0 the left edge is 1610, which leaves room at the right for the fixed width of
    // 299 plus the frame.
    move(Desktop.x() + Desktop.width() - 310, Desktop.y() + Desktop.height());
}

void TfrmOARec::slideTick()
{
    // The fixed stop line alone would leave the lower part of the window off a desktop lower
    // than 525 plus the window's height, so it also slides until its bottom edge is in view.
    const QRect frame = frameGeometry();
    // On a desktop 700 high with its top at 0, a frame 275 high slides on past 525 until its top
    // is at 425 or less, as 425 + 275 - 1 = 699 is the last row. A frame taller than the desktop
    // can't meet this test, so reaching the desktop's top also ends the slide.
    const bool inPlace = frame.top() <= SlideStopTop && frame.bottom() <= Desktop.bottom();
    if (inPlace || frame.top() <= Desktop.top()) {
        Timer1->stop();
        return;
    }
    move(frame.left(), std::max(frame.top() - SlideStep, Desktop.top()));
}

void TfrmOARec::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer repeats until slideTick stops it; a window shown again when already in place stops
    // at the first tick.
    Timer1->start();
}

// ---- poll

QList<TfrmOARec *> PollOfficeMessages(QWidget *owner, Connection &conn, const QString &userNo)
{
    QList<TfrmOARec *> shown;
    // The left join keeps a message whose sender has no JBUser row, and a null Flag counts as
    // unread.
    Dataset rows = conn.query(
        QStringLiteral("SELECT a.*, b.UserName AS SenDName FROM FZOAInfo a LEFT JOIN JBUser b ON a.SendOperaterID = b.UserNo "
                       "WHERE COALESCE(a.Flag, 0) = 0 AND a.ReceiveOperaterID = ? ORDER BY a.OAID"),
        Params{userNo});
    if (rows.isEmpty())
        return shown;
    // Testing Flag again in the update turns it into a claim: whoever comes first changes one row,
    // a later one changes none, and the loop shows the message only for a count of 1.
    Connection::Statement mark(conn, QStringLiteral("UPDATE FZOAInfo SET Flag = 1, ReceiveTime = ? "
                                                    "WHERE OAID = ? AND COALESCE(Flag, 0) = 0"));
    for (rows.first(); !rows.eof(); rows.next()) {
        // Another workstation of the same operator may have taken the message meanwhile.
        const QVariantList key{QDateTime::currentDateTime(), rows.value(QStringLiteral("OAID"))};
        if (conn.guarded([&] { return mark.exec(key); }) != 1)
            continue;
        auto *popup = new TfrmOARec(owner);
        popup->setMessage(rows.text(QStringLiteral("SenDName")), rows.text(QStringLiteral("SendSubject")),
                          rows.toDateTime(QStringLiteral("SendTime")), rows.text(QStringLiteral("SendMsg")));
        popup->placeBelowDesktop();
        popup->show();
        shown << popup;
    }
    return shown;
}

} // namespace tavro::core

#include "tavro/core/moc_oapoll.cpp"
