/*
 * Provides a date input that may be empty, built on QAbstractSpinBox, and a time input that
 * tolerates typed separators. Typed text goes through validate, and a complete date reaches
 * setValue at once while the text stays as typed. Enter and loss of focus go through commit, which
 * rewrites the text in standard form, or else the last value is put back. Stepping and the
 * calendar popup end in setValue as well, the one place that changes m_date and emits dateChanged.
 * A null date stands for an empty field.
 */
#include "tavro/widgets/dateinput.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

namespace tavro {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd");

// Which part of a "yyyy-MM-dd" text the cursor is in.
enum class Part { Year, Month, Day };

// In "2026-03-09" positions 0 to 4 belong to the year and 5 to 7 to the month. A cursor directly
// behind a part still counts as in it.
Part partAt(int pos)
{
    if (pos <= 4)
        return Part::Year;
    if (pos <= 7)
        return Part::Month;
    return Part::Day;
}

// The drop-down mark of the calendar button, in the input's text colour.
QIcon dropDownIcon(const QColor &colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(10, 4), QPointF(6, 9)}));
    return QIcon(pixmap);
}

} // namespace

TDateInput::TDateInput(QWidget *parent)
    : QAbstractSpinBox(parent), m_min(1900, 1, 1), m_max(9999, 12, 31)
{
    setInputMethodHints(Qt::ImhPreferNumbers);
    // textChanged also fires for text set by code, which is why setValue raises m_settingText
    // around its own setText.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TDateInput::textEdited);
}

TDateInput::~TDateInput() = default;

QCalendarWidget *TDateInput::calendar() const
{
    return m_calendar;
}

// Takes "2026-3-9" with -, / or . between the parts, or eight digits such as 20260309. A
// well-formed but impossible date such as 2026-02-30 gives a null date. The allowed range is not
// looked at here.
QDate TDateInput::parse(const QString &text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = separated.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? date : QDate();
}

QString TDateInput::format(const QDate &date)
{
    return date.isValid() ? date.toString(kFormat) : QString();
}

void TDateInput::setDate(const QDate &date)
{
    setValue(date.isValid() ? date : QDate(), true);
}

void TDateInput::clear()
{
    setValue(QDate(), true);
}

// Empty text is accepted and clears the date. On false nothing has changed, and putting the old
// text back is left to the caller.
bool TDateInput::commit()
{
    const QString text = lineEdit()->text().trimmed();
    const QDate date = parse(text);
    if (!text.isEmpty() && !inRangeDate(date))
        return false;
    setValue(date, true);
    return true;
}

void TDateInput::setDateRange(const QDate &min, const QDate &max)
{
    // An unusable range is ignored and the previous one stays, so m_min never exceeds m_max, as
    // qBound requires.
    if (!min.isValid() || !max.isValid() || min > max)
        return;
    m_min = min;
    m_max = max;
}

QDate TDateInput::inRange(const QDate &date) const
{
    return qBound(m_min, date, m_max);
}

// While typing, only a text that cannot grow into another date is one: a two-digit day.
QValidator::State TDateInput::validate(QString &input, int &) const
{
    static const QRegularExpression dateCharacters(QStringLiteral("^[0-9./-]{0,10}$"));
    // "2026-3-1" stays intermediate because it may still become 2026-3-12; commit accepts it once
    // typing is over.
    static const QRegularExpression complete(QStringLiteral("^\\d{4}[-/.]\\d{1,2}[-/.]\\d{2}$|^\\d{8}$"));
    const QString t = input.trimmed();
    if (t.isEmpty())
        return QValidator::Acceptable;
    if (!dateCharacters.match(t).hasMatch())
        return QValidator::Invalid;
    // A complete date outside the range is intermediate and not invalid, so the user can go on
    // correcting it.
    return complete.match(t).hasMatch() && inRangeDate(parse(t)) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TDateInput::fixup(QString &input) const
{
    const QDate date = parse(input);
    // Usable text is brought into standard form; otherwise the text of the last value returns.
    input = format(inRangeDate(date) ? date : m_date);
}

void TDateInput::textEdited(const QString &text)
{
    if (m_settingText)
        return;
    QString t = text;
    int pos = 0;
    // The text is not rewritten here, since that would move the cursor during typing: 20261231
    // stays as typed while the value already changes. Emptied text is acceptable and gives a null
    // date.
    if (validate(t, pos) == QValidator::Acceptable)
        setValue(parse(t), false);
}

void TDateInput::setValue(const QDate &date, bool updateText)
{
    // Comes before the comparison of dates, so callers can pass m_date itself to replace bad text
    // with the unchanged value.
    if (updateText && lineEdit()->text() != format(date)) {
        m_settingText = true;
        lineEdit()->setText(format(date));
        m_settingText = false;
    }
    if (date == m_date)
        return;
    // Set before the signal, so a handler that asks for the date gets the new one.
    m_date = date;
    emit dateChanged(m_date);
}

void TDateInput::stepBy(int steps)
{
    if (isReadOnly() || steps == 0)
        return;
    // An empty field has nothing to step from, so the first step enters today, moved into the
    // range if need be.
    if (m_date.isNull()) {
        setValue(inRange(QDate::currentDate()), true);
        return;
    }
    const QString shown = lineEdit()->text();
    const int pos = lineEdit()->cursorPosition();
    // A text typed in another form (20261231) steps its day.
    const Part part = shown == format(m_date) ? partAt(pos) : Part::Day;
    // addMonths and addYears shorten the day where the month has fewer: one month after 2026-01-31
    // is 2026-02-28.
    QDate next = part == Part::Year ? m_date.addYears(steps) : part == Part::Month ? m_date.addMonths(steps) : m_date.addDays(steps);
    setValue(inRange(next), true);
    // Setting the text moves the cursor to the end; putting it back lets the next step change the
    // same part.
    lineEdit()->setCursorPosition(qMin(pos, int(lineEdit()->text().size())));
}

QAbstractSpinBox::StepEnabled TDateInput::stepEnabled() const
{
    if (isReadOnly() || !isEnabled())
        return StepNone;
    // Both directions are open for an empty field, because stepBy then enters today.
    if (m_date.isNull())
        return StepUpEnabled | StepDownEnabled;
    StepEnabled out = StepNone;
    if (m_date < m_max)
        out |= StepUpEnabled;
    if (m_date > m_min)
        out |= StepDownEnabled;
    return out;
}

void TDateInput::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down has to be caught before the base class, where Down means a step.
    const bool opensCalendar = event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    if (opensCalendar && calendarPopup()) {
        showCalendar();
        return;
    }
    // Text that cannot be committed is replaced by the last value before the base class handles
    // Enter.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !commit())
        setValue(m_date, true);
    QAbstractSpinBox::keyPressEvent(event);
}

void TDateInput::focusOutEvent(QFocusEvent *event)
{
    // Text that is no date goes back to the value.
    if (!commit())
        setValue(m_date, true);
    QAbstractSpinBox::focusOutEvent(event);
}

void TDateInput::setCalendarPopup(bool on)
{
    if (on == calendarPopup())
        return;
    if (on) {
        m_popupAction = lineEdit()->addAction(dropDownIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
        m_popupAction->setObjectName(QStringLiteral("actCalendar"));
        connect(m_popupAction, &QAction::triggered, this, &TDateInput::showCalendar);
    } else {
        delete m_popupAction;
        m_popupAction = nullptr;
    }
    // sizeHint counts the button, so the layout has to ask again.
    updateGeometry();
}

void TDateInput::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        m_calendar->setWindowFlags(Qt::Popup);
        // Closing deletes the calendar, so a later call builds a new one.
        m_calendar->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &day) {
            setDate(day);
            // setDate emits dateChanged, and a handler may already have closed the calendar, so
            // the pointer is tested again.
            if (m_calendar)
                m_calendar->close();
        });
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &day) {
            setDate(day);
            if (m_calendar)
                m_calendar->close();
        });
    }
    // Set at each opening because the range may have changed, and before the selection, which has
    // to lie within it.
    m_calendar->setDateRange(m_min, m_max);
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : inRange(QDate::currentDate()));
    // A popup is a window of its own and needs screen coordinates.
    m_calendar->move(mapToGlobal(rect().bottomLeft()));
    m_calendar->show();
    m_calendar->setFocus();
}

QSize TDateInput::sizeHint() const
{
    QSize size = QAbstractSpinBox::sizeHint();
    // Leaves room for a full date and, with the popup on, a button about as wide as the field is
    // high.
    size.rwidth() += fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88")) + (calendarPopup() ? size.height() : 0);
    return size;
}

QSize TDateInput::minimumSizeHint() const
{
    // The same as the preferred size, so a layout does not squeeze the date until it is cut off.
    return sizeHint();
}

// ---- TTimeInput

TTimeInput::TTimeInput(QWidget *parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

void TTimeInput::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isLetterOrNumber()) {
        // The cursor already stands at the start of the section that separator leads to.
        const QLineEdit *edit = lineEdit();
        // When a section is selected, its start counts, as the cursor may stand at its other end.
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        // In "12:34:56" with the cursor at 3, a typed ":" equals the character just passed and is
        // swallowed. So "12:34" can be typed in full although the cursor has already moved on
        // after 12.
        if (at > 0 && at <= edit->text().size() && edit->text().at(at - 1) == typed.at(0)) {
            event->accept();
            return;
        }
    }
    QTimeEdit::keyPressEvent(event);
}

} // namespace tavro

#include "tavro/widgets/moc_dateinput.cpp"
