#pragma once

// Typing as a user does, for form tests: ASCII key by key, other characters (Chinese) as an input
// method commits them, which QTest::keyClicks cannot send.

#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTest>
#include <QWidget>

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

} // namespace tavro::coretest
