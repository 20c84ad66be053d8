#pragma once

#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"

#include <QMainWindow>
#include <QMdiArea>
#include <memory>

namespace tavro::coretest {

// A shown main window with its MDI area and the command menu, laid out as the program does.
inline void openMainWindow(std::unique_ptr<QMainWindow> &main, QMdiArea *&area, std::unique_ptr<core::MdiAreaHost> &host,
                           core::CommandMenu *&menu)
{
    main = std::make_unique<QMainWindow>();
    main->setObjectName(QStringLiteral("frmMain"));
    area = new QMdiArea;
    main->setCentralWidget(area);
    main->resize(1000, 700);
    main->show();
    host = std::make_unique<core::MdiAreaHost>(area);
    menu = new core::CommandMenu(main.get(), *host);
}

} // namespace tavro::coretest
