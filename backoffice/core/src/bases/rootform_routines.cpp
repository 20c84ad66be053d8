/*
 * Holds free routines the forms rely on: the opening log, the report menu, action tags and ending
 * the process. The database work goes through one shared connection, which the ending routine
 * rolls back and closes before it exits.
 */
#include "tavro/core/dmfm.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/procedures.h"

#include <QAction>
#include <QMenu>
#include <cstdio>
#include <cstdlib>

namespace tavro::core {

void WriteUserLog(const QString &caption, const QString &moduleNo, const QString &user)
{
    DMFM().PADOConnetion1.call(QStringLiteral("P_InsertUserLog"), Params{caption, moduleNo, user, GetLocalComputerName()});
}

void FillReportMenu(const QString &moduleNo, QMenu &menu)
{
    Dataset rows = DMFM().PADOConnetion1.query(
        QStringLiteral("SELECT ReportNo, ReportName FROM XTReport WHERE ModuleNo=? ORDER BY ReportNo"), Params{moduleNo});
    // The query has run by now, so one that throws leaves the old entries in place.
    menu.clear();
    for (rows.first(); !rows.eof(); rows.next()) {
        QAction *item = menu.addAction(rows.text(QStringLiteral("ReportName")));
        // PrintMenuClick drops the first two characters to get the number back: Pm12 gives 12.
        item->setObjectName(QStringLiteral("Pm") + rows.text(QStringLiteral("ReportNo")));
    }
    menu.addSeparator()->setText(QStringLiteral("-"));
    menu.addAction(QStringLiteral("报表设计器"))->setObjectName(QStringLiteral("Designer"));
}

int ActionTag(const QAction *action)
{
    // A null action or one never tagged reads as 0, the same as a right not granted.
    return action ? action->property("Tag").toInt() : 0;
}

void SetActionTag(QAction *action, int tag)
{
    action->setProperty("Tag", tag);
}

namespace {

ProcessTerminator &terminator()
{
    static ProcessTerminator t;
    return t;
}

} // namespace

ProcessTerminator setProcessTerminator(ProcessTerminator t)
{
    // Returning the previous one lets a caller restore it; an empty one selects _Exit.
    ProcessTerminator previous = std::move(terminator());
    terminator() = std::move(t);
    return previous;
}

void KillOwnProcess()
{
    // Whatever the program was doing is abandoned: its open transaction is rolled back
    // explicitly rather than left to the server to notice the lost session.
    Connection &conn = DMFM().PADOConnetion1;
    try {
        // Repeats until no transaction is open; a rollback that throws ends the loop and closing
        // still follows.
        while (conn.inTransaction())
            conn.rollback();
    } catch (...) {
    }
    conn.close();
    // _Exit need not flush stdio buffers, so they are written out first.
    std::fflush(nullptr);
    if (terminator())
        terminator()(100);
    else
        std::_Exit(100);
}

} // namespace tavro::core
