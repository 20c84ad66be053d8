#pragma once

#include "tavro/platform/dataset.h"

#include <QLineEdit>
#include <QPointer>

namespace tavro::documentforms {

// A text input over one column of a dataset's current row that writes the column only when the
// user finishes typing (Enter or leaving the input), as a data-aware edit posts its text: a
// change handler on the column (the header lookups) then runs once per entry, not per keystroke.
class FieldEdit : public QLineEdit, public DatasetObserver {
    Q_OBJECT
public:
    FieldEdit(Dataset *dataset, const QString &field, QWidget *parent = nullptr);
    ~FieldEdit() override;

    QString field() const { return m_field; }
    // Writes the text into the column when it differs from the value there.
    void commit();
    void refresh();

protected:
    void datasetReset() override { refresh(); }
    void rowChanged(int) override { refresh(); }
    void currentChanged(int) override { refresh(); }
    void datasetDestroyed() override { m_dataset = nullptr; }

private:
    Dataset *m_dataset = nullptr;
    QString m_field;
    bool m_refreshing = false;
};

} // namespace tavro::documentforms
