#include "registerall.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/mainform.h"
#include "tavro/core/recovery.h"
#include "tavro/masterdata/pinyin.h"
#include "tavro/widgets/qttranslations.h"

int main(int argc, char **argv)
{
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
