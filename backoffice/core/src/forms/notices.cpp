/*
 * Builds two pairs of forms, one for a notice board and one for a memo book, each a list form that
 * creates its own editor form. In FormCreate a list fills in the query name, where clause, table
 * and key that its base class works with, then creates the editor. An editor ties its inputs to
 * fields of dtsBaseInfo, supplies the input checks and adds the operator and server time to a new
 * record. The operator number stored that way is what later decides who may change a notice and
 * which memos a list shows. The lists are entered in the form registry at the end.
 */
#include "forms/notices.h"

#include "tavro/widgets/formbuild.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::core {

using formbuild::named;

namespace {

// An input that must not stay empty: the hint, and the focus on it.
bool requireText(const QString &text, const QString &message, QWidget *input)
{
    // Trimming serves the test alone: a text of three blanks is refused, while " a " passes and
    // stays in the input with its blanks.
    if (!text.trimmed().isEmpty())
        return true;
    ShowHintBox(message);
    input->setFocus();
    return false;
}

} // namespace

// ============================================================================ notice editor

TfrmAfficheEdit::TfrmAfficheEdit(const FormCreateArgs &args) : TfrmRootSet(args)
{
    setUp();
}

void TfrmAfficheEdit::setUp()
{
    setWindowTitle(QStringLiteral("公告栏编辑"));
    auto *form = new QFormLayout(pnlBody);
    suidbAfficheSubject = named<QLineEdit>(pnlBody, "suidbAfficheSubject");
    suidbAfficheContent = named<QPlainTextEdit>(pnlBody, "suidbAfficheContent");
    form->addRow(QStringLiteral("公告主题"), suidbAfficheSubject);
    form->addRow(QStringLiteral("公告内容"), suidbAfficheContent);
    dsBaseInfo->bind(suidbAfficheSubject, QStringLiteral("AfficheSubject"));
    dsBaseInfo->bind(suidbAfficheContent, QStringLiteral("AfficheContent"));
}

bool TfrmAfficheEdit::CheckInputs()
{
    // The && stops at the first empty input, so the operator gets one hint at a time and the focus
    // stays on the input that the hint names.
    return requireText(suidbAfficheSubject->text(), QStringLiteral("公告主题不能为空"), suidbAfficheSubject)
        && requireText(suidbAfficheContent->toPlainText(), QStringLiteral("公告内容不能为空"), suidbAfficheContent);
}

void TfrmAfficheEdit::IniSaveBase()
{
    // An empty dataset has no row that could take the stamp, so it goes straight to the base step.
    if (intEdit == 1 && !dtsBaseInfo.isEmpty()) {
        // A row that is merely being browsed has to enter edit state before setValue; one already
        // being inserted or edited keeps its state.
        if (dtsBaseInfo.state() == Dataset::State::Browse)
            dtsBaseInfo.edit();
        const LoginState &login = Login();
        dtsBaseInfo.setValue(QStringLiteral("AfficheDate"), GetServerTime());
        dtsBaseInfo.setValue(QStringLiteral("AfficheMan"), login.CurrentUserName);
        // The number is stored beside the name because TfrmAfficheInfo::mayChange compares
        // AfficheManNo, not AfficheMan. Without it the author could not change the notice later
        // unless he is an administrator.
        dtsBaseInfo.setValue(QStringLiteral("AfficheManNo"), login.CurrentUserNo);
    }
    // The base step comes last so that it finds the date and author already in the row.
    TfrmRootSet::IniSaveBase();
}

QString TfrmAfficheEdit::SaveFailedText() const
{
    return QStringLiteral("保存失败");
}

QWidget *TfrmAfficheEdit::SaveFailedFocus() const
{
    return suidbAfficheSubject;
}

// ============================================================================ notice list

TfrmAfficheInfo::TfrmAfficheInfo(const FormCreateArgs &args) : TfrmRootBaseInfo(args)
{
    setUp();
}

void TfrmAfficheInfo::setUp()
{
    setWindowTitle(QStringLiteral("公告栏"));
    auto *detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("pnlDetail"));
    auto *form = new QFormLayout(detail);
    dtAfficheDate = named<QLineEdit>(detail, "dtAfficheDate");
    suidbeAfficheMan = named<QLineEdit>(detail, "suidbeAfficheMan");
    suidbAfficheSubject = named<QLineEdit>(detail, "suidbAfficheSubject");
    suidbAfficheContent = named<QPlainTextEdit>(detail, "suidbAfficheContent");
    form->addRow(QStringLiteral("公告日期"), dtAfficheDate);
    form->addRow(QStringLiteral("公告人"), suidbeAfficheMan);
    form->addRow(QStringLiteral("公告主题"), suidbAfficheSubject);
    form->addRow(QStringLiteral("公告内容"), suidbAfficheContent);
    // The panel goes into the layout the base constructor has made, so setUp() must run after that
    // constructor.
    layout()->addWidget(detail);
    m_detail = new DataBinder(this);
    // A read-only binder shows the row but does not lock the inputs: TfrmOrgan uses one above
    // inputs the user types into. Each input is therefore made read-only by itself as well.
    m_detail->setReadOnly(true);
    for (QLineEdit *edit : {dtAfficheDate, suidbeAfficheMan, suidbAfficheSubject})
        edit->setReadOnly(true);
    suidbAfficheContent->setReadOnly(true);
    m_detail->bind(dtAfficheDate, QStringLiteral("AfficheDate"));
    m_detail->bind(suidbeAfficheMan, QStringLiteral("AfficheMan"));
    m_detail->bind(suidbAfficheSubject, QStringLiteral("AfficheSubject"));
    m_detail->bind(suidbAfficheContent, QStringLiteral("AfficheContent"));
    // The detail is given the address of dtsBaseData, the dataset mayChange reads too, so the
    // notice on display and the one whose author is checked come from the same row.
    m_detail->setDataset(&dtsBaseData);
}

void TfrmAfficheInfo::FormCreate()
{
    // The base runs first, so the settings below stand over any it makes.
    TfrmRootBaseInfo::FormCreate();
    strMDataSQL = QStringLiteral("SQLFZAffiche");
    // This condition holds for every row, so the list is not narrowed to one operator as the memo
    // list is.
    strWhere = QStringLiteral("1=1");
    strMTableName = QStringLiteral("FZAffiche");
    strBTableKey = QStringLiteral("AfficheNo");
    // The editor is created last in FormCreate; bEditExecute does nothing as long as frmSRootSet
    // is null.
    frmSRootSet = new TfrmAfficheEdit(this);
}

void TfrmAfficheInfo::FormShow()
{
    // The handed filter is taken before the base shows the form, so that it is in place by then.
    TakeHandedFilterWhere();
    TfrmRootBaseInfo::FormShow();
}

// The author is recognised by operator number: two operators may share a name.
bool TfrmAfficheInfo::mayChange(const QString &refusal) const
{
    const LoginState &login = Login();
    // An administrator passes before the author is looked at, so he can also change notices that
    // carry no author number.
    if (IsAdminByCode(login.CurrentUserCode))
        return true;
    const QString author = dtsBaseData.text(QStringLiteral("AfficheManNo"));
    // An empty author number is refused outright; otherwise a notice without a number would match
    // an operator whose own number is empty. With author "12", operator "12" passes and "012" does
    // not, since the numbers are compared as text.
    if (!author.isEmpty() && author == login.CurrentUserNo)
        return true;
    ShowHintBox(refusal);
    return false;
}

void TfrmAfficheInfo::bEditExecute()
{
    // The order matters: mayChange reads the current row and shows a hint when it refuses, so it
    // comes after the test for a current key. With no editor or no current notice the command ends
    // without a message.
    if (!frmSRootSet || CurrentKey().isNull() || !mayChange(QStringLiteral("只有公告人本人才可以修改！")))
        return;
    TfrmRootBaseInfo::bEditExecute();
}

void TfrmAfficheInfo::bDeleteOrderExecute()
{
    // Deleting does not use the editor, so frmSRootSet is not tested here; the other conditions
    // are those of bEditExecute.
    if (CurrentKey().isNull() || !mayChange(QStringLiteral("只有公告人本人才可以删除！")))
        return;
    TfrmRootBaseInfo::bDeleteOrderExecute();
}

// ============================================================================ memo editor

TfrmFZMemoryEdit::TfrmFZMemoryEdit(const FormCreateArgs &args) : TfrmRootSet(args)
{
    setUp();
}

void TfrmFZMemoryEdit::setUp()
{
    setWindowTitle(QStringLiteral("备忘录编辑"));
    auto *form = new QFormLayout(pnlBody);
    dtMemoryDate = named<TDateInput>(pnlBody, "dtMemoryDate");
    dtMemoryTime = named<TTimeInput>(pnlBody, "dtMemoryTime");
    dtExcutDate = named<TDateInput>(pnlBody, "dtExcutDate");
    dtExcutTime = named<TTimeInput>(pnlBody, "dtExcutTime");
    suidbMemoryContent = named<QPlainTextEdit>(pnlBody, "suidbMemoryContent");
    suidbchkExcut = named<QCheckBox>(pnlBody, "suidbchkExcut");
    suidbchkExcut->setText(QStringLiteral("已执行"));
    auto *memoryAt = new QHBoxLayout;
    memoryAt->addWidget(dtMemoryDate);
    memoryAt->addWidget(dtMemoryTime);
    auto *dueAt = new QHBoxLayout;
    dueAt->addWidget(dtExcutDate);
    dueAt->addWidget(dtExcutTime);
    form->addRow(QStringLiteral("备忘时间"), memoryAt);
    form->addRow(QStringLiteral("执行时间"), dueAt);
    form->addRow(QStringLiteral("备忘内容"), suidbMemoryContent);
    form->addRow(QString(), suidbchkExcut);
    // A date input and a time input together serve one field, so each pair is bound in one call;
    // binding them singly would set two inputs against the same column.
    dsBaseInfo->bindDateTime(dtMemoryDate, dtMemoryTime, QStringLiteral("MemoryDate"));
    dsBaseInfo->bindDateTime(dtExcutDate, dtExcutTime, QStringLiteral("ExcutDate"));
    dsBaseInfo->bind(suidbMemoryContent, QStringLiteral("MemoryContent"));
    dsBaseInfo->bind(suidbchkExcut, QStringLiteral("ExcuteFlag"), QStringLiteral("1"), QStringLiteral("0"));
    suichkContinue->hide();
}

void TfrmFZMemoryEdit::IniForm()
{
    // The base runs first because the lines below work on the dataset as it leaves it.
    TfrmRootSet::IniForm();
    if (intEdit != 1)
        return;
    // A row is appended just when there is none, so a row that the base has already added is not
    // doubled.
    if (dtsBaseInfo.isEmpty())
        dtsBaseInfo.append();
    const LoginState &login = Login();
    dtsBaseInfo.setValue(QStringLiteral("Operator"), login.CurrentUserName);
    // TfrmFZMemory selects by OperatorNo, so a memo saved without it would not show up in its
    // owner's list.
    dtsBaseInfo.setValue(QStringLiteral("OperatorNo"), login.CurrentUserNo);
    // A notice gets its date at saving, a memo at opening: the date and time inputs start with the
    // server time and the operator can still change them.
    dtsBaseInfo.setValue(QStringLiteral("MemoryDate"), GetServerTime());
    // This must be the same text the check box is bound to for its unticked state.
    dtsBaseInfo.setValue(QStringLiteral("ExcuteFlag"), QStringLiteral("0"));
}

bool TfrmFZMemoryEdit::CheckInputs()
{
    // commit() runs first so that a date still being typed is taken in before isNull() is asked. A
    // text it cannot accept and a missing date get the same hint. The time input is not checked.
    if (dtExcutDate->commit() && !dtExcutDate->isNull())
        return true;
    ShowHintBox(QStringLiteral("请输入执行时间！"));
    dtExcutDate->setFocus();
    return false;
}

QString TfrmFZMemoryEdit::SaveFailedText() const
{
    return QStringLiteral("保存失败");
}

QWidget *TfrmFZMemoryEdit::SaveFailedFocus() const
{
    return suidbMemoryContent;
}

// ============================================================================ memo list

TfrmFZMemory::TfrmFZMemory(const FormCreateArgs &args) : TfrmRootBaseInfo(args)
{
    setUp();
}

void TfrmFZMemory::setUp()
{
    setWindowTitle(QStringLiteral("备忘录"));
    suitbQuery->hide();
    bQuery->setVisible(false);
}

// The memos of the logged-in operator, by number: two operators may share a name.
void TfrmFZMemory::FormCreate()
{
    TfrmRootBaseInfo::FormCreate();
    strMDataSQL = QStringLiteral("SQLFZMemory");
    // The clause is put together as text, so the number goes through sql::quote and a quote
    // character in it cannot end the literal. The login state is read at this point, so the
    // operator must be logged in before the form is created.
    strWhere = QStringLiteral(" OperatorNo=") + sql::quote(Login().CurrentUserNo);
    strMTableName = QStringLiteral("FZMemory");
    strBTableKey = QStringLiteral("FZMemoryNo");
    frmSRootSet = new TfrmFZMemoryEdit(this);
}

void TfrmFZMemory::FormShow()
{
    TakeHandedFilterWhere();
    TfrmRootBaseInfo::FormShow();
}

void registerCoreListForms(FormRegistry &registry)
{
    // The text is the name under which the registry finds the form, so it must match what callers
    // ask for. The editors are not entered because their lists create them directly.
    registerFormClass<TfrmAfficheInfo>(registry, QStringLiteral("TfrmAfficheInfo"));
    registerFormClass<TfrmFZMemory>(registry, QStringLiteral("TfrmFZMemory"));
}

} // namespace tavro::core

#include "moc_notices.cpp"
