/*
 * Runs a two-page dialog that creates an account set, meaning a database plus its row in
 * msdb.AccountInfo, and edits the options in that row. On the first page suibtNextClick validates
 * through CheckAccount and hands over to createDatabase, which makes the database, registers it
 * and can go on to the second page. The second page shows dtsAccountInfo through a DataBinder, so
 * openAccountRow has to load a row before saving has anything to write. Saving also copies the row
 * into the shared Login state. Creation moves the shared connection between databases and has to
 * bring it back to where it started.
 */
#include "tavro/core/createaccount.h"

#include "tavro/core/accountdialogs.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/rights.h"
#include "tavro/core/upgrade.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace tavro::core {

using formbuild::button;
using formbuild::buttonRow;
using formbuild::named;

namespace {

// Used both as a combo box entry and as the text suicmbGetBillTypeChange compares against, so the
// two cannot drift apart.
const QString kSequentialNumbering = QStringLiteral("流水线型");
// The condition is pasted into the SQL, so it must be fixed text with exactly one question mark;
// anything typed by the operator belongs in value, which is bound as a parameter.
bool registryHas(const QString &condition, const QVariant &value)
{
    return !sharedConnection().query(QStringLiteral("SELECT AccountNo FROM msdb.AccountInfo WHERE ") + condition, Params{value}).isEmpty();
}

// The first file of the Data folder matching pattern (letter case ignored), or empty.
QString firstDataFile(const QString &pattern)
{
    const QDir dir(dataDir());
    // The Hidden and System filters also let in files carrying those attributes. Sorting by name
    // makes the choice repeatable: of a.mdf and b.mdf, a.mdf is taken.
    const QStringList files = dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return files.isEmpty() ? QString() : dir.filePath(files.first());
}

// For cleaning up after a failed creation, where an error from the drop must not replace the
// failure already being handled. Only DbError is swallowed.
void dropQuietly(Connection &conn, const QString &dbName)
{
    try {
        conn.dropDatabase(dbName);
    } catch (const DbError &) {
    }
}

} // namespace

// ---- registry rows

void CopyAccountRow(const Dataset &row, LoginState &login)
{
    // Each entry ties a registry column to a LoginState member through a member pointer, so
    // another whole-number option needs just one more entry. The loops below do the copying.
    static const struct {
        const char *column = nullptr;
        int LoginState::*member;
    } numbers[] = {
        {"AccountNo", &LoginState::CurrentAccountNo},        {"StorageCountType", &LoginState::AccStorageCountType},
        {"GetBillType", &LoginState::AccGetBillType},        {"OrderNoLength", &LoginState::AccOrderNoLength},
        {"AlarmBeforeDay", &LoginState::AccAlarmBeforeDay},  {"SGetPriceType", &LoginState::AccSGetPriceType},
        {"BuyPriceType", &LoginState::AccBuyPriceType},
    };
    // The same scheme for yes/no columns. Column and member names need not agree: BirthAlarm fills
    // AccHideColorSizeGroups, which matches the caption its check box has on the options page.
    static const struct {
        const char *column = nullptr;
        bool LoginState::*member;
    } flags[] = {
        {"MinusStorage", &LoginState::AccMinusStorage}, {"UnderCostSale", &LoginState::AccUnderCostSale},
        {"DayAlarm", &LoginState::AccDayAlarm},         {"BirthAlarm", &LoginState::AccHideColorSizeGroups},
        {"PrintPrivew", &LoginState::AccPrintPreview},  {"UseOA", &LoginState::AccUseOA},
        {"PosFlag", &LoginState::AccPosFlag},
    };
    for (const auto &n : numbers)
        login.*n.member = row.toInt(QString::fromLatin1(n.column));
    for (const auto &f : flags)
        login.*f.member = row.toBool(QString::fromLatin1(f.column));
    login.CurrentAccountName = row.text(QStringLiteral("AccountName"));
    login.CurrentDBName = row.text(QStringLiteral("DBName"));
    login.OrganCode = row.text(QStringLiteral("OrgDptNo")).trimmed();
}

// createDatabase restores from this path when SilentRunMode is 2, so whatever writes that backup
// has to use the same path.
QString NewPeriodBackupPath()
{
    return programHome() + QLatin1Char('/') + NewPeriodBackupFile;
}

// ---- the option controls of page 1 and their registry columns

namespace {

// Shows the registry row's options (price factors left empty read as 1); saving writes what the
// inputs hold.
DataBinder *bindOptions(TfrmCreateAccount &f)
{
    auto *b = new DataBinder(&f);
    // Saving does not write through the binder: suibtSaveClick takes values() from it and passes
    // them to db::setAccountOptions.
    b->setReadOnly(true);
    // Only the first entry spells out std::pair; the braced ones take their type from it, so each
    // has to be a QCheckBox pointer with a string literal.
    for (auto [box, column] : {std::pair{f.suidbchkMiStorage, "MinusStorage"}, {f.suidbchkUCostSale, "UnderCostSale"},
                               {f.suidbchkPrintPrivew, "PrintPrivew"}, {f.suidbchkBirthAlarm, "BirthAlarm"},
                               {f.suidbUsesOA, "UseOA"}, {f.suidbchkPosFlag, "PosFlag"}})
        b->bind(box, QString::fromLatin1(column), 1, 0);
    b->bind(f.suidbeBDay, QStringLiteral("AlarmBeforeDay"));
    b->bind(f.suiSaleGetType, QStringLiteral("SGetPriceType"));
    b->bind(f.suiCPriceY, QStringLiteral("CPriceY"), 1);
    b->bind(f.suiBuyGetType, QStringLiteral("BuyPriceType"));
    b->bind(f.suiCpriceX, QStringLiteral("CPriceX"), 1);
    b->bind(f.suicmbStoreType, QStringLiteral("StorageCountType"));
    b->bind(f.suicmbGetBillType, QStringLiteral("GetBillType"));
    b->bind(f.suiOrderNo, QStringLiteral("OrderNoLength"));
    return b;
}

// Makes the input for a price factor. Qt's defaults of two decimals and a maximum of 99.99 would
// turn 1.2345 into 1.23 and 150 into 99.99, so precision and range are widened before a value is
// set.
QDoubleSpinBox *factorEdit(QWidget *parent, const char *name)
{
    auto *spin = named<QDoubleSpinBox>(parent, name);
    spin->setDecimals(4);
    spin->setRange(0, 1000);
    spin->setValue(1);
    return spin;
}

} // namespace

// ---- the dialog

TfrmCreateAccount::TfrmCreateAccount(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    build();
}

void TfrmCreateAccount::build()
{
    // A name set before build() runs is kept; the default is only for a form that has none.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmCreateAccount"));
    setWindowTitle(QStringLiteral("帐套选项"));
    PageControl1 = named<QTabWidget>(this, "PageControl1");
    TabSheet1 = buildCreatePage();
    TabSheet2 = buildOptionsPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("创建帐套"));
    PageControl1->addTab(TabSheet2, QStringLiteral("帐套选项"));
    // With the tab bar hidden the operator cannot change pages. Code chooses the page by index, 0
    // for creating and 1 for options, and IniForm relies on that numbering.
    PageControl1->tabBar()->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
}

QWidget *TfrmCreateAccount::buildCreatePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    suiedtAccountName = named<QLineEdit>(page, "suiedtAccountName");
    suiedtDBName = named<QLineEdit>(page, "suiedtDBName");
    suichkEmpty = named<QRadioButton>(page, "suichkEmpty", QStringLiteral("正式数据"));
    suichkDemo = named<QRadioButton>(page, "suichkDemo", QStringLiteral("演示数据"));
    // The two radio buttons share a parent, so Qt keeps them exclusive. Real data is the default,
    // and the demo set has to be chosen on purpose.
    suichkEmpty->setChecked(true);
    suichkVista = named<QCheckBox>(page, "suichkVista", QStringLiteral("Vista 操作系统"));
    // Attaching a server's data files means nothing to an operator here: the box is not offered.
    suichkVista->setVisible(false);
    suibtNext = button(page, "suibtNext", QStringLiteral("下一步"), this, &TfrmCreateAccount::suibtNextClick);
    suibtCCancel = button(page, "suibtCCancel", QStringLiteral("取消"), this, &TfrmCreateAccount::suibtCCancelClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("帐套名称"), suiedtAccountName);
    form->addRow(QStringLiteral("数据库名"), suiedtDBName);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(suichkEmpty);
    kinds->addWidget(suichkDemo);
    kinds->addWidget(suichkVista);
    auto *note = named<QLabel>(page, "Label3",
                               QStringLiteral("注意：\n1 创建帐套时必须在服务器上进行，请确认。\n2 帐套名和数据库名首字母不允许是数字。\n"
                                              "3 数据库名请尽量使用英文名称。\n4 演示数据用于对本版本的演示，正式数据用于正式使用"));
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(kinds);
    layout->addWidget(note);
    layout->addLayout(buttonRow({suibtNext, suibtCCancel}));
    return page;
}

QWidget *TfrmCreateAccount::buildOptionsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    suidbchkMiStorage = named<QCheckBox>(page, "suidbchkMiStorage", QStringLiteral("允许负库存"));
    suidbchkUCostSale = named<QCheckBox>(page, "suidbchkUCostSale", QStringLiteral("不允许低于成本销售"));
    suidbchkPrintPrivew = named<QCheckBox>(page, "suidbchkPrintPrivew", QStringLiteral("打印单前需预览"));
    suidbchkBirthAlarm = named<QCheckBox>(page, "suidbchkBirthAlarm", QStringLiteral("不启用颜色尺码组管理"));
    // Hidden, yet still bound like the visible inputs: the column is loaded with the row and its
    // value goes back on saving. The same holds for the other hidden inputs on this page.
    suidbchkBirthAlarm->hide();
    suidbUsesOA = named<QCheckBox>(page, "suidbUsesOA", QStringLiteral("启用OA信息管理"));
    suidbUsesOA->hide();
    suidbchkPosFlag = named<QCheckBox>(page, "suidbchkPosFlag", QStringLiteral("该帐套为pos帐套"));
    // clicked fires for the operator's clicks but not for setChecked, so showing a row with the
    // flag set does not start the check or its messages.
    connect(suidbchkPosFlag, &QCheckBox::clicked, this, &TfrmCreateAccount::suidbchkPosFlagClick);

    suidbeBDay = named<QSpinBox>(page, "suidbeBDay");
    suidbeBDay->setRange(0, 366);
    auto *birthday = new QHBoxLayout;
    birthday->addWidget(new QLabel(QStringLiteral("生日前"), page));
    birthday->addWidget(suidbeBDay);
    birthday->addWidget(new QLabel(QStringLiteral("天提醒"), page));
    birthday->addStretch();

    suiSaleGetType = new TsuiRadioGroup(QStringLiteral("suiSaleGetType"), QStringLiteral("销售取价方式"),
                                        {QStringLiteral("销售参考价"), QStringLiteral("客户最近销售价"), QStringLiteral("客户级别价格"),
                                         QStringLiteral("成本价乘"), QStringLiteral("客户级别折扣")},
                                        page);
    suiCPriceY = factorEdit(suiSaleGetType, "suiCPriceY");
    // The factor sits inside the group because it completes the choice 成本价乘, cost price times a
    // factor. The purchase group below is built the same way.
    suiSaleGetType->itemsLayout()->addWidget(suiCPriceY);
    suiBuyGetType = new TsuiRadioGroup(QStringLiteral("suiBuyGetType"), QStringLiteral("进货取价方式"),
                                       {QStringLiteral("进货参考价"), QStringLiteral("供应商最近进价"), QStringLiteral("供应商级别价格"),
                                        QStringLiteral("成本价乘")},
                                       page);
    suiCpriceX = factorEdit(suiBuyGetType, "suiCpriceX");
    suiBuyGetType->itemsLayout()->addWidget(suiCpriceX);

    suicmbStoreType = named<QComboBox>(page, "suicmbStoreType");
    suicmbStoreType->addItems({QStringLiteral("加权平均"), QStringLiteral("先进先出"), QStringLiteral("后进先出"), QStringLiteral("最后进价")});
    suicmbStoreType->hide();
    auto *storeTypeLabel = named<QLabel>(page, "Label5", QStringLiteral("成本核算方式"));
    storeTypeLabel->hide();
    suicmbGetBillType = named<QComboBox>(page, "suicmbGetBillType");
    suicmbGetBillType->addItems({QStringLiteral("日期+流水型"), kSequentialNumbering, QStringLiteral("手工输入")});
    connect(suicmbGetBillType, &QComboBox::currentIndexChanged, this, &TfrmCreateAccount::suicmbGetBillTypeChange);
    Label7 = named<QLabel>(page, "Label7", QStringLiteral("流水号长度"));
    suiOrderNo = named<QSpinBox>(page, "suiOrderNo");
    suiOrderNo->setRange(1, 20);
    auto *numbering = new QHBoxLayout;
    numbering->addWidget(new QLabel(QStringLiteral("取单号方式"), page));
    numbering->addWidget(suicmbGetBillType);
    numbering->addWidget(Label7);
    numbering->addWidget(suiOrderNo);
    numbering->addStretch();

    suibtSave = button(page, "suibtSave", QStringLiteral("确定"), this, &TfrmCreateAccount::suibtSaveClick);
    suibtCancel = button(page, "suibtCancel", QStringLiteral("取消"), this, &TfrmCreateAccount::suibtCancelClick);

    auto *checks = new QGridLayout;
    checks->addWidget(suidbchkMiStorage, 0, 0);
    checks->addWidget(suidbchkUCostSale, 0, 1);
    checks->addWidget(suidbchkPrintPrivew, 1, 0);
    checks->addWidget(suidbchkPosFlag, 1, 1);
    checks->addWidget(suidbchkBirthAlarm, 2, 0);
    checks->addWidget(suidbUsesOA, 2, 1);
    auto *prices = new QHBoxLayout;
    prices->addWidget(suiSaleGetType);
    prices->addWidget(suiBuyGetType);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(checks);
    layout->addLayout(birthday);
    layout->addLayout(prices);
    layout->addWidget(storeTypeLabel);
    layout->addWidget(suicmbStoreType);
    layout->addLayout(numbering);
    layout->addLayout(buttonRow({suibtSave, suibtCancel}));
    // The entries were added before the signal was connected, so the handler has not run yet.
    // Calling it here hides the length input, as the first entry is not the sequential one.
    suicmbGetBillTypeChange();
    // Comes last because bindOptions uses the pointers to the inputs created above.
    m_options = bindOptions(*this);
    return page;
}

void TfrmCreateAccount::FormShow()
{
    TfrmRootDialog::FormShow();
    // Cleared on each showing, so a dialog closed without creating anything hands back empty
    // names.
    AccountName.clear();
    DBName.clear();
    // Only an administrator of the logged-in operator's account set may create sets or change
    // options; before anybody logs in (start-up) the wizard may.
    const LoginState &login = Login();
    if (login.CurrentUserCode.isEmpty())
        return;
    bool admin = false;
    try {
        admin = IsAdminByCode(login.CurrentUserCode);
    } catch (const DbError &) {
        // If the right cannot be checked, the operator is treated as not being an administrator
        // and the form closes.
        admin = false;
    }
    if (!admin) {
        ShowHintBox(QStringLiteral("对不起，只有系统管理员才有该权限！"));
        RequestClose();
    }
}

// Loads the current account's row only if the options page is already selected, so a caller that
// wants that page has to set the index before this runs. On the creation page no row exists yet.
void TfrmCreateAccount::IniForm()
{
    TfrmRootDialog::IniForm();
    if (PageControl1->currentIndex() == 1)
        openAccountRow(QStringLiteral("AccountNo=?"), Login().CurrentAccountNo);
}

// Loads one registry row and shows it in the options page. As in registryHas, condition must be
// fixed text with one question mark. If no row matches, dtsAccountInfo stays empty and
// suibtSaveClick just closes the form.
void TfrmCreateAccount::openAccountRow(const QString &condition, const QVariant &value)
{
    dtsAccountInfo = sharedConnection().query(QStringLiteral("SELECT * FROM msdb.AccountInfo WHERE ") + condition, Params{value});
    dtsAccountInfo.first();
    // The binder gets the address of the member, not of a local dataset, so what it points to
    // lives as long as the dialog. It is handed over again after each query to show the new row.
    m_options->setDataset(&dtsAccountInfo);
    // Called directly because a row with the same numbering type as before leaves the index
    // unchanged, and then no change signal comes.
    suicmbGetBillTypeChange();
}

// The number length is shown only for sequential numbering. Hiding it does not unbind it, so its
// value is still among those saved.
void TfrmCreateAccount::suicmbGetBillTypeChange()
{
    const bool sequential = suicmbGetBillType->currentText().trimmed() == kSequentialNumbering;
    Label7->setVisible(sequential);
    suiOrderNo->setVisible(sequential);
}

// Lets only one account set on the server carry PosFlag. Clearing the box just shows a warning;
// ticking it looks for another row with the flag and takes the tick back if there is one. For
// example, with account 3 open and PosFlag set on account 5, the query finds 5 and the box is
// cleared.
void TfrmCreateAccount::suidbchkPosFlagClick()
{
    if (!suidbchkPosFlag->isChecked()) {
        ShowHintBox(QStringLiteral("如果前台有零售店正在使用,请不要取消该POS帐套！"));
        return;
    }
    bool taken = false;
    try {
        taken = !sharedConnection()
                     .query(QStringLiteral("SELECT AccountNo FROM msdb.AccountInfo WHERE AccountNo<>? AND PosFlag=1"),
                            Params{dtsAccountInfo.isEmpty() ? 0 : dtsAccountInfo.toInt(QStringLiteral("AccountNo"))})
                     .isEmpty();
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
        // A failed query counts as taken, so the flag is not granted without an answer from the
        // server.
        taken = true;
    }
    if (!taken)
        return;
    ShowHintBox(QStringLiteral("发现服务器有一个帐套被设置为POS帐套，一台服务器只允许一个帐套为POS帐套！\n"
                               "如果要想把该帐套设置为POS帐套，请先取消其他POS帐套。"));
    // The tick is taken back without telling listeners on the box's signals.
    const QSignalBlocker blocker(suidbchkPosFlag);
    suidbchkPosFlag->setChecked(false);
}

void TfrmCreateAccount::suibtSaveClick()
{
    if (dtsAccountInfo.isEmpty()) {
        CloseForm(this);
        return;
    }
    const int accountNo = dtsAccountInfo.toInt(QStringLiteral("AccountNo"));
    try {
        db::setAccountOptions(sharedConnection(), accountNo, m_options->values());
        // The row is read again after writing, so ApplyAccountRow copies what the registry now
        // holds and not what the inputs showed. If either step throws, the form stays open with
        // the operator's entries.
        openAccountRow(QStringLiteral("AccountNo=?"), accountNo);
        ApplyAccountRow();
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
        return;
    }
    CloseForm(this);
}

// Carries the row into the Login state, including the account number, name and database name. The
// set whose options were saved thereby becomes the current one there, also when it has only just
// been created.
void TfrmCreateAccount::ApplyAccountRow()
{
    if (dtsAccountInfo.isEmpty())
        return;
    LoginState &login = Login();
    CopyAccountRow(dtsAccountInfo, login);
    login.AccountDataPath = dtsAccountInfo.text(QStringLiteral("SqlPath"));
}

void TfrmCreateAccount::suibtCancelClick()
{
    CloseForm(this);
}

void TfrmCreateAccount::suibtCCancelClick()
{
    CloseForm(this);
}

// ---- creation

bool TfrmCreateAccount::CheckAccount(const QString &accountName, const QString &dbName)
{
    // Shows the reason, puts the cursor in the field at fault and returns false, so each test
    // below is a single return statement.
    auto refuse = [](QLineEdit *edit, const QString &message) {
        ShowHintBox(message);
        edit->setFocus();
        return false;
    };
    if (accountName.isEmpty())
        return refuse(suiedtAccountName, QStringLiteral("帐套名能为空"));
    if (accountName.size() > db::kMaxAccountNameLength)
        return refuse(suiedtAccountName, QStringLiteral("帐套名称不能超过%1个字符！").arg(db::kMaxAccountNameLength));
    // Has to come before the digit test, which reads the first character and needs a name that is
    // not empty.
    if (dbName.isEmpty())
        return refuse(suiedtDBName, QStringLiteral("数据名能为空"));
    if (dbName.startsWith(QLatin1String("Demo")))
        return refuse(suiedtDBName, QStringLiteral("数据库名前4位不能为 Demo"));
    if (dbName.at(0) >= QLatin1Char('0') && dbName.at(0) <= QLatin1Char('9')) {
        ShowMessageBox(QStringLiteral("数据库名的第一个字符不能为数字!  "), QStringLiteral("提示"), QMessageBox::Information);
        formbuild::selectAndFocus(suiedtDBName);
        return false;
    }
    // The name becomes a file or schema name: plain letters, digits and underscores only.
    if (!sql::isIdentifier(dbName))
        return refuse(suiedtDBName, QStringLiteral("数据库名只能由英文字母、数字和下划线组成，且不能超过63个字符"));
    if (!sql::isDatabaseName(dbName))
        return refuse(suiedtDBName, QStringLiteral("数据库名不能为") + dbName);
    // The tests on the text alone are done by now; from here on the server is asked.
    // ensureRegistry goes first because registryHas reads the registry table. A DbError is left to
    // suibtNextClick.
    Connection &conn = sharedConnection();
    db::ensureRegistry(conn);
    if (registryHas(QStringLiteral("AccountName=?"), accountName))
        return refuse(suiedtAccountName, QStringLiteral("已存在相同的帐套名"));
    // A database of that name that the registry does not know would be overwritten: refused too.
    // What a killed creation left under the name is no obstacle: the creation replaces it.
    if (registryHas(QStringLiteral("LOWER(DBName)=?"), dbName.toLower())
        || (conn.databaseExists(dbName) && !db::isUnfinishedLeftover(conn, dbName)))
        return refuse(suiedtDBName, QStringLiteral("已存在相同的数据名"));
    return true;
}

bool TfrmCreateAccount::insetToAccount(const QString &accountName, const QString &dbName, const QString &dataFolder)
{
    return UpdateAccountInp(accountName, dbName, dataFolder);
}

bool TfrmCreateAccount::createDatabase(const QString &accountName, const QString &dbName)
{
    // SilentRunMode 2 outranks the choices on the page: the period backup is restored even if demo
    // data is ticked, nothing is attached, and the documents keep their dates.
    const bool newPeriod = Login().SilentRunMode == 2;
    const bool attach = suichkVista->isChecked() && !newPeriod;
    // The source: empty builds the current schema from scratch (what the template holds).
    QString source;
    if (newPeriod)
        source = NewPeriodBackupPath();
    else if (suichkDemo->isChecked())
        source = dataDir() + QLatin1Char('/') + DemoBackupFile;
    else if (QFileInfo::exists(dataDir() + QLatin1Char('/') + TemplateBackupFile))
        source = dataDir() + QLatin1Char('/') + TemplateBackupFile;

    QString dataFile;
    QString logFile;
    if (attach) {
        // The embedded engine keeps no log file: the account file alone is attached.
        dataFile = firstDataFile(QStringLiteral("*.mdf"));
        logFile = firstDataFile(QStringLiteral("*.ldf"));
        if (dataFile.isEmpty()) {
            ShowErrorBox(QStringLiteral("数据库MDF或LDF文件不存在"));
            return false;
        }
        if (QFileInfo(dataFile).completeBaseName().compare(dbName, Qt::CaseInsensitive) == 0) {
            ShowErrorBox(QStringLiteral("数据库名不能为") + dataFile);
            return false;
        }
    }
    // Only the period backup or the demo backup can be found missing here, since the template was
    // tested when it was chosen. Nothing has been created yet, so a plain return is enough.
    if (!source.isEmpty() && !QFileInfo::exists(source)) {
        ShowErrorBox(QStringLiteral("TAVR.dat文件不存在"));
        return false;
    }

    // Owned by a unique_ptr, so the window goes away on every return path.
    auto progress = std::make_unique<TfrmProgressForm>(this);
    progress->show();
    // Painted at once because the work below keeps the event loop from doing it. The reported
    // steps add up to 90: 20 here, 20 once the data is in place and 50 after registering.
    progress->repaint();
    progress->WMProgressStep(20);
    const QString dataFolder = GetSqlServerDataDir();
    Connection &conn = sharedConnection();
    // Remembered so the connection can return here, whichever database the steps below leave it
    // on.
    const QString home = conn.currentDatabase();
    bool made = false;
    QString failure, roleNotice;
    try {
        if (attach) {
            made = AttachDatabase(dataFile, logFile, dbName);
        } else if (source.isEmpty()) {
            // The returned text is kept until success is certain and then shown once.
            roleNotice = db::createAccountDatabase(conn, dbName);
            made = true;
        } else {
            made = RestoreDatabase(source, dbName, dataFolder);
            // The demo set's business happened in the last weeks, whenever it is made.
            if (made && suichkDemo->isChecked() && !newPeriod) {
                // dateDocumentsToNow is given no database name, so the connection has to be
                // switched to the new set first.
                UseDatabase(conn, dbName);
                db::dateDocumentsToNow(conn, QDateTime::currentDateTime());
            }
        }
        progress->WMProgressStep(20);
        // Registered from where the connection was, never from inside the new set.
        UseDatabase(conn, home);
        if (made) {
            Transaction t(conn);
            if (!insetToAccount(accountName, dbName, dataFolder)) {
                // Without a registry row the database could not be opened as an account set, so it
                // is removed again. With made now false the function returns false further down.
                dropQuietly(conn, dbName);
                made = false;
            }
            progress->WMProgressStep(50);
            t.commit();
            if (made)
                db::finishCreation(conn, dbName);
        }
    } catch (const DbError &e) {
        failure = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isNull()) {
        // The local Transaction has already gone out of scope when this runs, so the rollback is
        // only for a transaction the connection still reports as open.
        if (conn.inTransaction())
            conn.rollback();
        // The connection leaves the new set before that set is dropped.
        UseDatabase(conn, home);
        // made is true only once the database has been produced by this call, so a creation or
        // restore that threw earlier drops nothing here.
        if (made)
            dropQuietly(conn, dbName);
        ShowMessageBox(QStringLiteral("创建帐套失败！原因：") + failure, QString(), QMessageBox::Critical);
        return false;
    }
    // A restore that failed has said why and left the connection on no account set.
    UseDatabase(conn, home);
    if (!made)
        return false;
    // Set only after success; CreateUpgradeAccountInDialog returns these two fields to its caller.
    AccountName = accountName;
    DBName = dbName;
    // Said once, to the administrator who made the set.
    if (!roleNotice.isEmpty())
        ShowHintBox(roleNotice);
    const bool options = ShowMessageBox(QStringLiteral("创建帐套成功！\n是否设置该帐套参数选项目？"), QStringLiteral("提示"),
                                        QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
    // Removed before the dialog closes or changes page, so the progress window does not stay over
    // the options.
    progress.reset();
    if (!options) {
        CloseForm(this);
        return true;
    }
    openAccountRow(QStringLiteral("DBName=?"), dbName);
    // Has to follow openAccountRow, which fills the box from the row. The tick is only a proposal
    // on the screen: it reaches the registry when the operator confirms the page, not if he
    // cancels.
    suidbchkBirthAlarm->setChecked(true);
    PageControl1->setCurrentIndex(1);
    return true;
}

// Names are trimmed here, so the checks, the database and the registry row all get the same text.
// A DbError that createDatabase does not handle itself, such as one from loading the new row for
// the options page, is shown here.
void TfrmCreateAccount::suibtNextClick()
{
    const QString name = suiedtAccountName->text().trimmed();
    const QString dbName = suiedtDBName->text().trimmed();
    try {
        if (CheckAccount(name, dbName))
            createDatabase(name, dbName);
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
    }
}

// Shows the dialog on its creation page and waits for it to close. Both returned names are empty
// if no set was created, which is how the caller can tell.
CreatedAccount CreateUpgradeAccountInDialog()
{
    TfrmCreateAccount dialog;
    dialog.PageControl1->setCurrentIndex(0);
    ShowModalForm(&dialog);
    return {dialog.AccountName, dialog.DBName};
}

void RegisterAccountOptionsForm(FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmCreateAccount"), [](const FormCreateArgs &args) -> QWidget * {
        auto *form = new TfrmCreateAccount(args);
        // Selected before the form is handed back, because IniForm loads the account row only when
        // this page is current.
        form->PageControl1->setCurrentIndex(1);
        return form;
    });
}

} // namespace tavro::core

#include "tavro/core/moc_createaccount.cpp"
