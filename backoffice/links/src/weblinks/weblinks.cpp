// "网络营销": the online-marketing sites the service operator keeps in table WEB of the central
// service database. Users read the list and open a site with a double click; the operator's staff
// get add and edit with a key chord.

#include "common/linkforms.h"
#include "tavro/links/weblinks.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/config.h"
#include "tavro/core/loginstate.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dberror.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tavro::links {

// A result can be blank, a web address or an empty QUrl; the empty one means refused, and
// dbgBaseInfoDblClick tests for it before opening anything.
QUrl WebLinkUrl(const QString &address)
{
    const QString text = address.trimmed();
    // No address: the browser opens empty.
    if (text.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    // fromUserInput gives a bare host name the http scheme, so an address stored without one still
    // passes the test below. An absolute path on this machine becomes a file URL instead and is
    // refused there.
    QUrl url = QUrl::fromUserInput(text);
    // The address comes from outside the shop: only web pages are opened, never a local file,
    // a script or another program's scheme.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

namespace {

// Opens conn on the central service database (on the second server when chosen); the error text
// when that failed.
void OpenWebConnection(Connection &conn)
{
    // A false result becomes an exception here, so callers need no test of their own; the list's
    // IniForm catches it and shows its text.
    if (!core::ConnectHostedDirectory(conn, core::Login().UseSecondCentralServer))
        throw DbError(u("无法连接中心服务器！"), DbError::Kind::Connection);
}

// Editor for one WEB row, working on its own connection to the central database. intEdit selects
// the mode: 1 adds, 2 edits, 3 only shows. IniForm loads the row into the bound inputs, saveClick
// moves the typed text back to it, and IniSaveBase writes it.
class TfrmQryWebEdit : public core::TfrmRootSet {
public:
    explicit TfrmQryWebEdit(const core::FormCreateArgs &args) : TfrmRootSet(args)
    {
        setWindowTitle(u("网络营销"));
        auto *form = new QFormLayout(pnlBody);
        suiDBEdit1 = edit("suiDBEdit1", "WebTittle");
        suiDBEdit2 = edit("suiDBEdit2", "WebType");
        suiDBMemo1 = new QPlainTextEdit(pnlBody);
        suiDBMemo1->setObjectName(QStringLiteral("suiDBMemo1"));
        dsBaseInfo->bind(suiDBMemo1, QStringLiteral("WebDes"));
        suidbBrandCode = edit("suidbBrandCode", "WebUrl");
        suiDBEdit3 = edit("suiDBEdit3", "Memo");
        form->addRow(u("名称"), suiDBEdit1);
        form->addRow(u("行业"), suiDBEdit2);
        form->addRow(u("营销方式"), suiDBMemo1);
        form->addRow(u("网址"), suidbBrandCode);
        form->addRow(u("推荐度"), suiDBEdit3);
        suichkContinue->hide();
        // The central table is written here, not through the account set's save.
        disconnect(suibtSave, &QToolButton::clicked, this, nullptr);
        // The disconnect before this must stay: with both connections in place, one click would
        // run the inherited save as well as this one.
        connect(suibtSave, &QToolButton::clicked, this, [this] { saveClick(); });
    }

    QLineEdit *suiDBEdit1 = nullptr, *suiDBEdit2 = nullptr, *suidbBrandCode = nullptr, *suiDBEdit3 = nullptr;
    QPlainTextEdit *suiDBMemo1 = nullptr;

    void IniForm() override
    {
        // The dialog level is called directly, passing over TfrmRootSet's own IniForm, because the
        // row is loaded here from the central connection.
        TfrmRootDialog::IniForm();
        OpenWebConnection(ADOWebConnet);
        // IniSaveBase later uses this table and key name to write the changes back.
        strTableName = QStringLiteral("WEB");
        strTableKey = QStringLiteral("WebNo");
        // The key travels bound, never spliced into the text.
        if (intEdit == 2 || intEdit == 3)
            dtsBaseInfo = ADOWebConnet.query(QStringLiteral("SELECT * FROM WEB WHERE WebNo=?"), {strKeyValue});
        else
            dtsBaseInfo = ADOWebConnet.query(QStringLiteral("SELECT * FROM WEB WHERE 1=2"));
        // The query with 1=2 brings no rows but does bring the columns, so the appended blank row
        // has the fields the inputs are bound to.
        if (intEdit == 1)
            dtsBaseInfo.append();
        dsBaseInfo->setReadOnly(intEdit == 3);
        suibtSave->setEnabled(intEdit != 3);
        SetEditControlsEnabled();
    }

    // The central table numbers WebNo itself: no key is drawn and no change number kept.
    void IniSaveBase() override
    {
        // With nothing changed, it returns without a message, a log entry or closing the window.
        if (dtsBaseInfo.state() == Dataset::State::Browse && !dtsBaseInfo.hasPendingChanges())
            return;
        // A row still being edited is posted first, so that applyChanges finds it among the
        // pending changes.
        if (dtsBaseInfo.state() != Dataset::State::Browse)
            dtsBaseInfo.post();
        {
            // The commit is reached only when applyChanges did not throw. The inner block ends the
            // transaction object before the message, the log entry and the closing of the form.
            Transaction t(ADOWebConnet);
            dtsBaseInfo.applyChanges(ADOWebConnet, strTableName, {strTableKey});
            t.commit();
        }
        ShowHintBox(u("新增完毕！"));
        const QString caption = strModuleCName.isEmpty() ? windowTitle() : strModuleCName;
        // With the caption 网络营销, adding logs 新增完毕网络营销 and editing logs 修改完毕网络营销.
        WriteModuleLog(core::Login().CurrentUserName, (intEdit == 1 ? u("新增完毕") : u("修改完毕")) + caption);
        core::CloseForm(this);
    }

    Connection ADOWebConnet;

private:
    void saveClick()
    {
        if (intEdit == 3 || !suibtSave->isEnabled())
            return;
        // IniSaveBase looks only at the dataset's state and changes, so the typed text has to
        // reach the dataset before SaveBase runs.
        dsBaseInfo->commitInputs();
        try {
            SaveBase();
        } catch (const std::exception &e) {
            ShowErrorBox(SaveFailureMessage(e));
            // After a failed write the row may already be posted and back in Browse; it is
            // reopened so the user can correct it and save again. If posting itself failed, the
            // row is still in edit and is left so.
            if (!dtsBaseInfo.isEmpty() && dtsBaseInfo.state() == Dataset::State::Browse)
                dtsBaseInfo.edit();
        }
    }

    // Creates a line input owned by pnlBody and ties it to a column of the row; its object name is
    // the one passed in.
    QLineEdit *edit(const char *name, const char *field)
    {
        auto *e = new QLineEdit(pnlBody);
        e->setObjectName(QLatin1String(name));
        dsBaseInfo->bind(e, QLatin1String(field));
        return e;
    }
};

class TfrmQryWebFinfo : public core::TfrmRootBaseInfo {
public:
    explicit TfrmQryWebFinfo(const core::FormCreateArgs &args) : TfrmRootBaseInfo(args)
    {
        setWindowTitle(u("网络营销"));
        auto *note = new QLabel(u("双击即可打开对应网站"), this);
        note->setObjectName(QStringLiteral("lblNote"));
        // The note goes in at the grid's own index, which pushes the grid down and puts the note
        // directly above it.
        if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
            box->insertWidget(box->indexOf(dbgBaseInfo), note);
        CoolBar1 = suitbHead;
        // The toolbar stays hidden until FormKeyDown sees the chord.
        CoolBar1->hide();
        // With the chord only add and edit are offered (and the way out).
        for (QWidget *b : std::initializer_list<QWidget *>{suitbDeleteOrder, suitbSave, suitbCancel, bbtAA, suitbExcel, suitbQuery,
                                                           suitbPrint})
            if (b)
                b->hide();
        dbgBaseInfo->setColumns({{QStringLiteral("WebTittle"), u("网站名"), 120},
                                 {QStringLiteral("WebType"), u("行业")},
                                 {QStringLiteral("WebDes"), u("营销推广方式描述"), 200},
                                 {QStringLiteral("WebUrl"), u("网址"), 160},
                                 {QStringLiteral("Memo"), u("推荐度")}});
        core::FormCreateArgs editorArgs(this);
        editorArgs.objectName = QStringLiteral("frmQryWebEdit");
        frmSRootSet = new TfrmQryWebEdit(editorArgs);
    }

    QFrame *CoolBar1 = nullptr;
    Connection ADOWebConnet;

    void IniForm() override
    {
        // Goes straight to the MDI level, since the list is filled below from the central
        // connection.
        TfrmRootMDI::IniForm();
        strMTableName = QStringLiteral("WEB");
        try {
            OpenWebConnection(ADOWebConnet);
            strBSQL = QStringLiteral("SELECT * FROM WEB");
            strBTableKey = QStringLiteral("WebNo");
            strWhere = QStringLiteral("1=1");
            dtsBaseData = ADOWebConnet.query(strBSQL);
            dtsBaseData.first();
        } catch (const std::exception &e) {
            // A failed opening is reported and ends the set-up before the print menu is built; the
            // exception does not leave IniForm.
            ShowMessageBox(u("打开数据失败！原因：") + ErrorText(e), QString(), QMessageBox::Information);
            return;
        }
        BuildPrintMenu();
    }

    void bAddExecute() override
    {
        // The command tests the flag itself, so a call that does not come from the hidden toolbar
        // is also ignored before the chord.
        if (m_staff)
            TfrmRootBaseInfo::bAddExecute();
    }
    void bEditExecute() override
    {
        if (m_staff)
            TfrmRootBaseInfo::bEditExecute();
    }
    // Deleting and querying do nothing, even after the chord.
    void bDeleteOrderExecute() override {}
    void bQueryExecute() override {}

    void dbgBaseInfoDblClick() override
    {
        if (dtsBaseData.isEmpty())
            return;
        const QString address = dtsBaseData.text(QStringLiteral("WebUrl"));
        const QUrl url = WebLinkUrl(address);
        // A row with a blank address does not end here: WebLinkUrl gives about:blank for it, which
        // is not an empty QUrl.
        if (url.isEmpty()) {
            ShowHintBox(u("网址无效：") + address);
            return;
        }
        QDesktopServices::openUrl(url);
    }

protected:
    bool FormKeyDown(QKeyEvent *event) override
    {
        // The base class sees the key first; the chord is tested only when the base has not used
        // it.
        if (TfrmRootBaseInfo::FormKeyDown(event))
            return true;
        const auto chord = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
        // The mask demands all three modifiers and ignores others: Ctrl+Alt+Shift+X passes,
        // Ctrl+Shift+X does not.
        if (event->key() == Qt::Key_X && (event->modifiers() & chord) == chord) {
            m_staff = true;
            CoolBar1->show();
            return true;
        }
        return false;
    }

private:
    static QString ErrorText(const std::exception &e)
    {
        // A UserError carries its message as a QString; other exceptions give theirs through
        // what(), read as UTF-8.
        if (const auto *user = dynamic_cast<const UserError *>(&e))
            return user->text();
        return QString::fromUtf8(e.what());
    }

    // Set by the chord and not cleared again, so it holds as long as this window exists.
    bool m_staff = false;
};

} // namespace

void RegisterWebLinkForms(core::FormRegistry &registry)
{
    // Only the list is registered; it creates the editor itself in its constructor.
    core::registerFormClass<TfrmQryWebFinfo>(registry, QStringLiteral("TfrmQryWebFinfo"));
}

} // namespace tavro::links
