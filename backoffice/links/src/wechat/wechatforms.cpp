// The WeChat public-account settings dialog and its registration in the central service database.

#include "common/linkforms.h"
#include "tavro/platform/secretcolumns.h"
#include "common/logsafe.h"
#include "wechat/wechatwindows.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/core/rootform.h"
#include "tavro/core/wechatinfo.h"
#include "tavro/links/centraldb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace tavro::links {

namespace {

// Edits the single WXSysSet row: the public account's ID, five switches and two QR pictures.
// FormShow loads the row and keeps the client server and password in members that have no field on
// the dialog. A picture upload waits in m_pictures until the save. The save registers the account
// centrally first, then writes the local row and the pictures in one transaction; if that local
// write fails, restoreCentral makes the central row follow the rolled-back local one.
// RegisterWeChatForms at the end makes the dialog and the other WeChat windows known to the form
// registry.
class TfrmWeixinSys : public core::TfrmRootDialog {
public:
    // Builds widgets only and reads no data; the fields get their contents in FormShow.
    explicit TfrmWeixinSys(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setWindowTitle(u("微信参数接口设置"));
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        suidbWXNo = new QLineEdit(this);
        suidbWXNo->setObjectName(QStringLiteral("suidbWXNo"));
        form->addRow(u("微信公众ID："), suidbWXNo);
        form->addRow(QString(), HelpLink(this, "lbHelpWXNo", u("如何获取微信号？"), QStringLiteral("HelpWXNo")));
        layout->addLayout(form);
        suiDBUse2 = check("suiDBUse2", u("启用服务器二"));
        suiDBGuidShow = check("suiDBGuidShow", u("导航显示"));
        suiDBQryK = check("suiDBQryK", u("允许微信查库存"));
        suiDBQryS = check("suiDBQryS", u("允许微信查销售"));
        suiDBQryVIP = check("suiDBQryVIP", u("允许微信查会员"));
        for (QCheckBox *b : {suiDBUse2, suiDBGuidShow, suiDBQryK, suiDBQryS, suiDBQryVIP})
            layout->addWidget(b);
        auto *pictures = new QHBoxLayout;
        imgWX = picture(pictures, u("微信二维码"), "imgWX", "btWXBarCode");
        imgWeb = picture(pictures, u("网站二维码"), "imgWeb", "btWebBarCode");
        layout->addLayout(pictures);
        auto *help = new QHBoxLayout;
        for (const auto &[name, caption, key] : {std::tuple{"lbHelpWXBarCode", "如何获微信二维码？", "HelpWXBarCode"},
                                                 std::tuple{"lbHelpWebBarCode", "如何获网站二维码？", "HelpWebBarCode"},
                                                 std::tuple{"lbHelpMarketing", "如何利用微信网络营销？", "HelpMarketing"}})
            help->addWidget(HelpLink(this, name, u(caption), QLatin1String(key)));
        help->addStretch();
        layout->addLayout(help);
        suibtSave = LinkButton(this, "suibtSave", u("确定"));
        suibtCancel = LinkButton(this, "suibtCancel", u("取消"));
        AddLinkButtons(layout, {suibtSave, suibtCancel});
        connect(suibtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtSaveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    QLineEdit *suidbWXNo = nullptr;
    QCheckBox *suiDBUse2 = nullptr, *suiDBGuidShow = nullptr, *suiDBQryK = nullptr, *suiDBQryS = nullptr, *suiDBQryVIP = nullptr;
    QLabel *imgWX = nullptr, *imgWeb = nullptr;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr;

    // Returns with the dialog still open on an empty ID or a failed write, so the operator's input
    // and the chosen pictures stay for another try. Only a completed save closes it.
    void suibtSaveClick()
    {
        if (suidbWXNo->text().trimmed().isEmpty()) {
            ShowHintBox(u("微信公众ID不能为空！"));
            return;
        }
        Connection &c = core::DMFM().PADOConnetion1;
        const auto flag = [](QCheckBox *b) { return b->isChecked() ? 1 : 0; };
        // The central registration first, on its own connection: an unreachable central service
        // leaves the local settings as they were, and the account database is not held locked
        // while the central one is written. Registering again replaces the row; a local write
        // that fails then puts the central row back to what the local settings still say.
        CentralWeChatSettings s;
        s.wxNo = suidbWXNo->text().trimmed();
        // Server and password are the ones FormShow kept, so FormShow must have run before a save.
        // The database name comes from the current login and is not stored in WXSysSet.
        s.clientServer = m_clientServer;
        s.clientDbName = core::Login().CurrentDBName;
        s.clientPassword = m_clientPassword;
        s.qryK = flag(suiDBQryK);
        s.qryS = flag(suiDBQryS);
        s.qryVip = flag(suiDBQryVIP);
        // Read once and handed on, so that restoreCentral addresses the same choice of central
        // host as the registration it takes back.
        const bool secondHost = suiDBUse2->isChecked();
        try {
            RegisterCentralWeChatSettings(s, secondHost);
        } catch (const std::exception &e) {
            qWarning("WeChat settings not registered centrally: %s", FailureForLog(e).constData());
            ShowErrorBox(u("保存失败"));
            return;
        }
        c.begin();
        try {
            // The order must match both the SET list and the INSERT column list below, since the
            // eight values are bound by position and serve either statement. The password goes
            // through ScrambledSecret here and comes back through UnscrambleText in FormShow and
            // restoreCentral, so the three have to change together.
            const Params values{s.wxNo, m_clientServer, ScrambledSecret(QStringLiteral("WXSysSet"), QStringLiteral("ClientSAPSW"), m_clientPassword), flag(suiDBUse2),
                                flag(suiDBGuidShow), flag(suiDBQryK), flag(suiDBQryS), flag(suiDBQryVIP)};
            const QString set = QStringLiteral("WXNo=?, ClientServer=?, ClientSAPSW=?, Use2=?, GuidShow=?, QryK=?, QryS=?, QryVIP=?");
            // The UPDATE has no WHERE because the table is used as a single row. A count of 0 is
            // taken as "no row yet", as on the first save, and leads to the INSERT.
            if (c.exec(QStringLiteral("UPDATE WXSysSet SET ") + set, values) == 0)
                c.exec(QStringLiteral("INSERT INTO WXSysSet (WXNo, ClientServer, ClientSAPSW, Use2, GuidShow, QryK, QryS, QryVIP) "
                                      "VALUES (?,?,?,?,?,?,?,?)"),
                       values);
            // A picture box left empty keeps the stored picture.
            for (const auto &[box, column] : {std::pair{imgWX, QStringLiteral("WXBarCode")}, std::pair{imgWeb, QStringLiteral("WebBarCode")}})
                if (!m_pictures.value(box).isEmpty())
                    c.exec(QStringLiteral("UPDATE WXSysSet SET %1=?").arg(column), {m_pictures.value(box)});
            // Settings and pictures are committed together: a picture that cannot be written also
            // undoes the new field values.
            c.commit();
        } catch (const std::exception &e) {
            // The rollback has to come before restoreCentral, which reads the old settings over
            // this same connection.
            if (c.inTransaction())
                c.rollback();
            qWarning("WeChat settings not saved: %s", FailureForLog(e).constData());
            restoreCentral(s.wxNo, secondHost);
            RunGuarded([] { core::GetSystemWXInfo(); });
            ShowErrorBox(u("保存失败"));
            return;
        }
        core::GetSystemWXInfo();
        core::CloseForm(this);
    }

    // The central row of wxNo as the local settings have it: their values when they name the same
    // public account, none otherwise.
    void restoreCentral(const QString &wxNo, bool secondHost)
    {
        // Errors end here in the log, so the caller still goes on to tell the operator that the
        // save failed.
        try {
            // Example: the local row says "shopA" and the failed save tried "shopB". No row
            // matches "shopB", so its new central row is removed. Had the ID stayed "shopA", the
            // row would match and its old values would be registered again.
            const Dataset local = core::DMFM().PADOConnetion1.query(
                QStringLiteral("SELECT WXNo, ClientServer, ClientSAPSW, QryK, QryS, QryVIP FROM WXSysSet WHERE WXNo=? LIMIT 1"), {wxNo});
            if (local.isEmpty()) {
                // Key columns and values without any columns or rows: the central row of this ID
                // is deleted and nothing is put in its place.
                WriteCentralRows({CentralRows{QStringLiteral("WXSysSet"), {QStringLiteral("WXNo")}, {wxNo}, {}, {}}}, secondHost);
                return;
            }
            CentralWeChatSettings old;
            old.wxNo = wxNo;
            old.clientServer = local.text(QStringLiteral("ClientServer"));
            old.clientDbName = core::Login().CurrentDBName;
            old.clientPassword = UnscrambleText(local.text(QStringLiteral("ClientSAPSW")));
            old.qryK = local.toInt(QStringLiteral("QryK"));
            old.qryS = local.toInt(QStringLiteral("QryS"));
            old.qryVip = local.toInt(QStringLiteral("QryVIP"));
            RegisterCentralWeChatSettings(old, secondHost);
        } catch (const std::exception &e) {
            qWarning("WeChat central registration not taken back: %s", FailureForLog(e).constData());
        }
    }

    // "上传二维码": the chosen picture shows in its box and is stored by "确定", as JPEG.
    void uploadPicture(QLabel *box)
    {
        const QByteArray jpeg = AskPictureAsJpeg(this, u("上传二维码"));
        // Nothing chosen or no usable picture: an earlier choice for this box stays in place.
        if (jpeg.isEmpty())
            return;
        // A second upload to the same box replaces the first. The label is the key by which the
        // save finds the column to write.
        m_pictures.insert(box, jpeg);
        ShowStoredPicture(box, jpeg);
    }

protected:
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        RunGuarded([this] {
            const Dataset row = core::DMFM().PADOConnetion1.query(QStringLiteral("SELECT * FROM WXSysSet LIMIT 1"));
            // A row whose WXNo is empty counts as not set up for server, password and pictures,
            // yet the switches below are still read from it.
            if (row.isEmpty() || row.text(QStringLiteral("WXNo")).isEmpty()) {
                // No settings yet: the login's server and the administrator's password.
                m_clientServer = core::Login().ServerName;
                m_clientPassword = core::ReadServerSettings().password;
            } else {
                m_clientServer = row.text(QStringLiteral("ClientServer"));
                m_clientPassword = UnscrambleText(row.text(QStringLiteral("ClientSAPSW")));
                for (const auto &[box, column] : {std::pair{imgWX, QStringLiteral("WXBarCode")}, std::pair{imgWeb, QStringLiteral("WebBarCode")}})
                    ShowStoredPicture(box, row.value(column).toByteArray());
            }
            suidbWXNo->setText(row.isEmpty() ? QString() : row.text(QStringLiteral("WXNo")));
            // Only a stored 1 ticks the box; 0, another number or a missing row leaves it clear.
            // This is the counterpart of the 1 and 0 that the save writes.
            const auto set = [&](QCheckBox *b, const char *column) { b->setChecked(!row.isEmpty() && row.toInt(QLatin1String(column)) == 1); };
            set(suiDBUse2, "Use2");
            set(suiDBGuidShow, "GuidShow");
            set(suiDBQryK, "QryK");
            set(suiDBQryS, "QryS");
            set(suiDBQryVIP, "QryVIP");
        });
    }

private:
    QCheckBox *check(const char *name, const QString &caption)
    {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    }
    // Adds a captioned group with a picture label and its upload button to row. The returned label
    // is also what the button's handler passes to uploadPicture, so one handler serves both
    // pictures.
    QLabel *picture(QHBoxLayout *row, const QString &caption, const char *name, const char *button)
    {
        auto *group = new QGroupBox(caption, this);
        auto *l = new QVBoxLayout(group);
        auto *img = new QLabel(group);
        img->setObjectName(QLatin1String(name));
        // More than layout: ShowStoredPicture scales the picture to this minimum size.
        img->setMinimumSize(120, 120);
        l->addWidget(img);
        QPushButton *b = LinkButton(group, button, u("上传二维码"));
        l->addWidget(b);
        row->addWidget(group);
        connect(b, &QPushButton::clicked, this, [this, img] { RunGuarded([this, img] { uploadPicture(img); }); });
        return img;
    }

    // Set by FormShow from the stored row or, without settings, from the login; written back
    // unchanged by the save.
    QString m_clientServer;
    QString m_clientPassword;  // never shown
    // JPEG bytes chosen since the dialog was created, by picture box. Pictures loaded from the
    // database are not entered here, so a save without an upload leaves those columns alone.
    QHash<QLabel *, QByteArray> m_pictures;
};

} // namespace

// The dialog class is local to this source, so other code reaches it through the registry under
// its name. The remaining WeChat windows register through their own functions, which makes this
// the one call that covers them all.
void RegisterWeChatForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmWeixinSys>(registry, QStringLiteral("TfrmWeixinSys"));
    RegisterWeChatPayForm(registry);
    RegisterWeChatCampaignForms(registry);
    RegisterWeChatAutoReplyForms(registry);
    RegisterWeChatMessageForms(registry);
}

} // namespace tavro::links
