/*
 * Follows a handheld's print request from its bytes to the printed page. ParsePdaRequest gets
 * single lines, PdaPrintServer gets real loopback connections, and the window tests send requests
 * to the server inside the print window, then read its log and what was printed. The client
 * sockets belong to the test's own thread, so results are awaited with waitUntil rather than read
 * straight after sending. The window tests also share template files under the program's home,
 * which have to be removed again so that one test does not print with another's design.
 */
#include "linksfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/printing.h"
#include "tavro/core/textdate.h"
#include "tavro/links/pdaprint.h"
#include "tavro/links/registerforms.h"
#include "tavro/platform/inifile.h"
#include "tavro/report/template.h"
#include "tavro/test/waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::links;

namespace {

using tavro::test::waitUntil;

// A handheld: connects, sends bytes, and closes (or, with hang, keeps the connection open).
QTcpSocket *sendRequest(quint16 port, const QByteArray &bytes, bool close = true)
{
    // The socket has no parent, so the caller owns it; the tests put each one into a unique_ptr.
    auto *s = new QTcpSocket;
    s->connectToHost(QHostAddress::LocalHost, port);
    // A refused connection ends in UnconnectedState, so that state ends the wait too.
    waitUntil([&] { return s->state() == QAbstractSocket::ConnectedState || s->state() == QAbstractSocket::UnconnectedState; });
    s->write(bytes);
    s->flush();
    // An empty write buffer says that the bytes have left this socket, not that the server has
    // read them; callers still have to wait for the outcome.
    waitUntil([&] { return s->bytesToWrite() == 0; });
    if (close)
        s->disconnectFromHost();
    return s;
}

QByteArray gb18030(const QString &text)
{
    // Gives the bytes a handheld would send for a Chinese document number; the 单号七 case below
    // expects the parser to decode them back.
    QStringEncoder e("GB18030");
    return e(text);
}

} // namespace

// The first character is the type, 1 to 3, and the rest is the number, kept as sent: the two
// trailing blanks of the second case belong to it. A line without a number, with 31 characters
// after the type, with a control character or with bytes that are no GB18030 is refused.
TEST(PdaRequests, OnlyWellFormedLinesOfTheThreeTypesAreTaken)
{
    struct Case {
        QByteArray line;
        bool ok;
        QChar type;
        QString number;
    };
    // The literal holding \x01 is cut in two because a hex escape takes in all hex digits that
    // follow; written in one piece, the digit 1 would become part of the escape.
    const Case cases[] = {
        {"1XS0001", true, QLatin1Char('1'), QStringLiteral("XS0001")},
        {"2DB-20260101-1  ", true, QLatin1Char('2'), QStringLiteral("DB-20260101-1  ")},
        {"3PD1", true, QLatin1Char('3'), QStringLiteral("PD1")},
        {gb18030(QStringLiteral("1单号七")), true, QLatin1Char('1'), QStringLiteral("单号七")},
        {"", false, {}, {}},
        {"1", false, {}, {}},
        {"4XS0001", false, {}, {}},
        {"XS0001", false, {}, {}},
        {"1" + QByteArray(31, 'A'), false, {}, {}},
        {"1XS\x01" "1", false, {}, {}},
        {"1XS\xff\xff", false, {}, {}},
    };
    for (const Case &c : cases) {
        QString why;
        const std::optional<PdaRequest> r = ParsePdaRequest(c.line, &why);
        EXPECT_EQ(r.has_value(), c.ok) << c.line.toHex().constData();
        if (r && c.ok) {
            EXPECT_EQ(r->type, c.type);
            EXPECT_EQ(r->number, c.number);
        } else {
            // A refusal has to give its reason. A line accepted against expectation also lands
            // here, after the check above has already failed.
            EXPECT_FALSE(why.isEmpty());
        }
    }
}

TEST(PdaPrintServer, TakesOneLinePerConnectionAndSurvivesGarbageAndDeadClients)
{
    PdaPrintServer server;
    // Short, so that the silent client below is given up after 300 ms instead of holding up the
    // test.
    server.setTimeoutMs(300);
    // Port 0 lets the system pick a free port, which serverPort() then reports to the clients.
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1"), 0));
    QStringList got, refused;
    // Type and number are joined into one string, so a single comparison checks both: 1XS0001
    // arrives as 1|XS0001.
    QObject::connect(&server, &PdaPrintServer::requestReceived, [&](const PdaRequest &r, const QString &) {
        got << QString(r.type) + QLatin1Char('|') + r.number;
    });
    QObject::connect(&server, &PdaPrintServer::requestRefused, [&](const QString &why, const QString &) { refused << why; });

    struct Case {
        const char *what;
        QByteArray bytes;
        bool close;
        QString request;  // taken, or empty
        QString refusal;  // or refused with
    };
    // With close false the client never hangs up, so these connections can only be ended by the
    // server: 5000 bytes without a line end are too long, and 1XS without one runs into the
    // timeout. The same kind of unfinished line is taken when the client closes after it, as 3PD 7
    // shows. The binary case states its length of 5, since a plain literal would end at its first
    // byte, which is zero.
    const Case cases[] = {
        {"line with CR LF", "1XS0001\r\n", true, QStringLiteral("1|XS0001"), {}},
        {"only the first line counts", "2MV1\r\n3PD9\r\n", true, QStringLiteral("2|MV1"), {}},
        {"line cut by closing", "3PD 7 ", true, QStringLiteral("3|PD 7 "), {}},
        {"unknown type", "7XS1\r\n", true, {}, QStringLiteral("未知的单据类型")},
        {"garbage without end", QByteArray(5000, '\x7f'), false, {}, QStringLiteral("请求过长")},
        {"binary noise", QByteArray("\x00\x01\x02\r\n", 5), true, {}, QStringLiteral("未知的单据类型")},
        {"silent client", "1XS", false, {}, QStringLiteral("请求超时")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are emptied before the client is made, so what the wait sees belongs to this
        // case.
        got.clear();
        refused.clear();
        std::unique_ptr<QTcpSocket> s(sendRequest(server.serverPort(), c.bytes, c.close));
        waitUntil([&] { return !got.isEmpty() || !refused.isEmpty(); });
        // The server has let the connection go: nothing more can come of it.
        waitUntil([&] { return s->state() == QAbstractSocket::UnconnectedState; });
        // An empty field stands for no signal at all: a case that is taken must not be refused as
        // well, nor may one request be reported twice.
        EXPECT_EQ(got, c.request.isEmpty() ? QStringList() : QStringList{c.request});
        EXPECT_EQ(refused, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    }
    // A client that connects and goes away at once leaves no trace; the server still serves.
    got.clear();
    refused.clear();
    { std::unique_ptr<QTcpSocket> s(sendRequest(server.serverPort(), {}, true)); }
    std::unique_ptr<QTcpSocket> s(sendRequest(server.serverPort(), "1OK\r\n"));
    waitUntil([&] { return !got.isEmpty(); });
    EXPECT_EQ(got, QStringList{QStringLiteral("1|OK")});
    // Speaks for the client before this one too: its empty connection came first and must not have
    // been reported as a refusal.
    EXPECT_TRUE(refused.isEmpty());

    // Addresses outside the allowed list are turned away before they send anything.
    server.setAllowedPeers({QStringLiteral("10.1.2.3")});
    got.clear();
    std::unique_ptr<QTcpSocket> stranger(sendRequest(server.serverPort(), "1XS0001\r\n"));
    waitUntil([&] { return !refused.isEmpty(); });
    EXPECT_EQ(refused.last(), QStringLiteral("地址未获允许"));
    EXPECT_TRUE(got.isEmpty());
}

TEST(PdaPrintServer, AnswersAHundredHandheldsAtOnce)
{
    PdaPrintServer server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1"), 0));
    QStringList got;
    QObject::connect(&server, &PdaPrintServer::requestReceived, [&](const PdaRequest &r, const QString &) { got << r.number; });
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // All connections are started in one go, before any result is awaited, so that the server has
    // many of them open together.
    for (int i = 0; i < 100; ++i) {
        auto *s = new QTcpSocket;
        s->connectToHost(QHostAddress::LocalHost, server.serverPort());
        clients.emplace_back(s);
    }
    for (int i = 0; i < 100; ++i) {
        QTcpSocket *s = clients[i].get();
        // Each client sends a number of its own, N0 to N99, once it is connected. The loop counter
        // is captured by value because the handler runs after the loop has moved on, and the
        // socket as context ends the handler along with it.
        QObject::connect(s, &QTcpSocket::connected, s, [s, i] { s->write("1N" + QByteArray::number(i) + "\r\n"); });
    }
    waitUntil([&] { return got.size() == 100; });
    got.sort();
    // The wait ended at 100 requests, so a number taken twice would mean that another is missing;
    // without duplicates the list would then hold 99.
    got.removeDuplicates();
    EXPECT_EQ(got.size(), 100);
}

// ---------------------------------------------------------------- the window

class PdaPrintWindowTest : public linkstest::LinksWindowTest {
protected:
    // Sets up one sale and one transfer, a designed template for sales only, and a printer that
    // writes down texts instead of printing.
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        // A skip in the base does not leave this method. Going on would replace the printer, which
        // TearDown does not put back for a skipped test.
        if (IsSkipped())
            return;
        grantModule("970001");
        // The direct printer is shared by the whole program, so the one before is kept for
        // TearDown; the lambda holds this fixture and must not outlive it. Each report becomes one
        // entry of printed, with the texts of all its pages joined by blanks.
        previous = core::setDirectPrinter([this](const report::RenderedReport &r) {
            QStringList texts;
            for (int p = 0; p < r.pageCount(); ++p)
                texts << r.pageTexts(p);
            printed << texts.join(QLatin1Char(' '));
        });
        // The sale has one line of 3 pieces of goods A100, which the template below prints as
        // A100x3. The transfer has only a header; its amount of 395.325 has a third decimal, so
        // that the printed 395.33 shows the rounding.
        db().execBatch(QStringLiteral(
            "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1','S1','总仓');"
            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) VALUES ('G1','A100','衬衫');"
            "INSERT INTO CKXSCheck (OrderNo, StoreNo) VALUES ('XS0001','S1');"
            "INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, StoreNo, Quantity) VALUES ('XS0001',1,'G1','S1',3);"
            "INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('XS0001',1,'001','001',3);"
            "INSERT INTO CKMove (OrderNo, OutStoreNo, InStoreNo, Amount) VALUES ('DB0001','S1','S1',395.325)"));
        QDir(core::programHome()).mkpath(QStringLiteral("PDAPrint"));
        // The template is found by the table's name. Only the sale gets one here; the transfer's
        // is left out on purpose, so that it prints with the shipped template.
        QFile f(QDir(core::programHome()).filePath(QStringLiteral("PDAPrint/CKXSCheck.frf")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The title names its dataset in the field, dtsMain.OrderNo, while the fields of the data
        // band come from the dataset named on the band. A document without lines therefore prints
        // the title alone.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report version=\"1\" name=\"t\"><Page width=\"210\" height=\"297\"/>"
                "<Band type=\"ReportTitle\" height=\"10\"><Text x=\"0\" y=\"0\" w=\"80\" h=\"5\">单号[dtsMain.OrderNo]</Text></Band>"
                "<Band type=\"MasterData\" height=\"6\" dataset=\"frDBDataSet1\"><Text x=\"0\" y=\"0\" w=\"80\" h=\"5\">[GoodsCode]x[Quantity]</Text></Band>"
                "</Report>");
    }
    void TearDown() override
    {
        // After a skip the previous printer was never stored, and setting it would install an
        // empty one.
        if (!IsSkipped())
            core::setDirectPrinter(previous);
        QFile::remove(QDir(core::programHome()).filePath(QStringLiteral("PDAPrint/CKXSCheck.frf")));
        LinksWindowTest::TearDown();
    }

    // Opens the window through the menu and finds it by object name among the MDI children. Gives
    // null when it did not open, so callers assert the result.
    QWidget *openWindow()
    {
        // Has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(menu->click(QStringLiteral("PDA1")));
        coretest::pumpEvents();
        for (QMdiSubWindow *w : area->subWindowList())
            if (w->widget()->objectName() == QLatin1String("frmPDAPrint2"))
                return w->widget();
        return nullptr;
    }

    // One entry for each report that reached the replaced printer; the size tells how often a
    // request printed.
    QStringList printed;
    core::DirectPrinter previous;
};

TEST_P(PdaPrintWindowTest, PrintsRequestedDocumentsAndLogsWhatFailed)
{
    // No settings yet: the window asks for them and listens nowhere.
    QWidget *form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请设置IP和端口！")});
    auto *log = form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *server = form->findChild<PdaPrintServer *>(QStringLiteral("TcpServer1"));
    ASSERT_TRUE(log && server);
    EXPECT_FALSE(server->isListening());

    messages.clear();
    // These are the address and the port, and the button applies them. The window has to turn down
    // port 0 itself, since the server's own listen accepts it, as the tests above show.
    form->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("127.0.0.1"));
    form->findChild<QLineEdit *>(QStringLiteral("suiEdit2"))->setText(QStringLiteral("0"));
    form->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    EXPECT_EQ(messages.texts().size(), 1);  // port 0 is no port a handheld can reach
    EXPECT_FALSE(server->isListening());
    {
        // Borrows a free port from the system. The probe is closed at the end of the block, before
        // the button is clicked, or the window could not listen on the same port.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        form->findChild<QLineEdit *>(QStringLiteral("suiEdit2"))->setText(QString::number(probe.serverPort()));
    }
    messages.clear();
    form->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << qPrintable(messages.texts().join(QLatin1Char('\n')));
    ASSERT_TRUE(server->isListening());
    // A successful start also writes the settings to the ini file, which the reopening at the end
    // of the test depends on.
    EXPECT_EQ(IniFile(iniPath).ReadString(core::ini::ServerSection, QStringLiteral("Port")), QString::number(server->serverPort()));

    struct Case {
        QByteArray line;
        QString logged;
        QString printedText;
    };
    // A number that matches no document still prints and is logged as a success: the title then
    // shows a bare 单号 and there are no lines. The number with quotes in it must find nothing,
    // which shows that it is compared as a value and does not become part of the statement.
    const Case cases[] = {
        {"1XS0001\r\n", QStringLiteral("打印成功：XS0001"), QStringLiteral("单号XS0001 A100x3")},
        {"1XS0001  \r\n", QStringLiteral("打印成功：XS0001  "), QStringLiteral("单号")},  // looked up with its blanks
        {"1XS0001' OR '1'='1\r\n", QStringLiteral("打印成功：XS0001' OR '1'='1"), QStringLiteral("单号")},
        {"2DB0001\r\n", QStringLiteral("打印成功：DB0001"), QStringLiteral("调拨单")},  // no one designed the transfers' template
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.constData());
        printed.clear();
        // Emptied before sending, so that the first text to appear in it is the answer to this
        // request.
        log->clear();
        std::unique_ptr<QTcpSocket> s(sendRequest(server->serverPort(), c.line));
        waitUntil([&] { return !log->toPlainText().isEmpty(); });
        EXPECT_TRUE(log->toPlainText().contains(c.logged)) << qPrintable(log->toPlainText());
        if (c.printedText.isEmpty()) {
            EXPECT_TRUE(printed.isEmpty());
        } else {
            ASSERT_EQ(printed.size(), 1);
            // The shipped template prints far more than the designed one, so only its beginning
            // and the two amount texts are compared. 395.325 has to read 395.33 in figures and
            // 叁佰玖拾伍元叁角叁分 in capitals, both from the rounded amount.
            if (c.line.startsWith('2')) {
                EXPECT_TRUE(printed.first().startsWith(c.printedText)) << qPrintable(printed.first());
                // its header's amount and capital line read as the window's
                EXPECT_TRUE(printed.first().contains(QStringLiteral("金额：395.33"))) << qPrintable(printed.first());
                EXPECT_TRUE(printed.first().contains(QStringLiteral("金额大写：叁佰玖拾伍元叁角叁分"))) << qPrintable(printed.first());
            }
            else
                EXPECT_EQ(printed.first().trimmed(), c.printedText);
        }
    }
    // Each type's shipped template reads its own module SQL's fields over the window's datasets.
    for (const PdaDocType &t : pdaDocTypes()) {
        SCOPED_TRACE(t.table.toStdString());
        // Parsing alone proves little, so the caption, the dataset of the lines and the field with
        // the order number are looked for as well. Bands without a dataset add an empty string to
        // the list, which does no harm to the search.
        const report::ReportTemplate d = report::ReportTemplate::fromXml(DefaultPdaTemplate(t));
        EXPECT_EQ(d.name, t.caption);
        QStringList datasets, texts;
        for (const report::Band &b : d.bands) {
            datasets << b.dataset;
            for (const report::ReportObject &o : b.objects)
                texts << o.text;
        }
        EXPECT_TRUE(datasets.contains(QStringLiteral("frDBDataSet1")));
        EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("[dtsMain.\"OrderNo\"]"))) << qPrintable(texts.join(u'|').left(300));
    }

    // The saved settings start the listener the next time the window opens.
    core::CloseForm(form);
    coretest::pumpEvents();
    messages.clear();
    // The earlier server pointer belonged to the closed window, so the server is looked up again
    // in the new one.
    form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(form->findChild<PdaPrintServer *>(QStringLiteral("TcpServer1"))->isListening());
}

// A handheld's request prints each type's document for the operator of the window as he may read
// it: without 查看成本价 a template that prints the lines' cost, the header's, their totals and
// their amounts in capitals prints none of them (the shipped template of the count neither);
// granted the right, the same pages print the figures.
TEST_P(PdaPrintWindowTest, ARequestPrintsNoCostWithoutTheCostPriceRight)
{
    // Each line's cost is its quantity times its price: 3 x 25.5 = 76.5, 5 x 8.75 = 43.75, and for
    // the count -2 x 31.25 = -62.5, where -2 is 3 counted less 5 on the books. The figures differ
    // between the documents, so one found on a page can only be that document's own.
    db().execBatch(QStringLiteral(
        "UPDATE CKXSCheck SET CKAmount=76.5;"
        "UPDATE CKXSCheckDetail SET CKPrice=25.5, CKAmount=76.5;"
        "INSERT INTO CKMove (OrderNo, OutStoreNo, InStoreNo, CKAmount) VALUES ('DB0001','S1','S1',43.75);"
        "INSERT INTO CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES ('DB0001',1,'G1',5,8.75,43.75);"
        "INSERT INTO CKCheck (OrderNo, StoreNo, Amount, CKAmount) VALUES ('PD0001','S1',-62.5,-62.5);"
        "INSERT INTO CKCheckDetail (OrderNo, SerialNo, GoodsNo, AccountQuantity, RealQuantity, Quantity, CKPrice, CKAmount) "
        "VALUES ('PD0001',1,'G1',5,3,-2,31.25,-62.5)"));
    // The sale and the transfer print with a designed template, the count with the shipped one.
    const QByteArray designed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report version=\"1\" name=\"t\"><Page width=\"210\" height=\"297\"/>"
                                "<Band type=\"ReportTitle\" height=\"12\"><Text x=\"0\" y=\"0\" w=\"90\" h=\"5\">单号[dtsMain.OrderNo] 成本[dtsMain.CKAmount]</Text>"
                                "<Text x=\"0\" y=\"6\" w=\"190\" h=\"5\">大写[ChangeToCh(dtsMain.CKAmount)]</Text></Band>"
                                "<Band type=\"MasterData\" height=\"6\" dataset=\"frDBDataSet1\"><Text x=\"0\" y=\"0\" w=\"90\" h=\"5\">[GoodsCode] [CKPrice] [CKAmount]</Text></Band>"
                                "<Band type=\"Summary\" height=\"12\"><Text x=\"0\" y=\"0\" w=\"90\" h=\"5\">合计[SUM(frDBDataSet1.CKAmount)]</Text>"
                                "<Text x=\"0\" y=\"6\" w=\"190\" h=\"5\">合计大写[ChangeToCh(SUM(frDBDataSet1.CKAmount))]</Text></Band></Report>";
    for (const char *file : {"PDAPrint/CKXSCheck.frf", "PDAPrint/CKMove.frf"}) {
        QFile f(QDir(core::programHome()).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(designed);
    }
    // Without a designed file the count falls back on the shipped template.
    QFile::remove(QDir(core::programHome()).filePath(QStringLiteral("PDAPrint/CKCheck.frf")));
    QWidget *form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请设置IP和端口！")});
    messages.clear();
    auto *log = form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *server = form->findChild<PdaPrintServer *>(QStringLiteral("TcpServer1"));
    ASSERT_TRUE(log && server);
    // Starts the server directly, past the window's settings, so port 0 is accepted here and
    // nothing has to be typed in.
    ASSERT_TRUE(server->listen(QStringLiteral("127.0.0.1"), 0));

    // The sale looks for the plain 大写 amount and the transfer for the 合计大写 one, so the capitals of
    // the total are checked by name too. A search for 大写 alone would also find the text within
    // 合计大写.
    const struct {
        QByteArray line;
        QStringList figures;
    } cases[] = {
        {"1XS0001\r\n", {QStringLiteral("成本76.5"), QStringLiteral("25.5"), QStringLiteral("合计76.5"), QStringLiteral("大写") + core::AmountToChinese(76.5)}},
        {"2DB0001\r\n", {QStringLiteral("成本43.75"), QStringLiteral("8.75"), QStringLiteral("合计43.75"), QStringLiteral("合计大写") + core::AmountToChinese(43.75)}},
        {"3PD0001\r\n", {QStringLiteral("31.25"), QStringLiteral("-62.5")}},
    };
    const QString pdf = QDir(core::programHome()).filePath(QStringLiteral("pda.pdf"));
    // The order matters: the right is written to the database and is not taken back, so the round
    // without it has to come first. The window stays open between the rounds, so the right has to
    // be looked up for each request and not only when the window opens.
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "without 查看成本价");
        if (granted)
            coretest::grantPriceViews(db(), core::Login().CurrentUserNo);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.line.constData());
            log->clear();
            // The lambda comes back only when the log has an entry, so the words are read after
            // the request has been dealt with.
            const QStringList words = coretest::printedPdfWords(
                [&] {
                    std::unique_ptr<QTcpSocket> s(sendRequest(server->serverPort(), c.line));
                    waitUntil([&] { return !log->toPlainText().isEmpty(); });
                },
                pdf);
            ASSERT_TRUE(log->toPlainText().contains(QStringLiteral("打印成功"))) << qPrintable(log->toPlainText());
            const QString text = words.join(u' ');
            // One comparison serves both rounds: each figure has to be on the page exactly when
            // the right is granted, and the text that replaces withheld figures exactly when it is
            // not.
            for (const QString &figure : c.figures)
                EXPECT_EQ(text.contains(figure), granted) << figure.toStdString() << "\n" << text.toStdString();
            EXPECT_EQ(text.contains(withheldText()), !granted) << text.toStdString();
        }
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << qPrintable(messages.texts().join(QLatin1Char('\n')));
    // TearDown removes only the sale's template. If this one stayed, the test that expects the
    // shipped transfer template would print with the design written here.
    QFile::remove(QDir(core::programHome()).filePath(QStringLiteral("PDAPrint/CKMove.frf")));
}

TAVRO_INSTANTIATE_ENGINES(PdaPrintWindowTest);
