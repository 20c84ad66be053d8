/*
 * Ties a line edit to one column as a dataset observer: dataset notices lead to refresh(), and the
 * end of typing leads to commit(), which writes back.
 */
#include "fieldedit.h"

namespace tavro::documentforms {

FieldEdit::FieldEdit(Dataset *dataset, const QString &field, QWidget *parent)
    : QLineEdit(parent), m_dataset(dataset), m_field(field)
{
    m_dataset->addObserver(this);
    connect(this, &QLineEdit::editingFinished, this, &FieldEdit::commit);
    refresh();
}

FieldEdit::~FieldEdit()
{
    if (m_dataset)
        m_dataset->removeObserver(this);
}

void FieldEdit::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    QString t;
    if (m_dataset && !m_dataset->isEmpty() && m_dataset->hasField(m_field))
        t = m_dataset->text(m_field);
    if (t != text())
        setText(t);
    m_refreshing = false;
}

void FieldEdit::commit()
{
    if (!m_dataset || isReadOnly() || !m_dataset->hasField(m_field))
        return;
    const QString current = m_dataset->isEmpty() ? QString() : m_dataset->text(m_field);
    if (current == text())
        return;
    // An empty dataset has no row to hold the value, so typed text starts one; empty text has
    // already returned above, being equal to the empty current.
    if (m_dataset->isEmpty())
        m_dataset->append();
    m_dataset->setValue(m_field, text());
}

} // namespace tavro::documentforms

#include "moc_fieldedit.cpp"
