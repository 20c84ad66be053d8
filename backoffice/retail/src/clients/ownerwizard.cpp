// The share and transfer wizards of customer ownership.

#include "ownerwizard.h"

#include "../retailforms.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavro::retail {

using core::Login;
using formbuild::button;
using formbuild::named;

namespace {

// The operators offered as targets. COALESCE lets a null flag count as 0, and the LEFT JOIN keeps
// operators without a department. The text ends inside its WHERE clause, so callers can append a
// further AND or an ORDER BY.
const QString kUsers = QStringLiteral(
    "SELECT a.UserNo, a.UserCode, a.UserName, b.DepartmentName FROM JBUser a LEFT JOIN JBDepartment b ON a.DepartmentNo=b.DepartmentNo "
    "WHERE COALESCE(a.SystemFlag,0)=0 AND COALESCE(a.StopFlag,0)=0");

// Fills the combo from the first column of the query, below a blank entry. Blank means no
// restriction, since btQueryClick skips empty values.
void fillCombo(QComboBox *combo, const QString &sql)
{
    combo->clear();
    combo->addItem(QString());
    const Dataset rows = masterdata::SharedConnection().query(sql);
    for (int r = 0; r < rows.rowCount(); ++r)
        combo->addItem(rows.value(r, 0).toString());
}

} // namespace

// Builds both pages the same way for sharing and transferring; kind changes only the title here.
// The grids are tied to datasets that are still empty until IniForm reads them.
TfrmOwnerWizard::TfrmOwnerWizard(OwnerChangeKind kind, const core::FormCreateArgs &args) : TfrmRootMDI(args), m_kind(kind)
{
    const bool transfer = kind == OwnerChangeKind::Transfer;
    setWindowTitle(transfer ? QStringLiteral("转移客户资料") : QStringLiteral("共享客户资料"));
    auto *layout = new QVBoxLayout(this);
    pgcMain = named<QStackedWidget>(this, "pgcMain");
    layout->addWidget(pgcMain);

    auto *page1 = named<QWidget>(pgcMain, "tbsQuery");
    auto *p1 = new QVBoxLayout(page1);
    auto *query = new QGridLayout;
    edtClientCode = named<QLineEdit>(page1, "edtClientCode");
    edtClientName = named<QLineEdit>(page1, "edtClientName");
    edtClientType = named<QLineEdit>(page1, "edtClientType");
    edtClientType->setReadOnly(true);
    // The type box is read-only, so its text comes from this picker. It holds the name of the
    // node, which btQueryClick compares with b.TypeName as a whole.
    btClientType = button(page1, "btClientType", QStringLiteral("......."), this, [this] {
        masterdata::PickedNode node;
        if (masterdata::PickTypeNode(QStringLiteral("TfrmClientTpye"), this, node))
            edtClientType->setText(node.name);
    });
    cmbLevel = named<QComboBox>(page1, "cmbLevel");
    cmbSource = named<QComboBox>(page1, "cmbSource");
    cmbStatus = named<QComboBox>(page1, "cmbStatus");
    btQuery = button(page1, "btQuery", QStringLiteral("查   询"), this, [this] { RunGuarded([this] { btQueryClick(); }); });
    query->addWidget(new QLabel(QStringLiteral("客户编号"), page1), 0, 0);
    query->addWidget(edtClientCode, 0, 1);
    query->addWidget(new QLabel(QStringLiteral("客户名称"), page1), 0, 2);
    query->addWidget(edtClientName, 0, 3);
    query->addWidget(new QLabel(QStringLiteral("客户类别"), page1), 0, 4);
    auto *type = new QHBoxLayout;
    type->addWidget(edtClientType);
    type->addWidget(btClientType);
    query->addLayout(type, 0, 5);
    query->addWidget(new QLabel(QStringLiteral("客户等级"), page1), 1, 0);
    query->addWidget(cmbLevel, 1, 1);
    query->addWidget(new QLabel(QStringLiteral("客户来源"), page1), 1, 2);
    query->addWidget(cmbSource, 1, 3);
    query->addWidget(new QLabel(QStringLiteral("客户状态"), page1), 1, 4);
    query->addWidget(cmbStatus, 1, 5);
    query->addWidget(btQuery, 1, 6);
    p1->addLayout(query);
    dbgClient = named<DataGrid>(page1, "dbgClient");
    dbgClient->setDataset(&dtsClient);
    p1->addWidget(dbgClient, 1);
    // Sets the tick on the rows loaded at the moment, those scrolled out of sight included. The
    // buttons below capture this lambda by value because it is gone once the constructor returns.
    const auto setFlags = [this](int flag) {
        for (int r = 0; r < dtsClient.rowCount(); ++r)
            dtsClient.setValue(r, QStringLiteral("SelectFlag"), flag);
    };
    btSelectAll = button(page1, "btSelectAll", QStringLiteral("全选"), this, [setFlags] { setFlags(1); });
    btClearAll = button(page1, "btClearAll", QStringLiteral("全清"), this, [setFlags] { setFlags(0); });
    btNext = button(page1, "btNext", QStringLiteral("下一步"), this, [this] { RunGuarded([this] { btNextClick(); }); });
    btCancel1 = button(page1, "btCancel1", QStringLiteral("取  消"), this, [this] { close(); });
    p1->addLayout(formbuild::buttonRow({btSelectAll, btClearAll, btNext, btCancel1}));
    pgcMain->addWidget(page1);

    auto *page2 = named<QWidget>(pgcMain, "tbsUsers");
    auto *p2 = new QVBoxLayout(page2);
    grpOwner = named<QGroupBox>(page2, "grpOwner", QStringLiteral("选择所属用户"));
    cmbOwner = named<QComboBox>(grpOwner, "cmbOwner");
    (new QHBoxLayout(grpOwner))->addWidget(cmbOwner);
    // Hidden until IniForm decides otherwise; a share never shows it.
    grpOwner->hide();
    p2->addWidget(grpOwner);
    auto *lists = new QHBoxLayout;
    dbgUsers = named<DataGrid>(page2, "dbgUsers");
    dbgUsers->setDataset(&dtsUsers);
    dbgChosen = named<DataGrid>(page2, "dbgChosen");
    dbgChosen->setDataset(&dtsChosen);
    for (DataGrid *g : {dbgUsers, dbgChosen}) {
        g->setReadOnly(true);
        g->setRowSelect(true);
    }
    auto *moves = new QVBoxLayout;
    // The four buttons move rows between the two lists instead of copying them, so an operator
    // stands in one list at a time and cannot be chosen twice.
    btAdd = button(page2, "btAdd", QStringLiteral(">"), this, [this] { MoveListRows(dtsUsers, dtsChosen, false); });
    btAddAll = button(page2, "btAddAll", QStringLiteral(">>"), this, [this] { MoveListRows(dtsUsers, dtsChosen, true); });
    btRemove = button(page2, "btRemove", QStringLiteral("<"), this, [this] { MoveListRows(dtsChosen, dtsUsers, false); });
    btRemoveAll = button(page2, "btRemoveAll", QStringLiteral("<<"), this, [this] { MoveListRows(dtsChosen, dtsUsers, true); });
    connect(dbgUsers, &DataGrid::cellDoubleClicked, this, [this] { MoveListRows(dtsUsers, dtsChosen, false); });
    for (QPushButton *b : {btAdd, btAddAll, btRemove, btRemoveAll})
        moves->addWidget(b);
    lists->addWidget(dbgUsers, 1);
    lists->addLayout(moves);
    lists->addWidget(dbgChosen, 1);
    p2->addLayout(lists, 1);
    memReasons = named<QPlainTextEdit>(page2, "memReasons");
    auto *reasons = new QFormLayout;
    reasons->addRow(QStringLiteral("转移原因"), memReasons);
    p2->addLayout(reasons);
    // Going back changes the page only: the ticks, the chosen operators and the reason text are
    // kept.
    btPrior = button(page2, "btPrior", QStringLiteral("上一步"), this, [this] { pgcMain->setCurrentIndex(0); });
    // Called without RunGuarded, unlike the query and next buttons, because btFinishClick catches
    // the errors of the change itself and words them for share or transfer.
    btFinish = button(page2, "btFinish", QStringLiteral("完  成"), this, [this] { btFinishClick(); });
    btCancel2 = button(page2, "btCancel2", QStringLiteral("取  消"), this, [this] { close(); });
    p2->addLayout(formbuild::buttonRow({btPrior, btFinish, btCancel2}));
    pgcMain->addWidget(page2);
}

void TfrmOwnerWizard::IniForm()
{
    TfrmRootMDI::IniForm();
    const core::LoginState &login = Login();
    // Has to be set before the first openClients, which appends it to every condition; an empty
    // text there would leave a dangling AND.
    m_fixedCondition = core::ClientVisibilityFilter(login.CurrentUserNo, login.CurrentUserCode);
    pgcMain->setCurrentIndex(0);
    openClients(QStringLiteral("1=1"));
    const QVector<GridColumn> userColumns{{QStringLiteral("UserCode"), QStringLiteral("操作员代码"), 90},
                                          {QStringLiteral("UserName"), QStringLiteral("操作员名称"), 110}};
    dtsUsers = masterdata::SharedConnection().query(kUsers + QStringLiteral(" ORDER BY a.UserCode"));
    // The same query with 1=2 gives an empty list with the same columns, which MoveListRows needs
    // to find its fields in the target.
    dtsChosen = masterdata::SharedConnection().query(kUsers + QStringLiteral(" AND 1=2"));
    dbgUsers->setDataset(&dtsUsers);
    dbgChosen->setDataset(&dtsChosen);
    dbgUsers->setColumns(userColumns);
    dbgChosen->setColumns(userColumns);
    // The three combos hold names without keys, as the query compares names.
    fillCombo(cmbSource, QStringLiteral("SELECT KHSoureceName FROM KHBSourece ORDER BY KHSoureceCode"));
    fillCombo(cmbLevel, QStringLiteral("SELECT LevelName FROM JBClientLevel ORDER BY LevelCode"));
    fillCombo(cmbStatus, QStringLiteral("SELECT KHStatusNAme FROM KHBStatus ORDER BY KHStatusCode"));
    // Only an administrator who transfers may name the operator the customers are taken from; in
    // the other cases it is the operator logged in.
    const bool chooseOwner = m_kind == OwnerChangeKind::Transfer && core::IsAdminByCode(login.CurrentUserCode);
    // btFinishClick asks isHidden for this setting. Unlike isVisible, isHidden does not depend on
    // whether page 2 is showing.
    grpOwner->setVisible(chooseOwner);
    if (chooseOwner) {
        cmbOwner->clear();
        const Dataset users = masterdata::SharedConnection().query(
            QStringLiteral("SELECT UserNo, UserName FROM JBUser WHERE COALESCE(StopFlag,0)=0 AND COALESCE(SystemFlag,0)=0 ORDER BY UserCode"));
        // The UserNo travels as item data beside the name shown, and btFinishClick reads both.
        for (int r = 0; r < users.rowCount(); ++r)
            cmbOwner->addItem(users.value(r, QStringLiteral("UserName")).toString(), users.value(r, QStringLiteral("UserNo")));
        // The first operator is preselected. With no operators the index is -1, and btFinishClick
        // falls back to the operator logged in.
        cmbOwner->setCurrentIndex(cmbOwner->count() ? 0 : -1);
    }
}

// Reads the customers that match the condition and that the operator may see. Both parts are
// joined by a plain AND, so the condition must not be empty, and an OR in it would need brackets
// because AND binds more tightly. The rows are replaced, and ticks set on the earlier result go
// with them.
void TfrmOwnerWizard::openClients(const QString &condition)
{
    dtsClient = masterdata::SharedConnection().query(QStringLiteral("Exec P_MoveShareClient :Where"),
                               NamedParams{{QStringLiteral("Where"), condition + QStringLiteral(" AND ") + m_fixedCondition}});
    dbgClient->setDataset(&dtsClient);
    dbgClient->setColumns({{QStringLiteral("SelectFlag"), QStringLiteral("选择"), 40},
                           {QStringLiteral("ClientCode"), QStringLiteral("客户代码"), 90, true, true},
                           {QStringLiteral("ClientName"), QStringLiteral("客户名称"), 140, true, true},
                           {QStringLiteral("TypeName"), QStringLiteral("客户区域"), 90, true, true},
                           {QStringLiteral("LevelName"), QStringLiteral("客户级别"), 80, true, true},
                           {QStringLiteral("ClientKindName"), QStringLiteral("客户类型"), 80, true, true},
                           {QStringLiteral("KHSoureceName"), QStringLiteral("客户来源"), 80, true, true},
                           {QStringLiteral("KHStatusNAme"), QStringLiteral("客户状态"), 80, true, true},
                           {QStringLiteral("CreaditNAme"), QStringLiteral("信用等级"), 80, true, true},
                           {QStringLiteral("IndustryName"), QStringLiteral("行业类型"), 80, true, true},
                           {QStringLiteral("Demand"), QStringLiteral("客户需求描述"), 160, true, true}});
    // Tick, code and name stay in place while the remaining columns scroll sideways.
    dbgClient->setFrozenColumns(3);
}

// Builds the condition from the fields that are filled in, joined by AND. It starts from 1=1 so
// that each part can begin with AND, and with no field filled the query finds all customers the
// operator sees.
void TfrmOwnerWizard::btQueryClick()
{
    // Typed values reach the condition only through the quoting routine.
    QString condition = QStringLiteral(" 1=1");
    // The outer % let the text stand anywhere in the column, while escapeLike and the ESCAPE
    // clause make a typed wildcard match itself. A01 is searched as '%A01%', which also finds
    // BA012.
    const auto like = [](const QString &text) { return sql::quote(QLatin1Char('%') + sql::escapeLike(text) + QLatin1Char('%')) + QStringLiteral(" ESCAPE '\\'"); };
    if (!edtClientCode->text().trimmed().isEmpty())
        condition += QStringLiteral(" AND a.ClientCode LIKE ") + like(edtClientCode->text().trimmed());
    if (!edtClientName->text().trimmed().isEmpty())
        condition += QStringLiteral(" AND a.ClientName LIKE ") + like(edtClientName->text().trimmed());
    // The aliases are not defined here: the condition is passed to P_MoveShareClient and has to
    // fit the aliases used there. These four are compared as whole names, not by LIKE.
    const std::pair<QString, QString> equals[] = {{QStringLiteral("b.TypeName"), edtClientType->text()},
                                                  {QStringLiteral("d.LevelName"), cmbLevel->currentText()},
                                                  {QStringLiteral("e.KHSoureceName"), cmbSource->currentText()},
                                                  {QStringLiteral("f.KHStatusNAme"), cmbStatus->currentText()}};
    for (const auto &[column, value] : equals)
        if (!value.trimmed().isEmpty())
            condition += QStringLiteral(" AND ") + column + QLatin1Char('=') + sql::quote(value.trimmed());
    openClients(condition);
}

// Fills in the code and runs the query at once. Other fields already filled still narrow the
// result, and since the code is searched with LIKE, C1 also lists C10. No row is ticked here. The
// guard is needed because this call does not come through btQuery.
void TfrmOwnerWizard::queryCode(const QString &clientCode)
{
    edtClientCode->setText(clientCode);
    RunGuarded([this] { btQueryClick(); });
}

// Lets the operator on to page 2 only with at least one customer ticked; the loop stops at the
// first tick found.
void TfrmOwnerWizard::btNextClick()
{
    bool any = false;
    for (int r = 0; r < dtsClient.rowCount() && !any; ++r)
        any = dtsClient.value(r, QStringLiteral("SelectFlag")).toInt() == 1;
    if (!any) {
        ShowHintBox(QStringLiteral("请选择客户"));
        return;
    }
    // Adds a line to the reason instead of replacing it, so text typed earlier survives a step
    // back, and each pass through here adds another line. btFinishClick saves the whole text.
    memReasons->appendPlainText(QStringLiteral("操作员：") + Login().CurrentUserName
                                + (m_kind == OwnerChangeKind::Transfer ? QStringLiteral("  转移客户") : QStringLiteral("  共享客户")));
    pgcMain->setCurrentIndex(1);
}

// Moves the current row, or all rows, from one list to the end of the other. Rows are first
// copied, then deleted, so the row numbers stay valid while copying.
void MoveListRows(Dataset &from, Dataset &to, bool all)
{
    if (from.isEmpty())
        return;
    const int first = all ? 0 : from.recNo();
    const int last = all ? from.rowCount() - 1 : from.recNo();
    for (int r = first; r <= last; ++r) {
        to.append();
        // A field missing in either list is skipped. The values are read by row number, so the
        // cursor of the source does not have to move.
        for (const char *f : {"UserNo", "UserCode", "UserName", "DepartmentName"})
            if (from.hasField(QLatin1String(f)) && to.hasField(QLatin1String(f)))
                to.setValue(QLatin1String(f), from.value(r, QLatin1String(f)));
        to.post();
    }
    // Deletes from the end, since each deletion shifts the rows behind it. With three rows the
    // order is 2, 1, 0; counting upwards, the second step would hit the former row 2 and the third
    // would find none.
    for (int r = last; r >= first; --r) {
        from.moveTo(r);
        from.deleteRow();
    }
}

// Checks the targets, gathers the ticked customers and hands everything to ChangeClientOwners.
// Only a transfer asks for confirmation, since it takes customers away from an operator.
void TfrmOwnerWizard::btFinishClick()
{
    const bool transfer = m_kind == OwnerChangeKind::Transfer;
    if (dtsChosen.isEmpty()) {
        ShowHintBox(transfer ? QStringLiteral("请选择需转移的目的操作员") : QStringLiteral("请选择需共享的目的操作员"));
        return;
    }
    if (transfer && !AskYesNo(QStringLiteral("确实要转移客户资料？"), QStringLiteral("询问"), QMessageBox::Question))
        return;
    core::LoginState &login = Login();
    OwnerChange change;
    change.kind = m_kind;
    change.organCode = login.OrganCode;
    change.fromUserNo = login.CurrentUserNo;
    change.fromUserName = login.CurrentUserName;
    change.reason = memReasons->toPlainText();
    // An administrator transfers the customers of the operator chosen; the session's own identity
    // is never touched, so nothing needs restoring after a failure.
    if (transfer && !grpOwner->isHidden() && cmbOwner->currentIndex() >= 0) {
        change.fromUserNo = cmbOwner->currentData().toString();
        change.fromUserName = cmbOwner->currentText();
    }
    // Goes by the ticks, not by the current row. Page 2 is reached only through btNextClick, so at
    // least one customer was ticked.
    QStringList clients;
    for (int r = 0; r < dtsClient.rowCount(); ++r)
        if (dtsClient.value(r, QStringLiteral("SelectFlag")).toInt() == 1)
            clients << dtsClient.value(r, QStringLiteral("ClientNo")).toString();
    QList<OwnerTarget> targets;
    for (int r = 0; r < dtsChosen.rowCount(); ++r)
        targets << OwnerTarget{dtsChosen.value(r, QStringLiteral("UserNo")).toString(), dtsChosen.value(r, QStringLiteral("UserName")).toString()};
    try {
        ChangeClientOwners(masterdata::SharedConnection(), change, clients, targets);
    } catch (const std::exception &e) {
        // The pointer form of dynamic_cast gives null for other exceptions, whose what() text is
        // then read in the local 8-bit encoding; a DbError brings its own text.
        const auto *db = dynamic_cast<const DbError *>(&e);
        ShowMessageBox((transfer ? QStringLiteral("转移资料失败！原因：") : QStringLiteral("共享失败！原因："))
                           + (db ? db->text() : QString::fromLocal8Bit(e.what())),
                       QStringLiteral("错误"), QMessageBox::Critical);
        // The window stays open with ticks, targets and reason intact, so the operator can try
        // again.
        return;
    }
    ShowHintBox(transfer ? QStringLiteral("转移资料完毕") : QStringLiteral("共享完毕"));
    close();
}

// One class serves two form names; the name decides the kind, which is fixed for the life of the
// window.
void RegisterClientForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmShareClient"),
                          [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmOwnerWizard(OwnerChangeKind::Share, args); });
    registry.registerForm(QStringLiteral("TfrmMoveClient"),
                          [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmOwnerWizard(OwnerChangeKind::Transfer, args); });
}

} // namespace tavro::retail

#include "moc_ownerwizard.cpp"
