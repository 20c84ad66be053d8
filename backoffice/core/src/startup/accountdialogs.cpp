/*
 * Builds three small dialogs: a frameless progress window moved by a timer, an administrator
 * re-login, and a picker for a date range with a discount. The constructors create the widgets and
 * wire the buttons. The re-login and the picker report through fields read after closing:
 * Loginflag, or blnOK together with dtBeginDAte, dtEndDate and fltDisc, and cancelling does not
 * set either flag. The progress window takes its settings from intProgressMax and
 * intTimerIntervel, which have to be filled before FormShow runs.
 */
#include "tavro/core/accountdialogs.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/rights.h"
#include "tavro/core/textdate.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavro::core {

using formbuild::button;
using formbuild::buttonRow;
using formbuild::named;

// ---- progress window

TfrmProgressForm::TfrmProgressForm(QWidget *owner) : TfrmRootDialog(owner)
{
    setObjectName(QStringLiteral("frmProgressForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    suiProgressBar1 = named<QProgressBar>(this, "suiProgressBar1");
    suiProgressBar1->setMinimum(0);
    suiProgressBar1->setValue(0);
    suiProgressBar1->setTextVisible(true);
    Timer1 = named<QTimer>(this, "Timer1");
    connect(Timer1, &QTimer::timeout, this, &TfrmProgressForm::Timer1Timer);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(suiProgressBar1);
    resize(360, 40);
}

// Centres the window on its parent, then starts the timer. Zero in either setting means 100, so
// with both unset the bar has 100 steps, one every 100 ms, and fills by itself in about ten
// seconds.
void TfrmProgressForm::FormShow()
{
    if (QWidget *owner = parentWidget()) {
        QRect r = frameGeometry();
        r.moveCenter(owner->frameGeometry().center());
        move(r.topLeft());
    }
    suiProgressBar1->setMaximum(intProgressMax == 0 ? 100 : intProgressMax);
    Timer1->setInterval(intTimerIntervel == 0 ? 100 : intTimerIntervel);
    Timer1->start();
}

void TfrmProgressForm::FormClose()
{
    Timer1->stop();
}

// Creeps forward between the steps the caller reports. At the maximum it does nothing, and the
// timer goes on ticking until FormClose stops it.
void TfrmProgressForm::Timer1Timer()
{
    if (suiProgressBar1->value() < suiProgressBar1->maximum())
        suiProgressBar1->setValue(suiProgressBar1->value() + 1);
}

// Adds to the same value the timer moves. The clamp matters because QProgressBar ignores a value
// outside its range: at 95 of 100, a step of 20 gives 100, whereas an unclamped 115 would leave
// the bar at 95.
void TfrmProgressForm::WMProgressStep(int steps)
{
    suiProgressBar1->setValue(qMin(suiProgressBar1->maximum(), suiProgressBar1->value() + steps));
}

// ---- administrator re-login

TfrmOpertorLogin::TfrmOpertorLogin(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmOpertorLogin"));
    setWindowTitle(QStringLiteral("用户登陆"));
    suicmbName = named<QComboBox>(this, "suicmbName");
    suicmbName->setEditable(true);
    suicmbPassword = formbuild::passwordEdit(this, "suicmbPassword");
    suibtLogin = button(this, "suibtLogin", QStringLiteral("确定"), this, &TfrmOpertorLogin::suibtLoginClick);
    suibtCancel = button(this, "suibtCancel", QStringLiteral("取消"), this, &TfrmOpertorLogin::suibtCancelClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名"), suicmbName);
    form->addRow(QStringLiteral("密码"), suicmbPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({suibtLogin, suibtCancel}));
}

void TfrmOpertorLogin::FormShow()
{
    TfrmRootDialog::FormShow();
    // Cleared before the query, so neither an earlier success nor a query that throws can leave
    // the flag set.
    Loginflag = false;
    suicmbName->clear();
    Dataset admins = DMFM().PADOConnetion1.query(QStringLiteral("SELECT UserName FROM JBUser WHERE SystemFlag=1 ORDER BY UserNo"));
    for (admins.first(); !admins.eof(); admins.next())
        suicmbName->addItem(admins.text(QStringLiteral("UserName")));
    // Picks the first administrator by UserNo order; -1 leaves nothing selected when the list is
    // empty.
    suicmbName->setCurrentIndex(suicmbName->count() > 0 ? 0 : -1);
}

// Enter handling gets the key first, with the password box and the login button; the base class
// sees the key only when clickOnEnter returns false.
bool TfrmOpertorLogin::FormKeyDown(QKeyEvent *event)
{
    return formbuild::clickOnEnter(event, suicmbPassword, suibtLogin) || TfrmRootDialog::FormKeyDown(event);
}

// Tests in turn that the name is an administrator's, that the password matches and that the
// account is not stopped, and shows a message for the first failure. The name box is editable, so
// the name may be one that is not in the list. A DbError passes through to suibtLoginClick.
bool TfrmOpertorLogin::CheckOPerator(const QString &name, const QString &password)
{
    if (!IsAdminByName(name)) {
        ShowHintBox(QStringLiteral("只有系统管理员才可以进行该操作！"));
        return false;
    }
    Dataset rows = OperatorsNamed(name, OperatorScope::Administrators);
    if (!LocateOperatorByPassword(rows, password)) {
        ShowErrorBox(QStringLiteral("密码错误！"));
        return false;
    }
    // StopFlag is read from the row that LocateOperatorByPassword left current, so this test has
    // to come after the password test.
    if (rows.toInt(QStringLiteral("StopFlag")) == 1) {
        ShowErrorBox(QStringLiteral("该用户帐号已停止！请与系统管理员联系"));
        return false;
    }
    return true;
}

// A refused login or a database error returns with the dialog still open, so the operator can try
// again. Loginflag is set before closing because the caller reads it afterwards.
void TfrmOpertorLogin::suibtLoginClick()
{
    try {
        if (!CheckOPerator(suicmbName->currentText().trimmed(), TypedPassword(suicmbPassword->text())))
            return;
    } catch (const DbError &e) {
        ShowError(e);
        return;
    }
    Loginflag = true;
    CloseForm(this);
}

void TfrmOpertorLogin::suibtCancelClick()
{
    CloseForm(this);
}

// ---- date range and discount

TfrmSelectDateNDisc::TfrmSelectDateNDisc(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectDateNDisc"));
    setWindowTitle(QStringLiteral("选择处理日期和折扣"));
    DateTimePicker1 = named<QDateTimeEdit>(this, "DateTimePicker1");
    DateTimePicker2 = named<QDateTimeEdit>(this, "DateTimePicker2");
    for (QDateTimeEdit *picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    Edit1 = named<QLineEdit>(this, "Edit1", QStringLiteral("0.8"));
    Button1 = button(this, "Button1", QStringLiteral("确定"), this, &TfrmSelectDateNDisc::Button1Click);
    Button2 = button(this, "Button2", QStringLiteral("退出"), this, &TfrmSelectDateNDisc::Button2Click);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("开始日期"), DateTimePicker1);
    form->addRow(QStringLiteral("结束日期"), DateTimePicker2);
    form->addRow(QStringLiteral("折扣(小数)"), Edit1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button1, Button2}));

    QDateTime now;
    try {
        now = GetServerTime();
    } catch (const DbError &) {
        // No server to ask (the connection is down): the computer's clock proposes the range.
        now = QDateTime::currentDateTime();
    }
    // Both ends come from the same now, so the proposed range does not mix the server's clock with
    // the computer's.
    DateTimePicker1->setDateTime(FirstDayOfYearOffset(0, now));
    DateTimePicker2->setDateTime(now);
    // The fields already hold the proposed range before anything is confirmed, so a caller has to
    // look at blnOK and not at the dates to learn whether the operator agreed.
    dtBeginDAte = DateTimePicker1->dateTime();
    dtEndDate = DateTimePicker2->dateTime();
    blnOK = false;
}

void TfrmSelectDateNDisc::Button1Click()
{
    dtBeginDAte = DateTimePicker1->dateTime();
    dtEndDate = DateTimePicker2->dateTime();
    if (!dtBeginDAte.isValid() || !dtEndDate.isValid()) {
        ShowHintBox(QStringLiteral("Please choose the beginning date and ending date!"));
        return;
    }
    const QString text = Edit1->text().trimmed();
    bool ok = false;
    // The operator's own notation is tried first, then the C notation. A locale with a decimal
    // comma reads 0,8 at the first attempt, while input it rejects gets a second chance with a
    // decimal point.
    double disc = QLocale().toDouble(text, &ok);
    if (!ok)
        disc = QLocale::c().toDouble(text, &ok);
    if (!ok) {
        ShowErrorBox(QStringLiteral("“%1”不是有效的数字").arg(text));
        return;
    }
    // Reached only when the dates are valid and the discount is a number. The earlier returns keep
    // the dialog open and leave fltDisc and blnOK as they were.
    fltDisc = disc;
    blnOK = true;
    CloseForm(this);
}

void TfrmSelectDateNDisc::Button2Click()
{
    CloseForm(this);
}

} // namespace tavro::core

#include "tavro/core/moc_accountdialogs.cpp"
