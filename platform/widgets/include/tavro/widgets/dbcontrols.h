#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QComboBox>
#include <functional>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace tavro {

class TDateInput;
class TsuiRadioGroup;

// ---- data-aware inputs: plain Qt inputs bound to fields of a dataset's current row
//
// The inputs show the current row and follow it when the dataset moves, is reopened or changes.
// An input changed by the user (or by code) writes its field at once: a browsing row enters
// edit, and an empty dataset starts a new row, so the first input of an empty editor begins the
// record. Writing the value the field already holds changes nothing. A read-only binder only
// shows the row; values() then gives what the inputs hold, for forms that write the row with
// statements of their own (options, organisation).
class DataBinder : public QObject, public DatasetObserver {
    Q_OBJECT
public:
    explicit DataBinder(QObject *parent = nullptr);
    ~DataBinder() override;

    // Not owned; the binder detaches itself when the dataset goes away.
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    // A display-only binder never writes (detail panels under a list).
    void setReadOnly(bool on) { m_readOnly = on; }
    // The line inputs of these fields show mask in place of a value (nothing when null), are
    // read-only and never write: a figure the user may not see.
    void setMaskedFields(const QStringList &fields, const QString &mask);
    // The display format of a field's figure (formatNumber; empty: as it is). A read-only line
    // input shows its figure so, as the grid's footer and the print do; one a person types into
    // keeps every digit.
    void setFigureFormats(std::function<QString(const QString &field)> formatOf);

    void bind(QLineEdit *edit, const QString &field);
    void bind(QPlainTextEdit *memo, const QString &field);
    // Ticked when the field holds checked (compared as text); writes checked or unchecked.
    void bind(QCheckBox *box, const QString &field, const QVariant &checked = QStringLiteral("1"),
              const QVariant &unchecked = QStringLiteral("0"));
    // Ticked when the field holds checked, and never writes: the box's click handler writes the
    // field, as a right or a rule it checks allows, and the box shows what it wrote.
    void bindShown(QCheckBox *box, const QString &field, const QVariant &checked = QStringLiteral("1"));
    // One date-time field shown in a date input and a time input (either may be null). An empty
    // date input makes the field null; a null field shows an empty date input.
    void bindDateTime(TDateInput *date, QTimeEdit *time, const QString &field);

    // Takes what the date and time inputs show as typed into their fields (a form does this
    // before it saves); the first input whose text is no date, or null when all are dates or empty.
    QWidget *commitInputs();
    // The hint a form shows when commitInputs finds an input that holds no date.
    static QString unfinishedDateHint();

    // Numbers; a null field shows 0, or whenNull for a decimal (price factors show 1).
    void bind(QSpinBox *spin, const QString &field);
    void bind(QDoubleSpinBox *spin, const QString &field, double whenNull = 0);
    // A choice stored as the index of the checked item or list entry (none reads as 0).
    void bind(TsuiRadioGroup *group, const QString &field);
    void bind(QComboBox *combo, const QString &field);
    // A choice stored as the value of its item (values[i] for item i); a value none of them holds
    // shows no item, and no item writes null.
    void bind(QComboBox *combo, const QString &field, const QVariantList &values);
    // A choice stored as its item's text (the items the box holds now).
    void bindText(QComboBox *combo, const QString &field);

    // Each bound field with the value its input holds, in binding order; line texts trimmed.
    QList<QPair<QString, QVariant>> values() const;

    // Every bound input, in binding order.
    QList<QWidget *> controls() const;
    // The field an input shows; empty when it is not bound here.
    QString fieldOf(const QWidget *control) const;

    // Shows the current row's values (an empty dataset clears the inputs; without a dataset they
    // keep what they show).
    void refresh();

signals:
    // A bound input wrote its field.
    void fieldEdited(const QString &field);
    // The inputs show the current row again (after any change of the dataset, whoever made it).
    void rowShown();

protected:
    void datasetReset() override { refresh(); }
    void rowChanged(int) override { refresh(); }
    void currentChanged(int) override { refresh(); }
    void datasetDestroyed() override;

private:
    enum class Kind { Line, Memo, Check, DateTime, Spin, DoubleSpin, Radio, Combo, ComboValue };
    struct Binding {
        Kind kind;
        QString field;
        QPointer<QWidget> widget;   // line edit, memo, check box or date input
        QPointer<QWidget> second;   // time input of a date-time binding
        QVariant checked, unchecked;  // check box values; checked is a decimal's value when null
        QVariantList values = {};     // the stored value of each item of a ComboValue
        bool writes = true;           // false: shows the field only
    };

    void add(Binding binding);
    // A date-time binding with its time input wired; the index of the binding.
    int addDateTime(QWidget *date, QTimeEdit *time, const QString &field);
    QVariant currentValue(const QString &field) const;
    void show(const Binding &b);
    QVariant inputValue(const Binding &b) const;
    void write(const Binding &b);

    Dataset *m_dataset = nullptr;
    QList<Binding> m_bindings;
    bool m_refreshing = false;
    bool m_writing = false;
    bool m_readOnly = false;
    QStringList m_masked;
    QString m_mask;
    std::function<QString(const QString &)> m_formatOf;
};

// ---- a combo box that shows the rows of a list and writes the chosen row's key into a field of
// the edited record (lookup box). The first item is blank when the field may stay empty.
class DbLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget *parent = nullptr);
    // Reads the list on conn (errors reach the caller) and shows the record's value again.
    void setList(Connection &conn, const QString &sql, const QString &keyField, const QString &displayField, bool blankFirst = true,
                 const Params &params = {});
    void bindTo(Dataset *record, const QString &field);
    QString field() const { return m_field; }
    // The key of the chosen row; empty for the blank item.
    QString currentKey() const;
    // Shows the record's value; a key that is not in the list shows nothing.
    void refresh();
    // The row of the list at the chosen item (keys and every column); nullptr for the blank item.
    const Dataset &rows() const { return m_rows; }
    // Chooses the row of key and writes it into the record.
    void choose(const QString &key);

signals:
    void chosen(const QString &key);

private:
    void write();

    Dataset m_rows;
    QString m_keyField;
    Dataset *m_record = nullptr;
    QString m_field;
    bool m_refreshing = false;
};

// The date that stands for "no date" in a bound date input.
QDate NullInputDate();

} // namespace tavro
