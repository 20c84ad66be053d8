#pragma once

// Operators and their module rights without widgets: the module-group tree, the modules of a
// group, the right types of its top-level group, the marking rule of the use right, saving one
// right set for many modules. Operators themselves are written through the services' operator rules
// (tavro/services/rights.h).

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro::admin {

struct ModuleGroupNode {
    QString groupNo;
    QString name;       // GropName
    QString autoCode;   // path code; its first 4 characters name the top-level group
    QList<ModuleGroupNode> children;
};

// Visible groups (VisableFlag not 1) under parentNo, each with its own children, in GroupNo order.
QList<ModuleGroupNode> ModuleGroupTree(Connection &conn, const QString &parentNo = QStringLiteral("0"));

// The modules of the group whose path code is autoCode and of its sub-groups: ModuleId,
// ModuleName and the grant mark SelectFlag (0). The path code is bound, never put into SQL.
Dataset ModuleList(Connection &conn, const QString &autoCode);

// The right types the top-level group (the first 4 characters of a path code) offers: GroupNo,
// SelectStr ('N'), RightTypeNo, RightTypeName, AsRightName, SysFlag; in RightTypeNo order.
Dataset GroupRightTypes(Connection &conn, const QString &autoCode);

// Sets SelectStr of every right type: 'Y' when the operator holds it on the module (every one for
// an administrator), else 'N'.
void MarkUserRights(Connection &conn, Dataset &rights, const QString &userNo, const QString &moduleId);

// A click on the mark of the right type in row: a marked right is unmarked, and unmarking the use
// right (SysFlag 1) unmarks every right; an unmarked right is marked, and marking any other right
// marks the use right too. The current row stays on row.
void ToggleRightMark(Dataset &rights, int row);

// The right types marked 'Y'.
QStringList MarkedRightTypes(const Dataset &rights);

// Gives each module the same right set in one transaction: its rows of the operator are replaced
// by one row per right type. Modules not listed keep their rows.
void SaveModuleRights(Connection &conn, const QString &userNo, const QStringList &moduleIds, const QStringList &rightTypeNos);

} // namespace tavro::admin
