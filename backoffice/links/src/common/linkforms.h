#pragma once

// What the windows of the external links share.

#include "tavro/core/formregistry.h"

#include <QList>
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace tavro::links {

// Texts of the windows (captions, messages) are UTF-8 literals.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A push button carrying its component name.
QPushButton *LinkButton(QWidget *parent, const char *name, const QString &caption);
// A dialog's buttons at the bottom right of layout, in order.
void AddLinkButtons(QBoxLayout *layout, const QList<QPushButton *> &buttons);
// A help link: a flat button with caption that opens the web page set under key in section
// "WeChat" of the configuration file, or without one the page the program ships as
// Help/<key>.html in its home. Hidden only when neither is there.
QPushButton *HelpLink(QWidget *parent, const char *name, const QString &caption, const QString &key);

void RegisterWebShopForms(core::FormRegistry &registry);
void RegisterPrintServerForm(core::FormRegistry &registry);
void RegisterSmsForms(core::FormRegistry &registry);
void RegisterWeChatForms(core::FormRegistry &registry);
void RegisterDefaultSelectionForm(core::FormRegistry &registry);
void RegisterMobileForms(core::FormRegistry &registry);
void RegisterWebLinkForms(core::FormRegistry &registry);
void RegisterWebShopDocumentForms(core::FormRegistry &registry);

} // namespace tavro::links
