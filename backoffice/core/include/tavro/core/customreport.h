#pragma once

#include <QString>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace tavro::core {

class CommandMenu;

// ---- hints: the key a form or menu item carries for others to find it by (a dynamic property
// "Hint", never shown). The run-time form of a user-defined report takes its report key as its
// hint, which is how the main menu finds an open report window again.
QString HintOf(const QObject *object);
void SetHint(QObject *object, const QString &hint);

// The first open form (a top-level window or a form in an MDI subwindow) whose hint equals key;
// nullptr for an empty key. A closed form waiting for deletion no longer counts.
QWidget *FindFormHandleByHint(const QString &key);

// ---- the user-defined report menu
//
// Every user-defined report (XTSqlData rows of DataType "自定义报表") is a command of its own
// under NUDeRpt at the end of the report menu. Choosing one opens the report in its run-time form,
// TfrmText for a report with a date-range query field (an XTJDQry row with DateFlag 1), TfrmText1
// otherwise, or brings its open window to the front.

inline const QString CustomReportDataType = QStringLiteral("自定义报表");
inline const QString DateReportFormClass = QStringLiteral("TfrmText");
inline const QString PlainReportFormClass = QStringLiteral("TfrmText1");

// Fills NUDeRpt of the main window's menu with one item per report, in key order (numbers in
// the keys counted as numbers): caption Name, component name and hint DataNo, owned by the main
// window. Without reports NUDeRpt stays a separator; with reports it becomes the submenu
// "自定义报表". Run once when the main window is first shown (reports added or deleted later show
// at the next start); running it again replaces the items. The items are enabled while the
// run-time forms are registered with the form registry. Errors reach the caller.
void BuildCustomReportMenu(CommandMenu &menu);

// The submenu under NUDeRpt, or nullptr while NUDeRpt is a separator.
QMenu *CustomReportSubmenu(const CommandMenu &menu);

// The click on a report item: the report's window brought to the front (neither moved nor
// resized) when it is open; else a new run-time form created with the report's key
// (FormCreateArgs::customReportNo) in the main window's MDI area, in the normal window state and
// captioned with the report's name. A report
// deleted since the menu was built opens nothing and says "该模块没有SQL语句！". Errors reach the
// caller (the item's click hands them to the commands' error handling).
void OpenCustomReport(CommandMenu &menu, QAction *item);

} // namespace tavro::core
