#include "registerall.h"

#include "tavro/admin/backupcommand.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/mainform.h"
#include "tavro/core/recovery.h"
#include "tavro/masterdata/pinyin.h"
#include "tavro/platform/localtime.h"
#include "tavro/widgets/qttranslations.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    tavro::LoadLocalTimeZoneOnce();
    // The system scheduler runs the unattended backup: no windows, no display needed.
    {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        if (tavro::admin::IsBackupCommand(args)) {
            QCoreApplication app(argc, argv);
            return tavro::admin::RunBackupCommand(args);
        }
    }
    // Qt's own dialogs format and name things in Chinese too (file sizes, dates, file types).
    tavro::UseChineseLocale();
    tavro::core::TApplication app(argc, argv);
    QCoreApplication::setApplicationName(tavro::core::ApplicationTitle);
    // Qt's own buttons and dialogs in Chinese from the first window (the account-set wizard) on.
    tavro::InstallQtTranslations();

    // Libraries register their forms and services explicitly: static libraries drop
    // self-registering code.
    tavro::app::registerAllForms(tavro::core::formRegistry());
    tavro::masterdata::installPinyinConverter();

    tavro::core::TfrmMain frmMain;
    if (!frmMain.IniMain())
        return 0;
    frmMain.showMaximized();
    return app.exec();
}
