#pragma once

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tavro {
class Connection;
}

namespace tavro::core {

// ---- office messages (FZOAInfo): one row per recipient, Flag 0 or empty until it popped up.

// The pop-up of one office message: a stay-on-top window with a close box only that slides up
// from below the desktop, 60 pixels per tick of its timer, until its top is at 525 or above and
// the whole window is in view. It frees itself when closed; its owner frees it at the latest.
class TfrmOARec : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOARec(QWidget *owner = nullptr);

    QLabel *SendOperator = nullptr;   // sender's name
    QLabel *lblSubject = nullptr;
    QLabel *lblSendTime = nullptr;
    QPlainTextEdit *ReceiveMsg = nullptr;
    QTimer *Timer1 = nullptr;         // 150 ms, on while the window slides

    // The desktop the window slides on: the primary screen's available area unless set.
    QRect Desktop;

    static constexpr int SlideStep = 60;
    static constexpr int SlideStopTop = 525;

    // Fills the labels (send time as "yyyy-MM-dd HH:mm:ss").
    void setMessage(const QString &sender, const QString &subject, const QDateTime &sendTime, const QString &text);
    // Top at the desktop's bottom edge (just out of view), left 310 pixels from its right edge.
    void placeBelowDesktop();
    // One tick of the slide: up by SlideStep, or the timer stops once the window is in place.
    void slideTick();

protected:
    void showEvent(QShowEvent *event) override;
};

// One poll for the operator's unread messages on conn: each unread row is marked shown (Flag 1,
// ReceiveTime = this workstation's clock) and gets a pop-up owned by owner, placed below the
// desktop and shown. A row is marked before its pop-up appears and only a row this call marked
// pops up, so a message never pops up twice, not even for the same operator logged in at two
// workstations. Database errors are thrown (DbError); rows marked before the error keep their
// pop-ups. Returns the pop-ups of this poll.
QList<TfrmOARec *> PollOfficeMessages(QWidget *owner, Connection &conn, const QString &userNo);

} // namespace tavro::core
