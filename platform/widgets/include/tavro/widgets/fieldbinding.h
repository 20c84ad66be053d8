#pragma once

// Controls bound to the columns of one record: set() shows a column's value, get() gives the
// value to write. Forms that edit a single row (options, organisation) keep one list of these, so
// reading and writing always cover the same columns.

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/widgets/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringList>
#include <functional>

namespace tavro::binding {

struct FieldBinding {
    QString column;
    std::function<QVariant()> get;
    std::function<void(const QVariant &)> set;
};

inline FieldBinding bind(const char *column, QCheckBox *box)
{
    return {QString::fromLatin1(column), [box] { return QVariant(box->isChecked() ? 1 : 0); },
            [box](const QVariant &v) { box->setChecked(v.toInt() != 0); }};
}

inline FieldBinding bind(const char *column, QSpinBox *spin)
{
    return {QString::fromLatin1(column), [spin] { return QVariant(spin->value()); }, [spin](const QVariant &v) { spin->setValue(v.toInt()); }};
}

// Numbers left empty read as 1 (price factors).
inline FieldBinding bind(const char *column, QDoubleSpinBox *spin)
{
    return {QString::fromLatin1(column), [spin] { return QVariant(spin->value()); },
            [spin](const QVariant &v) { spin->setValue(v.isNull() ? 1.0 : v.toDouble()); }};
}

inline FieldBinding bind(const char *column, TsuiRadioGroup *group)
{
    return {QString::fromLatin1(column), [group] { return QVariant(qMax(0, group->ItemIndex())); },
            [group](const QVariant &v) { group->setItemIndex(v.toInt()); }};
}

inline FieldBinding bind(const char *column, QComboBox *combo)
{
    return {QString::fromLatin1(column), [combo] { return QVariant(qMax(0, combo->currentIndex())); },
            [combo](const QVariant &v) { combo->setCurrentIndex(v.toInt()); }};
}

// Texts are written trimmed.
inline FieldBinding bind(const char *column, QLineEdit *edit)
{
    return {QString::fromLatin1(column), [edit] { return QVariant(edit->text().trimmed()); },
            [edit](const QVariant &v) { edit->setText(v.toString()); }};
}

inline FieldBinding bind(const char *column, QPlainTextEdit *memo)
{
    return {QString::fromLatin1(column), [memo] { return QVariant(memo->toPlainText()); },
            [memo](const QVariant &v) { memo->setPlainText(v.toString()); }};
}

// Shows the current row of rows (nothing when it is empty).
inline void load(const QList<FieldBinding> &bindings, const Dataset &rows)
{
    if (rows.isEmpty())
        return;
    for (const FieldBinding &b : bindings)
        b.set(rows.value(b.column));
}

// Each column with the value its control gives.
inline QList<QPair<QString, QVariant>> values(const QList<FieldBinding> &bindings)
{
    QList<QPair<QString, QVariant>> out;
    for (const FieldBinding &b : bindings)
        out.append({b.column, b.get()});
    return out;
}

// "UPDATE table SET c1=?, c2=? ... WHERE condition" with the controls' values, then the
// condition's own values. The table, columns and condition are the form's fixed texts.
inline int update(Connection &conn, const QString &table, const QList<FieldBinding> &bindings, const QString &condition,
                  const Params &conditionValues)
{
    QStringList assignments;
    Params values;
    for (const FieldBinding &b : bindings) {
        assignments << b.column + QStringLiteral("=?");
        values << b.get();
    }
    return conn.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "))
                         + QStringLiteral(" WHERE ") + condition,
                     values + conditionValues);
}

// "INSERT INTO table (c1, c2 ...) VALUES (?, ? ...)" with the controls' values.
inline void insert(Connection &conn, const QString &table, const QList<FieldBinding> &bindings)
{
    QStringList columns;
    QStringList marks;
    Params values;
    for (const FieldBinding &b : bindings) {
        columns << b.column;
        marks << QStringLiteral("?");
        values << b.get();
    }
    conn.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                  + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
              values);
}

} // namespace tavro::binding
