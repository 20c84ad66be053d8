#pragma once

// Typing as a user does, for form tests: ASCII key by key, other characters (Chinese) as an input
// method commits them, which QTest::keyClicks cannot send.

#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace tavro::coretest {

inline void typeText(QWidget *w, const QString &text)
{
    QString ascii;
    const auto flush = [&] {
        if (!ascii.isEmpty())
            QTest::keyClicks(w, ascii);
        ascii.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            ascii += c;
            continue;
        }
        flush();
        // As the platform does: an input that takes no input method, or is read-only, gets none.
        if (!w->testAttribute(Qt::WA_InputMethodEnabled) || !w->inputMethodQuery(Qt::ImEnabled).toBool()
            || w->inputMethodQuery(Qt::ImReadOnly).toBool())
            continue;
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(w, &commit);
    }
    flush();
}

// Message boxes shown as the real modal windows and answered as a user does, by Enter (the box's
// default button); what they said is recorded. Installed for the object's lifetime.
class BoxesAnsweredByEnter : public MessagePresenter {
public:
    BoxesAnsweredByEnter() : m_scope(this) {}

    QMessageBox::StandardButton present(const MessageBoxRequest &request) override
    {
        texts << request.text;
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(request);
        QTimer::singleShot(0, box.get(), [b = box.get()] { QTest::keyClick(b, Qt::Key_Return); });
        return QMessageBox::StandardButton(box->exec());
    }

    QStringList texts;

private:
    ScopedMessagePresenter m_scope;
};

} // namespace tavro::coretest
