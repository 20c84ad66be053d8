#pragma once

// What the benchmarks of back-office windows share: the operator they run as, the main window's
// MDI area the windows open in, closing a window, and dropping the scratch databases at the end.
#include "benchengines.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/documentforms/rootorder.h"

#include <QApplication>
#include <QMdiArea>

namespace tavro::bench {

// The benchmark's administrator "基准" (user 900, row written by each benchmark's fill).
inline void loginBenchOperator()
{
    core::Login().CurrentUserNo = QStringLiteral("900");
    core::Login().CurrentUserName = QStringLiteral("基准");
    core::Login().CurrentUserCode = QStringLiteral("admin");
    core::Login().AccGetBillType = 1;
    core::Login().AccOrderNoLength = 4;
}

// A document window closed without its save question, deleted before the next round.
inline void closeWindow(QWidget *form)
{
    if (auto *w = qobject_cast<documentforms::TfrmRootOrder *>(form))
        w->bSave->setEnabled(false);
    core::CloseForm(form);
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The shared connection's scratch databases of prefix, one per engine, dropped.
inline void dropWindowScratch(const std::vector<Engine> &engines, const QString &prefix)
{
    Connection &c = core::DMFM().PADOConnetion1;
    for (const Engine &e : engines) {
        c.close();
        dropScratchDatabase(c, openScratchDatabase(c, e, prefix));
    }
    c.close();
}

} // namespace tavro::bench
