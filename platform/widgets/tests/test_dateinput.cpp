/*
 * Exercises a date input by sending it key, focus and step events and then reading its value, its
 * shown text and its change signals. typeIn replaces what the input shows and leave ends the
 * editing, so a test can look at the value in between, when a date may still be incomplete. The
 * last test ties the input and a time edit to one dataset field through a binder and checks both
 * directions: typing into the field, and field changes into the input.
 */
#include "tavro/test/datasets.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

using namespace tavro;

namespace {

QLineEdit *editOf(TDateInput &input)
{
    // The inner line edit is found by its type, as the input's child; findChild gives null if
    // there is none, and the helpers here use the result without a check.
    return input.findChild<QLineEdit *>();
}

// Types text into the input as a user would, over what it shows.
void typeIn(TDateInput &input, const QString &text)
{
    input.setFocus();
    // With everything selected, the first key typed replaces the old text instead of adding to it.
    editOf(input)->selectAll();
    // keyClicks sends no key for an empty text, so clearing needs a Backspace of its own to delete
    // the selection.
    if (text.isEmpty())
        QTest::keyClick(&input, Qt::Key_Backspace);
    QTest::keyClicks(&input, text);
}

void leave(TDateInput &input)
{
    // The event is sent straight to the input, so no other widget or active window is needed.
    // sendEvent runs the handler before it returns, which lets the caller check the value at once.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&input, &out);
}

TEST(DateInput, TypedDatesBecomeTheValueAndOtherTextIsPutBack)
{
    struct Case {
        const char *typed;
        QDate typing;   // the value while the cursor is still in the input
        QDate left;     // the value once the input is left
    };
    const QDate start(2020, 3, 4);
    const Case cases[] = {
        {"2026-12-31", QDate(2026, 12, 31), QDate(2026, 12, 31)},
        {"20261231", QDate(2026, 12, 31), QDate(2026, 12, 31)},
        {"2026/1/25", QDate(2026, 1, 25), QDate(2026, 1, 25)},
        {"2026.07.08", QDate(2026, 7, 8), QDate(2026, 7, 8)},
        {"2026-1-5", start, QDate(2026, 1, 5)},     // the day could still grow
        {"2026-02-30", start, start},               // no such day
        {"2026-02-3", start, QDate(2026, 2, 3)},
        {"2026-12", start, start},                  // unfinished
        {"1899-12-31", start, start},               // before the first date
        {"2026y1m", start, start},                  // letters are refused as typed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TDateInput input;
        input.show();
        input.setDate(start);
        // The spy is attached after the starting date is set, so it counts only what typing
        // causes.
        QSignalSpy changed(&input, &TDateInput::dateChanged);
        typeIn(input, QString::fromLatin1(c.typed));
        EXPECT_EQ(input.date(), c.typing);
        // One signal at most, although characters arrive one by one: "2026/1/2" on the way to
        // "2026/1/25" already names a day, but a one-digit day is not taken while typing.
        EXPECT_EQ(changed.size(), c.typing == start ? 0 : 1);
        leave(input);
        EXPECT_EQ(input.date(), c.left);
        // Leaving also rewrites the text in the fixed form: "20261231" becomes 2026-12-31, and the
        // unfinished "2026-12" gives way to 2020-03-04.
        EXPECT_EQ(editOf(input)->text(), c.left.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // Enter takes the text as leaving does; a form commits it before it saves.
    TDateInput input;
    input.show();
    typeIn(input, QStringLiteral("2026-3-9"));
    // The day has one digit, so nothing is taken until Enter is pressed.
    EXPECT_TRUE(input.isNull());
    QTest::keyClick(&input, Qt::Key_Return);
    EXPECT_EQ(input.date(), QDate(2026, 3, 9));
    typeIn(input, QStringLiteral("2026-4-1"));
    EXPECT_TRUE(input.commit());
    EXPECT_EQ(input.date(), QDate(2026, 4, 1));
    typeIn(input, QStringLiteral("2026-4-31"));
    // April has 30 days. Unlike leaving, a refused commit keeps the typed text for the user to
    // correct, and the value stays at the last good date.
    EXPECT_FALSE(input.commit());
    EXPECT_EQ(editOf(input)->text(), QStringLiteral("2026-4-31"));
    EXPECT_EQ(input.date(), QDate(2026, 4, 1));
}

TEST(DateInput, ClearingMakesItNullAndStepsFromEmptyStartAtToday)
{
    TDateInput input;
    input.show();
    EXPECT_TRUE(input.isNull());
    EXPECT_TRUE(editOf(input)->text().isEmpty());

    input.setDate(QDate(2026, 12, 31));
    QSignalSpy changed(&input, &TDateInput::dateChanged);
    typeIn(input, QString());
    EXPECT_TRUE(input.isNull());
    // An assertion that stops the test, because last() below needs an entry in the spy.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed.last().at(0).toDate().isNull());

    // From empty either arrow gives today; then the part under the cursor steps.
    QTest::keyClick(&input, Qt::Key_Down);
    EXPECT_EQ(input.date(), QDate::currentDate());
    input.clear();
    QTest::keyClick(&input, Qt::Key_Up);
    // Taken once, so that the steps below are all measured from the same day.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(input.date(), today);
    EXPECT_EQ(editOf(input)->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    // In yyyy-MM-dd, position 10 is the end of the day, 6 lies within the month and 2 within the
    // year.
    editOf(input)->setCursorPosition(10);
    QTest::keyClick(&input, Qt::Key_Up);
    EXPECT_EQ(input.date(), today.addDays(1));
    editOf(input)->setCursorPosition(6);
    QTest::keyClick(&input, Qt::Key_Down);
    // The order of the sums matters, since addMonths shortens to the month's last day: from
    // 2026-03-30 the steps give 03-31, then 2026-02-28.
    EXPECT_EQ(input.date(), today.addDays(1).addMonths(-1));
    editOf(input)->setCursorPosition(2);
    QTest::keyClick(&input, Qt::Key_Up);
    EXPECT_EQ(input.date(), today.addDays(1).addMonths(-1).addYears(1));
    // The cursor stays in the part it stepped, so pressing the arrow again changes the same part.
    EXPECT_EQ(editOf(input)->cursorPosition(), 2);

    // The spin arrows step the same way; a read-only input does not step.
    input.clear();
    input.stepUp();
    EXPECT_EQ(input.date(), today);
    input.setReadOnly(true);
    QTest::keyClick(&input, Qt::Key_Up);
    input.stepUp();
    EXPECT_EQ(input.date(), today);
}

TEST(DateInput, CalendarPopupPicksADay)
{
    TDateInput input;
    input.setCalendarPopup(true);
    input.show();
    input.setFocus();
    QTest::keyClick(&input, Qt::Key_F4);
    ASSERT_NE(input.calendar(), nullptr);
    EXPECT_EQ(input.calendar()->selectedDate(), QDate::currentDate());
    // Emitting the calendar's own signal stands in for a mouse click on the day.
    emit input.calendar()->clicked(QDate(2026, 5, 1));
    EXPECT_EQ(input.date(), QDate(2026, 5, 1));
}

// The binder writes every whole date typed, writes null for an empty input, and shows a null
// field as an empty input.
TEST(DateInput, BoundInputWritesTypedAndClearedDates)
{
    Dataset ds = test::datasetOf({QStringLiteral("ExcutDate")}, {{QVariant()}}, true);
    DataBinder binder;
    TDateInput date;
    QTimeEdit time;
    date.show();
    binder.setDataset(&ds);
    binder.bindDateTime(&date, &time, QStringLiteral("ExcutDate"));
    EXPECT_TRUE(date.isNull());
    EXPECT_EQ(binder.commitInputs(), nullptr);

    // A time alone is no value: the field stays null until there is a date to join it to.
    time.setTime(QTime(9, 30));
    EXPECT_TRUE(ds.isNull(QStringLiteral("ExcutDate")));
    typeIn(date, QStringLiteral("2026-12-31"));
    EXPECT_EQ(ds.toDateTime(QStringLiteral("ExcutDate")), QDateTime(QDate(2026, 12, 31), QTime(9, 30)));
    typeIn(date, QStringLiteral("2027-1"));
    // commitInputs returns the input that could not be committed, or null when there was none; the
    // field keeps its last whole date.
    EXPECT_EQ(binder.commitInputs(), &date);
    EXPECT_EQ(ds.toDateTime(QStringLiteral("ExcutDate")).date(), QDate(2026, 12, 31));
    typeIn(date, QStringLiteral("2027-1-2"));
    // The commit is what writes this date, because typing a one-digit day does not.
    EXPECT_EQ(binder.commitInputs(), nullptr);
    EXPECT_EQ(ds.toDateTime(QStringLiteral("ExcutDate")), QDateTime(QDate(2027, 1, 2), QTime(9, 30)));
    typeIn(date, QString());
    EXPECT_TRUE(ds.isNull(QStringLiteral("ExcutDate")));
    EXPECT_EQ(binder.commitInputs(), nullptr);

    ds.setValue(QStringLiteral("ExcutDate"), QDateTime(QDate(2025, 1, 2), QTime(8, 0)));
    EXPECT_EQ(editOf(date)->text(), QStringLiteral("2025-01-02"));
    ds.setValue(QStringLiteral("ExcutDate"), QVariant());
    EXPECT_TRUE(editOf(date)->text().isEmpty());
}

} // namespace
