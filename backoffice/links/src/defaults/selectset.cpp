// The workstation's document defaults: store, client, supplier and settlement account that new
// documents start with, kept in section "Select" of the workstation's own settings file.

#include "common/linkforms.h"
#include "tavro/links/defaults.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/guard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace tavro::links {

// Maps a saved key to a combo position by exact, case-sensitive match. With keys {"", "CK01",
// "CK02"}, "CK02" gives 2, while "CK09" is not found (-1) and falls back to 0, the blank entry.
int IndexOfKey(const QStringList &keys, const QString &key)
{
    if (key.isEmpty())
        return 0;
    const int i = keys.indexOf(key);
    return i < 0 ? 0 : i;
}

namespace {

// One row drives one combo from query to saved setting: sql must return both the shown and the
// stored column, and iniKey names the entry in the settings file. The row's position also indexes
// m_combos and m_keys, so a new row means raising the size of all three arrays.
struct DefaultList {
    const char *combo, *caption, *iniKey, *sql, *shown, *stored;
    // A pointer to member lets the same loop write a different login field for each row.
    QString core::LoginState::*state;
};

// Stopped stores, clients and suppliers are not offered; every settlement account is.
const std::array<DefaultList, 4> kLists = {{
    {"dbcmbStore", "仓库默认选择", "StoreNo", "SELECT * FROM JBStore WHERE COALESCE(StopFlag,0)=0", "StoreName", "StoreNo",
     &core::LoginState::DefaultStoreNo},
    {"dbcmbClient", "客户默认选择", "ClientNo", "SELECT * FROM JBClient WHERE COALESCE(StopFlag,0)=0", "ClientName", "ClientNo",
     &core::LoginState::DefaultClientNo},
    {"dbcmbSupplier", "供应商默认选择", "SupplierNo", "SELECT * FROM JBSupplier WHERE COALESCE(StopFlag,0)=0", "SupplierName",
     "SupplierNo", &core::LoginState::DefaultSupplierNo},
    {"dbcmbRePayType", "结算帐户默认选择", "RePayTypeNo", "SELECT * FROM JBAccountDetail", "AccSubjectName", "AccSubjectNo",
     &core::LoginState::DefaultRePayTypeNo},
}};

// The constructor builds empty combos, FormShow fills them and selects the saved keys, and
// suiButton1Click writes the choices back. Cancel closes without writing.
class TfrmSelectSET : public core::TfrmRootDialog {
public:
    explicit TfrmSelectSET(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("默认选择参数设置"));
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        for (std::size_t i = 0; i < kLists.size(); ++i) {
            m_combos[i] = new QComboBox(this);
            m_combos[i]->setObjectName(QLatin1String(kLists[i].combo));
            form->addRow(u(kLists[i].caption), m_combos[i]);
        }
        layout->addLayout(form);
        auto *ok = LinkButton(this, "suiButton1", u("确定"));
        auto *cancel = LinkButton(this, "suiButton2", u("取消"));
        AddLinkButtons(layout, {ok, cancel});
        connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(cancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    void suiButton1Click()
    {
        const QString path = core::configIniPath();
        IniFile ini(path);
        for (std::size_t i = 0; i < kLists.size(); ++i) {
            const int at = m_combos[i]->currentIndex();
            // Position 0 is the blank entry and -1 means nothing is selected; both store an empty
            // key, which replaces the one saved before.
            const QString key = at <= 0 ? QString() : m_keys[i].value(at);
            // The running session gets the key along with the settings file, so the two agree
            // without the file being read again.
            core::Login().*kLists[i].state = key;
            ini.WriteString(core::ini::SelectSection, QLatin1String(kLists[i].iniKey), key);
        }
        core::CloseForm(this);
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const IniFile ini(core::configIniPath());
            for (std::size_t i = 0; i < kLists.size(); ++i) {
                const DefaultList &l = kLists[i];
                QComboBox *combo = m_combos[i];
                combo->clear();
                // The key list starts with an empty key to match the blank combo entry. Both lists
                // must grow together, as the position in one is used to look up the other.
                m_keys[i] = QStringList{QString()};
                combo->addItem(QString());
                const Dataset rows = core::DMFM().PADOConnetion1.query(QLatin1String(l.sql));
                for (int r = 0; r < rows.rowCount(); ++r) {
                    combo->addItem(rows.value(r, QLatin1String(l.shown)).toString());
                    m_keys[i] << rows.value(r, QLatin1String(l.stored)).toString();
                }
                // Selected only once the list is full. A saved key whose row is now stopped shows
                // as blank, and confirming the dialog then saves it as empty.
                combo->setCurrentIndex(IndexOfKey(m_keys[i], ini.ReadString(core::ini::SelectSection, QLatin1String(l.iniKey))));
            }
        });
    }

private:
    std::array<QComboBox *, 4> m_combos{};
    std::array<QStringList, 4> m_keys;
};

} // namespace

void RegisterDefaultsForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSelectSET>(registry, QStringLiteral("TfrmSelectSET"));
}

} // namespace tavro::links
