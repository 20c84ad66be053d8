#include "tavro/core/formregistry.h"
#include "tavro/core/mainform.h"
#include "tavro/core/recovery.h"
#include "tavro/core/registerforms.h"
#include "tavro/masterdata/pinyin.h"
#include "tavro/masterdata/registerforms.h"

int main(int argc, char **argv)
{
    tavro::core::TApplication app(argc, argv);
    QCoreApplication::setApplicationName(tavro::core::ApplicationTitle);

    // Libraries register their forms and services explicitly: static libraries drop
    // self-registering code.
    tavro::core::FormRegistry &forms = tavro::core::formRegistry();
    tavro::core::registerForms(forms);
    tavro::masterdata::registerForms(forms);
    tavro::masterdata::installPinyinConverter();

    tavro::core::TfrmMain frmMain;
    if (!frmMain.IniMain())
        return 0;
    frmMain.showMaximized();
    return app.exec();
}
