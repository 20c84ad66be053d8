#include "tavro/links/registerforms.h"

#include "common/linkforms.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tavro::links {

QPushButton *LinkButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void AddLinkButtons(QBoxLayout *layout, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    layout->addLayout(row);
}

void registerForms(core::FormRegistry &registry)
{
    RegisterWebShopForms(registry);
    RegisterPrintServerForm(registry);
    RegisterSmsForms(registry);
    RegisterWeChatForms(registry);
    RegisterDefaultSelectionForm(registry);
    RegisterMobileForms(registry);
    RegisterWebLinkForms(registry);
    RegisterWebShopDocumentForms(registry);
}

} // namespace tavro::links
