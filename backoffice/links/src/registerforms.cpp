#include "tavro/links/registerforms.h"

#include "tavro/core/shellhint.h"
#include "common/linkforms.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/links/weblinks.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/messages.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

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

QPushButton *HelpLink(QWidget *parent, const char *name, const QString &caption, const QString &key)
{
    auto *b = LinkButton(parent, name, caption);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #0645ad; text-decoration: underline; text-align: left; }"));
    const QString address = IniFile(core::configIniPath()).ReadString(QStringLiteral("WeChat"), key, QString());
    // Only a web page is opened from a setting, never a file or another program; without one the
    // page the program ships for this link serves.
    const QUrl url = address.trimmed().isEmpty() ? QUrl() : WebLinkUrl(address);
    QString target = url.isEmpty() ? QString() : url.toString();
    if (target.isEmpty()) {
        const QFileInfo shipped(core::programHome() + QStringLiteral("/Help/") + key + QStringLiteral(".html"));
        if (shipped.isFile())
            target = shipped.absoluteFilePath();
    }
    b->setVisible(!target.isEmpty());
    // Without a browser to take the page the operator is told where it is, to open it by hand.
    QObject::connect(b, &QPushButton::clicked, b, [target] { core::RunShellOrSay({target, QStringLiteral("open"), QString()}, QStringLiteral("帮助页面")); });
    return b;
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
