/*
 * Reads and writes module rights as plain datasets that a form can show and change.
 * ModuleGroupTree supplies path codes; ModuleList and GroupRightTypes turn such a code into the
 * modules and the right types on offer. MarkUserRights then sets the marks in SelectStr,
 * ToggleRightMark changes them in memory, and MarkedRightTypes collects them for SaveModuleRights.
 * Until that last step nothing is written to the database.
 */
#include "operators/rightsdata.h"

#include "tavro/services/rights.h"

namespace tavro::admin {

QList<ModuleGroupNode> ModuleGroupTree(Connection &conn, const QString &parentNo)
{
    // The whole table is read once and the tree built here: one query, however deep.
    const Dataset rows = conn.query(QStringLiteral("SELECT GroupNo, GropName, ParentNo, AutoCode FROM XTModuleGroup "
                                                   "WHERE COALESCE(VisableFlag,0)<>1 ORDER BY GroupNo"));
    // A std::function, because the lambda has to call itself by name. Each call scans all rows for
    // one parent. A hidden group is absent from rows, so the groups below it are not reached
    // either, even when they are visible.
    std::function<QList<ModuleGroupNode>(const QString &, int)> childrenOf = [&](const QString &parent, int depth) {
        QList<ModuleGroupNode> out;
        if (depth > 32)   // a group that is its own ancestor ends here
            return out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            // The parent is trimmed so that padded values still match; a null parent reads as an
            // empty string and is not found under "0".
            if (rows.value(r, QStringLiteral("ParentNo")).toString().trimmed() != parent)
                continue;
            ModuleGroupNode n;
            n.groupNo = rows.value(r, QStringLiteral("GroupNo")).toString();
            n.name = rows.value(r, QStringLiteral("GropName")).toString();
            n.autoCode = rows.value(r, QStringLiteral("AutoCode")).toString();
            n.children = childrenOf(n.groupNo, depth + 1);
            out << n;
        }
        return out;
    };
    return childrenOf(parentNo, 0);
}

Dataset ModuleList(Connection &conn, const QString &autoCode)
{
    // Selects by prefix: for "00010002" a group "000100020005" belongs to it and "00010003" does
    // not. The length is bound first, then the code, in the order of the two placeholders.
    Dataset ds = conn.query(QStringLiteral("SELECT m.ModuleId, m.ModuleName, 0 AS SelectFlag FROM XTModule m "
                                           "JOIN XTModuleGroup g ON g.GroupNo=m.GroupNo "
                                           "WHERE SUBSTR(g.AutoCode,1,?)=? AND COALESCE(m.IsMain,0)=1 ORDER BY m.ModuleId"),
                            Params{int(autoCode.size()), autoCode});
    return ds;
}

Dataset GroupRightTypes(Connection &conn, const QString &autoCode)
{
    // Right types hang on the top-level group alone, so "00010002" is cut to "0001" before the
    // lookup. Each mark starts as 'N' until MarkUserRights sets it.
    return conn.query(QStringLiteral("SELECT g.GroupNo, 'N' AS SelectStr, s.RightTypeNo, s.RightTypeName, s.AsRightName, "
                                     "COALESCE(s.SysFlag,0) AS SysFlag FROM XTGroupRight r "
                                     "JOIN XTModuleGroup g ON g.GroupNo=r.GroupNo JOIN XTSysRight s ON s.RightTypeNo=r.RightTypeNo "
                                     "WHERE g.AutoCode=? ORDER BY s.RightTypeNo"),
                      Params{autoCode.left(4)});
}

void MarkUserRights(Connection &conn, Dataset &rights, const QString &userNo, const QString &moduleId)
{
    const bool admin = services::IsAdminByNo(conn, userNo);
    QStringList held;
    // An administrator counts as holding every right whatever XTOPRight contains, so his rows are
    // not read.
    if (!admin) {
        const Dataset rows = conn.query(QStringLiteral("SELECT RightTypeNo FROM XTOPRight WHERE UserNo=? AND ModuleID=?"), Params{userNo, moduleId});
        for (int r = 0; r < rows.rowCount(); ++r)
            held << rows.value(r, QStringLiteral("RightTypeNo")).toString();
    }
    for (int r = 0; r < rights.rowCount(); ++r) {
        const bool on = admin || held.contains(rights.value(r, QStringLiteral("RightTypeNo")).toString());
        rights.setValue(r, QStringLiteral("SelectStr"), on ? QStringLiteral("Y") : QStringLiteral("N"));
    }
}

// With use, add and delete all unmarked, a click on add marks add and use; a following click on
// use clears all three. A row outside the dataset changes nothing.
void ToggleRightMark(Dataset &rights, int row)
{
    if (row < 0 || row >= rights.rowCount())
        return;
    const bool useRight = rights.value(row, QStringLiteral("SysFlag")).toInt() == 1;
    if (rights.value(row, QStringLiteral("SelectStr")).toString() == QLatin1String("Y")) {
        for (int r = 0; r < rights.rowCount(); ++r)
            if (r == row || useRight)
                rights.setValue(r, QStringLiteral("SelectStr"), QStringLiteral("N"));
    } else {
        // Clicking the use right itself marks only that row, since the second condition applies to
        // other rights.
        for (int r = 0; r < rights.rowCount(); ++r)
            if (r == row || (!useRight && rights.value(r, QStringLiteral("SysFlag")).toInt() == 1))
                rights.setValue(r, QStringLiteral("SelectStr"), QStringLiteral("Y"));
    }
    rights.moveTo(row);
}

QStringList MarkedRightTypes(const Dataset &rights)
{
    QStringList out;
    for (int r = 0; r < rights.rowCount(); ++r)
        if (rights.value(r, QStringLiteral("SelectStr")).toString() == QLatin1String("Y"))
            out << rights.value(r, QStringLiteral("RightTypeNo")).toString();
    return out;
}

// Two modules and three right types give two deletes and six inserts. An empty list of right types
// only deletes, which withdraws all rights on those modules.
void SaveModuleRights(Connection &conn, const QString &userNo, const QStringList &moduleIds, const QStringList &rightTypeNos)
{
    Transaction t(conn);
    Connection::Statement del(conn, QStringLiteral("DELETE FROM XTOPRight WHERE UserNo=? AND ModuleID=?"));
    Connection::Statement ins(conn, QStringLiteral("INSERT INTO XTOPRight (UserNo, RightTypeNo, ModuleID) VALUES (?, ?, ?)"));
    for (const QString &module : moduleIds) {
        // Deleting before inserting also makes a module listed twice harmless: the second round
        // removes what the first one wrote.
        del.exec(Params{userNo, module});
        for (const QString &type : rightTypeNos)
            ins.exec(Params{userNo, type, module});
    }
    t.commit();
}

} // namespace tavro::admin
