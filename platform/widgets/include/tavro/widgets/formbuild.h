#pragma once

// Building forms in code: every control carries its component name as its objectName.

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLatin1String>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace tavro::formbuild {

// new W(args..., parent) named name.
template <class W, class... Args> W *named(QWidget *parent, const char *name, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A push button named name whose click runs slot of form.
template <class Form, class Slot> QPushButton *button(QWidget *parent, const char *name, const QString &caption, Form *form, Slot slot)
{
    auto *b = named<QPushButton>(parent, name, caption);
    QObject::connect(b, &QPushButton::clicked, form, slot);
    return b;
}

// The buttons of a form, right-aligned in one row.
inline QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

// Enter in edit focuses and clicks button (a login's password edit and its OK button); true
// when the key was used.
inline bool clickOnEnter(const QKeyEvent *event, const QWidget *edit, QPushButton *button)
{
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || QApplication::focusWidget() != edit)
        return false;
    button->setFocus();
    button->click();
    return true;
}

// A masked edit for passwords.
inline QLineEdit *passwordEdit(QWidget *parent, const char *name)
{
    auto *edit = named<QLineEdit>(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Focuses an edit and selects its text, as the checks do with the value they refuse.
inline void selectAndFocus(QLineEdit *edit)
{
    edit->setFocus();
    edit->selectAll();
}

} // namespace tavro::formbuild
