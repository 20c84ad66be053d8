// The web-shop settings dialog and the sync dialog.

#include "common/linkforms.h"
#include "tavro/platform/secretcolumns.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/links/webshop.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/radiogroup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavro::links {

namespace {

// Returns a reference, so callers work on the same connection object and a transaction begun
// through one call covers statements sent through another.
Connection &account()
{
    return core::DMFM().PADOConnetion1;
}

// The password of the shop's walk-in client: a setting, with the value the shops have always had.
const QString kWalkInPasswordKey = QStringLiteral("B2CClientPSW");
const QString kWalkInPasswordDefault = QStringLiteral("R@742-86155");

// Edits the settings kept in B2CSysSet. FormShow loads them into the widgets; suiBtSaveClick
// writes them back, but only after the shop account has been found and its database has accepted a
// connection. A save goes to three places in a fixed order: the database, the ini file, then the
// login state in memory.
class TfrmB2CSystemSet : public core::TfrmRootDialog {
public:
    // Builds widgets and connections only; stored values are not read until FormShow. The local
    // group box named account hides the function of that name inside this body.
    explicit TfrmB2CSystemSet(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("电子商务参数设置"));
        auto *layout = new QVBoxLayout(this);

        auto *account = new QGroupBox(u("B2C帐号设置"), this);
        auto *af = new QFormLayout(account);
        suidbB2CAccountNo = new QLineEdit(account);
        suidbB2CAccountNo->setObjectName(QStringLiteral("suidbB2CAccountNo"));
        suidbB2CAccountPSW = new QLineEdit(account);
        suidbB2CAccountPSW->setObjectName(QStringLiteral("suidbB2CAccountPSW"));
        suidbB2CAccountPSW->setEchoMode(QLineEdit::Password);
        suiDBUseTo = new QCheckBox(u("启用服务器二"), account);
        suiDBUseTo->setObjectName(QStringLiteral("suiDBUseTo"));
        suiDBUseTo->setToolTip(u("连接不上请尝试用服务器二"));
        dbcmbStore = new QComboBox(account);
        dbcmbStore->setObjectName(QStringLiteral("dbcmbStore"));
        af->addRow(u("B2C网店帐号"), suidbB2CAccountNo);
        af->addRow(u("B2C网店帐号密码"), suidbB2CAccountPSW);
        af->addRow(QString(), suiDBUseTo);
        af->addRow(u("网店对应仓库"), dbcmbStore);
        layout->addWidget(account);

        auto *goods = new QGroupBox(u("商品资料同步设置"), this);
        auto *gl = new QVBoxLayout(goods);
        suiDBSynB2CGoodsToSoft = new QCheckBox(u("网店商品资料同步到软件"), goods);
        suiDBSynB2CGoodsToSoft->setObjectName(QStringLiteral("suiDBSynB2CGoodsToSoft"));
        suiDBSynModiFy = new QCheckBox(u("同步修改过的类别与品牌到网店"), goods);
        suiDBSynModiFy->setObjectName(QStringLiteral("suiDBSynModiFy"));
        // The order of the captions is the stored value: 0 for manual, 1 for automatic.
        // syncTypeChanged and the saved GoodsSynType both depend on it, so swapping the captions
        // would reverse the meaning of rows already saved.
        grDBGoodsSysType = new TsuiRadioGroup(QStringLiteral("grDBGoodsSysType"), QString(), {u("手动一键同步"), u("系统自动同步")}, goods);
        suiDBGoodsAutoTime = hoursBox("suiDBGoodsAutoTime", goods);
        gl->addWidget(suiDBSynB2CGoodsToSoft);
        gl->addWidget(suiDBSynModiFy);
        gl->addWidget(grDBGoodsSysType);
        gl->addLayout(hoursRow(suiDBGoodsAutoTime, goods));
        gl->addWidget(new QLabel(u("系统自动同步只在所设置的电脑上进行"), goods));
        layout->addWidget(goods);

        auto *orders = new QGroupBox(u("订单同步设置"), this);
        auto *ol = new QVBoxLayout(orders);
        suiDBOrderSynType = new TsuiRadioGroup(QStringLiteral("suiDBOrderSynType"), QString(), {u("手动一键同步"), u("系统自动同步")}, orders);
        suiDBOrderAutoTime = hoursBox("suiDBOrderAutoTime", orders);
        ol->addWidget(suiDBOrderSynType);
        ol->addLayout(hoursRow(suiDBOrderAutoTime, orders));
        ol->addWidget(new QLabel(u("系统自动同步只在所设置的电脑上进行"), orders));
        layout->addWidget(orders);

        suibtTest = LinkButton(this, "suibtTest", u("测试连接B2C商城"));
        suiBtSave = LinkButton(this, "suiBtSave", u("确定"));
        suibtCancel = LinkButton(this, "suibtCancel", u("取消"));
        AddLinkButtons(layout, {suibtTest, suiBtSave, suibtCancel});

        // Both groups have exactly two buttons. A third option would need a higher bound here, or
        // clicking it would not update the matching hours box.
        for (int i = 0; i < 2; ++i) {
            connect(grDBGoodsSysType->item(i), &QAbstractButton::clicked, this, [this] { syncTypeChanged(grDBGoodsSysType, suiDBGoodsAutoTime); });
            connect(suiDBOrderSynType->item(i), &QAbstractButton::clicked, this, [this] { syncTypeChanged(suiDBOrderSynType, suiDBOrderAutoTime); });
        }
        // Qt emits clicked for user clicks and not for setChecked, so loading a stored tick in
        // FormShow does not bring up the warning.
        connect(suiDBSynModiFy, &QCheckBox::clicked, this, [this](bool on) { SynModifyChanged(on); });
        connect(suibtTest, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtTestClick(); }); });
        connect(suiBtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiBtSaveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    // Qt deletes these widgets with the dialog or group box that is their parent; the pointers do
    // not own them.
    QLineEdit *suidbB2CAccountNo = nullptr, *suidbB2CAccountPSW = nullptr;
    QCheckBox *suiDBUseTo = nullptr, *suiDBSynB2CGoodsToSoft = nullptr, *suiDBSynModiFy = nullptr;
    TsuiRadioGroup *grDBGoodsSysType = nullptr, *suiDBOrderSynType = nullptr;
    QSpinBox *suiDBGoodsAutoTime = nullptr, *suiDBOrderAutoTime = nullptr;
    QComboBox *dbcmbStore = nullptr;
    QPushButton *suibtTest = nullptr, *suiBtSave = nullptr, *suibtCancel = nullptr;

    void SynModifyChanged(bool on)
    {
        if (on)
            ShowHintBox(u("请谨慎使用[同步修改过的类别与品牌到网店]，有可能使您在B2C修改类别与品牌的相关信息清除！建议期初使用。"));
    }

    // Tests what is typed in the fields, saved or not, and stores no settings. There are two
    // stages: the lookup has to give a database name, then that database has to accept a
    // connection.
    void suibtTestClick()
    {
        const QString database = lookUpShop();
        if (database.isEmpty()) {
            ShowHintBox(u("未找到该B2C网店商城帐号，请与供应商联系！"));
            return;
        }
        // Uses the same B2CMYSQLConnection() that the sync dialog hands to its runs, not a private
        // connection for the test.
        ShowHintBox(ConnectB2CMySql(B2CMYSQLConnection(), database) ? u("连接成功！") : u("连接失败！"));
    }

    // Every check comes before the first write, so a refused save leaves the database, the ini
    // file and the login state as they were and keeps the dialog open for correction.
    void suiBtSaveClick()
    {
        const QString database = lookUpShop();
        if (database.isEmpty()) {
            ShowHintBox(u("未找到该B2C网店商城帐号，请与供应商联系，无法保存！！"));
            return;
        }
        if (!ConnectB2CMySql(B2CMYSQLConnection(), database)) {
            ShowHintBox(u("连接失败，无法保存！"));
            return;
        }
        // The combo shows the store name but carries StoreNo as its data. The blank first entry
        // carries an empty string, which is how "nothing chosen" is recognised here.
        const QString store = dbcmbStore->currentData().toString();
        if (store.isEmpty()) {
            ShowHintBox(u("请选择网店仓库！"));
            return;
        }
        // The order must match the column list of both statements below, because the values are
        // bound by position: 11 values for 11 placeholders. qMax turns a negative index, meaning
        // no selection, into 0, which is manual.
        const QVariantList values = {suiDBUseTo->isChecked() ? 1 : 0,
                                     suidbB2CAccountNo->text(),
                                     ScrambledSecret(QStringLiteral("B2CSysSet"), QStringLiteral("B2CAccountPSW"), suidbB2CAccountPSW->text()),
                                     database,
                                     store,
                                     suiDBSynModiFy->isChecked() ? 1 : 0,
                                     suiDBSynB2CGoodsToSoft->isChecked() ? 1 : 0,
                                     qMax(0, grDBGoodsSysType->ItemIndex()),
                                     suiDBGoodsAutoTime->value(),
                                     qMax(0, suiDBOrderSynType->ItemIndex()),
                                     suiDBOrderAutoTime->value()};
        const QString iniPath = core::configIniPath();
        const QString walkInPassword = IniFile(iniPath).ReadString(b2cini::Section, kWalkInPasswordKey, kWalkInPasswordDefault);
        // The settings row and the walk-in client are written in one transaction, so neither is
        // stored without the other.
        Connection &c = links::account();
        c.begin();
        try {
            const QString columns = QStringLiteral("UseTwo=?, B2CAccountNo=?, B2CAccountPSW=?, B2CDBName=?, StoreNo=?, SynB2CModify=?, "
                                                   "SynB2CGoodsToSoft=?, GoodsSynType=?, GoodsAutoSynTime=?, OrderSynType=?, OrderAutoSynTime=?");
            // The update has no WHERE because the table is used as a single row. A result of 0
            // means there was no row to update, and the same values are then inserted. The walk-in
            // client is inserted only while no ClientNo '000' exists, so later saves leave that
            // client and its password untouched.
            if (c.exec(QStringLiteral("UPDATE B2CSysSet SET ") + columns, values) == 0)
                c.exec(QStringLiteral("INSERT INTO B2CSysSet (UseTwo, B2CAccountNo, B2CAccountPSW, B2CDBName, StoreNo, SynB2CModify, "
                                      "SynB2CGoodsToSoft, GoodsSynType, GoodsAutoSynTime, OrderSynType, OrderAutoSynTime) "
                                      "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                       values);
            // The shop's walk-in buyers, created once.
            c.exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, PriceLevel, AccounType, PreAmount, AdvanceAmount, "
                                  "NeedRecive, StopFlag, NewFlag, B2CUserId, B2CUserPSW) SELECT '000', 'B2CShop-999', ?, 0, 0, 0, 0, 0, 0, 0, 0, ? "
                                  "WHERE NOT EXISTS (SELECT 1 FROM JBClient WHERE ClientNo='000')"),
                   {u("B2C商城散客"), walkInPassword});
            c.commit();
        } catch (...) {
            // Rethrowing skips the ini file, the login state and the closing of the form, so those
            // copies never run ahead of the database.
            c.rollback();
            throw;
        }
        // The ini file repeats the settings that are needed outside the database.
        // ReadWebShopSwitches reads the GoodsToSoft and Modify entries from here at each goods
        // upload, so both have to be written as "1" or "0".
        IniFile ini(iniPath);
        const auto flag = [](QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
        ini.WriteString(b2cini::Section, b2cini::DBName, database);
        ini.WriteString(b2cini::Section, b2cini::GoodsToSoft, flag(suiDBSynB2CGoodsToSoft));
        ini.WriteString(b2cini::Section, b2cini::Modify, flag(suiDBSynModiFy));
        ini.WriteString(b2cini::Section, b2cini::AutoGoods, QString::number(qMax(0, grDBGoodsSysType->ItemIndex())));
        ini.WriteString(b2cini::Section, b2cini::AutoGoodsTime, QString::number(suiDBGoodsAutoTime->value()));
        ini.WriteString(b2cini::Section, b2cini::AutoOrder, QString::number(qMax(0, suiDBOrderSynType->ItemIndex())));
        ini.WriteString(b2cini::Section, b2cini::AutoOrderTime, QString::number(suiDBOrderAutoTime->value()));
        // Brings the running session in line with the saved values, so the new sync mode and hours
        // are in the login state without a fresh login.
        core::LoginState &l = core::Login();
        l.AutoGoodsSyncOn = qMax(0, grDBGoodsSysType->ItemIndex());
        l.AutoOrderSyncOn = qMax(0, suiDBOrderSynType->ItemIndex());
        l.AutoGoodsSyncHours = suiDBGoodsAutoTime->value();
        l.AutoOrderSyncHours = suiDBOrderAutoTime->value();
        core::CloseForm(this);
    }

protected:
    // Fills the store list first and selects the saved store last, since findData can only find
    // entries that are already there. Clearing the list beforehand keeps a second showing from
    // doubling the stores.
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            dbcmbStore->clear();
            // Takes index 0, which the selection at the end falls back to.
            dbcmbStore->addItem(QString(), QString());
            const Dataset stores = links::account().query(QStringLiteral("SELECT StoreNo, StoreName FROM JBStore ORDER BY StoreNo"));
            for (int r = 0; r < stores.rowCount(); ++r)
                dbcmbStore->addItem(stores.value(r, QStringLiteral("StoreName")).toString(), stores.value(r, QStringLiteral("StoreNo")).toString());
            const Dataset row = links::account().query(QStringLiteral("SELECT * FROM B2CSysSet LIMIT 1"));
            // No account yet: the defaults, stored only by a successful save.
            const bool fresh = row.isEmpty() || row.text(QStringLiteral("B2CAccountNo")).isEmpty();
            // Gives the fallback when the settings are fresh or the field is null, otherwise the
            // stored number. For example, a row with an empty B2CAccountNo and GoodsAutoSynTime 12
            // still shows 5 hours, while the same row with an account shows 12.
            const auto number = [&](const char *field, int fallback) {
                return fresh || row.isNull(QLatin1String(field)) ? fallback : row.toInt(QLatin1String(field));
            };
            // The account fields test row.isEmpty() rather than fresh, so what a row holds is
            // shown even when its account number is empty.
            suidbB2CAccountNo->setText(row.isEmpty() ? QString() : row.text(QStringLiteral("B2CAccountNo")));
            // Reverses the scrambling that suiBtSaveClick applies before storing, so the field
            // holds the plain password that lookUpShop needs.
            suidbB2CAccountPSW->setText(row.isEmpty() ? QString() : UnscrambleText(row.text(QStringLiteral("B2CAccountPSW"))));
            suiDBUseTo->setChecked(!row.isEmpty() && row.toInt(QStringLiteral("UseTwo")) == 1);
            suiDBSynB2CGoodsToSoft->setChecked(number("SynB2CGoodsToSoft", 0) == 1);
            suiDBSynModiFy->setChecked(number("SynB2CModify", 0) == 1);
            grDBGoodsSysType->setItemIndex(number("GoodsSynType", 0));
            suiDBGoodsAutoTime->setValue(number("GoodsAutoSynTime", 5));
            suiDBOrderSynType->setItemIndex(number("OrderSynType", 0));
            suiDBOrderAutoTime->setValue(number("OrderAutoSynTime", 5));
            // The radio groups are wired to clicks, so the enabled state of the hours boxes is set
            // by hand after loading.
            syncTypeChanged(grDBGoodsSysType, suiDBGoodsAutoTime);
            syncTypeChanged(suiDBOrderSynType, suiDBOrderAutoTime);
            // findData returns -1 for a store that is no longer in the list; qMax turns that into
            // 0, the blank entry, and the next save then asks for a store.
            const int store = dbcmbStore->findData(row.isEmpty() ? QString() : row.text(QStringLiteral("StoreNo")));
            dbcmbStore->setCurrentIndex(qMax(0, store));
        });
    }

private:
    static QSpinBox *hoursBox(const char *name, QWidget *parent)
    {
        auto *b = new QSpinBox(parent);
        b->setObjectName(QLatin1String(name));
        // The upper limit also caps what is loaded: setValue pulls a stored number outside 0 to
        // 9999 back to the nearer end.
        b->setRange(0, 9999);
        return b;
    }
    // Returns a layout without a parent; the caller's addLayout takes ownership of it. The labels
    // belong to the given parent widget from the start.
    static QHBoxLayout *hoursRow(QSpinBox *box, QWidget *parent)
    {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(u("每"), parent));
        row->addWidget(box);
        row->addWidget(new QLabel(u("小时同步一次"), parent));
        row->addStretch();
        return row;
    }
    // Only index 1, automatic, opens the hours box. Its value is kept while it is disabled, so
    // switching to manual and back does not lose the hours, and a manual save still stores them.
    static void syncTypeChanged(TsuiRadioGroup *group, QSpinBox *hours)
    {
        const bool automatic = group->ItemIndex() == 1;
        hours->setEnabled(automatic);
        hours->setReadOnly(!automatic);
    }
    // Reads the three fields afresh at each call, so testing and saving both judge the current
    // input. An empty result means that the account was not found.
    QString lookUpShop()
    {
        return GetB2CMySqlDbName(suidbB2CAccountNo->text(), suidbB2CAccountPSW->text(), suiDBUseTo->isChecked());
    }
};

// Starts the two sync runs by hand and shows their outcome. The work is done by RunB2CGoodsUpload
// and RunB2COrderDownload; this class supplies the connections, the progress bar and the report
// box, and resets the due counters in the login state.
class TfrmB2CSynData : public core::TfrmRootDialog {
public:
    explicit TfrmB2CSynData(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("一键同步资料"));
        auto *layout = new QVBoxLayout(this);
        suiBtSave = LinkButton(this, "suiBtSave", u("一键同步商品资料"));
        suiButton1 = LinkButton(this, "suiButton1", u("一键下载订单信息"));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(suiBtSave);
        buttons->addWidget(suiButton1);
        layout->addLayout(buttons);
        pgbBackup = new QProgressBar(this);
        pgbBackup->setObjectName(QStringLiteral("pgbBackup"));
        pgbBackup->setRange(0, 100);
        pgbBackup->setTextVisible(true);
        pgbBackup->hide();
        layout->addWidget(pgbBackup);
        // What the last run took over, row by row.
        memoReport = new QPlainTextEdit(this);
        memoReport->setObjectName(QStringLiteral("memoReport"));
        memoReport->setReadOnly(true);
        layout->addWidget(memoReport, 1);
        layout->addWidget(new QLabel(u("注意：一键下载订单信息 只下载最新已付款订单 和已发货订单，下载后将自动更新库存。"), this));
        connect(suiBtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiBtSaveClick(); }); });
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
    }

    QPushButton *suiBtSave = nullptr, *suiButton1 = nullptr;
    QProgressBar *pgbBackup = nullptr;
    QPlainTextEdit *memoReport = nullptr;

    // The counter is reset whether the run succeeded or not, because RunB2CGoodsUpload hands an
    // ordinary failure back as a message instead of throwing.
    void suiBtSaveClick()
    {
        run([this](const WebShopProgress &p) {
            return RunB2CGoodsUpload(links::account(), B2CMYSQLConnection(), core::configIniPath(), p);
        });
        core::Login().B2CGoodsDownDue = 0;
    }

    void suiButton1Click()
    {
        // Unlike the goods upload, this run needs OrganCode, which is passed along when new
        // members are stored as clients.
        run([this](const WebShopProgress &p) {
            return RunB2COrderDownload(links::account(), B2CMYSQLConnection(), core::configIniPath(), core::Login().OrganCode, p);
        });
        core::Login().B2COrderDownDue = 0;
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        // Runs started here are never silent.
        core::Login().B2CGoodsDownDue = 0;
        core::Login().B2COrderDownDue = 0;
    }

private:
    // Shared frame of both buttons. It blocks until fn returns, so the bar moves only through the
    // callback given to fn, and the report of the previous run is cleared before the new one
    // starts.
    template <class Run> void run(Run fn)
    {
        memoReport->clear();
        pgbBackup->setValue(0);
        pgbBackup->show();
        const WebShopRunResult r = fn([this](int percent) {
            pgbBackup->setValue(percent);
            // Lets the bar repaint during the run while holding back clicks and keys. Without the
            // exclusion a second click could start a run inside the first, on the same thread, and
            // wait forever for the mutex that thread already holds.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // After a failed run the report is empty, so the box stays blank and the message box alone
        // tells the reason.
        memoReport->setPlainText(r.report.lines.join(QLatin1Char('\n')));
        pgbBackup->hide();
        ShowHintBox(r.message);
    }
};

} // namespace

// The dialog classes live in an unnamed namespace, so other code can reach them only through the
// registry, under the names given here. A changed name must be changed wherever a form is asked
// for by it.
void RegisterWebShopForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmB2CSystemSet>(registry, QStringLiteral("TfrmB2CSystemSet"));
    core::registerFormClass<TfrmB2CSynData>(registry, QStringLiteral("TfrmB2CSynData"));
}

} // namespace tavro::links
