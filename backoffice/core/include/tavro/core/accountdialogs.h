#pragma once

#include "tavro/core/rootform.h"

#include <QDateTime>
#include <QString>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavro::core {

// The small dialogs around dangerous account-set operations: the administrator re-login, the
// progress window of a creation and the date and discount of a new period.

// ---- progress window: a bar that creeps forward on a timer and jumps by the steps its owner
// reports after each phase. No title bar, centred on its owner, shown without blocking.

// Number of the step message (wParam = steps); WMProgressStep is its handler.
inline constexpr int WM_PROGRESSSTEP = 1026;

class TfrmProgressForm : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmProgressForm(QWidget *owner = nullptr);

    QProgressBar *suiProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;
    int intProgressMax = 0;     // 0: 100
    int intTimerIntervel = 0;   // milliseconds, 0: 100

public slots:
    void WMProgressStep(int steps);
    void Timer1Timer();

protected:
    // No rights gate and no user log: the window belongs to the operation that shows it.
    void FormShow() override;
    void FormClose() override;
};

// ---- administrator re-login, demanded before an account set is deleted, hidden or carried into
// a new period. Checks the administrators of the database the shared connection is on.
class TfrmOpertorLogin : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOpertorLogin(QWidget *parent = nullptr);

    QComboBox *suicmbName = nullptr;       // free text, offers the administrators
    QLineEdit *suicmbPassword = nullptr;
    QPushButton *suibtLogin = nullptr;
    QPushButton *suibtCancel = nullptr;

    bool Loginflag = false;

    // True when name is an administrator whose password is password and who is not stopped;
    // otherwise shows why and answers false. Only an administrator's own row counts, never
    // another operator who happens to share the name.
    bool CheckOPerator(const QString &name, const QString &password);

public slots:
    void suibtLoginClick();
    void suibtCancelClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
};

// ---- date range and discount of a new period
class TfrmSelectDateNDisc : public TfrmRootDialog {
    Q_OBJECT
public:
    // The range starts as 1 January of the server's year up to the server's time.
    explicit TfrmSelectDateNDisc(QWidget *parent = nullptr);

    QDateTimeEdit *DateTimePicker1 = nullptr;   // "开始日期"
    QDateTimeEdit *DateTimePicker2 = nullptr;   // "结束日期"
    QLineEdit *Edit1 = nullptr;                 // "折扣(小数)"
    QPushButton *Button1 = nullptr;             // "确定"
    QPushButton *Button2 = nullptr;             // "退出"

    QDateTime dtBeginDAte;
    QDateTime dtEndDate;
    double fltDisc = 0;
    bool blnOK = false;

public slots:
    void Button1Click();
    void Button2Click();

protected:
    // No rights gate, no user log.
    void FormShow() override {}
    void FormClose() override {}
};

} // namespace tavro::core
