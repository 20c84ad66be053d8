#include "tavro/widgets/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tavro {

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

LocaleSettings ChineseLocaleSettings(const QByteArray &lcAll)
{
    LocaleSettings out;
    if (!lcAll.isEmpty()) {
        out.clearAll = true;
        out.set.append({QByteArrayLiteral("LANG"), lcAll});
    }
    for (const char *category : {"LC_MESSAGES", "LC_NUMERIC", "LC_TIME"})
        out.set.append({QByteArray(category), QByteArrayLiteral("zh_CN.UTF-8")});
    return out;
}

void UseChineseLocale()
{
    const LocaleSettings settings = ChineseLocaleSettings(qgetenv("LC_ALL"));
    if (settings.clearAll)
        qunsetenv("LC_ALL");
    for (const auto &[name, value] : settings.set)
        qputenv(name.constData(), value);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

bool InstallQtTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QtTranslationsFolder()) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace tavro
