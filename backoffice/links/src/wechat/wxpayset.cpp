// The merchant settings of the tills' QR payments: WeChat Pay and Alipay, one row each.

#include "common/linkforms.h"
#include "tavro/platform/secretcolumns.h"
#include "wechat/wechatwindows.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavro::links {

namespace {

// The payment pages' server (settings "WeChat"/"PayServer").
QString payServer()
{
    // Read from the settings file on each call; the last argument is the host used when the entry
    // is missing.
    return IniFile(core::Login().ConfigIniPath).ReadString(QStringLiteral("WeChat"), QStringLiteral("PayServer"), QStringLiteral("pay.tavro.cn"));
}

// Plain pointers to the edits of one tab. The widgets belong to their tab page, so nothing here is
// deleted. barW and barH are either both set or both null, and load and save take null to mean
// that this kind has no QR size.
struct PayPage {
    QLineEdit *url = nullptr, *appId = nullptr, *machId = nullptr, *key = nullptr, *barW = nullptr, *barH = nullptr;
};

// Builds two tabs of the same shape through page(), fills them from WXPaySet when the window is
// shown, and writes both back on save. The row kind ties the parts together: 0 is WeChat Pay and 1
// is Alipay, and load and save must be given the same number for the same tab.
class TfrmWXPaySysSet : public core::TfrmRootDialog {
public:
    explicit TfrmWXPaySysSet(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("微信安全支付设置"));
        auto *layout = new QVBoxLayout(this);
        PageControl1 = new QTabWidget(this);
        PageControl1->setObjectName(QStringLiteral("PageControl1"));
        layout->addWidget(PageControl1);
        // The labels go in pairs, caption then hint, for the app id, the merchant number and the
        // key; page() reads them by position 0 to 5. This call must come before the Alipay one,
        // because the code below reaches the tabs as widget(0) and widget(1).
        wx = page(u("微信收银设置"), "WX",
                  {u("微信AppID："), u("在标题[成功通过微信支付商户资料审核]邮件中找"), u("微信商户号MachID："),
                   u("在标题[您的微信支付商户申请已经审核通过]邮件中找"), u("PartnerKey："), u("在标题[您的财付通商户申请资料已经通过]邮件中找")},
                  true);
        auto *note = new QLabel(u("安全提醒：只填写以上三项即可，勿泄露其它信息。微信线下收款在微信支付是安全的。\n\n"
                                  "AppID和MachID同在一封邮件内可找到，PartnerKey可在另一封邮件中找到。"),
                                PageControl1->widget(0));
        note->setWordWrap(true);
        // The unchecked cast holds because page() gives each tab a QFormLayout as its layout.
        static_cast<QFormLayout *>(PageControl1->widget(0)->layout())->addRow(note);
        static_cast<QFormLayout *>(PageControl1->widget(0)->layout())
            ->addRow(HelpLink(PageControl1->widget(0), "lbHelpWXPay", u("如何申请微信支付？"), QStringLiteral("HelpWXPay")));
        // The Alipay account reuses the WeChat fields: its PID goes into appId and its account
        // name into machId. Passing false leaves out the two QR size edits.
        ali = page(u("支付宝收银设置"), "Ali",
                   {u("支付宝PID："), u("您的企业申请即时到账后的商户合作者身份(PID)以2088开头的16位纯数字"), u("支付宝帐号："),
                    u("您的企业支付宝帐号"), u("支付宝Key："), u("您的企业申请即时到账后的安全检验码，以数字和字母组成的32位字符")},
                   false);
        static_cast<QFormLayout *>(PageControl1->widget(1)->layout())
            ->addRow(HelpLink(PageControl1->widget(1), "lbHelpAliPay", u("如何申请支付宝支付？"), QStringLiteral("HelpAliPay")));
        suibtSave = LinkButton(this, "suibtSave", u("确定"));
        suibtCancel = LinkButton(this, "suibtCancel", u("取消"));
        AddLinkButtons(layout, {suibtSave, suibtCancel});
        connect(suibtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtSaveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QTabWidget *PageControl1 = nullptr;
    PayPage wx, ali;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr;

    // Checks both tabs, writes both rows in one transaction and closes the window only after the
    // commit. After a refusal or a failed save the window stays open with the typed values.
    void suibtSaveClick()
    {
        // Blanks count as empty here because save() trims as well; a field of spaces would
        // otherwise pass and be stored empty.
        const auto filled = [](QLineEdit *e) { return !e->text().trimmed().isEmpty(); };
        // Returns false in every case, so a check can show its message, put the cursor in the
        // field and stop in one return statement.
        const auto refuse = [](QLineEdit *focus, const char *text) {
            ShowHintBox(u(text));
            focus->setFocus();
            return false;
        };
        const auto checked = [&] {
            // A tab counts as in use once its app id or merchant number is filled, and then all
            // three values are needed. With an AppID of "wx1" and a blank MachID the save is
            // refused at MachID. With both blank the tab passes, whatever its URL or key holds, so
            // a shop can set up one kind alone.
            if (filled(wx.appId) || filled(wx.machId)) {
                if (!filled(wx.appId))
                    return refuse(wx.appId, "微信AppID不能为空！");
                if (!filled(wx.machId))
                    return refuse(wx.machId, "微信商户号MachID不能为空！");
                if (!filled(wx.key))
                    return refuse(wx.key, "PartnerKey不能为空！");
            }
            if (filled(ali.appId) || filled(ali.machId)) {
                if (!filled(ali.appId))
                    return refuse(ali.appId, "支付宝PID：不能为空！");
                if (!filled(ali.machId))
                    return refuse(ali.machId, "支付宝帐号不能为空！");
                if (!filled(ali.key))
                    return refuse(ali.key, "支付宝KEY不能为空！");
            }
            return true;
        };
        if (!checked())
            return;
        // Both rows or neither: a till never reads one kind's new settings beside the other's old.
        Connection &c = core::DMFM().PADOConnetion1;
        try {
            // If the second save throws, commit() is not reached and control goes to the handler
            // below.
            Transaction t(c);
            save(c, wx, 0);
            save(c, ali, 1);
            t.commit();
        } catch (const std::exception &) {
            // Not the error's text: a refused row could be quoted in it, merchant key included.
            qWarning("payment settings not saved");
            ShowErrorBox(u("保存失败"));
            return;
        }
        core::CloseForm(this);
    }

protected:
    // The values are read on showing, not in the constructor. The paths are the default pages of
    // each kind and matter only while no URL is stored.
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            load(wx, 0, QStringLiteral("/wx/PHP1/demo/native_dynamic_qrcode.php"));
            load(ali, 1, QStringLiteral("/wx/tabao1/alipayapi.php"));
        });
    }

private:
    // Adds one tab and returns its edits. labels must hold at least six entries, since they are
    // read with at(). The lambda captures locals by reference and must not outlive this call.
    PayPage page(const QString &caption, const char *prefix, const QStringList &labels, bool barSize)
    {
        auto *w = new QWidget(PageControl1);
        auto *form = new QFormLayout(w);
        PageControl1->addTab(w, caption);
        const auto edit = [&](const char *field, const QString &label, const QString &note) {
            auto *e = new QLineEdit(w);
            // The object name joins prefix and field: "Ali" and "PartnerKey" give
            // suidbAliPartnerKey. The prefix keeps the names of the two tabs apart.
            e->setObjectName(QStringLiteral("suidb%1%2").arg(QLatin1String(prefix), QLatin1String(field)));
            form->addRow(label, e);
            if (!note.isEmpty()) {
                auto *n = new QLabel(note, w);
                n->setWordWrap(true);
                // The empty label puts the hint in the field column, right under its edit.
                form->addRow(QString(), n);
            }
            return e;
        };
        PayPage p;
        p.url = edit("WXUrl", u("服务器URL："), u("一般不需要更改，默认即可"));
        p.appId = edit("AppID", labels.at(0), labels.at(1));
        p.machId = edit("MachID", labels.at(2), labels.at(3));
        p.key = edit("PartnerKey", labels.at(4), labels.at(5));
        // The key is a secret: typed, never shown.
        p.key->setEchoMode(QLineEdit::Password);
        if (barSize) {
            p.barW = edit("barW", u("支付二维码长："), QString());
            p.barH = edit("barH", u("支付二维码宽："), QString());
        }
        return p;
    }

    // Fills a tab from the row of its kind. COALESCE makes a row with a null WTType count as kind
    // 0, so it turns up on the WeChat tab. Without a row the text fields stay blank and the
    // defaults below apply.
    void load(PayPage &p, int kind, const QString &path)
    {
        const Dataset row = core::DMFM().PADOConnetion1.query(
            QStringLiteral("SELECT * FROM WXPaySet WHERE COALESCE(WTType,0)=? LIMIT 1"), Params{kind});
        const auto text = [&](const char *f) { return row.isEmpty() ? QString() : row.text(QLatin1String(f)); };
        const QString url = text("WXUrl");
        // The default address takes the host for %1 and the path for %2, with port 808 fixed in
        // between. Since save() stores whatever the field holds, a default once saved comes back
        // as a stored URL, and a later change of PayServer no longer affects it.
        p.url->setText(url.isEmpty() ? QStringLiteral("http://%1:808%2").arg(payServer(), path) : url);
        p.appId->setText(text("AppID"));
        p.machId->setText(text("MachID"));
        // The column holds the key scrambled, so it is turned back here. save() scrambles the
        // field's text again, and an untouched key thus survives a save.
        p.key->setText(UnscrambleText(text("PartnerKey")));
        // Null on the Alipay tab. A blank size is shown as 200 and becomes a stored 200 with the
        // next save.
        if (p.barW) {
            p.barW->setText(text("barW").isEmpty() ? QStringLiteral("200") : text("barW"));
            p.barH->setText(text("barH").isEmpty() ? QStringLiteral("200") : text("barH"));
        }
    }

    // Updates the row of this kind and inserts one if the update reports no row changed. It opens
    // no transaction itself; the caller's one covers both kinds.
    static void save(Connection &c, const PayPage &p, int kind)
    {
        // An invalid QVariant is bound for a tab without size edits, so its size columns get null
        // rather than an empty text.
        const QVariant barW = p.barW ? QVariant(p.barW->text().trimmed()) : QVariant();
        const QVariant barH = p.barH ? QVariant(p.barH->text().trimmed()) : QVariant();
        // Rows saved before the kind column existed count as WeChat Pay.
        const Params values{kind, p.url->text().trimmed(), p.appId->text().trimmed(), p.machId->text().trimmed(),
                            ScrambledSecret(QStringLiteral("WXPaySet"), QStringLiteral("PartnerKey"), p.key->text().trimmed()), barW, barH};
        // The seven values follow the column order shared by both statements. The update needs
        // kind once more for its WHERE, which makes eight values for eight placeholders; a new
        // column must be added in the same place in all three lists.
        Params update = values;
        update << kind;
        // Setting WTType as well turns a null kind into an explicit 0 the first time such a row is
        // saved.
        if (c.exec(QStringLiteral("UPDATE WXPaySet SET WTType=?, WXUrl=?, AppID=?, MachID=?, PartnerKey=?, barW=?, barH=? "
                                  "WHERE COALESCE(WTType,0)=?"),
                   update) == 0)
            c.exec(QStringLiteral("INSERT INTO WXPaySet (WTType, WXUrl, AppID, MachID, PartnerKey, barW, barH) VALUES (?,?,?,?,?,?,?)"), values);
    }
};

} // namespace

void RegisterWeChatPayForm(core::FormRegistry &registry)
{
    // The class sits in an unnamed namespace, so other sources can reach it only through the
    // registry, under this name.
    core::registerFormClass<TfrmWXPaySysSet>(registry, QStringLiteral("TfrmWXPaySysSet"));
}

} // namespace tavro::links
