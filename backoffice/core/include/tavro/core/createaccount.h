#pragma once

#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/core/upgrade.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tavro {
class DataBinder;
class TsuiRadioGroup;
}

namespace tavro::core {

class FormRegistry;

// ---- registry rows (msdb.AccountInfo) and the login state

// Copies number, names and options of the registry row that is current in row into login:
// CurrentAccountNo/Name, CurrentDBName, the Acc* options and OrganCode (from OrgDptNo).
// AccountDataPath is the caller's.
void CopyAccountRow(const Dataset &row, LoginState &login);

// Template backups in the program's Data folder, and the backup a new period starts from.
inline const QString TemplateBackupFile = TemplateBackupFileName;
inline const QString DemoBackupFile = DemoBackupFileName;
inline const QString NewPeriodBackupFile = QStringLiteral("New.dat");
// The program folder's "New.dat".
QString NewPeriodBackupPath();

// ---- account-set creation and options
//
// Page 0 creates an account set: a new account database, built with the current schema or
// restored from a template backup (or, in attach mode, taken from an account file in the Data
// folder), registered in msdb.AccountInfo. Page 1 edits the options of one registry row. The
// caller sets PageControl1's page, shows the dialog through ShowModalForm and reads AccountName
// and DBName (empty unless a creation succeeded).
//
// The shared connection is back on the database it was on once a creation has ended, whatever
// its outcome.
class TfrmCreateAccount : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCreateAccount(const FormCreateArgs &args = {});

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;

    // page 0
    QLineEdit *suiedtAccountName = nullptr;
    QLineEdit *suiedtDBName = nullptr;
    QRadioButton *suichkEmpty = nullptr;   // "正式数据"
    QRadioButton *suichkDemo = nullptr;    // "演示数据"
    QCheckBox *suichkVista = nullptr;      // attach mode
    QPushButton *suibtNext = nullptr;
    QPushButton *suibtCCancel = nullptr;

    // page 1, the options of dtsAccountInfo's row
    QCheckBox *suidbchkMiStorage = nullptr;
    QCheckBox *suidbchkUCostSale = nullptr;
    QCheckBox *suidbchkPrintPrivew = nullptr;
    QCheckBox *suidbchkBirthAlarm = nullptr;
    QCheckBox *suidbUsesOA = nullptr;
    QCheckBox *suidbchkPosFlag = nullptr;
    QSpinBox *suidbeBDay = nullptr;
    TsuiRadioGroup *suiSaleGetType = nullptr;
    QDoubleSpinBox *suiCPriceY = nullptr;
    TsuiRadioGroup *suiBuyGetType = nullptr;
    QDoubleSpinBox *suiCpriceX = nullptr;
    QComboBox *suicmbStoreType = nullptr;
    QComboBox *suicmbGetBillType = nullptr;
    QLabel *Label7 = nullptr;
    QSpinBox *suiOrderNo = nullptr;
    QPushButton *suibtSave = nullptr;
    QPushButton *suibtCancel = nullptr;

    Dataset dtsAccountInfo;
    QString AccountName;
    QString DBName;

    // The name rules; the first one broken is shown, its edit focused, and the answer is false.
    bool CheckAccount(const QString &accountName, const QString &dbName);
    // Registers the new account set through UpdateAccountInp (the server's first one serves the
    // tills); false when a name is blank. Errors reach the caller.
    bool insetToAccount(const QString &accountName, const QString &dbName, const QString &dataFolder);
    // Copies the row shown on page 1 into the login state, its SqlPath as AccountDataPath.
    void ApplyAccountRow();
    // Page 1: the options of the open account set.
    void IniForm() override;

public slots:
    void suibtNextClick();
    void suibtCCancelClick();
    void suibtSaveClick();
    void suibtCancelClick();
    void suicmbGetBillTypeChange();
    void suidbchkPosFlagClick();

protected:
    void FormShow() override;

private:
    void build();
    QWidget *buildCreatePage();
    QWidget *buildOptionsPage();
    // Loads the registry row of the condition (a fixed column test, value bound) into
    // dtsAccountInfo and the option controls.
    void openAccountRow(const QString &condition, const QVariant &value);
    void showOptions();
    bool createDatabase(const QString &accountName, const QString &dbName);
    DataBinder *m_options = nullptr;  // the option controls of page 1
};

// Registers TfrmCreateAccount with the form registry as the main menu opens it: on its options
// page, for the open account set.
void RegisterAccountOptionsForm(FormRegistry &registry);

// The new account set of a major upgrade: the creation dialog on its creation page; empty names
// when the user created none.
CreatedAccount CreateUpgradeAccountInDialog();

} // namespace tavro::core
