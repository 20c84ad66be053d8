#include "tavro/core/customreport.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/usererror.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace tavro::core {

namespace {

const char *const kHintProperty = "Hint";
const char *const kMenuKey = "NUDeRpt";

bool runtimeFormsRegistered()
{
    return formRegistry().isRegistered(DateReportFormClass) && formRegistry().isRegistered(PlainReportFormClass);
}

QAction *reportMenuAction(const CommandMenu &menu)
{
    return menu.action(QString::fromLatin1(kMenuKey));
}

// NUDeRpt back to the separator it is without reports; its previous items are deleted.
void clearReportMenu(const CommandMenu &menu)
{
    QAction *anchor = reportMenuAction(menu);
    if (!anchor)
        return;
    if (QMenu *old = anchor->menu()) {
        anchor->setMenu(nullptr);
        for (QAction *item : old->actions())
            delete item;
        delete old;
    }
    anchor->setText(QString());
    anchor->setSeparator(true);
}

// To the top of the window order, keeping place and size; only a minimised window is restored,
// as it could not be seen otherwise.
void raiseInPlace(QWidget *form)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        if (frame->isMinimized())
            frame->showNormal();
        frame->raise();
        if (QMdiArea *area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        return;
    }
    if (form->isMinimized())
        form->showNormal();
    form->raise();
    form->activateWindow();
}

} // namespace

QString HintOf(const QObject *object)
{
    return object ? object->property(kHintProperty).toString() : QString();
}

void SetHint(QObject *object, const QString &hint)
{
    if (object)
        object->setProperty(kHintProperty, hint);
}

QWidget *FindFormHandleByHint(const QString &key)
{
    if (key.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        // Forms carry their component name while open; a closed MDI form has given it up.
        if (w->objectName().isEmpty() || HintOf(w) != key)
            continue;
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

QMenu *CustomReportSubmenu(const CommandMenu &menu)
{
    QAction *anchor = reportMenuAction(menu);
    return anchor ? anchor->menu() : nullptr;
}

void BuildCustomReportMenu(CommandMenu &menu)
{
    QAction *anchor = reportMenuAction(menu);
    const MenuEntry *entry = findMenuEntry(QString::fromLatin1(kMenuKey));
    QMenu *reports = entry && entry->parent ? menu.menu(QString::fromLatin1(entry->parent)) : nullptr;
    if (!anchor || !reports)
        return;
    // Keys are "SQLDE" + a number: shorter keys first puts SQLDE2 before SQLDE10.
    Dataset rows = DMFM().PADOConnetion1.query(
        QStringLiteral("select DataNo, Name from XTSqlData where DataType=:DataType order by length(DataNo), DataNo"),
        Params{CustomReportDataType});
    clearReportMenu(menu);
    if (rows.isEmpty())
        return;

    auto *submenu = new QMenu(reports);
    submenu->setObjectName(QString::fromLatin1(kMenuKey));
    anchor->setSeparator(false);
    anchor->setText(QStringLiteral("自定义报表"));
    anchor->setMenu(submenu);
    // The home page hides the menu's separators as it mirrors the menu, this one among them while
    // the set had no reports: the submenu shows again.
    anchor->setVisible(true);

    QObject *owner = menu.host().ownerWindow();
    const bool available = runtimeFormsRegistered();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString key = rows.text(QStringLiteral("DataNo"));
        auto *item = new QAction(rows.text(QStringLiteral("Name")), owner ? owner : submenu);
        item->setObjectName(key);
        SetHint(item, key);
        item->setEnabled(available);
        submenu->addAction(item);
        QObject::connect(item, &QAction::triggered, &menu, [&menu, item] { RunGuarded([&] { OpenCustomReport(menu, item); }); });
    }
    QObject::connect(&formRegistry(), &FormRegistry::registrationChanged, submenu, [submenu](const QString &className) {
        if (className != DateReportFormClass && className != PlainReportFormClass)
            return;
        const bool on = runtimeFormsRegistered();
        for (QAction *item : submenu->actions())
            item->setEnabled(on);
    });
}

void OpenCustomReport(CommandMenu &menu, QAction *item)
{
    const QString hint = HintOf(item);
    if (hint.isEmpty())
        return;
    Connection &conn = DMFM().PADOConnetion1;
    Dataset report = conn.query(QStringLiteral("select DataNo, Name from XTSqlData where DataNo=:DataNo"), Params{hint});
    if (report.isEmpty()) {
        // Deleted after the menu was built: there is nothing left to run.
        throw UserError(QStringLiteral("该模块没有SQL语句！"));
    }
    const QString key = report.text(QStringLiteral("DataNo"));
    const QString title = report.text(QStringLiteral("Name"));
    const bool dated = !conn.query(QStringLiteral("select dtMemo from XTJDQry where COALESCE(DateFlag,0)=1 and ModuleId=:ModuleId"),
                                   Params{key})
                            .isEmpty();

    if (QWidget *open = FindFormHandleByHint(key)) {
        raiseInPlace(open);
        return;
    }
    const QString formClass = dated ? DateReportFormClass : PlainReportFormClass;
    if (!formRegistry().isRegistered(formClass))
        return;

    FormCreateArgs given;
    given.customReportNo = key;
    QWidget *form = formRegistry().openNew(formClass, menu.host(), menu.host().ownerWindow(), given);
    if (!form)
        return;
    // The form takes the key as its hint when it is created; one that did not is still found again.
    if (HintOf(form).isEmpty())
        SetHint(form, key);
    form->setWindowTitle(title);
}

} // namespace tavro::core
