// The window "PDA打印": the handhelds' print server, its log, and the three print templates.

#include "common/linkforms.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/printing.h"
#include "tavro/core/rootform.h"
#include "tavro/links/pdaprint.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/sqltext.h"
#include "tavro/report/designer.h"
#include "tavro/report/engine.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavro::links {

namespace {

// Both keys live in the server section of the configuration file; suiButton1Click writes them and
// FormShow reads them to start listening.
const QString kIpKey = QStringLiteral("IP");
const QString kPortKey = QStringLiteral("Port");
// Addresses of the handhelds allowed to print, separated by commas; empty: any address.
const QString kAllowKey = QStringLiteral("PDAAllowIP");

// A request travels from the server's signal into m_queue, from there through drainSoon to
// HandlePdaPrintRequest, which loads the three datasets, and on to PrintPdaDocument. The template
// button enters the same path at HandlePdaPrintRequest with design set, so the designer works on a
// real document's data.
class TfrmPDAPrint2 : public core::TfrmRootMDI {
public:
    explicit TfrmPDAPrint2(const core::FormCreateArgs &args) : TfrmRootMDI(args)
    {
        setWindowTitle(u("PDA打印"));
        setModuleCName(u("PDA打印"));
        auto *layout = new QVBoxLayout(this);
        auto *grid = new QGridLayout;
        suiEdit1 = new QLineEdit(this);
        suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
        suiEdit2 = new QLineEdit(this);
        suiEdit2->setObjectName(QStringLiteral("suiEdit2"));
        suiButton1 = LinkButton(this, "suiButton1", u("保存设置"));
        suiComboBox1 = new QComboBox(this);
        suiComboBox1->setObjectName(QStringLiteral("suiComboBox1"));
        // The entries are added in the order of pdaDocTypes(), because spbtSaveClick uses the
        // combo's index as the position in that list.
        for (const PdaDocType &t : pdaDocTypes())
            suiComboBox1->addItem(t.caption);
        suiComboBox1->setCurrentIndex(0);
        spbtSave = LinkButton(this, "spbtSave", u("修改打印样式"));
        grid->addWidget(new QLabel(u("主机IP"), this), 0, 0);
        grid->addWidget(suiEdit1, 0, 1);
        grid->addWidget(new QLabel(u("主机端口"), this), 0, 2);
        grid->addWidget(suiEdit2, 0, 3);
        grid->addWidget(suiButton1, 0, 4);
        grid->addWidget(new QLabel(u("选择打印样式"), this), 1, 0);
        grid->addWidget(suiComboBox1, 1, 1);
        grid->addWidget(spbtSave, 1, 4);
        layout->addLayout(grid);
        Memo1 = new QPlainTextEdit(this);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        Memo1->setReadOnly(true);
        layout->addWidget(Memo1, 1);
        layout->addWidget(new QLabel(u("手持PDA可通过WIFI、3G点货并自动打印。"), this));

        TcpServer1 = new PdaPrintServer(this);
        TcpServer1->setObjectName(QStringLiteral("TcpServer1"));
        connect(TcpServer1, &PdaPrintServer::requestReceived, this, [this](const PdaRequest &r, const QString &) {
            // The slot just queues the request. Loading and printing happen later from the event
            // loop, so the server's socket code returns first.
            m_queue.append(r);
            drainSoon();
        });
        connect(TcpServer1, &PdaPrintServer::requestRefused, this,
                [this](const QString &why, const QString &peer) { log(u("拒绝请求（%1）：%2").arg(peer, why)); });
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(spbtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtSaveClick(); }); });
    }

    QLineEdit *suiEdit1 = nullptr, *suiEdit2 = nullptr;
    QPushButton *suiButton1 = nullptr, *spbtSave = nullptr;
    QComboBox *suiComboBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    PdaPrintServer *TcpServer1 = nullptr;
    // Members rather than locals: PrintPdaDocument hands their addresses to the report, and
    // CanPrint looks at dtsMain afterwards. They hold the last document loaded, as each request
    // overwrites them.
    Dataset dtsMain, dtsDetail, dtsDetailCS;

    void suiButton1Click()
    {
        if (suiEdit1->text().trimmed().isEmpty()) {
            ShowHintBox(u("请输入IP"));
            suiEdit1->setFocus();
            return;
        }
        if (suiEdit2->text().trimmed().isEmpty()) {
            ShowHintBox(u("请输入Port"));
            suiEdit2->setFocus();
            return;
        }
        QString error;
        // Listening comes before saving, so an address or port that cannot be used is reported and
        // the configuration keeps its former values.
        if (!startListening(suiEdit1->text(), suiEdit2->text(), &error)) {
            ShowHintBox(u("出错原因：") + error);
            return;
        }
        IniFile ini(core::configIniPath());
        ini.WriteString(core::ini::ServerSection, kIpKey, suiEdit1->text().trimmed());
        ini.WriteString(core::ini::ServerSection, kPortKey, suiEdit2->text().trimmed());
    }

    void spbtSaveClick()
    {
        // currentIndex() is -1 when nothing is selected; qMax turns that into the first type
        // instead of an index outside the list.
        const PdaDocType &t = pdaDocTypes().at(qMax(0, suiComboBox1->currentIndex()));
        // The document with the lowest number serves as sample data for the designer. On an empty
        // table MIN gives NULL, which becomes an empty number.
        const QString number = core::DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT MIN(OrderNo) FROM ") + t.table).toString();
        HandlePdaPrintRequest(PdaRequest{t.type, number}, true);
    }

    // Loads the request's document and prints it with its template (or opens the designer on it).
    void HandlePdaPrintRequest(const PdaRequest &r, bool design)
    {
        // Requests from the server already have a known type, since ParsePdaRequest refuses
        // others; the test covers a caller that builds a PdaRequest itself.
        const PdaDocType *t = pdaDocType(r.type);
        if (!t)
            return;
        try {
            Connection &c = core::DMFM().PADOConnetion1;
            // The number is text sent by a terminal, so it goes into the SQL as a quoted literal:
            // CK0001 gives a.OrderNo='CK0001'. The same condition is used for header, lines and
            // colour/size rows, so all three module queries must use the alias a.
            const QString condition = QStringLiteral("a.OrderNo=") + sql::quote(r.number);
            dtsMain = core::QueryModuleSQL(c, t->headerSql, condition);
            dtsDetail = core::QueryModuleSQL(c, t->lineSql, condition);
            dtsDetailCS = core::QueryModuleSQL(c, t->csSql, condition);
            PrintPdaDocument(*t, design);
            if (!design)
                log(u("打印成功：") + r.number);
        } catch (const UserError &e) {
            // Errors end in the log and not in a message box: nobody may be at this window when a
            // handheld prints, and the loop in drainSoon goes on with the next request.
            log(e.text());
        } catch (const std::exception &e) {
            log(QString::fromLocal8Bit(e.what()));
        }
    }

    void PrintPdaDocument(const PdaDocType &t, bool design)
    {
        // The template path is relative to the program's folder; the transfer type, for instance,
        // uses PDAPrint/CKMove.frf below it.
        const QString file = QDir(core::programHome()).filePath(t.templateFile);
        QString sort;
        // The sort names ColorName and SizeName, so it is set only when the loaded rows have both
        // fields; otherwise the rows keep the order of the query.
        if (!dtsDetailCS.isEmpty() && dtsDetailCS.hasField(QStringLiteral("ColorName")) && dtsDetailCS.hasField(QStringLiteral("SizeName")))
            sort = QStringLiteral("ORderNo,SerialNo,ColorName,SizeName");
        // Templates find their data by these names. DefaultPdaTemplate binds to dtsMain and
        // frDBDataSet1, so renaming a source here would cut off the default template as well as
        // the designed files. The entries point at the member datasets, which must stay unchanged
        // while the report is rendered.
        const std::vector<report::DataSource> sources = {{QStringLiteral("dtsMain"), &dtsMain, {}},
                                                         {QStringLiteral("frDBDataSet1"), &dtsDetail, {}},
                                                         {QStringLiteral("frDBDataSet2"), &dtsDetailCS, sort}};
        // Until someone designs the type's file, it prints with the shipped default.
        QFile f(file);
        // A file that cannot be opened, whether missing or locked, leads to the default template
        // without a message.
        const QByteArray xml = f.open(QIODevice::ReadOnly) ? f.readAll() : DefaultPdaTemplate(t);
        f.close();
        if (design) {
            report::ReportTemplate tmpl = report::ReportTemplate::fromXml(xml);
            core::InstallReportServices();
            std::unique_ptr<report::ReportDesigner> designer(new report::ReportDesigner(tmpl, sources, {}, this));
            designer->setObjectName(QStringLiteral("frDesigner1"));
            // The handler keeps its own copy of the path. It creates the folder first, because
            // opening a QFile does not, and the first template saved may find no PDAPrint folder
            // yet.
            designer->setSaveHandler([file](const report::ReportTemplate &saved) {
                QDir().mkpath(QFileInfo(file).absolutePath());
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(saved.toXml()) < 0)
                    throw report::ReportError(u("无法保存打印样式：") + file);
            });
            // The designer is shown modally because it is owned by this function: the unique_ptr
            // destroys it on return, together with the local template and source list it was
            // given.
            core::ShowModalForm(designer.get());
            return;
        }
        const report::ReportTemplate tmpl = report::ReportTemplate::fromXml(xml);
        core::InstallReportServices();
        core::PrintDirect(report::render(tmpl, sources));
    }

protected:
    void FormShow() override
    {
        TfrmRootMDI::FormShow();
        const IniFile ini(core::configIniPath());
        const QString ip = ini.ReadString(core::ini::ServerSection, kIpKey);
        const QString port = ini.ReadString(core::ini::ServerSection, kPortKey);
        // Both settings are needed to listen; with either one missing the window opens idle until
        // the operator fills them in and saves.
        if (ip.isEmpty() || port.isEmpty()) {
            ShowHintBox(u("请设置IP和端口！"));
            return;
        }
        suiEdit1->setText(ip);
        suiEdit2->setText(port);
        QString error;
        // At opening a failure goes to the log, while the same failure after pressing the save
        // button shows a hint box.
        if (!startListening(ip, port, &error))
            log(u("出错原因：") + error);
    }

    bool CanPrint() override
    {
        // Judged by the last document loaded: before the first request, or after one whose header
        // was not found, there is nothing to print.
        if (!dtsMain.isEmpty())
            return true;
        ShowHintBox(u("没有可打印的数据！"));
        return false;
    }

private:
    bool startListening(const QString &ip, const QString &portText, QString *error)
    {
        // Closing before the port is checked means that a refused port also ends the previous
        // listening, rather than leaving the server on settings no longer shown.
        TcpServer1->close();
        bool ok = false;
        const int port = portText.trimmed().toInt(&ok);
        // The range is tested on the int, before the cast to quint16: 70000 would otherwise wrap
        // to 4464 and listen on a port nobody asked for. Port 0 is refused because the system
        // would then pick a free port unknown to the handhelds.
        if (!ok || port <= 0 || port > 65535) {
            *error = u("端口无效：") + portText;
            return false;
        }
        const IniFile ini(core::configIniPath());
        // The list is read again at each start, so a change in the file takes effect when the
        // settings are saved or the window is next shown, not while the server is running.
        TcpServer1->setAllowedPeers(ini.ReadString(core::ini::ServerSection, kAllowKey).split(QLatin1Char(','), Qt::SkipEmptyParts));
        return TcpServer1->listen(ip, quint16(port), error);
    }

    void log(const QString &line) { Memo1->appendPlainText(line); }

    // Requests are handled one after the other, in the order they arrived.
    void drainSoon()
    {
        // While a drain is scheduled or running, a new request needs no second timer: it is
        // already in m_queue and the loop below will reach it. Without the flag, a request
        // arriving while a print runs the event loop could start a second drain inside the first.
        if (m_draining)
            return;
        m_draining = true;
        // The zero timer runs once control is back in the event loop. With this as its context it
        // is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // The queue is tested again after each document, so requests that arrive during
            // printing are served in the same pass. takeFirst keeps the order of arrival.
            while (!m_queue.isEmpty())
                HandlePdaPrintRequest(m_queue.takeFirst(), false);
            m_draining = false;
        });
    }

    QList<PdaRequest> m_queue;
    bool m_draining = false;
};

} // namespace

void RegisterPrintServerForm(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmPDAPrint2>(registry, QStringLiteral("TfrmPDAPrint2"));
}

} // namespace tavro::links
