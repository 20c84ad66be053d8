#pragma once

#include <QAbstractSpinBox>
#include <QDate>
#include <QPointer>
#include <QTimeEdit>

class QCalendarWidget;

namespace tavro {

// The date input of every form: a date that may be empty.
//
// Dates are typed as "2026-12-31" (also with / or . between the parts, or a one-digit month) or
// "20261231"; an empty text is no date. Such a text becomes the value as it is typed; a shorter
// day ("2026-1-5") could still grow, so it is taken when the input is left, Enter is pressed or
// the form commits it. Text that is no date is put back to the value when the input is left.
// The arrow keys, the wheel and the spin arrows step the year, month or day under the cursor
// (the day when the cursor is at the end); the first step of an empty input gives today.
class TDateInput : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)
public:
    explicit TDateInput(QWidget *parent = nullptr);
    ~TDateInput() override;

    // An invalid (null) date when empty.
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    bool isNull() const { return m_date.isNull(); }
    void clear() override;

    // Takes the text as the value and shows it as yyyy-MM-dd; false, leaving the text as typed,
    // when it is no date in range.
    bool commit();

    QDate minimumDate() const { return m_min; }
    QDate maximumDate() const { return m_max; }
    void setDateRange(const QDate &min, const QDate &max);

    // A drop-down calendar (a button at the right; Alt+Down or F4 opens it too).
    void setCalendarPopup(bool on);
    bool calendarPopup() const { return m_popupAction != nullptr; }
    // The open calendar, if any (tests pick a day in it).
    QCalendarWidget *calendar() const;
    void showCalendar();

    // The date a text stands for; null when it is no whole date (the range is not checked).
    static QDate parse(const QString &text);
    static QString format(const QDate &date);

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void textEdited(const QString &text);
    bool inRangeDate(const QDate &date) const { return date.isValid() && date >= m_min && date <= m_max; }
    void setValue(const QDate &date, bool updateText);
    QDate inRange(const QDate &date) const;

    QDate m_date;
    QDate m_min;
    QDate m_max;
    bool m_settingText = false;
    QAction *m_popupAction = nullptr;
    QPointer<QCalendarWidget> m_calendar;
};

// The time input of every form, "HH:mm:ss", typed as it reads. A section whose digits are
// complete ("15", or "7", which no second digit can follow) hands the cursor to the next section
// by itself; the separator typed after it then only confirms that move. A plain time edit would
// move once more and read "15:30:00" as 15:00:30.
class TTimeInput : public QTimeEdit {
    Q_OBJECT
public:
    explicit TTimeInput(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tavro
