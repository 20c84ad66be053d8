#pragma once

// A cashier at the keyboard: whenever a modal window is up (a till dialog or a message box, each
// under its own real event loop), the next scripted step for it types its keys into whatever has
// the focus there. Every modal window that came is recorded: a message box by its text, a dialog
// by its object name. A window without a step is left with Esc, so a test never hangs.

#include "tavro/pos/posforms.h"
#include "tavro/test/waits.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tavro::test {

class KeyCashier {
public:
    // keys(w): types into the modal window w; use focus() for the widget the keys go to.
    using Keys = std::function<void(QWidget *w)>;

    KeyCashier()
    {
        m_timer.setInterval(15);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // The next time a window called `name` (object name, or a message box's text) comes, keys
    // runs; steps for one name run in the order added.
    void on(const QString &name, Keys keys) { m_steps.append({name, std::move(keys)}); }
    // A modal window the test types into itself (from a step of the window under it).
    void leave(const QString &name) { m_left << name; }
    // Types text then presses key, into the focused widget.
    static Keys type(const QString &text, Qt::Key key = Qt::Key_Return)
    {
        return [text, key](QWidget *) {
            if (!text.isEmpty())
                QTest::keyClicks(focus(), text);
            QTest::keyClick(focus(), key);
        };
    }
    static Keys press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return [key, mods](QWidget *) { QTest::keyClick(focus(), key, mods); };
    }
    // Where the cashier's next key goes: the field that has the keyboard in the window on top,
    // waited for as the cashier looks before typing. A window manager may hand a new window the
    // keyboard after it shows, or take it away for a moment; a key typed meanwhile lands elsewhere.
    static QWidget *focus()
    {
        QWidget *f = nullptr;
        tavro::test::waitUntil([&f] {
            QWidget *top = pos::ActiveModalForm();
            f = QApplication::focusWidget();
            return !top || (f && (f == top || top->isAncestorOf(f)));
        });
        return f ? f : pos::ActiveModalForm();
    }
    // field once it has the keyboard, for keys meant for it alone.
    static QWidget *focusIn(QWidget *field)
    {
        tavro::test::waitUntil([field] { return QApplication::focusWidget() == field; });
        return field;
    }
    // Answers a question whose default is 否 with 是: back from 否 to 是, then Enter.
    static Keys yes()
    {
        return [](QWidget *) {
            QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::keyClick(focus(), Qt::Key_Return);
        };
    }
    // Answers a message box with Enter; the window under it then has the keyboard again, as a
    // window manager gives it back (the offscreen platform gives it to no window by itself).
    static Keys enterAndBack()
    {
        return [](QWidget *) {
            QTest::keyClick(focus(), Qt::Key_Return);
            QTimer::singleShot(0, [] {
                if (QWidget *under = pos::ActiveModalForm())
                    under->activateWindow();
            });
        };
    }
    // The field of window w that has its focus, also while a message box over it is going.
    static QWidget *fieldOf(QWidget *w) { return w->focusWidget() ? w->focusWidget() : w; }

    QStringList shown;       // every modal window, in order
    bool pendingSteps() const { return !m_steps.isEmpty(); }

private:
    struct Step {
        QString name;
        Keys keys;
    };
    static QString nameOf(QWidget *w)
    {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            return box->text();
        return w->objectName();
    }
    void poll()
    {
        QWidget *w = pos::ActiveModalForm();
        if (!w || !w->isVisible())
            return;
        for (const QPointer<QWidget> &h : std::as_const(m_handling))
            if (h == w)
                return;   // its keys are still running (a box they opened is answered in between)
        // Keys go where the cashier's would: wait until the window has the focus.
        QWidget *f = QApplication::focusWidget();
        if (!f || (f != w && !w->isAncestorOf(f)))
            return;
        const QString name = nameOf(w);
        if (m_left.contains(name))
            return;
        bool seen = false;
        for (const QPointer<QWidget> &s : std::as_const(m_seen))
            seen = seen || s == w;
        if (!seen) {
            m_seen << w;
            shown << name;
        }
        Keys keys;
        for (int i = 0; i < m_steps.size(); ++i) {
            if (m_steps.at(i).name == name) {
                keys = m_steps.takeAt(i).keys;
                break;
            }
        }
        if (!keys)
            keys = press(Qt::Key_Escape);
        // Typed from a call of its own: a window the keys open runs its own event loop, in which
        // this poll must come again (a timer does not fire inside its own handler).
        m_handling << w;
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, [this, keys, target] {
            if (target)
                keys(target);
            m_handling.removeAll(target);
            m_handling.removeAll(nullptr);
        });
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_left;
    QList<QPointer<QWidget>> m_handling, m_seen;
};

} // namespace tavro::test
