/*
 * Ties form inputs to the fields of a dataset's row in both directions. A bind call stores a
 * Binding, shows the field through show and connects the input's change signal to write, which
 * reads the input through inputValue and sets the field. The binder observes its dataset, and
 * refresh shows the row again in its inputs. m_refreshing stops a shown value from being written
 * back, and m_writing stops a write from being shown over the input it came from. The signal
 * handlers hold a binding's position in m_bindings, so the order of that list must not change.
 * DbLookupCombo does similar work on its own for one field, with keys taken from a query.
 */
#include "tavro/widgets/dbcontrols.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace tavro {

namespace {

// An input of the binding is gone (destroyed with its form).
bool inputGone(bool isDateTime, const QWidget *widget, const QWidget *second)
{
    // A date-time binding lives on while either of its inputs does, as it may be made with only
    // one of them.
    return isDateTime ? !widget && !second : !widget;
}

} // namespace

// inputValue reads this day as no date at all, so a date input left on it yields a null field.
QDate NullInputDate()
{
    return QDate(1899, 12, 30);
}

DataBinder::DataBinder(QObject *parent) : QObject(parent) {}

DataBinder::~DataBinder()
{
    // The dataset would otherwise go on notifying a binder that no longer exists.
    if (m_dataset)
        m_dataset->removeObserver(this);
}

void DataBinder::setDataset(Dataset *dataset)
{
    if (m_dataset == dataset)
        return;
    if (m_dataset)
        m_dataset->removeObserver(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->addObserver(this);
    // With a null dataset the inputs keep their contents, but rowShown is still emitted.
    refresh();
}

// Only the pointer is dropped, since the dataset is already going. From then on show and write
// return early, and the inputs keep what they last showed.
void DataBinder::datasetDestroyed()
{
    m_dataset = nullptr;
}

void DataBinder::add(Binding binding)
{
    m_bindings << binding;
    // The bind methods connect their signals after this first show, so it can't reach write
    // through them.
    show(m_bindings.constLast());
}

void DataBinder::bind(QLineEdit *edit, const QString &field)
{
    add({Kind::Line, field, edit, nullptr, {}, {}});
    const int i = int(m_bindings.size()) - 1;
    // The handler captures the position and not a reference, because the list may move its
    // elements as later bindings are appended.
    connect(edit, &QLineEdit::textChanged, this, [this, i] { write(m_bindings.at(i)); });
}

void DataBinder::bind(QPlainTextEdit *memo, const QString &field)
{
    add({Kind::Memo, field, memo, nullptr, {}, {}});
    const int i = int(m_bindings.size()) - 1;
    connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { write(m_bindings.at(i)); });
}

void DataBinder::bind(QCheckBox *box, const QString &field, const QVariant &checked, const QVariant &unchecked)
{
    add({Kind::Check, field, box, nullptr, checked, unchecked});
    const int i = int(m_bindings.size()) - 1;
    connect(box, &QCheckBox::toggled, this, [this, i] { write(m_bindings.at(i)); });
}

// No signal is connected and writes is off, so the box follows the field but a click on it never
// changes the row.
void DataBinder::bindShown(QCheckBox *box, const QString &field, const QVariant &checked)
{
    Binding b{Kind::Check, field, box, nullptr, checked, {}};
    b.writes = false;
    add(b);
}

// Either input may be null. With only a time, an edit changes the time and keeps the day the field
// holds.
void DataBinder::bindDateTime(TDateInput *date, QTimeEdit *time, const QString &field)
{
    const int i = addDateTime(date, time, field);
    if (date)
        connect(date, &TDateInput::dateChanged, this, [this, i] { write(m_bindings.at(i)); });
}

// Connects only the time input; the caller connects the date widget, using the returned position.
int DataBinder::addDateTime(QWidget *date, QTimeEdit *time, const QString &field)
{
    if (time)
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    add({Kind::DateTime, field, date, time, {}, {}});
    const int i = int(m_bindings.size()) - 1;
    if (time)
        connect(time, &QTimeEdit::timeChanged, this, [this, i] { write(m_bindings.at(i)); });
    return i;
}

QString DataBinder::unfinishedDateHint()
{
    return QStringLiteral("请输入正确的日期（年-月-日）！");
}

// Stops at the first date input that can't be committed and returns it, so inputs bound after it
// are not yet committed. Null means that all went through. interpretText emits timeChanged if the
// typed text alters the time, and that stores it through write.
QWidget *DataBinder::commitInputs()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (auto *input = qobject_cast<TDateInput *>(b.widget.data()); input && !input->commit())
            return input;
        // A time's last section still being typed ("15:30:4") counts as shown.
        if (auto *time = qobject_cast<QTimeEdit *>(b.second.data()))
            time->interpretText();
    }
    return nullptr;
}

void DataBinder::bind(QSpinBox *spin, const QString &field)
{
    add({Kind::Spin, field, spin, nullptr, {}, {}});
    const int i = int(m_bindings.size()) - 1;
    connect(spin, &QSpinBox::valueChanged, this, [this, i] { write(m_bindings.at(i)); });
}

void DataBinder::bind(QDoubleSpinBox *spin, const QString &field, double whenNull)
{
    // whenNull travels in the slot that check boxes use for their checked value. With 1.5 given, a
    // null field shows 1.5 instead of 0.
    add({Kind::DoubleSpin, field, spin, nullptr, whenNull, {}});
    const int i = int(m_bindings.size()) - 1;
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, i] { write(m_bindings.at(i)); });
}

void DataBinder::bind(TsuiRadioGroup *group, const QString &field)
{
    add({Kind::Radio, field, group, nullptr, {}, {}});
    const int i = int(m_bindings.size()) - 1;
    for (int item = 0; QAbstractButton *b = group->item(item); ++item)
        connect(b, &QAbstractButton::toggled, this, [this, i](bool on) {
            // Moving the choice toggles two buttons, one off and one on. Reacting only to the one
            // going on gives a single write.
            if (on)
                write(m_bindings.at(i));
        });
}

// The field holds the item's position as a number, so reordering the items changes what stored
// rows mean.
void DataBinder::bind(QComboBox *combo, const QString &field)
{
    add({Kind::Combo, field, combo, nullptr, {}, {}});
    const int i = int(m_bindings.size()) - 1;
    connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { write(m_bindings.at(i)); });
}

void DataBinder::bind(QComboBox *combo, const QString &field, const QVariantList &values)
{
    Binding b{Kind::ComboValue, field, combo, nullptr, {}, {}};
    // The values must stand in the order of the combo's items, and be set before add, which shows
    // the field at once by looking it up in them.
    b.values = values;
    add(b);
    const int i = int(m_bindings.size()) - 1;
    connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { write(m_bindings.at(i)); });
}

// The item texts are copied now, so the combo has to be filled first. An item added later has no
// value here and would be written as null.
void DataBinder::bindText(QComboBox *combo, const QString &field)
{
    QVariantList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    bind(combo, field, texts);
}

void DataBinder::setMaskedFields(const QStringList &fields, const QString &mask)
{
    m_masked = fields;
    m_mask = mask;
    // Only line inputs already bound become read-only, while write refuses a masked field whatever
    // kind of input it has.
    for (const Binding &b : m_bindings)
        if (b.kind == Kind::Line && b.widget && m_masked.contains(b.field, Qt::CaseInsensitive))
            static_cast<QLineEdit *>(b.widget.data())->setReadOnly(true);
    refresh();
}

QList<QPair<QString, QVariant>> DataBinder::values() const
{
    QList<QPair<QString, QVariant>> out;
    for (const Binding &b : m_bindings) {
        if (inputGone(b.kind == Kind::DateTime, b.widget, b.second))
            continue;
        // A masked input holds no value of its own: the row's stands.
        const QVariant v = b.kind == Kind::Line && m_masked.contains(b.field, Qt::CaseInsensitive) ? currentValue(b.field) : inputValue(b);
        // Line text is trimmed here, so " A12 " comes out as "A12", whereas write passes the text
        // on as typed.
        out.append({b.field, b.kind == Kind::Line ? QVariant(v.toString().trimmed()) : v});
    }
    return out;
}

QList<QWidget *> DataBinder::controls() const
{
    QList<QWidget *> out;
    for (const Binding &b : m_bindings) {
        if (b.widget)
            out << b.widget.data();
        if (b.second)
            out << b.second.data();
    }
    return out;
}

QString DataBinder::fieldOf(const QWidget *control) const
{
    for (const Binding &b : m_bindings) {
        // Without the check on control, a null argument would match the first binding that has no
        // second input.
        if (control && (b.widget == control || b.second == control))
            return b.field;
    }
    return {};
}

// An absent dataset, an empty one and an unknown field all give an invalid QVariant, which show
// treats like a null field.
QVariant DataBinder::currentValue(const QString &field) const
{
    if (!m_dataset || m_dataset->isEmpty() || !m_dataset->hasField(field))
        return {};
    return m_dataset->value(field);
}

void DataBinder::setFigureFormats(std::function<QString(const QString &)> formatOf)
{
    m_formatOf = std::move(formatOf);
    refresh();
}

void DataBinder::refresh()
{
    // The dataset may notify the binder in the middle of write, which shows the other inputs
    // itself once the value is set.
    if (m_writing)
        return;
    m_refreshing = true;
    for (const Binding &b : std::as_const(m_bindings))
        show(b);
    m_refreshing = false;
    emit rowShown();
}

void DataBinder::show(const Binding &b)
{
    // Without a dataset the inputs keep what they show (the form's own defaults).
    if (!m_dataset || inputGone(b.kind == Kind::DateTime, b.widget, b.second))
        return;
    // Inside refresh the flag is already on. Putting back the old state instead of clearing it
    // keeps write blocked for the bindings still to be shown.
    const bool was = m_refreshing;
    m_refreshing = true;
    const QVariant v = currentValue(b.field);
    switch (b.kind) {
    case Kind::Line: {
        auto *edit = static_cast<QLineEdit *>(b.widget.data());
        const bool masked = m_masked.contains(b.field, Qt::CaseInsensitive);
        // A withheld figure is shown as its mask and takes nothing typed.
        if (isWithheld(v))
            edit->setReadOnly(true);
        // Only a read-only input gets the display format. In an editable one, the formatted text
        // would be stored as the value on the next keystroke.
        const QString format = edit->isReadOnly() && m_formatOf ? m_formatOf(b.field) : QString();
        // The first match wins: a null field is blank even when masked, then comes the mask, then
        // the format, then the dataset's own text.
        const QString text = v.isNull() ? QString() : masked ? m_mask : !format.isEmpty() ? displayText(v, format) : m_dataset->text(b.field);
        // Setting the same text again would still move the cursor to the end and drop the
        // selection.
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    case Kind::Memo: {
        auto *memo = static_cast<QPlainTextEdit *>(b.widget.data());
        const QString text = v.isNull() ? QString() : v.toString();
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
        break;
    }
    case Kind::Check:
        // Comparing as text lets a number 1 match a checked value of "1". Null or any other value
        // leaves the box unticked.
        static_cast<QCheckBox *>(b.widget.data())->setChecked(!v.isNull() && v.toString() == b.checked.toString());
        break;
    case Kind::DateTime: {
        const QDateTime dt = v.isNull() ? QDateTime() : m_dataset->toDateTime(b.field);
        if (auto *input = qobject_cast<TDateInput *>(b.widget.data()))
            input->setDate(dt.isValid() ? dt.date() : QDate());
        if (auto *time = static_cast<QTimeEdit *>(b.second.data()))
            time->setTime(dt.isValid() ? dt.time() : QTime(0, 0));
        break;
    }
    case Kind::Spin:
        // Null becomes 0, and the spin box pulls a number outside its range to the nearest limit.
        // m_refreshing keeps that adjusted number out of the row.
        static_cast<QSpinBox *>(b.widget.data())->setValue(v.toInt());
        break;
    case Kind::DoubleSpin:
        static_cast<QDoubleSpinBox *>(b.widget.data())->setValue(v.isNull() ? b.checked.toDouble() : v.toDouble());
        break;
    case Kind::Radio:
        static_cast<TsuiRadioGroup *>(b.widget.data())->setItemIndex(v.toInt());
        break;
    case Kind::Combo:
        static_cast<QComboBox *>(b.widget.data())->setCurrentIndex(v.toInt());
        break;
    case Kind::ComboValue: {
        int at = -1;
        // The field's value is trimmed before comparing, so "B " finds "B" at position 1 of {"A",
        // "B"}. With duplicates the last one wins. Null or an unlisted value leaves at as -1,
        // which clears the selection.
        for (int i = 0; i < b.values.size() && !v.isNull(); ++i)
            if (b.values.at(i).toString() == v.toString().trimmed())
                at = i;
        static_cast<QComboBox *>(b.widget.data())->setCurrentIndex(at);
        break;
    }
    }
    m_refreshing = was;
}

QVariant DataBinder::inputValue(const Binding &b) const
{
    switch (b.kind) {
    case Kind::Line:
        return static_cast<QLineEdit *>(b.widget.data())->text();
    case Kind::Memo:
        return static_cast<QPlainTextEdit *>(b.widget.data())->toPlainText();
    case Kind::Check:
        return static_cast<QCheckBox *>(b.widget.data())->isChecked() ? b.checked : b.unchecked;
    case Kind::DateTime: {
        const auto *input = qobject_cast<const TDateInput *>(b.widget.data());
        const auto *time = static_cast<const QTimeEdit *>(b.second.data());
        QDate day = input ? input->date() : QDate();
        if (!input) {
            // Only a time input: it changes the time of the day already held.
            const QDateTime held = m_dataset->isNull(b.field) ? QDateTime() : m_dataset->toDateTime(b.field);
            day = held.isValid() ? held.date() : QDate();
        }
        // The result is null but keeps the QDateTime type. Otherwise day and time are joined, with
        // midnight standing in when there is no time input.
        if (!day.isValid() || day == NullInputDate())
            return QVariant(QMetaType::fromType<QDateTime>());
        return QDateTime(day, time ? time->time() : QTime(0, 0));
    }
    case Kind::Spin:
        return static_cast<const QSpinBox *>(b.widget.data())->value();
    case Kind::DoubleSpin:
        return static_cast<const QDoubleSpinBox *>(b.widget.data())->value();
    case Kind::Radio:
        // With nothing chosen the index is -1, which is stored as 0, the first item.
        return qMax(0, static_cast<const TsuiRadioGroup *>(b.widget.data())->ItemIndex());
    case Kind::Combo:
        return qMax(0, static_cast<const QComboBox *>(b.widget.data())->currentIndex());
    case Kind::ComboValue: {
        const int at = static_cast<const QComboBox *>(b.widget.data())->currentIndex();
        // Without a selection, or at a position past the listed values, the field becomes null.
        return at >= 0 && at < b.values.size() ? b.values.at(at) : QVariant();
    }
    }
    return {};
}

DbLookupCombo::DbLookupCombo(QWidget *parent) : QComboBox(parent)
{
    // activated fires only when the user picks an item, not on setCurrentIndex, which is why
    // choose calls write itself.
    connect(this, &QComboBox::activated, this, [this] { write(); });
}

void DbLookupCombo::setList(Connection &conn, const QString &sql, const QString &keyField, const QString &displayField, bool blankFirst,
                            const Params &params)
{
    m_rows = conn.query(sql, params);
    m_keyField = keyField;
    // Clearing and filling move the current index; the flag keeps write out until the record's key
    // is selected again by refresh.
    m_refreshing = true;
    clear();
    // The blank item carries an empty key, which write stores as null.
    if (blankFirst)
        addItem(QString(), QString());
    for (int r = 0; r < m_rows.rowCount(); ++r)
        addItem(m_rows.value(r, displayField).toString(), m_rows.value(r, keyField).toString());
    m_refreshing = false;
    refresh();
}

// Neither shows the row nor registers for its changes, so refresh has to follow, here and whenever
// the record moves.
void DbLookupCombo::bindTo(Dataset *record, const QString &field)
{
    m_record = record;
    m_field = field;
}

QString DbLookupCombo::currentKey() const
{
    return currentData().toString();
}

void DbLookupCombo::refresh()
{
    m_refreshing = true;
    const QString key = (m_record && !m_record->isEmpty()) ? m_record->text(m_field) : QString();
    const int at = key.isEmpty() ? -1 : findData(key);
    // A listed key selects its item. An empty key selects the first item if that one is blank. Any
    // other case, such as a key "07" that the list lacks, selects nothing, so an unknown key
    // doesn't look like an empty one.
    setCurrentIndex(at >= 0 ? at : (count() > 0 && itemData(0).toString().isEmpty() && key.isEmpty() ? 0 : -1));
    m_refreshing = false;
}

// A key that isn't in the list changes neither the combo nor the record.
void DbLookupCombo::choose(const QString &key)
{
    const int at = findData(key);
    if (at < 0)
        return;
    setCurrentIndex(at);
    write();
}

void DbLookupCombo::write()
{
    if (m_refreshing || !m_record || m_field.isEmpty())
        return;
    // An empty dataset gets a new row and a browsed one is put into edit first; a row already
    // being edited or inserted is used as it is. Nothing is posted here.
    if (m_record->isEmpty())
        m_record->append();
    else if (m_record->state() == Dataset::State::Browse)
        m_record->edit();
    const QString key = currentKey();
    m_record->setValue(m_field, key.isEmpty() ? QVariant() : QVariant(key));
    emit chosen(key);
}

void DataBinder::write(const Binding &b)
{
    if (m_refreshing || m_readOnly || !b.writes || !m_dataset || !m_dataset->hasField(b.field) || m_masked.contains(b.field, Qt::CaseInsensitive)
        || inputGone(b.kind == Kind::DateTime, b.widget, b.second))
        return;
    const QVariant value = inputValue(b);
    if (!m_dataset->isEmpty()) {
        const QVariant held = m_dataset->value(b.field);
        // An unchanged value must not touch the row. A null field equals an empty input, and other
        // values are compared as text, so 5 matches "5". Date-times are compared as such, because
        // their text forms may differ.
        const bool same = b.kind == Kind::DateTime
            ? (held.isNull() ? value.isNull() : !value.isNull() && m_dataset->toDateTime(b.field) == value.toDateTime())
            : (held.isNull() ? value.toString().isEmpty() : held.toString() == value.toString());
        if (same)
            return;
    }
    // The dataset's notices while it changes must not put the old values back into the input.
    m_writing = true;
    if (m_dataset->isEmpty())
        m_dataset->append();
    m_dataset->setValue(b.field, value);
    m_writing = false;
    // Other inputs may show a field the write changed; the written input keeps its cursor.
    for (const Binding &other : std::as_const(m_bindings)) {
        if (other.widget != b.widget || other.second != b.second)
            show(other);
    }
    // refresh sends nothing while m_writing is set, so rowShown is emitted here. fieldEdited comes
    // only from this place, so showing a row never raises it.
    emit rowShown();
    emit fieldEdited(b.field);
}

} // namespace tavro

#include "tavro/widgets/moc_dbcontrols.cpp"
