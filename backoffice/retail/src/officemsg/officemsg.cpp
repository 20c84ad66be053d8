// Office messages between operators: the send dialog and the message report.

#include "officemsg.h"

#include "../retailforms.h"

#include "tavro/core/loginstate.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::retail {

using core::Login;
using formbuild::button;
using formbuild::named;

// Lets an operator send one text to a chosen set of operators, and queries the messages sent.
// IniForm calls openLists, which fills dtsUsers with the operators and dtsReceivers with no rows;
// the arrow buttons and double clicks then shift rows between the two. btSendClick writes one
// FZOAInfo row for each row of dtsReceivers and calls openLists again, so the next message starts
// with no recipients. The report sets up its conditions in the constructor and its default dates
// in FormCreate.
TfrmOASend::TfrmOASend(const core::FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmOASend"));
    setWindowTitle(QStringLiteral("OA发送"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    // The grid keeps a pointer to a dataset that is a member of the form, so moves and later
    // reloads act on the same object the grid shows.
    const auto list = [&](const char *name, const char *caption, Dataset *rows) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(caption), this));
        auto *grid = named<DataGrid>(this, name);
        grid->setDataset(rows);
        grid->setReadOnly(true);
        grid->setRowSelect(true);
        column->addWidget(grid, 1);
        lists->addLayout(column, 1);
        return grid;
    };
    dbgUsers = list("dbgUsers", "系统操作员列表", &dtsUsers);
    auto *moves = new QVBoxLayout;
    // The order of the two datasets gives the direction, and the last argument is all that
    // separates a single arrow from a double one. A double click on a grid makes the same call as
    // the single arrow leading out of it.
    btAdd = button(this, "btAdd", QStringLiteral(">"), this, [this] { MoveListRows(dtsUsers, dtsReceivers, false); });
    btAddAll = button(this, "btAddAll", QStringLiteral(">>"), this, [this] { MoveListRows(dtsUsers, dtsReceivers, true); });
    btRemove = button(this, "btRemove", QStringLiteral("<"), this, [this] { MoveListRows(dtsReceivers, dtsUsers, false); });
    btRemoveAll = button(this, "btRemoveAll", QStringLiteral("<<"), this, [this] { MoveListRows(dtsReceivers, dtsUsers, true); });
    for (QPushButton *b : {btAdd, btAddAll, btRemove, btRemoveAll})
        moves->addWidget(b);
    lists->addLayout(moves);
    dbgReceivers = list("dbgReceivers", "信息接收员列表", &dtsReceivers);
    connect(dbgUsers, &DataGrid::cellDoubleClicked, this, [this] { MoveListRows(dtsUsers, dtsReceivers, false); });
    connect(dbgReceivers, &DataGrid::cellDoubleClicked, this, [this] { MoveListRows(dtsReceivers, dtsUsers, false); });
    layout->addLayout(lists, 1);

    auto *form = new QFormLayout;
    edtSubject = named<QLineEdit>(this, "edtSubject");
    memMsg = named<QPlainTextEdit>(this, "memMsg");
    // The editor would handle Enter itself, so the form has to see its key presses first.
    memMsg->installEventFilter(this);
    form->addRow(QStringLiteral("主题："), edtSubject);
    form->addRow(QStringLiteral("发送：Ctrl+Enter"), memMsg);
    layout->addLayout(form);
    btSend = button(this, "btSend", QStringLiteral("发 送"), this, [this] { RunGuarded([this] { btSendClick(); }); });
    btQuit = button(this, "btQuit", QStringLiteral("退 出"), this, [this] { close(); });
    layout->addLayout(formbuild::buttonRow({btSend, btQuit}));
}

bool TfrmOASend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memMsg && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. The modifier is tested
        // as a bit, so Ctrl+Shift+Enter sends too, while plain Enter still breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            btSend->click();
            // Returning true ends the event here; otherwise the editor would also act on the key
            // after the send.
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

void TfrmOASend::IniForm()
{
    TfrmRootDialog::IniForm();
    openLists();
}

void TfrmOASend::openLists()
{
    Connection &conn = masterdata::SharedConnection();
    const QString users = QStringLiteral("SELECT UserNo, UserCode, UserName FROM JBUser");
    dtsUsers = conn.query(users + QStringLiteral(" ORDER BY UserCode"));
    // The condition is never true, so the result has the columns of dtsUsers and no rows, which
    // lets rows move between two datasets of the same shape.
    dtsReceivers = conn.query(users + QStringLiteral(" WHERE 1=2"));
    const QVector<GridColumn> columns{{QStringLiteral("UserCode"), QStringLiteral("操作员编号"), 90},
                                      {QStringLiteral("UserName"), QStringLiteral("操作员名称"), 110}};
    // UserNo gets no grid column but stays in both datasets, because btSendClick reads it as the
    // recipient's key.
    for (DataGrid *grid : {dbgUsers, dbgReceivers}) {
        grid->setDataset(grid == dbgUsers ? &dtsUsers : &dtsReceivers);
        grid->setColumns(columns);
    }
}

void TfrmOASend::btSendClick()
{
    if (memMsg->toPlainText().isEmpty()) {
        ShowHintBox(QStringLiteral("请输入发送内容!"));
        memMsg->setFocus();
        return;
    }
    // Without this check the loop would insert nothing and the operator would still be told that
    // the message was sent. An empty subject is accepted.
    if (dtsReceivers.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择信息接收人员!"));
        return;
    }
    // All recipients or none: a message half sent would be sent again.
    Connection &conn = masterdata::SharedConnection();
    Transaction t(conn);
    for (int r = 0; r < dtsReceivers.rowCount(); ++r)
        conn.exec(QStringLiteral("INSERT INTO FZOAInfo (SendOperaterID, ReceiveOperaterID, SendTime, SendSubject, SendMsg, Flag) VALUES (?,?,?,?,?,0)"),
                  Params{Login().CurrentUserNo, dtsReceivers.value(r, QStringLiteral("UserNo")), QDateTime::currentDateTime(), edtSubject->text(),
                         memMsg->toPlainText()});
    t.commit();
    ShowHintBox(QStringLiteral("OA发送成功!"));
    // Reached only after the commit has returned: if an insert throws, the text and the chosen
    // recipients stay in place for another try.
    openLists();
    edtSubject->clear();
    memMsg->clear();
}

TfrmQryOAMSG::TfrmQryOAMSG(const core::FormCreateArgs &args) : TfrmRootReport(args)
{
    setWindowTitle(QStringLiteral("OA信息查询"));
    AddDatePair(QStringLiteral("SendTime"));
    AddEditBox(QStringLiteral("edtSender"), QStringLiteral("b.UserName"), core::ConditionTag::TextEqual, QStringLiteral("发送人名称"));
    // The prefixes b and c are table aliases, so the statement named SQLQryOAMSG has to join the
    // sender as b and the recipient as c.
    AddEditBox(QStringLiteral("edtReceiver"), QStringLiteral("c.UserNAme"), core::ConditionTag::TextEqual, QStringLiteral("接受人名称"));
    setMDataSQL(QStringLiteral("SQLQryOAMSG"));
}

void TfrmQryOAMSG::FormCreate()
{
    TfrmRootReport::FormCreate();
    // The field name must be the one given to AddDatePair in the constructor.
    ApplyDefaultMonth(QStringLiteral("SendTime"));
}

void RegisterOfficeMessageForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmOASend>(registry, QStringLiteral("TfrmOASend"));
    core::registerFormClass<TfrmQryOAMSG>(registry, QStringLiteral("TfrmQryOAMSG"));
}

} // namespace tavro::retail

#include "moc_officemsg.cpp"
