// Keyword auto-replies: the keyword a customer sends and the reply message the WeChat service
// answers with, kept locally and, when asked, replaced in the central service database.

#include "common/linkforms.h"
#include "common/logsafe.h"
#include "wechat/wechatwindows.h"

#include "tavro/links/centraldb.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/widgets/guard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace tavro::links {

using namespace tavro::masterdata;

namespace {

const char *const kAllMessages = "SELECT MsgID, WXNo, MsgName, MsgType FROM WXMsgData ORDER BY MsgID";

// The central rows of one reply message of this public account: replaced by rows, or deleted.
void ReplaceCentralAutoReply(const QString &msgId, const QList<QVariantList> &rows)
{
    CentralRows r;
    r.table = QStringLiteral("WXAutoReplay");
    r.keyColumns = {QStringLiteral("WXNo"), QStringLiteral("MsgID")};
    r.keyValues = {CurrentWXNo(), msgId};
    r.columns = {QStringLiteral("WXNo"), QStringLiteral("MsgID"), QStringLiteral("ReciveCode")};
    r.rows = rows;
    WriteCentralRows({r}, core::Login().UseSecondCentralServer);
}

class TfrmWXAutoReplayEdit : public TfrmMasterEdit {
public:
    explicit TfrmWXAutoReplayEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmWXAutoReplayEdit", u("微信自动回复代码设置"))
    {
        QFormLayout *h = header();
        suidbReciveCode = textBox(h, "suidbReciveCode", u("接收代码"), "ReciveCode");
        suidbMsgID = new QComboBox(h->parentWidget());
        suidbMsgID->setObjectName(QStringLiteral("suidbMsgID"));
        h->addRow(u("回复内容"), suidbMsgID);
        connect(suidbMsgID, &QComboBox::activated, this, [this] { setField(QStringLiteral("MsgID"), suidbMsgID->currentData()); });
        for (const char *note : {"注意：系统已自带设置发送代码，请尽量避免以K、S、V、L开头", "1、K+商品编号 查库存  如：K001可查001库存    ",
                                 "2、K+商品编号+C+仓库编号 查某仓某商品库存 ", "3、S+商品编号 查销售  如：S001可查001销售  ",
                                 "4、S+商品编号+C+仓库编号 查某仓某商品销售 ",
                                 "5、S+商品编号+D1+ 8位开始日期+D2+8位结束日期 查某段时间销售。如S001D120130401D220130430可查4月份商品001销售。"
                                 "查4月份商品001仓库002销售S001C002D120130401D220130430",
                                 "6、V+会员卡号  查会员信息 "}) {
            auto *l = new QLabel(u(note), h->parentWidget());
            l->setWordWrap(true);
            h->addRow(l);
        }
    }

    QLineEdit *suidbReciveCode = nullptr;
    QComboBox *suidbMsgID = nullptr;

protected:
    void Opened() override
    {
        FillReplyMessages(suidbMsgID, QString::fromLatin1(kAllMessages), text(QStringLiteral("MsgID")));
        suidbMsgID->setEnabled(intEdit != 3);
    }
    bool CheckInputs() override
    {
        if (!Require(suidbReciveCode, u("接受代码不能为空")))
            return false;
        if (text(QStringLiteral("MsgID")).isEmpty()) {
            ShowHintBox(u("回复内容不能为空"));
            suidbMsgID->setFocus();
            return false;
        }
        return true;
    }
    QWidget *SaveFailedFocus() const override { return suidbReciveCode; }

    // The upload is part of the save: a central copy that cannot be written keeps the keyword from
    // being saved. It goes first, so the account database is not held locked meanwhile.
    void IniSaveBase() override
    {
        setField(QStringLiteral("WXNo"), CurrentWXNo());
        if (AskYesNo(u("保存成功，是否需要上传到服务器以便正常回复？"), u("询问"), QMessageBox::Question))
            ReplaceCentralAutoReply(text(QStringLiteral("MsgID")), {{CurrentWXNo(), text(QStringLiteral("MsgID")), text(QStringLiteral("ReciveCode"))}});
        TfrmMasterEdit::IniSaveBase();
    }
};

class TfrmWXAutoReplay : public TfrmMasterList {
public:
    using TfrmMasterList::TfrmMasterList;

    // The central rows of the keyword's reply message go first, outside the local delete's
    // transaction; a central service that cannot be reached keeps the local row.
    void bDeleteOrderExecute() override
    {
        const QVariant key = CurrentKey();
        if (key.isNull() || !AskBeforeLosing(u("确实要删除该资料吗？"), u("询问"), QMessageBox::Information))
            return;
        const QString caption = strModuleCName.isEmpty() ? windowTitle() : strModuleCName;
        bool deleted = true;
        try {
            ReplaceCentralAutoReply(dtsBaseData.text(QStringLiteral("MsgID")), {});
        } catch (const std::exception &e) {
            qWarning("keyword not deleted centrally: %s", FailureForLog(e).constData());
            deleted = false;
        }
        deleted = deleted && DeleteAndLog(u("删除") + caption + key.toString(), [&](Connection &conn) {
            conn.exec(QStringLiteral("DELETE FROM WXAutoReplay WHERE WXAutoNo=?"), Params{key});
        });
        if (!deleted) {
            ShowHintBox(u("该记录可能已经发生业务关系！，不能删除"));
            return;
        }
        DataChangedMessage();
    }
};

} // namespace

void RegisterWeChatAutoReplyForms(core::FormRegistry &registry)
{
    RegisterPickerEditor(QStringLiteral("TfrmWXAutoReplayEdit"), [](QWidget *owner) { return new TfrmWXAutoReplayEdit(owner); });
    const ListDesc list = MakeList("TfrmWXAutoReplay", "自动回复代码设置", "SQLWXAutoReplay", "WXAutoReplay", "WXAutoNo", "TfrmWXAutoReplayEdit");
    registry.registerForm(list.className, [list](const core::FormCreateArgs &args) -> QWidget * { return new TfrmWXAutoReplay(list, args); });
}

} // namespace tavro::links
