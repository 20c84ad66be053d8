// WeChat reply messages: the list, the message editor with its news articles, the article editor
// on the HTML editor, and the upload that publishes a saved message by FTP and replaces its
// central copy.

#include "common/linkforms.h"
#include "wechat/htmledit.h"
#include "wechat/wechatwindows.h"

#include "tavro/core/billno.h"
#include "tavro/core/printing.h"
#include "tavro/links/wxnews.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"
#include "tavro/widgets/guard.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tavro::links {

using namespace tavro::masterdata;

namespace {

// The position in this list plus one is the number stored in MsgType: "文本" is 1, "新闻" is 3, "语音"
// is 5. The type box, the panel order in ArrangeMessagePanels and the cases in CheckInputs rely on
// the same order, so a new type goes at the end and needs a change in each of them.
const QStringList &typeNames()
{
    static const QStringList names{u("文本"), u("图片"), u("新闻"), u("网址"), u("语音")};
    return names;
}
// Upper limit of articles in one message. The add button, editArticle and CheckInputs test against
// it, while the hint text shown by CheckInputs spells the 8 out and has to be changed along with
// it.
constexpr int kMaxArticles = 8;

// The label is handed to its parent, which deletes it. The minimum size keeps an empty frame
// visible before a picture is chosen.
QLabel *pictureBox(QWidget *parent, const char *name)
{
    auto *box = new QLabel(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumSize(160, 100);
    box->setFrameShape(QFrame::Box);
    return box;
}

// ============================================================================ article editor

class TfrmWXNewsEdit : public core::TfrmRootDialog {
public:
    // Builds the widgets and connects them, without loading an article: the caller sets the public
    // fields after construction and FormShow copies them into the widgets.
    explicit TfrmWXNewsEdit(const core::FormCreateArgs &args) : TfrmRootDialog(args)
    {
        setObjectName(QStringLiteral("frmWXNewsEdit"));
        setWindowTitle(u("新闻编辑"));
        setMinimumWidth(720);
        auto *layout = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        layout->addLayout(form);
        suidbTittle = new QLineEdit(this);
        suidbTittle->setObjectName(QStringLiteral("suidbTittle"));
        form->addRow(u("标题"), suidbTittle);
        suidbDescription = new QPlainTextEdit(this);
        suidbDescription->setObjectName(QStringLiteral("suidbDescription"));
        suidbDescription->setMaximumHeight(60);
        form->addRow(u("摘要"), suidbDescription);
        form->addRow(QString(), new QLabel(u("注意：摘要只有在单个新闻时才显示，多条新闻不显示"), this));

        HtmlEdit1 = new THtmlEdit(this);
        HtmlEdit1->setObjectName(QStringLiteral("HtmlEdit1"));
        auto *bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("tbEdit"));
        // Adds one toolbar button whose action runs under RunGuarded. The action's lambda takes
        // its own copy of run, because it is called long after this constructor has returned.
        const auto tool = [&](const char *name, const QString &caption, std::function<void()> run) {
            QAction *a = bar->addAction(caption);
            a->setObjectName(QLatin1String(name));
            connect(a, &QAction::triggered, this, [run] { RunGuarded(run); });
            return a;
        };
        // A cancelled colour dialog returns an invalid QColor; the isValid test then leaves the
        // text as it was.
        tool("tbForeColor", u("文字颜色"), [this] {
            const QColor c = QColorDialog::getColor(Qt::black, this);
            if (c.isValid())
                HtmlEdit1->HtmlFont()->SetColor(c);
        });
        tool("tbBackColor", u("背景颜色"), [this] {
            const QColor c = QColorDialog::getColor(Qt::white, this);
            if (c.isValid())
                HtmlEdit1->EditCommands()->BackColor(c);
        });
        // The lambdas below copy this pointer. Capturing the local by reference would leave them
        // with a dangling reference once the constructor ends.
        TEditCommands *cmd = HtmlEdit1->EditCommands();
        tool("tbBold", u("粗体"), [cmd] { cmd->Bold(); });
        tool("tbItalic", u("斜体"), [cmd] { cmd->Italic(); });
        tool("tbUnderline", u("下划线"), [cmd] { cmd->Underline(); });
        tool("tbJustifyLeft", u("左对齐"), [cmd] { cmd->JustifyLeft(); });
        tool("tbJustifyFull", u("两端对齐"), [cmd] { cmd->JustifyFull(); });
        tool("tbJustifyCenter", u("居中"), [cmd] { cmd->JustifyCenter(); });
        tool("tbJustifyRight", u("右对齐"), [cmd] { cmd->JustifyRight(); });
        tool("tbOrderedList", u("编号"), [cmd] { cmd->InsertOrderedList(); });
        tool("tbInsertImage", u("插入图片"), [this, cmd] {
            const QString file = core::AskOpenFileName(this, u("插入图片"), kWeChatPictureFilter);
            if (!file.isEmpty())
                cmd->InsertImage(file);
        });
        cbFontName = new QComboBox(this);
        cbFontName->setObjectName(QStringLiteral("cbFontName"));
        // On Windows a family name starting with @ is the variant for vertical writing, so those
        // are left out of the choice.
        for (const QString &family : QFontDatabase::families())
            if (!family.startsWith(QLatin1Char('@')))
                cbFontName->addItem(family);
        // Being editable lets the box show "宋体" even where that font is not installed and so not
        // among the items.
        cbFontName->setEditable(true);
        cbFontName->setCurrentText(u("宋体"));
        bar->addWidget(cbFontName);
        cbFontSize = new QComboBox(this);
        cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
        cbFontSize->addItems({u("一号"), u("二号"), u("三号"), u("四号"), u("五号"), u("六号"), u("七号")});
        // Preselects "三号". A change made by code does not emit activated, so no size command
        // reaches the editor until the user picks an entry.
        cbFontSize->setCurrentIndex(2);
        bar->addWidget(cbFontSize);
        connect(cbFontName, &QComboBox::textActivated, this, [this](const QString &name) { HtmlEdit1->HtmlFont()->SetFontName(name); });
        // The item index is the size sent: "一号" (0) falls back to 3, "七号" gives 6.
        connect(cbFontSize, &QComboBox::activated, this, [this](int index) { HtmlEdit1->HtmlFont()->SetFontSize(index); });
        layout->addWidget(bar);
        layout->addWidget(HtmlEdit1, 1);

        auto *cover = new QHBoxLayout;
        imgCover = pictureBox(this, "imgCover");
        cover->addWidget(new QLabel(u("封面"), this));
        cover->addWidget(imgCover);
        btCover = LinkButton(this, "btCover", u("上传封面"));
        cover->addWidget(btCover);
        cover->addWidget(new QLabel(u("大图片建议尺寸：720像素 * 400像素"), this));
        cover->addStretch();
        layout->addLayout(cover);
        connect(btCover, &QPushButton::clicked, this, [this] { RunGuarded([this] { btCoverClick(); }); });

        suibtSave = LinkButton(this, "suibtSave", u("保存[F5]"));
        suibtCancel = LinkButton(this, "suibtCancel", u("取消[Esc]"));
        AddLinkButtons(layout, {suibtSave, suibtCancel});
        connect(suibtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { suibtSaveClick(); }); });
        connect(suibtCancel, &QPushButton::clicked, this, [this] { core::CloseForm(this); });
    }

    // Handed over by the message editor (mode 2) and read back after a save.
    int intEdit = 1;
    // varText is the article body as HTML. strMemo is the cover's file extension with its dot,
    // such as ".jpg", and is appended as it stands to the published file name.
    QString strTittle, strDes, varText, strMemo;
    QByteArray varPicture;
    // Tells the caller whether to read the fields back. It stays false when the form is cancelled
    // or closed, and the caller then drops the edit.
    bool blnOKSave = false;

    QLineEdit *suidbTittle = nullptr;
    QPlainTextEdit *suidbDescription = nullptr;
    THtmlEdit *HtmlEdit1 = nullptr;
    QComboBox *cbFontName = nullptr, *cbFontSize = nullptr;
    QLabel *imgCover = nullptr;
    QPushButton *btCover = nullptr, *suibtSave = nullptr, *suibtCancel = nullptr;

    // An empty result from the picture dialog keeps the cover chosen before. Otherwise the bytes
    // and the extension are replaced together, because publishing takes the file content from one
    // and the file name from the other.
    void btCoverClick()
    {
        QString file;
        const QByteArray jpeg = AskPictureAsJpeg(this, u("上传封面"), &file);
        if (jpeg.isEmpty())
            return;
        varPicture = jpeg;
        strMemo = QLatin1Char('.') + QFileInfo(file).suffix();
        ShowStoredPicture(imgCover, varPicture);
    }

    // Checks title, body and cover in that order and stops at the first one missing with the form
    // still open. The fields are written after all three have passed, so a refused save leaves the
    // values handed over by the caller unchanged.
    void suibtSaveClick()
    {
        if (suidbTittle->text().trimmed().isEmpty()) {
            ShowHintBox(u("标题不能为空"));
            suidbTittle->setFocus();
            return;
        }
        if (HtmlEdit1->Text().trimmed().isEmpty()) {
            ShowHintBox(u("正文不能为空"));
            HtmlEdit1->setFocus();
            return;
        }
        if (varPicture.isEmpty()) {
            ShowHintBox(u("请选择封面图片"));
            return;
        }
        strTittle = suidbTittle->text().trimmed();
        strDes = suidbDescription->toPlainText();
        varText = HtmlEdit1->Html();
        // Set before the form closes, as the caller tests it as soon as the modal call returns.
        blnOKSave = true;
        core::CloseForm(this);
    }

protected:
    // Clears the save flag on each showing, so an earlier save cannot be mistaken for a new one.
    // In mode 1 it stops there and the widgets stay empty; in mode 2 the caller's values are
    // loaded.
    void FormShow() override
    {
        TfrmRootDialog::FormShow();
        blnOKSave = false;
        if (intEdit != 2)
            return;
        suidbTittle->setText(strTittle);
        suidbDescription->setPlainText(strDes);
        if (!varText.isEmpty())
            HtmlEdit1->setHtmlText(varText);
        ShowStoredPicture(imgCover, varPicture);
    }
    // Enter, the arrows, Esc and F5 belong to the body editor here.
    bool FormKeyDown(QKeyEvent *) override { return false; }
};

// ============================================================================ upload

// A news article as stored locally.
struct StoredArticle {
    NewsArticle article;
    QString msgId;
};

// Publishes one message by its number. It reads the message and its articles back from the
// database instead of from the form, so the save has to be finished before run is called.
class Upload {
public:
    Upload(const QString &msgId, QWidget *parent) : m_msgId(msgId), m_parent(parent) {}

    // Publishes the saved message; failures are shown here and leave what was done.
    void run()
    {
        // The range 0 to 0 gives a busy bar without a percentage, and the empty button text leaves
        // out the cancel button, since nothing in publish looks for a cancel.
        QProgressDialog busy(u("正在上传数据到服务器......"), QString(), 0, 0, m_parent);
        busy.setObjectName(QStringLiteral("frmMsg"));
        busy.setMinimumDuration(0);
        busy.show();
        // Lets the dialog paint itself now: publish blocks this thread, and the window would
        // otherwise stay blank until the transfer is over.
        QCoreApplication::processEvents();
        try {
            publish();
        } catch (const std::exception &e) {
            // A UserError carries its text as a QString. Other exceptions have only the bytes of
            // what(), which are read in the local encoding.
            const auto *user = dynamic_cast<const UserError *>(&e);
            ShowMessageBox(u("上传出错！原因：") + (user ? user->text() : QString::fromLocal8Bit(e.what())), u("错误"), QMessageBox::Critical);
        }
        busy.close();
    }

private:
    Connection &conn() { return SharedConnection(); }

    // Files go up first, then the new addresses are stored locally, and the central copy is
    // replaced last. A failed transfer throws before the central step, so the central rows are not
    // pointed at files that did not arrive.
    void publish()
    {
        const Dataset msg = conn().query(QStringLiteral("SELECT * FROM WXMsgData WHERE MsgID=?"), Params{m_msgId});
        if (msg.isEmpty())
            throw UserError(u("消息不存在：") + m_msgId);
        const UploadSite site = ReadUploadSiteParams(core::Login().ConfigIniPath);
        // The server folder uses the account stored in the message, the central keys use the
        // current account. IniSaveBase writes the current account into the message right before
        // saving, so the two agree when the upload follows a save.
        const QString wxNo = msg.text(QStringLiteral("WXNo"));
        const QString folder = core::tempDir();
        ReplyMessage m;
        m.wxNo = CurrentWXNo();
        m.msgId = m_msgId;
        m.msgType = msg.toInt(QStringLiteral("MsgType"));
        m.text = msg.text(QStringLiteral("MTetx"));
        m.linkUrl = msg.text(QStringLiteral("MUrl"));
        m.title = msg.text(QStringLiteral("Tittle"));
        m.url = msg.text(QStringLiteral("URL"));
        m.subscribe = msg.toInt(QStringLiteral("Subscribe"));
        // Memo holds the extension with its dot, written when the picture or voice file was
        // chosen.
        const QString ext = msg.text(QStringLiteral("Memo"));
        // Picture and voice messages consist of one file. With message number M12, extension
        // ".mp3" and title "hello.mp3", the voice is written to hello.mp3 in the temporary folder
        // and uploaded as M12.mp3.
        if (m.msgType == 2 || m.msgType == 5) {
            // A voice file keeps its own name locally; both publish as message number + extension.
            const QString local = QDir(folder).filePath(m.msgType == 2 ? m_msgId + ext : QFileInfo(m.title).fileName());
            writeFile(local, msg.value(m.msgType == 2 ? QStringLiteral("MPicture") : QStringLiteral("MMusic")).toByteArray());
            UploadFileToSite(site, wxNo, m_msgId + ext, local);
            m.url = PublicAddress(site, wxNo, m_msgId + ext);
            // m.url was set just above, so the central row written at the end gets the same new
            // address as the local one.
            conn().exec(QStringLiteral("UPDATE WXMsgData SET URL=? WHERE MsgID=?"), Params{m.url, m_msgId});
        }
        QList<NewsArticle> articles;
        QList<PublishedArticle> published;
        // For the other types both lists stay empty, and the central step is then given no article
        // rows.
        if (m.msgType == 3) {
            const Dataset rows = conn().query(QStringLiteral("SELECT * FROM WXNews WHERE MsgID=? ORDER BY NewsNO"), Params{m_msgId});
            // The values follow the member order of NewsArticle: number, title, description, body,
            // cover, cover extension. Two neighbouring texts swapped here would still compile.
            for (int r = 0; r < rows.rowCount(); ++r)
                articles << NewsArticle{rows.value(r, QStringLiteral("NewsNO")).toString(), rows.value(r, QStringLiteral("Tittle")).toString(),
                                        rows.value(r, QStringLiteral("Description")).toString(),
                                        rows.value(r, QStringLiteral("NewsContent")).toString(),
                                        rows.value(r, QStringLiteral("Picture")).toByteArray(), rows.value(r, QStringLiteral("Memo")).toString()};
            // Returns one entry per article in the same order, or throws. The loop below and the
            // central write depend on that to pair article and address by index.
            published = PublishNewsArticles(site, wxNo, m_msgId, articles, folder);
            // Opened after the uploads, so the transaction is not held during slow transfers, and
            // the cover addresses of all articles are committed together. Description gets back
            // the value just read; PicUrl is empty for an article without a cover.
            Transaction t(conn());
            for (int i = 0; i < published.size(); ++i)
                conn().exec(QStringLiteral("UPDATE WXNews SET Description=?, PicUrl=? WHERE NewsNO=? AND MsgID=?"),
                            Params{articles.at(i).description, published.at(i).coverUrl, articles.at(i).newsNo, m_msgId});
            t.commit();
        }
        ReplaceCentralReplyMessage(m, articles, published, core::Login().UseSecondCentralServer);
    }

    // Overwrites a file left by an earlier run. A short write counts as failure, and the file is
    // closed on return, which flushes it before the upload opens it by name.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw UserError(u("无法写入文件：") + path);
    }

    QString m_msgId;
    QWidget *m_parent = nullptr;
};

// ============================================================================ message editor

class TfrmWXMsgDataEdit : public TfrmMasterEdit {
public:
    // Creates the panels for all five types at once. ArrangeMessagePanels later shows the one that
    // fits, so a widget and its binding exist even while its type is not selected.
    explicit TfrmWXMsgDataEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmWXMsgDataEdit", u("微信回复消息资料编辑"))
    {
        QFormLayout *h = header();
        QWidget *body = h->parentWidget();
        suidbMsgName = textBox(h, "suidbMsgName", u("名称"), "MsgName");
        suidbMsgType = new QComboBox(body);
        suidbMsgType->setObjectName(QStringLiteral("suidbMsgType"));
        suidbMsgType->addItems(typeNames());
        h->addRow(u("类型"), suidbMsgType);
        // activated is emitted for a choice by the user and not for setCurrentIndex, so opening a
        // record does not write MsgType. The item index is one less than the type: "新闻" is item 2
        // and stores 3.
        connect(suidbMsgType, &QComboBox::activated, this, [this](int index) {
            setField(QStringLiteral("MsgType"), index + 1);
            RunGuarded([this] { ArrangeMessagePanels(); });
        });
        suichkSubscribe = new QCheckBox(u("被关注后自动回复该条"), body);
        suichkSubscribe->setObjectName(QStringLiteral("suichkSubscribe"));
        h->addRow(QString(), suichkSubscribe);
        dsBaseInfo->bind(suichkSubscribe, QStringLiteral("Subscribe"), 1, 0);
        // clicked is not emitted by setChecked, so unticking the box from code does not run the
        // check for other messages again.
        connect(suichkSubscribe, &QCheckBox::clicked, this, [this](bool on) { RunGuarded([this, on] { suichkSubscribeClick(on); }); });

        // 文本
        pnlText = panel(h, "pnlText", u("文本"));
        suidbMTetx = new QPlainTextEdit(pnlText);
        suidbMTetx->setObjectName(QStringLiteral("suidbMTetx"));
        pnlText->layout()->addWidget(suidbMTetx);
        dsBaseInfo->bind(suidbMTetx, QStringLiteral("MTetx"));
        // 图片
        pnlPicture = panel(h, "pnlPicture", u("图片"));
        auto *pf = new QFormLayout;
        // The cast holds because panel gives each group box a QVBoxLayout; a different layout
        // there would break it and the same casts further down.
        static_cast<QVBoxLayout *>(pnlPicture->layout())->addLayout(pf);
        suidbTittle = new QLineEdit(pnlPicture);
        suidbTittle->setObjectName(QStringLiteral("suidbTittle"));
        pf->addRow(u("标题"), suidbTittle);
        // Tittle serves two types: here it is the picture's title, for a voice message it is the
        // name of the chosen file.
        dsBaseInfo->bind(suidbTittle, QStringLiteral("Tittle"));
        imgPicture = pictureBox(pnlPicture, "imgPicture");
        btPicture = LinkButton(pnlPicture, "btPicture", u("上传图片"));
        pf->addRow(imgPicture, btPicture);
        pf->addRow(QString(), new QLabel(u("图片限制 2M"), pnlPicture));
        lblPictureUrl = linkLabel(pf, pnlPicture, "lblPictureUrl", u("图片链接"));
        connect(btPicture, &QPushButton::clicked, this, [this] { RunGuarded([this] { btPictureClick(); }); });
        // 新闻
        pnlNews = panel(h, "pnlNews", u("新闻"));
        dbgNews = new QTableWidget(0, 3, pnlNews);
        dbgNews->setObjectName(QStringLiteral("dbgNews"));
        dbgNews->setHorizontalHeaderLabels({u("标题"), u("图片链接"), u("图文消息跳转链接")});
        dbgNews->setEditTriggers(QAbstractItemView::NoEditTriggers);
        dbgNews->setSelectionBehavior(QAbstractItemView::SelectRows);
        dbgNews->horizontalHeader()->setStretchLastSection(true);
        pnlNews->layout()->addWidget(dbgNews);
        auto *newsButtons = new QHBoxLayout;
        btNewsAdd = LinkButton(pnlNews, "btNewsAdd", u("新增"));
        btNewsEdit = LinkButton(pnlNews, "btNewsEdit", u("修改"));
        imgCover = pictureBox(pnlNews, "imgCover");
        newsButtons->addWidget(btNewsAdd);
        newsButtons->addWidget(btNewsEdit);
        newsButtons->addStretch();
        newsButtons->addWidget(imgCover);
        static_cast<QVBoxLayout *>(pnlNews->layout())->addLayout(newsButtons);
        connect(btNewsAdd, &QPushButton::clicked, this, [this] { RunGuarded([this] { editArticle(1); }); });
        connect(btNewsEdit, &QPushButton::clicked, this, [this] { RunGuarded([this] { editArticle(2); }); });
        // Only the row of the signal's arguments is taken. It is -1 when no cell is current, and
        // the table may briefly show more rows than dtsNews holds after another record is opened;
        // both cases clear the cover.
        connect(dbgNews, &QTableWidget::currentCellChanged, this, [this](int row) {
            ShowStoredPicture(imgCover, row >= 0 && row < dtsNews.rowCount() ? dtsNews.value(row, QStringLiteral("Picture")).toByteArray() : QByteArray());
        });
        // 网址
        pnlLink = panel(h, "pnlLink", u("网址"));
        auto *lf = new QFormLayout;
        static_cast<QVBoxLayout *>(pnlLink->layout())->addLayout(lf);
        suidbMUrl = new QLineEdit(pnlLink);
        suidbMUrl->setObjectName(QStringLiteral("suidbMUrl"));
        lf->addRow(u("网址"), suidbMUrl);
        dsBaseInfo->bind(suidbMUrl, QStringLiteral("MUrl"));
        // 语音
        pnlVoice = panel(h, "pnlVoice", u("语音"));
        auto *vf = new QFormLayout;
        static_cast<QVBoxLayout *>(pnlVoice->layout())->addLayout(vf);
        suidbVoiceName = new QLineEdit(pnlVoice);
        suidbVoiceName->setObjectName(QStringLiteral("suidbVoiceName"));
        // The name comes from the file picked in btVoiceClick. It doubles as the local file name
        // for playing and uploading, so it is not open to typing.
        suidbVoiceName->setReadOnly(true);
        vf->addRow(u("语音名称"), suidbVoiceName);
        btVoice = LinkButton(pnlVoice, "btVoice", u("上传语音"));
        btPlay = LinkButton(pnlVoice, "btPlay", u("点击播放"));
        auto *vb = new QHBoxLayout;
        vb->addWidget(btVoice);
        vb->addWidget(btPlay);
        vb->addStretch();
        vf->addRow(QString(), vb);
        vf->addRow(QString(), new QLabel(u(" 语音大小限制：5M，长度限制：60s 格式限制：mp3, wma, wav, amr"), pnlVoice));
        lblVoiceUrl = linkLabel(vf, pnlVoice, "lblVoiceUrl", u("语音链接"));
        connect(btVoice, &QPushButton::clicked, this, [this] { RunGuarded([this] { btVoiceClick(); }); });
        connect(btPlay, &QPushButton::clicked, this, [this] { RunGuarded([this] { btPlayClick(); }); });
        // A kept copy would carry the articles of the message just saved over to the next one.
        suichkContinue->hide();
    }

    QLineEdit *suidbMsgName = nullptr, *suidbTittle = nullptr, *suidbMUrl = nullptr, *suidbVoiceName = nullptr;
    QComboBox *suidbMsgType = nullptr;
    QCheckBox *suichkSubscribe = nullptr;
    QPlainTextEdit *suidbMTetx = nullptr;
    QGroupBox *pnlText = nullptr, *pnlPicture = nullptr, *pnlNews = nullptr, *pnlLink = nullptr, *pnlVoice = nullptr;
    QLabel *imgPicture = nullptr, *imgCover = nullptr, *lblPictureUrl = nullptr, *lblVoiceUrl = nullptr;
    QPushButton *btPicture = nullptr, *btNewsAdd = nullptr, *btNewsEdit = nullptr, *btVoice = nullptr, *btPlay = nullptr;
    QTableWidget *dbgNews = nullptr;
    // The articles being edited, held in memory until the message is saved. A dataset without
    // fields means they have not been loaded for this record yet.
    Dataset dtsNews;

    // Taken from the box and not from the MsgType field; the two are kept in step by the activated
    // handler and by Opened.
    int msgType() const { return suidbMsgType->currentIndex() + 1; }

    // Shows the panel of the selected type and refreshes what is not bound to a field: links,
    // picture, articles and voice name. It runs when a record is opened and each time the user
    // changes the type.
    void ArrangeMessagePanels()
    {
        const int type = msgType();
        const QList<QGroupBox *> panels{pnlText, pnlPicture, pnlNews, pnlLink, pnlVoice};
        for (int i = 0; i < panels.size(); ++i)
            panels.at(i)->setVisible(i + 1 == type);
        // Both link labels show the same URL field, of which one is visible at a time. The address
        // is escaped because it is placed inside markup, where an & or a quote would break the
        // link; the one arg call fills both places.
        const QString url = text(QStringLiteral("URL"));
        for (QLabel *l : {lblPictureUrl, lblVoiceUrl})
            l->setText(url.isEmpty() ? QString() : QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
        if (type == 2)
            ShowStoredPicture(imgPicture, dtsBaseInfo.isEmpty() ? QByteArray() : dtsBaseInfo.value(QStringLiteral("MPicture")).toByteArray());
        if (type == 3) {
            // The query runs once per opened record. Switching to another type and back finds the
            // fields present and keeps articles that were added but not yet saved.
            if (dtsNews.fieldCount() == 0)
                dtsNews = SharedConnection().query(QStringLiteral("SELECT * FROM WXNews WHERE MsgID=? ORDER BY NewsNO"), Params{text(QStringLiteral("MsgID"))});
            showArticles();
        }
        suidbVoiceName->setText(text(QStringLiteral("Tittle")));
    }

protected:
    // Turns the preset type name into its number: "语音" is at position 4 and gives 5. An empty or
    // unknown name gives -1 from indexOf and falls back to 1, plain text.
    void NewRecord() override
    {
        const int picked = typeNames().indexOf(strTypeNameValue);
        setField(QStringLiteral("MsgType"), picked < 0 ? 1 : picked + 1);
        setField(QStringLiteral("Subscribe"), 0);
    }
    void Opened() override
    {
        // Drops the articles of the record shown before. Without it ArrangeMessagePanels would see
        // loaded fields and keep showing them for this message.
        dtsNews = Dataset();
        // Keeps the item index inside the five entries: a stored 0 is shown as type 1, a stored 6
        // as type 5. The field itself is not changed here.
        const int type = qBound(1, dtsBaseInfo.isEmpty() ? 1 : dtsBaseInfo.toInt(QStringLiteral("MsgType")), 5);
        suidbMsgType->setCurrentIndex(type - 1);
        // Mode 3 shows the record without letting it be changed, so the type box, the two file
        // buttons and, in showArticles, the article buttons are disabled.
        suidbMsgType->setEnabled(intEdit != 3);
        for (QPushButton *b : {btPicture, btVoice})
            b->setEnabled(intEdit != 3);
        ArrangeMessagePanels();
    }
    // Checks the name, then what the selected type needs, then the account. Values left in the
    // panels of other types are not looked at, so they do not block a save after the type was
    // changed.
    bool CheckInputs() override
    {
        // Returns false so that a failed check can show its message, move the focus and leave in
        // one statement. A null focus is for an error that no field of this form can cure.
        const auto hint = [](QWidget *focus, const char *text) {
            ShowHintBox(u(text));
            if (focus)
                focus->setFocus();
            return false;
        };
        if (!Require(suidbMsgName, u("名称不能为空")))
            return false;
        switch (msgType()) {
        case 1:
            if (suidbMTetx->toPlainText().trimmed().isEmpty())
                return hint(suidbMTetx, "文本内容不能为空");
            break;
        case 2:
            if (suidbTittle->text().trimmed().isEmpty())
                return hint(suidbTittle, "标题不能为空");
            if (dtsBaseInfo.value(QStringLiteral("MPicture")).toByteArray().isEmpty())
                return hint(btPicture, "请上传图片");
            break;
        case 3:
            // Accepts 1 to 8 articles. The rows counted are those in memory, including new ones
            // not yet in the database.
            if (dtsNews.rowCount() < 1 || dtsNews.rowCount() > kMaxArticles)
                return hint(btNewsAdd, "请新增新闻内容并记录数不能大于8条");
            break;
        case 4:
            if (suidbMUrl->text().trimmed().isEmpty())
                return hint(suidbMUrl, "网址不能为空");
            break;
        case 5:
            if (dtsBaseInfo.value(QStringLiteral("MMusic")).toByteArray().isEmpty())
                return hint(btVoice, "请上传语音");
            break;
        }
        if (CurrentWXNo().isEmpty())
            return hint(nullptr, "请在微信公众接口中设置微信公众ID！");
        return true;
    }
    QWidget *SaveFailedFocus() const override { return suidbMsgName; }

    // The message and its articles in one transaction; the upload after it, on its own: its
    // failures are reported by it and leave the saved message as it is.
    void IniSaveBase() override
    {
        // Has to come before the base save: the message row is stored with this account, and
        // SaveNewsRows copies the same field into each article.
        setField(QStringLiteral("WXNo"), CurrentWXNo());
        TfrmMasterEdit::IniSaveBase();
        // Asked after the base save has returned, because the upload reads the stored rows.
        if (AskYesNo(u("保存成功，是否需要上传到服务器以便正常回复？"), u("询问"), QMessageBox::Question))
            Upload(text(QStringLiteral("MsgID")), this).run();
    }
    // Writes the articles over the connection passed in, which puts them in the message's own
    // transaction. For types other than 3 the WXNews table is left alone.
    void AfterRowSaved(Connection &conn, bool wasNew) override
    {
        TfrmMasterEdit::AfterRowSaved(conn, wasNew);
        if (msgType() == 3)
            SaveNewsRows(conn);
    }

private:
    // Every article of the message renumbered above the highest number in use.
    void SaveNewsRows(Connection &conn)
    {
        // With 40 as the highest number in the table and three articles, they become 41, 42 and 43
        // in their current order. Saving the same message again gives 44 to 46, so article
        // numbers, and the published file names built from them, change with each save.
        const qint64 base = MaxIntInTable(conn, QStringLiteral("WXNews"), QStringLiteral("NewsNO")) + 1;
        for (int i = 0; i < dtsNews.rowCount(); ++i) {
            // setValue works on the current row, so each row is made current first and posted
            // before the next one.
            dtsNews.moveTo(i);
            dtsNews.setValue(QStringLiteral("MsgID"), text(QStringLiteral("MsgID")));
            dtsNews.setValue(QStringLiteral("WXNo"), text(QStringLiteral("WXNo")));
            dtsNews.setValue(QStringLiteral("NewsNO"), QString::number(base + i));
            dtsNews.post();
        }
        // Sends the posted changes to the table in one go, with NewsNO as the key; by now the
        // temporary "new" numbers have been replaced.
        dtsNews.applyChanges(conn, QStringLiteral("WXNews"), {QStringLiteral("NewsNO")});
    }

    // Redraws the table from dtsNews and sets the buttons to match: adding stops at the article
    // limit, changing needs at least one article.
    void showArticles()
    {
        dbgNews->setRowCount(dtsNews.rowCount());
        for (int r = 0; r < dtsNews.rowCount(); ++r) {
            int c = 0;
            // The order matches the three column headings: title, picture link, jump link.
            for (const char *f : {"Tittle", "PicUrl", "URL"})
                dbgNews->setItem(r, c++, new QTableWidgetItem(dtsNews.value(r, QLatin1String(f)).toString()));
        }
        const bool editable = intEdit != 3;
        btNewsAdd->setEnabled(editable && dtsNews.rowCount() < kMaxArticles);
        btNewsEdit->setEnabled(editable && dtsNews.rowCount() > 0);
    }

    // "新增" (mode 1) or "修改" (mode 2) of the current article through the article editor.
    void editArticle(int mode)
    {
        // Without a selected row the first article is taken. In an empty list that row 0 is not
        // below the count of 0, so mode 2 returns at the next test.
        const int row = dbgNews->currentRow() < 0 ? 0 : dbgNews->currentRow();
        if ((mode == 1 && dtsNews.rowCount() >= kMaxArticles) || (mode == 2 && row >= dtsNews.rowCount()))
            return;
        core::FormCreateArgs args;
        args.owner = this;
        // Lives on the stack for the whole method, because its fields are read after the modal
        // call has returned.
        TfrmWXNewsEdit editor(args);
        editor.intEdit = mode;
        if (mode == 2) {
            editor.strTittle = dtsNews.value(row, QStringLiteral("Tittle")).toString();
            editor.strDes = dtsNews.value(row, QStringLiteral("Description")).toString();
            editor.varText = dtsNews.value(row, QStringLiteral("NewsContent")).toString();
            editor.varPicture = dtsNews.value(row, QStringLiteral("Picture")).toByteArray();
            editor.strMemo = dtsNews.value(row, QStringLiteral("Memo")).toString();
        }
        core::ShowModalForm(&editor);
        if (!editor.blnOKSave)
            return;
        if (mode == 1) {
            // The row count already includes the appended row, so the third article gets "new3".
            dtsNews.append();
            // A number of its own until the save renumbers the message's articles.
            dtsNews.setValue(QStringLiteral("NewsNO"), QStringLiteral("new") + QString::number(dtsNews.rowCount()));
        } else {
            // Makes the edited article the current row, as append does for a new one; the setValue
            // calls below then serve both modes.
            dtsNews.moveTo(row);
        }
        dtsNews.setValue(QStringLiteral("Tittle"), editor.strTittle);
        dtsNews.setValue(QStringLiteral("Description"), editor.strDes);
        dtsNews.setValue(QStringLiteral("NewsContent"), editor.varText);
        dtsNews.setValue(QStringLiteral("Picture"), editor.varPicture);
        dtsNews.setValue(QStringLiteral("Memo"), editor.strMemo);
        dtsNews.post();
        showArticles();
        dbgNews->setCurrentCell(mode == 1 ? dtsNews.rowCount() - 1 : row, 0);
    }

    // Looks for another message already marked as the automatic reply and, if there is one, takes
    // the tick back. The message's own number is left out of the search, so ticking it again does
    // not collide with itself. Unticking needs no check.
    void suichkSubscribeClick(bool on)
    {
        if (!on)
            return;
        const Dataset other = SharedConnection().query(
            QStringLiteral("SELECT WXNo FROM WXMsgData WHERE MsgID<>? AND COALESCE(Subscribe,0)=1"),
            Params{text(QStringLiteral("MsgID")).isEmpty() ? QStringLiteral("") : text(QStringLiteral("MsgID"))});  // '' for a new one: NULL compares with no row
        if (other.isEmpty())
            return;
        ShowHintBox(u("已经有一条消息是被关注后自动回复的，关注事件只能回复一条消息，请检查其他消息是否已设置。"));
        // The blocker keeps setChecked from signalling, so the field does not follow the box by
        // itself and is set to 0 explicitly below.
        const QSignalBlocker quiet(suichkSubscribe);
        suichkSubscribe->setChecked(false);
        setField(QStringLiteral("Subscribe"), 0);
    }

    // Picture bytes and extension are stored together in the record, where publish later reads
    // them. Nothing is uploaded here, and an empty result keeps the old picture.
    void btPictureClick()
    {
        QString file;
        const QByteArray jpeg = AskPictureAsJpeg(this, u("上传图片"), &file);
        if (jpeg.isEmpty())
            return;
        setField(QStringLiteral("MPicture"), jpeg);
        setField(QStringLiteral("Memo"), QLatin1Char('.') + QFileInfo(file).suffix());
        ShowStoredPicture(imgPicture, dtsBaseInfo.value(QStringLiteral("MPicture")).toByteArray());
    }

    // Loads the whole file into the record, together with its name and its extension: "hello.mp3"
    // puts "hello.mp3" into Tittle and ".mp3" into Memo. An unreadable file leaves the record
    // unchanged.
    void btVoiceClick()
    {
        const QString file = core::AskOpenFileName(this, u("上传语音"), QStringLiteral("All (*.mp3 *.wav *.amr *.wma);;mp3 (*.mp3);;wma (*.wma);;wav (*.wav);;amr (*.amr)"));
        if (file.isEmpty())
            return;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            ShowHintBox(u("无法读取文件：") + file);
            return;
        }
        setField(QStringLiteral("MMusic"), f.readAll());
        setField(QStringLiteral("Tittle"), QFileInfo(file).fileName());
        setField(QStringLiteral("Memo"), QLatin1Char('.') + QFileInfo(file).suffix());
        // The name box is not bound to the record, so it is filled by hand.
        suidbVoiceName->setText(QFileInfo(file).fileName());
    }

    // Plays the voice held in the record, so a file just chosen can be heard before saving. It
    // does nothing without bytes or name; fileName drops any folder from the title so the copy
    // lands in the temporary folder.
    void btPlayClick()
    {
        const QByteArray bytes = dtsBaseInfo.isEmpty() ? QByteArray() : dtsBaseInfo.value(QStringLiteral("MMusic")).toByteArray();
        const QString name = QFileInfo(text(QStringLiteral("Tittle"))).fileName();
        if (bytes.isEmpty() || name.isEmpty())
            return;
        const QString path = QDir(core::tempDir()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            ShowHintBox(u("无法写入文件：") + path);
            return;
        }
        // Closing flushes the bytes before the system's player opens the file; left to the end of
        // the method, it could start on an incomplete one.
        f.close();
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    // The layout made with new installs itself on the box, which then owns it. addRow with a
    // single widget lets the box span both columns of the form.
    QGroupBox *panel(QFormLayout *form, const char *name, const QString &caption)
    {
        auto *box = new QGroupBox(caption, form->parentWidget());
        box->setObjectName(QLatin1String(name));
        new QVBoxLayout(box);
        form->addRow(box);
        return box;
    }
    static QLabel *linkLabel(QFormLayout *form, QWidget *parent, const char *name, const QString &caption)
    {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        // Lets Qt open the address on a click, without a handler here. The text is set by
        // ArrangeMessagePanels.
        l->setOpenExternalLinks(true);
        form->addRow(caption, l);
        return l;
    }
};

// ============================================================================ list

class TfrmWXMsgData : public TfrmMasterList {
public:
    TfrmWXMsgData(const ListDesc &desc, const core::FormCreateArgs &args) : TfrmMasterList(desc, args)
    {
        auto *splitter = new QSplitter(this);
        tvMsgType = new QTreeWidget(splitter);
        tvMsgType->setObjectName(QStringLiteral("tvMsgType"));
        tvMsgType->setHeaderHidden(true);
        auto *root = new QTreeWidgetItem(tvMsgType, {u("回复类型")});
        // These names are compared with the texts of the CASE in tvMsgTypeClick and looked up in
        // typeNames by NewRecord, so they must be spelled the same in all three places.
        for (const char *child : {"文本", "新闻", "语音"})
            new QTreeWidgetItem(root, {u(child)});
        tvMsgType->expandAll();
        // The splitter must take the grid's place while the grid is still in the layout. Moving
        // the grid into the splitter first would remove it from the layout, and replaceWidget
        // would find nothing to replace.
        layout()->replaceWidget(dbgBaseInfo, splitter);
        splitter->addWidget(dbgBaseInfo);
        // Index 1 is the grid, which takes the extra width when the window grows while the tree
        // keeps its own.
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({150, 650});
        connect(tvMsgType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { RunGuarded([this, node] { tvMsgTypeClick(node); }); });
    }

    QTreeWidget *tvMsgType = nullptr;

    // A type node filters the list, the root shows all messages. The CASE turns the stored number
    // into a name, so clicking "新闻" keeps the rows with MsgType 3; a missing type counts as 0 and
    // becomes "未知".
    void tvMsgTypeClick(QTreeWidgetItem *node)
    {
        if (!node)
            return;
        strWhere = node->parent() ? QStringLiteral(" (CASE COALESCE(MsgType,0) WHEN 1 THEN '文本' WHEN 2 THEN '图片' WHEN 3 THEN '新闻' "
                                                   "WHEN 4 THEN '网址' WHEN 5 THEN '语音' WHEN 6 THEN '视频' ELSE '未知' END)=")
                                        + sql::quote(node->text(0))
                                  : QStringLiteral("1=1");
        OpenRows(strWhere);
    }

    // A new message starts with the type selected in the tree.
    void bAddExecute() override
    {
        QTreeWidgetItem *node = tvMsgType->currentItem();
        // The root node is no type, so it starts a text message just as no selection does. The
        // name is set for the base call and cleared after it, so that it does not carry over to a
        // later use of the editor.
        strBTypeNameValue = node && node->parent() ? node->text(0) : u("文本");
        TfrmMasterList::bAddExecute();
        strBTypeNameValue.clear();
    }
};

} // namespace

void RegisterWeChatMessageForms(core::FormRegistry &registry)
{
    // The name has to equal the editor name passed to MakeList below, which is how the list refers
    // to this editor.
    RegisterPickerEditor(QStringLiteral("TfrmWXMsgDataEdit"), [](QWidget *owner) { return new TfrmWXMsgDataEdit(owner); });
    ListDesc list = MakeList("TfrmWXMsgData", "微信回复消息资料", "SQLWXMsgData", "WXMsgData", "MsgID", "TfrmWXMsgDataEdit");
    // A message's articles go with it; one that keywords or campaigns still name stays.
    list.dependentTables = {QStringLiteral("WXNews")};
    // The lambda keeps its own copy of the description, as forms are created long after this
    // function has ended.
    registry.registerForm(list.className, [list](const core::FormCreateArgs &args) -> QWidget * { return new TfrmWXMsgData(list, args); });
}

} // namespace tavro::links
