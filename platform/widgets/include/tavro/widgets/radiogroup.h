#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace tavro {

// A captioned group of radio buttons whose value is the index of the checked item (-1 none),
// the way option forms store a choice as a number.
class TsuiRadioGroup : public QGroupBox {
public:
    TsuiRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent = nullptr)
        : QGroupBox(caption, parent), m_buttons(new QButtonGroup(this)), m_layout(new QVBoxLayout(this))
    {
        setObjectName(name);
        for (int i = 0; i < items.size(); ++i) {
            auto *b = new QRadioButton(items.at(i), this);
            b->setObjectName(name + QString::number(i));
            m_buttons->addButton(b, i);
            m_layout->addWidget(b);
        }
    }

    int ItemIndex() const { return m_buttons->checkedId(); }
    // An index outside the items checks none.
    void setItemIndex(int index)
    {
        if (QAbstractButton *b = m_buttons->button(index)) {
            b->setChecked(true);
            return;
        }
        m_buttons->setExclusive(false);
        for (QAbstractButton *b : m_buttons->buttons())
            b->setChecked(false);
        m_buttons->setExclusive(true);
    }
    QAbstractButton *item(int index) const { return m_buttons->button(index); }
    // Room for further controls inside the group (a factor edit beside a choice).
    QVBoxLayout *itemsLayout() const { return m_layout; }

private:
    QButtonGroup *m_buttons = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace tavro
