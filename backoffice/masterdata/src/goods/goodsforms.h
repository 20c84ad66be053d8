#pragma once

// Forms of colours, sizes, their groups, goods and SKU barcodes (private to the library).

#include "tavro/core/baseinfo.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>
#include <QStringList>
#include <functional>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace tavro::masterdata {

inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

inline Connection &sharedDb()
{
    return core::DMFM().PADOConnetion1;
}

// A labelled line edit bound to a field of the editor's record, named for tests.
QLineEdit *BoundEdit(QWidget *owner, QFormLayout *form, DataBinder *binder, const char *name, const QString &label, const char *field);

// ---- two lists side by side: the available colours (or sizes) and the chosen ones, with the
// four move buttons ">", ">>", "<", "<<" and double-click moves. Rows carry No, Code and Name.
// Nothing is written; the owner reads chosen() when it saves.
class MemberLists : public QWidget {
    Q_OBJECT
public:
    // colour: JBColor rows, else JBSize rows. names: component names of the four buttons in the
    // order >, >>, <, <<.
    MemberLists(bool colour, const QStringList &buttonNames, QWidget *parent = nullptr);

    // Reads both lists for group (an empty group: every member available). Errors reach the caller.
    void load(const QString &groupNo);
    // Members of the chosen list, in order.
    QStringList chosen() const;
    // A row may leave the chosen list only when this answers true (default: always).
    std::function<bool(const QString &no)> mayRemove;
    void setEditable(bool on);

    void moveOne();      // ">"
    void moveAll();      // ">>"
    void removeOne();    // "<"
    void removeAll();    // "<<"
    // The available row whose code, else name, equals text (case ignored) becomes current.
    bool find(const QString &text);

    Dataset available;
    Dataset members;
    DataGrid *grdAvailable = nullptr;
    DataGrid *grdMembers = nullptr;
    QPushButton *buttons[4] = {};

private:
    static void moveRow(Dataset &from, Dataset &to);
    bool m_colour;
    bool m_editable = true;
};

void RegisterColorSizeForms(core::FormRegistry &registry);
void RegisterGoodsListForms(core::FormRegistry &registry);

} // namespace tavro::masterdata
