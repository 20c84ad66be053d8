/*
 * Maps form class names to creators and opens forms from them, either as MDI children or as modal
 * dialogs. Each class also has a slot with the form last created or found for it by the MDI calls.
 * openSingle reuses an open form, openNew always adds another, and reopen closes the existing one
 * first. All creation passes through create, which gives the form a free object name, and that
 * name is how open forms are found again.
 */
#include "tavro/core/formregistry.h"

#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rootform.h"

#include "tavro/widgets/modal.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <utility>

namespace tavro::core {

// Example: "TfrmMainDock" becomes "frmMainDock". Only one leading capital T is removed, and other
// names stay as they are.
QString formComponentName(const QString &className)
{
    return className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
}

namespace {

// The name for a new instance: the component name, or with "_1", "_2", ... while it is taken.
QString freeFormName(const QString &componentName)
{
    if (!IsFormOpen(componentName))
        return componentName;
    // Takes the lowest free number: with "frmMainDock" and "frmMainDock_2" open, the next form
    // becomes "frmMainDock_1".
    for (int n = 1;; ++n) {
        const QString candidate = componentName + QLatin1Char('_') + QString::number(n);
        if (!IsFormOpen(candidate))
            return candidate;
    }
}

} // namespace

// ---- modal runner: the widgets library's, shared with the till

int ShowModalForm(QWidget *form)
{
    return runModalForm(form);
}

ModalRunner setModalRunner(ModalRunner runner)
{
    return setModalFormRunner(std::move(runner));
}

// ---- registry

FormRegistry &formRegistry()
{
    static FormRegistry registry;
    return registry;
}

void FormRegistry::registerForm(const QString &className, FormCreator creator)
{
    // Registering a class again replaces the creator but keeps its slot, so a form that is already
    // open can still be found.
    m_entries[className].creator = std::move(creator);
    emit registrationChanged(className);
}

void FormRegistry::unregisterForm(const QString &className)
{
    if (m_entries.remove(className))
        emit registrationChanged(className);
}

bool FormRegistry::isRegistered(const QString &className) const
{
    const auto it = m_entries.constFind(className);
    // An entry alone is not enough, because one with an empty creator cannot open anything.
    return it != m_entries.constEnd() && it->creator;
}

QStringList FormRegistry::registeredForms() const
{
    return m_entries.keys();
}

QWidget *FormRegistry::slot(const QString &className) const
{
    const auto it = m_entries.constFind(className);
    return it == m_entries.constEnd() ? nullptr : it->slot.data();
}

// What the caller hands the new form (a document number, a custom report).
static FormCreateArgs handedOver(const QString &documentNo)
{
    FormCreateArgs given;
    given.documentNo = documentNo;
    return given;
}

// The creator is taken by value, so it stays valid even if the new form changes the registry while
// it is being built. The owner and object name inside given are ignored; the values worked out
// here are used.
QWidget *FormRegistry::create(FormCreator creator, const QString &className, QWidget *owner, const FormCreateArgs &given)
{
    FormCreateArgs args;
    args.owner = owner;
    args.objectName = freeFormName(formComponentName(className));
    args.documentNo = given.documentNo;
    args.customReportNo = given.customReportNo;
    args.filterWhere = given.filterWhere;
    args.filterExplain = given.filterExplain;
    args.weChatCards = given.weChatCards;
    QWidget *form = creator(args);
    // Set again after creation, because lookups depend on this name even when the creator did not
    // apply it.
    if (form)
        form->setObjectName(args.objectName);
    return form;
}

QWidget *FormRegistry::createMdi(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given)
{
    auto it = m_entries.find(className);
    if (it == m_entries.end() || !it->creator)
        return nullptr;
    QWidget *form = create(it->creator, className, owner ? owner : host.ownerWindow(), given);
    if (!form)
        return nullptr;
    host.addMdiForm(form);
    // The slot is written only once the form exists.
    m_entries[className].slot = form;
    return form;
}

// Finds only the form with the plain component name, not the numbered copies made by openNew.
QWidget *FormRegistry::findOpen(const QString &className, MdiHost &host) const
{
    const QString name = formComponentName(className);
    if (!IsFormOpen(name))
        return nullptr;
    if (QWidget *form = host.findMdiForm(name))
        return form;
    QWidget *held = slot(className);
    // The slot may hold a numbered copy, as openNew writes it too. With "frmMainDock_1" in the
    // slot the names differ and the result is null.
    return held && held->objectName() == name ? held : nullptr;
}

FormRegistry::Opened FormRegistry::openSingle(const QString &className, MdiHost &host, QWidget *owner, const QString &documentNo)
{
    return openSingle(className, host, owner, handedOver(documentNo));
}

// The created flag tells the caller whether the form is new. The arguments reach only a new form;
// an open one is brought forward without them.
FormRegistry::Opened FormRegistry::openSingle(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given)
{
    Opened result;
    if (!isRegistered(className))
        return result;
    result.form = findOpen(className, host);
    if (result.form) {
        m_entries[className].slot = result.form;
    } else {
        result.form = createMdi(className, host, owner, given);
        result.created = result.form != nullptr;
    }
    if (result.form)
        host.bringToFront(result.form);
    return result;
}

QWidget *FormRegistry::openNew(const QString &className, MdiHost &host, QWidget *owner, const QString &documentNo)
{
    return openNew(className, host, owner, handedOver(documentNo));
}

QWidget *FormRegistry::openNew(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given)
{
    QWidget *form = createMdi(className, host, owner, given);
    if (form)
        host.bringToFront(form);
    return form;
}

QWidget *FormRegistry::reopen(const QString &className, MdiHost &host, QWidget *owner, const QString &documentNo)
{
    return reopen(className, host, owner, handedOver(documentNo));
}

// Null can mean that the open form refused to close. It is then brought to the front, so that the
// operator sees what holds up the new one.
QWidget *FormRegistry::reopen(const QString &className, MdiHost &host, QWidget *owner, const FormCreateArgs &given)
{
    if (!isRegistered(className))
        return nullptr;
    if (!closeOpenForm(className, host, given.documentNo)) {
        if (QWidget *open = findOpen(className, host))
            host.bringToFront(open);
        return nullptr;
    }
    return openNew(className, host, owner, given);
}

// Returns true when nothing is in the way any more, including when no form was open at all.
bool FormRegistry::closeOpenForm(const QString &className, MdiHost &host, const QString &nextDocumentNo)
{
    QWidget *open = findOpen(className, host);
    if (!open)
        return true;
    // Closing may delete the form, so it is held through a guarded pointer. makingWay carries the
    // next document number during the closing only; if the form survives it is cleared, so that a
    // later ordinary close is not mistaken for a replacement.
    const QPointer<TfrmRoot> form = qobject_cast<TfrmRoot *>(open);
    if (form)
        form->makingWay = {true, nextDocumentNo};
    const bool closed = CloseForm(open);
    if (form)
        form->makingWay = {};
    return closed;
}

// True means that the dialog was shown, not that it was accepted; the dialog's result goes to
// finish. The slot is left alone, as a modal form does not outlive this call.
bool FormRegistry::runModal(const QString &className, QWidget *owner, const std::function<void(QWidget *)> &prepare,
                            const std::function<void(QWidget *, int)> &finish)
{
    auto it = m_entries.find(className);
    if (it == m_entries.end() || !it->creator)
        return false;
    QWidget *created = create(it->creator, className, owner);
    if (!created)
        return false;
    // Freed on every path; a dialog that deleted itself on close is not freed twice.
    struct FreeOnExit {
        QPointer<QWidget> form;
        ~FreeOnExit() { delete form.data(); }
    } owned{created};
    const QPointer<QWidget> &form = owned.form;
    if (owner && created->parentWidget() != owner)
        created->setParent(owner, created->windowFlags() | Qt::Dialog);
    if (prepare)
        prepare(created);
    const int result = ShowModalForm(created);
    // A dialog that deleted itself on closing has nothing left to read, so finish is skipped then.
    if (finish && form)
        finish(form, result);
    return true;
}

} // namespace tavro::core

#include "tavro/core/moc_formregistry.cpp"
