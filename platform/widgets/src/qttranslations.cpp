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

namespace {

// The few texts of Qt's own dialogs that Qt's Chinese translation lacks: the file dialogs' type
// of a folder and of a drive. Installed after Qt's, so it is asked first; it answers nothing
// else, which leaves every other text to Qt's translation.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const struct {
            const char *context;
            const char *source;
            const char *chinese;
        } texts[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
        };
        if (!context || !sourceText)
            return {};
        for (const auto &t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.chinese);
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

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
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    installed = translator;
    return true;
}

} // namespace tavro
