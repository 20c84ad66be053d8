// QTTavro, the till: the start-up sequence of the main window, then its message loop.
#include "tavro/database/accountdb.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/posdata.h"
#include "tavro/platform/localtime.h"
#include "tavro/widgets/qttranslations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    tavro::LoadLocalTimeZoneOnce();
    tavro::UseChineseLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavro服装鞋业POS收银"));
    tavro::db::init();
    tavro::pos::installMessageBoxes();
    int rc = 0;
    {
        tavro::pos::TfrmMain main;
        if (!main.IniMain())
            return 0;
        main.show();
        rc = app.exec();
    }
    tavro::pos::closeConnections();
    return rc;
}
