#include "tavro/core/createaccount.h"
#include "tavro/core/mainform.h"
#include "tavro/core/notices.h"
#include "tavro/core/organ.h"
#include "tavro/core/recovery.h"
#include "tavro/core/setcolumns.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/masterdata/pinyin.h"

int main(int argc, char **argv)
{
    tavro::core::TApplication app(argc, argv);
    QCoreApplication::setApplicationName(tavro::core::ApplicationTitle);

    // Libraries register their forms and services explicitly: static libraries drop
    // self-registering code.
    tavro::core::RegisterAccountOptionsForm();
    tavro::core::RegisterOrganForm();
    tavro::core::RegisterSetColumnsForm();
    tavro::core::registerCoreListForms();
    tavro::masterdata::installPinyinConverter();
    tavro::masterdata::registerPinyinForms();
    tavro::masterdata::RegisterMasterDataForms();

    tavro::core::TfrmMain frmMain;
    if (!frmMain.IniMain())
        return 0;
    frmMain.showMaximized();
    return app.exec();
}
