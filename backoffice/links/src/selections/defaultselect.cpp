// The workstation's default store, client, supplier and settlement account of new documents.

#include "common/linkforms.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/guard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::links {

namespace {

// One row drives a combo box completely: its caption, its query, the column shown, the column
// stored as key, the configuration key and the login field. shown and stored must both be among
// the columns sql selects.
struct DefaultChoice {
    const char *control = nullptr;
    const char *label = nullptr;
    const char *key = nullptr;  // of section "Select"
    // A pointer to a member of LoginState, so one loop can set four different fields.
    QString core::LoginState::*value;
    const char *sql = nullptr;
    const char *shown = nullptr;
    const char *stored = nullptr;
};

// The row number is also the index into m_boxes. In the first three queries a NULL StopFlag counts
// as 0, so such entries are still offered and those marked as stopped are left out; the accounts
// have no such filter.
const DefaultChoice kChoices[] = {
    {"dbcmbStore", "仓库默认选择", "StoreNo", &core::LoginState::DefaultStoreNo,
     "SELECT StoreNo, StoreName FROM JBStore WHERE COALESCE(StopFlag,0)=0", "StoreName", "StoreNo"},
    {"dbcmbClient", "客户默认选择", "ClientNo", &core::LoginState::DefaultClientNo,
     "SELECT ClientNo, ClientName FROM JBClient WHERE COALESCE(StopFlag,0)=0", "ClientName", "ClientNo"},
    {"dbcmbSupplier", "供应商默认选择", "SupplierNo", &core::LoginState::DefaultSupplierNo,
     "SELECT SupplierNo, SupplierName FROM JBSupplier WHERE COALESCE(StopFlag,0)=0", "SupplierName", "SupplierNo"},
    {"dbcmbRePayType", "结算帐户默认选择", "RePayTypeNo", &core::LoginState::DefaultRePayTypeNo,
     "SELECT AccSubjectNo, AccSubjectName FROM JBAccountDetail", "AccSubjectName", "AccSubjectNo"},
};

// The constructor makes one box per row of kChoices, FormShow fills the boxes from the database
// and selects the configured keys, and suiButton1Click stores the selection. Cancel leaves both
// the configuration and the login state as they were.
class TfrmSelectSET : public core::TfrmRootDialog {
public:
    explicit TfrmSelectSET(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("默认选择参数设置"));
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        for (const DefaultChoice &c : kChoices) {
            auto *box = new QComboBox(this);
            box->setObjectName(QLatin1String(c.control));
            form->addRow(u(c.label), box);
            m_boxes << box;
        }
        layout->addLayout(form);
        suiButton1 = LinkButton(this, "suiButton1", u("确定"));
        suiButton2 = LinkButton(this, "suiButton2", u("取消"));
        AddLinkButtons(layout, {suiButton1, suiButton2});
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(suiButton2, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr;

    // Position of the first entry storing key; the blank entry (0) when the key is empty or gone.
    static int IndexOfKey(const QComboBox *list, const QString &key)
    {
        // An empty key means that no default is set, which the blank entry stands for.
        if (key.isEmpty())
            return 0;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemData(i).toString() == key)
                return i;
        // If the configured store has since been stopped, its key is missing from the list and the
        // box shows blank; confirming the dialog then stores an empty default.
        return 0;
    }

    void suiButton1Click()
    {
        IniFile ini(core::configIniPath());
        for (int i = 0; i < m_boxes.size(); ++i) {
            // The item data holds the key, not the name shown. The blank entry gives an empty
            // string, which is how a default is removed.
            const QString key = m_boxes.at(i)->currentData().toString();
            // The login state is set along with the file, so the choice applies to the running
            // session too, while the file is what this dialog reads when shown again.
            core::Login().*(kChoices[i].value) = key;
            ini.WriteString(core::ini::SelectSection, QLatin1String(kChoices[i].key), key);
        }
        core::CloseForm(this);
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const IniFile ini(core::configIniPath());
            for (int i = 0; i < m_boxes.size(); ++i) {
                const DefaultChoice &c = kChoices[i];
                QComboBox *box = m_boxes.at(i);
                // Refilled at each showing, so the lists follow the current tables and entries do
                // not pile up.
                box->clear();
                // Must be the first item, since IndexOfKey returns 0 for an empty or unknown key.
                box->addItem(QString(), QString());
                const Dataset rows = core::DMFM().PADOConnetion1.query(QString::fromUtf8(c.sql));
                for (int r = 0; r < rows.rowCount(); ++r)
                    box->addItem(rows.value(r, QLatin1String(c.shown)).toString(), rows.value(r, QLatin1String(c.stored)).toString());
                // The selection can be made only after the rows are in, because IndexOfKey
                // searches the box itself. For key S02 in a list of blank, S01, S02 it returns 2.
                box->setCurrentIndex(IndexOfKey(box, ini.ReadString(core::ini::SelectSection, QLatin1String(c.key))));
            }
        });
    }

private:
    // Filled in the constructor in the order of kChoices, and indexed together with it when
    // loading and saving.
    QList<QComboBox *> m_boxes;
};

} // namespace

void RegisterDefaultSelectionForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSelectSET>(registry, QStringLiteral("TfrmSelectSET"));
}

} // namespace tavro::links
