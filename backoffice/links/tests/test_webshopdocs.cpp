// The web-shop order and delivery windows and their reports, over the documents the order
// download takes over: the download's work rows are handed to the shipped procedures here, as the
// download hands them after reading the shop.
#include "documentwindowfixture.h"

#include "tavro/core/rootreport.h"
#include "tavro/database/webshop.h"
#include "tavro/documents/webshopkinds.h"
#include "tavro/links/registerforms.h"
#include "tavro/reports/registerforms.h"
#include "tavro/widgets/dateinput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace tavro;
using namespace tavro::doctest;
using core::TfrmRootReport;
using documentforms::TfrmRootOrderBill;
using documentforms::TfrmRootSelectOrder;

namespace {

// Shop member 7 is the client 南城服饰 (receivable 300 less 50 in advance, 30 credit days, limit
// 5000); the shop's store is 总仓. Two paid orders: WS1001 this month (2 red M shirts at 100, 5
// pairs of socks at 8), WS1002 last month (1 pair of socks); one delivery FH2001 of WS1001 this
// month, which took its goods out of 总仓.
class WebShopDocuments : public DocumentWindowFixture {
protected:
    void registerForms() override
    {
        links::registerForms(core::formRegistry());
        reports::registerForms(core::formRegistry());
    }

    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        TfrmRootReport::setDrillDownHost(host.get());
        // The client owes 300 from before and paid 50 in advance, as its opening balance and an
        // approved advance receipt into the cash account say.
        exec("UPDATE JBClient SET B2CUserId=7, PreAmount=300, NeedRecive=300, AdvanceAmount=50 WHERE ClientNo='KH1'");
        exec("INSERT INTO XSReceive (OrderNo, ClientNo, PayType, RePayType, Amount, CheckFlag) VALUES ('YS0001','KH1',2,'A1',50,1)");
        exec("UPDATE JBAccountDetail SET Amount=50 WHERE AccSubjectNo='A1'");
        exec("INSERT INTO B2CSysSet (StoreNo) VALUES ('K1')");
        for (const char *module : {"961003", "961004", "961005", "961006"})
            for (const char *type : {"01", "05", "06"})
                grant(module, type);
        today = db().scalar(QStringLiteral("SELECT GetDate()")).toDateTime();
        const QDateTime lastMonth(QDate(today.date().year(), today.date().month(), 1).addDays(-3), QTime(9, 0));

        db::ensureWebShopWorkTables(db());
        const char *orderRow =
            "INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, order_status, consignee, address, mobile, shipping_fee, "
            "money_paid, add_time, pay_time, goods_sn, goods_id, order_id, goods_number, goods_price, ColorName, SizeName) "
            "VALUES (?,?,7,1,'刘一','南城路1号','13900000000',10,?,?,?,?,?,?,?,?,?,?)";
        exec(orderRow, {{"WS1001", 1, 250.0, today, today, "SP001", 11, 101, 2.0, 100.0, "红", "M"},
                        {"WS1001", 2, 250.0, today, today, "SP002", 12, 101, 5.0, 8.0, "", ""},
                        {"WS1002", 1, 18.0, lastMonth, lastMonth, "SP002", 12, 102, 1.0, 8.0, "", ""}});
        db().exec(QStringLiteral("Exec P_B2CDownOrder"));
        exec("DELETE FROM B2CTempOrder");
        exec("INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, consignee, address, add_time, goods_sn, goods_id, order_id, "
             "send_number, order_sn, invoice_no, shipping_fee, shipping_name, action_user) "
             "VALUES (?,?,7,'刘一','南城路1号',?,?,?,501,?,'WS1001','SF0001',10,'顺丰','admin')",
             {{"FH2001", 1, today, "SP001", 11, 2.0}, {"FH2001", 2, today, "SP002", 12, 5.0}});
        db().exec(QStringLiteral("Exec P_B2CDownCKXS"));
    }

    void TearDown() override
    {
        TfrmRootReport::setDrillDownHost(nullptr);
        DocumentWindowFixture::TearDown();
    }

    double value(const char *sql) { return db().scalar(QString::fromUtf8(sql)).toDouble(); }

    QString label(QWidget *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
    QString edit(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QLatin1String(name))->text(); }

    // The window's finder answered: it has the title and lists every document of its kind since
    // two months ago in every state, the number given is chosen.
    void findThroughPicker(TfrmRootOrderBill &w, const QString &title, const QStringList &listed, const QString &number)
    {
        bool shown = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *p = qobject_cast<TfrmRootSelectOrder *>(form);
            if (!p)
                return 0;
            shown = true;
            EXPECT_EQ(p->windowTitle(), title);
            p->show();
            pumpEvents();
            p->dbtBeginDate->setText(today.date().addMonths(-2).toString(QStringLiteral("yyyy-MM-dd")));
            p->suicmbStatus->setCurrentText(QStringLiteral("全部"));
            p->btQueryClick();
            QStringList numbers;
            for (int i = 0; i < p->dtsMain.rowCount(); ++i)
                numbers << p->dtsMain.value(i, QStringLiteral("OrderNo")).toString();
            EXPECT_EQ(numbers, listed);
            EXPECT_TRUE(p->dtsMain.locate(QStringLiteral("OrderNo"), number));
            p->btSelectClick();
            return int(QDialog::Accepted);
        });
        w.bQuery->trigger();
        pumpEvents();
        EXPECT_TRUE(shown);
    }

    TfrmRootReport *openReport(const char *command, const char *form)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return qobject_cast<TfrmRootReport *>(host->findMdiForm(QString::fromLatin1(form)));
    }

    static QStringList column(const TfrmRootReport &r, const char *field)
    {
        QStringList out;
        for (int i = 0; i < r.dtsReport.rowCount(); ++i)
            out << r.dtsReport.value(i, QString::fromLatin1(field)).toString();
        return out;
    }

    static QString formatOf(const TfrmRootReport &r, const char *field)
    {
        for (const GridColumn &c : r.dbgReport->columns())
            if (c.fieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return c.displayFormat;
        return QStringLiteral("<no column>");
    }

    QDateTime today;
};

// Each window opens from its menu command, finds any document of its kind through its finder and
// shows it: the header the shop filled, the lines with their footer, and the client's credit; it
// prints through its shipped template.
TEST_P(WebShopDocuments, WindowsFindAndShowTheTakenOverDocuments)
{
    struct Case {
        const char *command;
        const documents::DocumentKind &kind;
        const char *picker;
        QStringList listed;
        const char *number;
        std::initializer_list<std::pair<const char *, const char *>> boxes;
    } cases[] = {
        {"N216", documents::webShopOrderKind(), "选择商城订单", {"WS1001", "WS1002"}, "WS1001",
         {{"suidbClient", "南城服饰"}, {"DBOrderStatus", "已确认"}}},
        {"N218", documents::webShopDeliveryKind(), "选择商城发货单", {"FH2001"}, "FH2001",
         {{"suidbClient", "南城服饰"}, {"suidbB2COrdeNo", "WS1001"}, {"suidbStoreName", "总仓"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        TfrmRootOrderBill *w = openDocumentWindow(QString::fromLatin1(c.command), c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), c.kind.caption);
        findThroughPicker(*w, QString::fromUtf8(c.picker), c.listed, QString::fromLatin1(c.number));
        EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QString::fromLatin1(c.number));
        for (const auto &[box, text] : c.boxes)
            EXPECT_EQ(edit(w, box), QString::fromUtf8(text)) << box;
        EXPECT_DOUBLE_EQ(w->dbgDetail->footerValue(QStringLiteral("Quantity")).toDouble(), 7);
        EXPECT_DOUBLE_EQ(w->dbgDetail->footerValue(QStringLiteral("Amount")).toDouble(), 240);
        EXPECT_EQ(label(w, "lblNeedRecive"), QStringLiteral("250"));
        EXPECT_EQ(label(w, "lblMaxDay"), QStringLiteral("30"));
        EXPECT_EQ(label(w, "lblMaxAmount"), QStringLiteral("5000"));
        // The shipped default template prints it for an operator without the design right.
        QAction *item = nullptr;
        for (QAction *a : w->suiPrintMenu->actions())
            if (a->text() == c.kind.caption)
                item = a;
        ASSERT_NE(item, nullptr);
        const QStringList printed = coretest::printedPageTexts([item] { item->trigger(); });
        EXPECT_TRUE(printed.join(QLatin1Char('|')).contains(QString::fromLatin1(c.number))) << printed.join(QLatin1Char('|')).toStdString();
        core::CloseForm(w);
        pumpEvents();
    }
}

// Approval stamps the document and refreshes the receivable only: a sale booked meanwhile shows,
// credit days and limit changed meanwhile show as they were. The shop's orders come down paid, so
// approval moves no receivable; un-approval takes the stamp back; neither moves stock.
TEST_P(WebShopDocuments, ApprovalRefreshesOnlyTheReceivable)
{
    struct Case {
        const char *command;
        const documents::DocumentKind &kind;
        const char *number;
    } cases[] = {{"N216", documents::webShopOrderKind(), "WS1001"}, {"N218", documents::webShopDeliveryKind(), "FH2001"}};
    const char *owed = "SELECT NeedRecive FROM JBClient WHERE ClientNo='KH1'";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        exec("UPDATE JBClient SET SDayMax=30, SAmountMax=5000 WHERE ClientNo='KH1'");
        TfrmRootOrderBill *w = openDocumentWindow(QString::fromLatin1(c.command), c.kind);
        ASSERT_NE(w, nullptr);
        w->OpenDocument(QString::fromLatin1(c.number));
        // Another workstation's delivery of 100 to the client.
        approvedSalesDocument(documents::salesDeliveryKind(), 12.5, {{"InOutTypeNo", 1}});
        exec("UPDATE JBClient SET SDayMax=45, SAmountMax=8000 WHERE ClientNo='KH1'");
        const double stock = value("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStoreCS");
        const double before = value(owed);
        w->bCheck->trigger();
        pumpEvents();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckMan FROM %1 WHERE OrderNo=? AND CheckFlag=1").arg(c.kind.headerTable),
                              Params{QString::fromLatin1(c.number)})
                      .toString(),
                  QStringLiteral("张三"))
            << messages.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_DOUBLE_EQ(value(owed), before);
        EXPECT_EQ(label(w, "lblNeedRecive"), QString::number(before - 50));
        EXPECT_EQ(label(w, "lblMaxDay"), QStringLiteral("30"));
        EXPECT_EQ(label(w, "lblMaxAmount"), QStringLiteral("5000"));
        w->bUnCheck->trigger();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable),
                              Params{QString::fromLatin1(c.number)})
                      .toInt(),
                  0);
        EXPECT_DOUBLE_EQ(value("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStoreCS"), stock);
        EXPECT_DOUBLE_EQ(value(owed), before);
        core::CloseForm(w);
        pumpEvents();
    }
}

// The download took the delivery out of 总仓; its red reversal brings goods and colour x size
// stock back. The order's red copy negates it and moves nothing.
TEST_P(WebShopDocuments, RedReversalOfADeliveryReturnsItsGoods)
{
    const char *g1 = "SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStoreCS WHERE GoodsNo='G1' AND StoreNo='K1' AND ColorNo='C01' AND SizeNo='Z02'";
    const char *g2 = "SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'";
    EXPECT_DOUBLE_EQ(value(g1), -2);
    EXPECT_DOUBLE_EQ(value(g2), -5);
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("N218"), documents::webShopDeliveryKind());
    ASSERT_NE(w, nullptr);
    w->OpenDocument(QStringLiteral("FH2001"));
    w->bCheck->trigger();
    w->bRed->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    pumpEvents();
    EXPECT_EQ(value("SELECT HasRed FROM B2CCKXSCheck WHERE OrderNo='FH2001'"), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(value(g1), 0);
    EXPECT_DOUBLE_EQ(value(g2), 0);
    EXPECT_DOUBLE_EQ(value("SELECT SUM(Quantity) FROM CKCurrStore WHERE StoreNo='K1'"),
                     value("SELECT SUM(Quantity) FROM CKCurrStoreCS WHERE StoreNo='K1'"));
    EXPECT_DOUBLE_EQ(value("SELECT Amount FROM B2CCKXSCheck WHERE RedFlag=1"), -240);

    TfrmRootOrderBill *order = openDocumentWindow(QStringLiteral("N216"), documents::webShopOrderKind());
    ASSERT_NE(order, nullptr);
    order->OpenDocument(QStringLiteral("WS1001"));
    order->bCheck->trigger();
    order->bRed->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    pumpEvents();
    EXPECT_EQ(value("SELECT HasRed FROM B2COrder WHERE OrderNo='WS1001'"), 1);
    EXPECT_DOUBLE_EQ(value("SELECT SUM(Quantity) FROM B2COrderDetail d JOIN B2COrder o ON o.OrderNo=d.OrderNo WHERE o.RedFlag=1"), -7);
    EXPECT_DOUBLE_EQ(value(g2), 0);
}

// The download took the delivery's goods out of 总仓: its store cannot change, so that its red
// reversal brings them back where they left, and not into the store chosen since.
TEST_P(WebShopDocuments, ADownloadedDeliveryKeepsItsStore)
{
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K2','CK02','分仓',0)");
    const char *stock = "SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE StoreNo=?";
    const auto inStore = [&](const char *store) { return db().scalar(QString::fromUtf8(stock), Params{QString::fromLatin1(store)}).toDouble(); };
    ASSERT_DOUBLE_EQ(inStore("K1"), -7);
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("N218"), documents::webShopDeliveryKind());
    ASSERT_NE(w, nullptr);
    w->OpenDocument(QStringLiteral("FH2001"));
    w->bEdit->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK02"));
    w->bSave->trigger();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("该单由网店下载生成，仓库不能修改！"))) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StoreNo FROM B2CCKXSCheck WHERE OrderNo='FH2001'")).toString(), QStringLiteral("K1"));
    w->bCancel->trigger();
    pumpEvents();
    messages.clear();
    w->OpenDocument(QStringLiteral("FH2001"));
    w->bCheck->trigger();
    w->bRed->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    pumpEvents();
    EXPECT_EQ(value("SELECT HasRed FROM B2CCKXSCheck WHERE OrderNo='FH2001'"), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(inStore("K1"), 0);
    EXPECT_DOUBLE_EQ(inStore("K2"), 0);
}

// Only the download writes the shop's number: a document saved through the engine with one typed,
// new or edited, is stored without it, so it is no download. Such a delivery took nothing out of
// 总仓 and its red reversal brings nothing back; such an order leaves the shop's own number free
// for the next download.
TEST_P(WebShopDocuments, APlainSaveWritesNoShopNumber)
{
    const char *stock = "SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE StoreNo='K1'";
    ASSERT_DOUBLE_EQ(value(stock), -7);
    documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
    const struct {
        const documents::DocumentKind &kind;
        const char *source, *id;
    } cases[] = {{documents::webShopDeliveryKind(), "FH2001", "B2CDeliveryid"}, {documents::webShopOrderKind(), "WS1001", "B2COrderId"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        documents::Document d(s, c.kind);
        d.load(QString::fromLatin1(c.source));
        d.copyAsNew();
        d.header().setValue(0, id, 888);
        d.save();
        const QString no = d.number();
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(id, c.kind.headerTable);
        EXPECT_TRUE(db().scalar(stored, Params{no}).isNull());
        d.load(no);
        d.beginEdit();
        d.header().setValue(0, id, 889);
        d.save();
        EXPECT_TRUE(db().scalar(stored, Params{no}).isNull());
        d.load(no);
        d.approve();
        d.redReverse();
        EXPECT_DOUBLE_EQ(value(stock), -7);
    }
}

// A copy of the downloaded delivery took nothing out of 总仓: it is no download (and is saved
// beside it), and its red reversal brings nothing back. Nor does the original stop being one, whatever a writer puts in
// its shop number: it could then be deleted with its goods still out of the store, or downloaded
// a second time.
TEST_P(WebShopDocuments, OnlyTheDownloadedDeliveryIsADownload)
{
    const char *stock = "SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE StoreNo='K1'";
    ASSERT_DOUBLE_EQ(value(stock), -7);
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("N218"), documents::webShopDeliveryKind());
    ASSERT_NE(w, nullptr);
    w->OpenDocument(QStringLiteral("FH2001"));
    w->bCopy->trigger();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString copy = db().scalar(QStringLiteral("SELECT OrderNo FROM B2CCKXSCheck WHERE OrderNo<>'FH2001'")).toString();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT B2CDeliveryid FROM B2CCKXSCheck WHERE OrderNo=?"), Params{copy}).isNull());
    w->bCheck->trigger();
    w->bRed->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    pumpEvents();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT HasRed FROM B2CCKXSCheck WHERE OrderNo=?"), Params{copy}).toInt(), 1)
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(value(stock), -7);

    // Nor does its day move: the goods left the store on the day the shop sent them.
    const QDateTime sent = db().scalar(QStringLiteral("SELECT OrderDate FROM B2CCKXSCheck WHERE OrderNo='FH2001'")).toDateTime();
    const struct {
        const char *field;
        QVariant value;
        const char *refusal;
    } edits[] = {{"B2CDeliveryid", QVariant(), "该单由网店下载生成，网店发货单号不能修改！"},
                 {"B2CDeliveryid", 777, "该单由网店下载生成，网店发货单号不能修改！"},
                 {"OrderDate", sent.addDays(-1), "该单由网店下载生成，日期不能修改！"}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.field);
        messages.clear();
        w->OpenDocument(QStringLiteral("FH2001"));
        w->bEdit->trigger();
        w->dtsMain.setValue(QLatin1String(e.field), e.value);
        w->bSave->trigger();
        EXPECT_TRUE(messages.texts().contains(QString::fromUtf8(e.refusal))) << messages.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(value("SELECT B2CDeliveryid FROM B2CCKXSCheck WHERE OrderNo='FH2001'"), 501);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT OrderDate FROM B2CCKXSCheck WHERE OrderNo='FH2001'")).toDateTime(), sent);
        w->bCancel->trigger();
        pumpEvents();
    }
    // What the download did not post stays the operator's to change.
    messages.clear();
    w->OpenDocument(QStringLiteral("FH2001"));
    w->bEdit->trigger();
    w->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("已电话确认"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Memo FROM B2CCKXSCheck WHERE OrderNo='FH2001'")).toString(), QStringLiteral("已电话确认"));
    EXPECT_DOUBLE_EQ(value(stock), -7);

    // Nor is a copy of a downloaded order the shop's order.
    TfrmRootOrderBill *order = openDocumentWindow(QStringLiteral("N216"), documents::webShopOrderKind());
    ASSERT_NE(order, nullptr);
    order->OpenDocument(QStringLiteral("WS1001"));
    order->bCopy->trigger();
    order->bSave->trigger();
    ASSERT_FALSE(order->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM B2COrder WHERE B2COrderId IS NULL"), 1);
}

// A delivery line names no colour or size: it takes the goods' one cell of the order it delivers
// (FH2001 took red M from WS1001). Goods the order holds in two cells cannot be placed: the
// delivery is refused, naming the line, and nothing of it is taken over.
TEST_P(WebShopDocuments, DeliveryLinesTakeTheirCellFromTheOrder)
{
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ColorNo || '/' || SizeNo FROM B2CCKXSCheckDetailCS WHERE OrderNo='FH2001' AND SerialNo=1"))
                  .toString(),
              QStringLiteral("C01/Z02"));
    exec("DELETE FROM B2CTempOrder");
    exec("INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, order_status, add_time, pay_time, goods_sn, goods_id, order_id, "
         "goods_number, goods_price, ColorName, SizeName) VALUES (?,?,7,1,?,?,'SP001',11,103,1,100,?,?)",
         {{"WS1003", 1, today, today, "红", "M"}, {"WS1003", 2, today, today, "黑", "L"}});
    db().exec(QStringLiteral("Exec P_B2CDownOrder"));
    exec("DELETE FROM B2CTempOrder");
    exec("INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, add_time, goods_sn, goods_id, order_id, send_number, order_sn) "
         "VALUES ('FH2002',1,7,?,'SP001',11,502,2,'WS1003')",
         {{today}});
    QString refusal;
    try {
        db().exec(QStringLiteral("Exec P_B2CDownCKXS"));
    } catch (const std::exception &e) {
        refusal = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(refusal, QStringLiteral("网店单据 FH2002 的商品 SP001 没有颜色“”！"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM B2CCKXSCheck WHERE OrderNo='FH2002'")).toInt(), 0);
}

// A document entered by hand in either window takes the kind's own counter; choosing its client
// shows the client's credit, and a document without a client is refused. No picker opens; its red
// reversal moves no stock.
TEST_P(WebShopDocuments, ADocumentIsEnteredAndSavedInEachWindow)
{
    struct Case {
        const char *command;
        const documents::DocumentKind &kind;
        const char *prefix, *store;  // the order has no store box
    } cases[] = {{"N216", documents::webShopOrderKind(), "WD", ""}, {"N218", documents::webShopDeliveryKind(), "WF", "K1"}};
    QStringList dialogs;
    core::ScopedModalRunner runner([&](QWidget *form) {
        dialogs << form->objectName();
        return 0;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        TfrmRootOrderBill *w = openDocumentWindow(QString::fromLatin1(c.command), c.kind);
        ASSERT_NE(w, nullptr);
        w->bAdd->trigger();
        typeGoods(*w, 0, QStringLiteral("SP002"));
        w->dtsDetail.setValue(QStringLiteral("Quantity"), 3);
        w->dtsDetail.setValue(QStringLiteral("Price"), 8);
        w->dtsDetail.post();
        w->bSave->trigger();
        EXPECT_TRUE(w->bSave->isEnabled());
        EXPECT_TRUE(messages.texts().contains(QStringLiteral("客户不能为空！"))) << messages.texts().join(QLatin1Char('\n')).toStdString();
        messages.clear();

        w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
        if (*c.store)
            w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        EXPECT_EQ(label(w, "lblNeedRecive"), QStringLiteral("250"));
        w->bSave->trigger();
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        const QString no = w->HeaderText(QStringLiteral("OrderNo"));
        EXPECT_TRUE(no.startsWith(QLatin1String(c.prefix))) << no.toStdString();
        const Dataset stored =
            db().query(QStringLiteral("SELECT ClientNo, StoreNo, Amount, SaleAmount FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable), Params{no});
        ASSERT_EQ(stored.rowCount(), 1);
        EXPECT_EQ(stored.text(QStringLiteral("ClientNo")), QStringLiteral("KH1"));
        EXPECT_EQ(stored.text(QStringLiteral("StoreNo")), QString::fromLatin1(c.store));
        EXPECT_DOUBLE_EQ(stored.toDouble(QStringLiteral("Amount")), 24);
        // It never left a store, so neither its approval nor its red reversal moves stock.
        const double stock = value("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore");
        w->bCheck->trigger();
        w->bRed->trigger();
        EXPECT_EQ(messages.last().text, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        pumpEvents();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT HasRed FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable), Params{no}).toInt(), 1)
            << messages.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_DOUBLE_EQ(value("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore"), stock);
        core::CloseForm(w);
        pumpEvents();
    }
    EXPECT_EQ(dialogs, QStringList{});
}

// The totals open on this month: the order total lists WS1001 alone with its lines' figures; its
// row opens the detail limited to that order under the total's period and client, naming all three
// in its conditions, whose row opens the order. Both hide cost from an operator without the cost
// right; the delivery reports ask for a store (their detail for a goods code too), the order
// reports do not.
TEST_P(WebShopDocuments, ReportsTotalDrillDownAndMaskCost)
{
    struct Case {
        const char *totalCommand, *total, *detail, *number, *document;
        bool delivery;  // a store box, and a goods box in the detail
    } cases[] = {
        {"N222", "frmQryB2COrder", "frmQryB2COrderDetail", "WS1001", "frmB2COrder", false},
        {"N225", "frmQryB2CXSCheck", "frmQryB2CXSCheckDetail", "FH2001", "frmB2CXSCheck", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        TfrmRootReport *total = openReport(c.totalCommand, c.total);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(column(*total, "OrderNo"), QStringList{QString::fromLatin1(c.number)});
        const std::pair<const char *, double> sums[] = {{"Quantity", 7}, {"SaleAmount", 240}, {"TaxAmount", 0}, {"Amount", 240}};
        for (const auto &[field, sum] : sums)
            EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QLatin1String(field)).toDouble(), sum) << field;
        EXPECT_TRUE(isWithheld(total->dbgReport->footerValue(QStringLiteral("CKAmount"))));  // cost, and its total
        EXPECT_EQ(formatOf(*total, "CKAmount"), QStringLiteral("******"));
        total->findChild<QLineEdit *>(QStringLiteral("suiEdtClient"))->setText(QStringLiteral("南城服饰"));
        total->suiBtQuery->click();
        ASSERT_EQ(total->dtsReport.rowCount(), 1);

        total->OpenDrillDown(total->ViewFormType());
        pumpEvents();
        TfrmRootReport *detail = qobject_cast<TfrmRootReport *>(host->findMdiForm(QString::fromLatin1(c.detail)));
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(column(*detail, "GoodsCode"), (QStringList{QStringLiteral("SP001"), QStringLiteral("SP002")}));
        EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QStringLiteral("SAleAmount")).toDouble(), 240);
        EXPECT_EQ(detail->findChild<QLineEdit *>(QStringLiteral("suiEdtClient"))->text(), QStringLiteral("南城服饰"));
        EXPECT_EQ(detail->dtBeginDate->date(), total->dtBeginDate->date());
        // The detail's conditions are the total's and the order it was opened for.
        EXPECT_EQ(detail->lblExplain->text(), total->lblExplain->text() + QStringLiteral("并且【单据编号 等于 %1】 ").arg(QLatin1String(c.number)));
        for (const char *price : {"CKAmount", "CKPrice"})
            EXPECT_EQ(formatOf(*detail, price), QStringLiteral("******")) << price;
        // Only the delivery reports ask for a store, and their detail for a goods code.
        EXPECT_EQ(total->findChild<QLineEdit *>(QStringLiteral("suiEdtStore")) != nullptr, c.delivery);
        EXPECT_EQ(detail->findChild<QLineEdit *>(QStringLiteral("suiEdit1")) != nullptr, c.delivery);

        detail->OpenDrillDown(detail->ViewFormType());
        pumpEvents();
        auto *doc = qobject_cast<TfrmRootOrderBill *>(host->findMdiForm(QString::fromLatin1(c.document)));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->HeaderText(QStringLiteral("OrderNo")), QString::fromLatin1(c.number));
        core::CloseForm(total);
        pumpEvents();
    }
}

TAVRO_INSTANTIATE_ENGINES(WebShopDocuments);

} // namespace
