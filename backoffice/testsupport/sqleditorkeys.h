#pragma once

// SQL语句编辑器 as the administrator works it: a category's texts searched by key, the text changed
// by keys, 保 存 clicked and the offer to build the columns from the text declined.

#include "typing.h"

#include "tavro/widgets/datagrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tavro::coretest {

class SqlEditorKeys {
public:
    explicit SqlEditorKeys(QWidget *form) : m_form(form) {}

    // The keys of the texts the editor lists.
    QStringList keys() const
    {
        const Dataset &ds = *m_form->findChild<DataGrid *>(QStringLiteral("dbgList"))->dataset();
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, QStringLiteral("DataNo")).toString();
        return out;
    }

    // The category's texts whose key or name holds text; the first one listed is shown.
    QStringList search(const QString &category, const QString &text)
    {
        m_form->findChild<QComboBox *>(QStringLiteral("cmbType"))->setCurrentText(category);
        m_form->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(text);
        m_form->findChild<QPushButton *>(QStringLiteral("suiButton6"))->click();
        return keys();
    }

    QPlainTextEdit *text() const { return m_form->findChild<QPlainTextEdit *>(QStringLiteral("txtSql")); }

    // typed after the shown text's end, or in its place.
    void typeAtEnd(const QString &typed) { typeWith(QKeySequence(Qt::ControlModifier | Qt::Key_End), typed); }
    void typeInstead(const QString &typed) { typeWith(QKeySequence(Qt::ControlModifier | Qt::Key_A), typed); }

    // 保 存 clicked; the offer to build the columns that leaving a changed text makes is declined.
    void save(RecordingScope &messages)
    {
        messages.answers << QMessageBox::No;
        QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("suiButton4")), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private:
    void typeWith(const QKeySequence &first, const QString &typed)
    {
        QPlainTextEdit *edit = text();
        edit->setFocus();
        QCoreApplication::processEvents();
        QTest::keySequence(edit, first);
        typeLines(edit, typed);
    }

    QWidget *m_form = nullptr;
};

} // namespace tavro::coretest
