#pragma once

// Typing as a user does, for form tests: ASCII key by key, other characters (Chinese) as an input
// method commits them, which QTest::keyClicks cannot send.

#include "coretestsupport.h"
#include "tavro/test/xvfbchild.h"
#include "tavro/widgets/messages.h"
#include "tavro/test/waits.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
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

// Text of several lines typed where the cursor stands, each line break as Enter.
inline void typeLines(QWidget *w, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            QTest::keyClick(w, Qt::Key_Return);
        typeText(w, lines.at(l));
    }
}

// A box's text replaced by keys: the box takes the focus, its text is selected and typed over.
inline void keysInto(QWidget *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

// Keys typed one by one into whatever has the focus, the event loop turning between them as it does
// between a person's keystrokes: a key that opens an editor hands the next keys to that editor.
inline void typeKeys(const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus) {
            ADD_FAILURE() << "nothing has the focus for " << QString(c).toStdString();
            return;
        }
        typeText(focus, QString(c));
        QApplication::processEvents();
    }
}

// Tab typed into whatever holds the keyboard until target (or a control of it) holds it. Offscreen
// no window manager hands the keyboard back when a message box closes: the window is brought
// forward first, as a desktop does.
inline bool tabTo(QWidget *target)
{
    if (!QApplication::focusWidget()) {
        target->window()->activateWindow();
        tavro::test::waitForActive(target->window());
    }
    QStringList way;
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == target || target->isAncestorOf(focus)))
            return true;
        if (!focus)
            break;
        way << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        QApplication::processEvents();
    }
    const QString within = target->parentWidget() ? target->parentWidget()->objectName() : QString();
    ADD_FAILURE() << "Tab does not reach " << target->objectName().toStdString() << " in " << within.toStdString() << " by "
                  << way.join(QLatin1Char(' ')).toStdString();
    return false;
}

// A button pressed as a person does: it is shown and usable, Tab reaches it, Space presses it.
inline void pressByKeys(QAbstractButton *button)
{
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    if (!tabTo(button))
        return;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
}

// An item of a list box chosen as a person does: the box takes the keyboard, F4 opens its list,
// Home and Down walk to the item and Enter takes it, the item already shown too. False when the
// list has no such item.
inline bool chooseItem(QComboBox *box, const QString &item)
{
    const int at = box->findText(item);
    if (at < 0) {
        ADD_FAILURE() << box->objectName().toStdString() << " has no item " << item.toStdString();
        return false;
    }
    EXPECT_TRUE(box->isVisible() && box->isEnabled()) << box->objectName().toStdString();
    box->window()->activateWindow();
    box->setFocus();
    QApplication::processEvents();
    QTest::keyClick(box, Qt::Key_F4);
    QApplication::processEvents();
    QWidget *list = static_cast<QWidget *>(box->view());
    EXPECT_TRUE(list->isVisible()) << "F4 opens no list in " << box->objectName().toStdString();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < at; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    return box->currentIndex() == at;
}

// Every message box shown while it lives passes here first: it is recorded (boxes), and one the
// case did not expect fails the case at once, naming it; then the presenter installed before it
// answers it, and where that is the session's record the box counts as read there, as checked here.
// A case expects a box by its text, once for each time it is to come.
class OnlyExpectedBoxes : public MessagePresenter {
public:
    explicit OnlyExpectedBoxes(QStringList expected = {}) : m_next(&messagePresenter()), m_expected(std::move(expected)), m_scope(this) {}

    QMessageBox::StandardButton present(const MessageBoxRequest &request) override
    {
        boxes << request.text;
        if (!m_expected.removeOne(request.text))
            ADD_FAILURE() << "a box nobody asked for: " << request.caption.toStdString() << " " << request.text.toStdString();
        const QMessageBox::StandardButton answer = m_next->present(request);
        if (auto *record = dynamic_cast<BoxRecord *>(m_next))
            record->last();
        return answer;
    }
    void expect(const QString &text) { m_expected << text; }

    QStringList boxes;

private:
    MessagePresenter *m_next = nullptr;
    QStringList m_expected;
    ScopedMessagePresenter m_scope;
};

// Message boxes shown as the real modal windows; what they said is recorded. Installed for the
// object's lifetime. Left open for the test to answer as a person does (keys or mouse through the
// X server), answered at once by Enter (the box's default button), or by a click on 是 where the
// box offers it (a question whose default is 否).
class RealMessageBoxes : public MessagePresenter {
public:
    enum class Answer { ByThePerson, ByEnter, ByClickingYes };
    explicit RealMessageBoxes(Answer answer = Answer::ByThePerson) : m_answers{answer}, m_scope(this) {}
    // One answer per box in turn; the last answers every box after it.
    explicit RealMessageBoxes(QList<Answer> answers) : m_answers(std::move(answers)), m_scope(this) {}

    QMessageBox::StandardButton present(const MessageBoxRequest &request) override
    {
        texts << request.text;
        const Answer answer = m_answers.size() > 1 ? m_answers.takeFirst() : m_answers.value(0, Answer::ByThePerson);
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(request);
        if (answer == Answer::ByEnter)
            QTimer::singleShot(0, box.get(), [b = box.get()] { QTest::keyClick(b, Qt::Key_Return); });
        if (answer == Answer::ByClickingYes)
            QTimer::singleShot(0, box.get(), [b = box.get()] {
                if (QAbstractButton *yes = b->button(QMessageBox::Yes))
                    QTest::mouseClick(yes, Qt::LeftButton);
                else
                    QTest::keyClick(b, Qt::Key_Return);
            });
        return QMessageBox::StandardButton(box->exec());
    }

    QStringList texts;

private:
    QList<Answer> m_answers;
    ScopedMessagePresenter m_scope;
};

class BoxesAnsweredByEnter : public RealMessageBoxes {
public:
    BoxesAnsweredByEnter() : RealMessageBoxes(Answer::ByEnter) {}
};

class BoxesAnsweredYes : public RealMessageBoxes {
public:
    BoxesAnsweredYes() : RealMessageBoxes(Answer::ByClickingYes) {}
};

// open brings a modal window up for real; once the first modal window of type T shows, keys work it
// from inside its own event loop, as a user would, and a window keys left open is closed with a
// failure, so a test never hangs. True when the window came.
template <typename T>
bool workModal(const std::function<void()> &open, const std::function<void(T &)> &keys)
{
    bool came = false;
    QTimer poll;
    poll.setInterval(15);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        // Keys go to the window once it has the keyboard, as a person looks before typing.
        if (came || !w || !w->isVisible() || QApplication::activeWindow() != w->window())
            return;
        came = true;
        poll.stop();
        QTimer::singleShot(0, w, [&keys, w] {
            keys(*w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the window " << w->objectName().toStdString() << " stayed open";
                w->close();
            }
        });
    });
    poll.start();
    open();
    return came;
}

} // namespace tavro::coretest
