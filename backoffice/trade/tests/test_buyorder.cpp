#include "tavro/test/screenshot.h"
#include "buyorderfixture.h"
#include "typing.h"
#include "tavro/test/pdftext.h"
#include "tavro/test/xlsreadback.h"
#include "tavro/test/readerfaults.h"

#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/xlsreader.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/purchasing.h"
#include "tavro/core/printing.h"
#include "tavro/core/select.h"
#include "tavro/core/textdate.h"
#include "tavro/report/template.h"

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QInputMethodEvent>
#include <QTest>

using namespace tavro;
using namespace tavro::tradetest;
using documentforms::TfrmRootOrderBill;
using documentforms::TfrmRootSelectOrder;

namespace {

using tavro::coretest::typeText;

class BuyOrderWindow : public BuyOrderFixture {
protected:
    // A new order of supplier GYS01 into store CK01.
    TfrmRootOrderBill *newOrder()
    {
        TfrmRootOrderBill *w = openWindow();
        if (!w)
            return nullptr;
        w->bAdd->trigger();
        w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        return w;
    }

    QStringList logLines()
    {
        QStringList out;
        const Dataset ds = db().query(QStringLiteral("SELECT ActionContent FROM XTUserLog ORDER BY ActionDate, ActionContent"));
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, 0).toString();
        return out;
    }

    // The number of a two-line order saved through the window, the window closed.
    QString savedOrderNumber()
    {
        TfrmRootOrderBill *saved = savedTwoLineOrder();
        if (!saved)
            return {};
        const QString number = saved->HeaderText(QStringLiteral("OrderNo"));
        core::CloseForm(saved);
        pumpEvents();
        return number;
    }

    // An order of two lines saved through the window: SP002 10 x 5 and SP001 (red, S) 3 x 20.
    TfrmRootOrderBill *savedTwoLineOrder()
    {
        TfrmRootOrderBill *w = newOrder();
        if (w)
            enterAndSaveTwoLines(*w);
        return w;
    }
};

TEST_P(BuyOrderWindow, OpensThroughItsMenuForAPlainOperatorWithRights)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->OpNoViewRight);
    EXPECT_TRUE(w->bAdd->isEnabled());
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购订单"));
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);  // an empty order, padded

    // Viewing only: nothing to add.
    w->bSave->setEnabled(false);
    core::CloseForm(w);
    pumpEvents();
    core::Login().CurrentUserNo = QStringLiteral("02");
    core::Login().CurrentUserCode = QStringLiteral("op2");
    TfrmRootOrderBill *viewer = openWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->bAdd->isEnabled());
    EXPECT_FALSE(viewer->bCheck->isEnabled());
}

TEST_P(BuyOrderWindow, ApprovedAndReversedOrdersLockTheirActions)
{
    exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, CheckFlag, HasRed, RedFlag) VALUES (?,?,?,?,?,?)",
         {{"JD9001", "2026-01-05", "S1", 1, 0, 0}, {"JD9002", "2026-01-06", "S1", 1, 1, 0}, {"JD9003", "2026-01-07", "S1", 0, 0, 0}});
    struct Row {
        const char *number;
        bool edit, remove, check, red, uncheck;
    };
    const Row table[] = {{"JD9001", false, false, false, true, true},
                         {"JD9002", false, false, false, false, false},
                         {"JD9003", true, true, true, false, false}};
    for (const Row &r : table) {
        TfrmRootOrderBill *w = openStoredDocument(documents::purchaseOrderKind(), QString::fromLatin1(r.number));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QLatin1String(r.number));
        EXPECT_EQ(w->bEdit->isEnabled(), r.edit) << r.number;
        EXPECT_EQ(w->bDeleteOrder->isEnabled(), r.remove) << r.number;
        EXPECT_EQ(w->bCheck->isEnabled(), r.check) << r.number;
        EXPECT_EQ(w->bRed->isEnabled(), r.red) << r.number;
        EXPECT_EQ(w->bUnCheck->isEnabled(), r.uncheck) << r.number;
        core::CloseForm(w);
        pumpEvents();
    }
    // Navigation follows the numbers as text.
    TfrmRootOrderBill *w = openStoredDocument(documents::purchaseOrderKind(), QStringLiteral("JD9002"));
    ASSERT_NE(w, nullptr);
    w->bNextOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD9003"));
    w->bNextOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD9003"));
    EXPECT_FALSE(w->bNextOrder->isEnabled());
    w->bFirOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD9001"));
    EXPECT_FALSE(w->bPreOrder->isEnabled());
}

// The purchase order's own rule over the base's arithmetic: a received quantity is a floor.
// The header's module SQL text is an administrator's, or came with an older set: the window reads
// it only under the read-only guard, when it opens an order and again under the approval's lock.
// What the guard stops is refused, saying why, and the window stays empty; what runs takes no lock
// that outlives its read. An approval whose read runs out of time changes nothing.
TEST_P(BuyOrderWindow, AHostileHeaderTextIsRefusedOrHarmlessWhenOpeningAndApproving)
{
    const bool server = engine() == test::Engine::PostgreSQL;
    const QString number = savedOrderNumber();
    ASSERT_FALSE(number.isEmpty());
    const QString key = documents::purchaseOrderKind().mainSql;
    const QString shipped = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{key}).toString();
    ASSERT_TRUE(shipped.startsWith(QStringLiteral("select "), Qt::CaseInsensitive)) << shipped.toStdString();
    const auto withColumn = [&](const QString &expr) { return QStringLiteral("SELECT ") + expr + QStringLiteral(" AS Hostile, ") + shipped.mid(7); };
    const auto useText = [&](const QString &text) { db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"), Params{text, key}); };
    const auto stock = [&] { return db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity), 0) FROM CKCurrStore")).toDouble(); };
    const auto locksOfTheTexts = [&] {
        return server ? db().scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype='advisory' AND objid BETWEEN 74370790 AND 74370799")).toInt()
                      : 0;
    };
    const double stockBefore = stock();
    const int goods = count(db(), QStringLiteral("JBGoods"));
    const QString endless = QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n)");
    db().setGuardTimeoutMs(500);

    // Refused or stopped when the window opens the order.
    const QString notAQuery = QStringLiteral("只能运行查询语句！");
    const QString timedOut = QStringLiteral("查询超时，已停止！");
    QList<QPair<QString, QString>> stopped{{shipped + QStringLiteral("; DELETE FROM JBGoods"), server ? QStringLiteral("该模块SQL语句有语法错误") : notAQuery},
                                           {QStringLiteral("ATTACH DATABASE '/tmp/tavro-window-guard.db' AS x"), notAQuery},
                                           {withColumn(endless), timedOut}};
    if (server) {
        stopped.append({QStringLiteral("WITH d AS (DELETE FROM JBGoods RETURNING GoodsNo) ") + shipped, QStringLiteral("查询只能读取数据，不能修改！")});
        stopped.append({withColumn(QStringLiteral("(SELECT max(Password) FROM JBUser)")), QStringLiteral("查询无权使用jbuser！")});
        stopped.append({withColumn(QStringLiteral("(SELECT 1 FROM (SELECT pg_sleep(30)) s)")), timedOut});
        stopped.append({withColumn(QStringLiteral("pg_advisory_lock(74370790)")), QStringLiteral("查询不能调用函数pg_advisory_lock！")});
        // spelled in escapes, a lock of the session or of the actions' transactions
        stopped.append({withColumn(QStringLiteral("U&\"pg_\\0061dvisory_lock\"(74370791)")), QStringLiteral("查询不能调用函数pg_advisory_lock！")});
        stopped.append(
            {withColumn(QStringLiteral("U&\"pg_\\0061dvisory_xact_lock\"(74370792)")), QStringLiteral("查询不能调用函数pg_advisory_xact_lock！")});
    } else {
        stopped.append({withColumn(QStringLiteral("load_extension('/tmp/tavro-window-guard')")), QStringLiteral("查询不能调用函数load_extension！")});
        stopped.append({withColumn(QStringLiteral("(SELECT count(*) FROM MSDB.sqlite_master)")), QStringLiteral("查询不能读取系统登记库！")});
    }
    for (const auto &[text, message] : stopped) {
        useText(text);
        messages.clear();
        TfrmRootOrderBill *w = openStoredDocument(documents::purchaseOrderKind(), number);
        ASSERT_NE(w, nullptr) << text.toStdString();
        EXPECT_EQ(messages.texts(), QStringList{message}) << text.toStdString();
        EXPECT_TRUE(w->dtsMain.isEmpty()) << text.toStdString();
        core::CloseForm(w);
        pumpEvents();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tavro-window-guard.db")));
    EXPECT_EQ(count(db(), QStringLiteral("JBGoods")), goods);

    // A text that reads in time when the order opens but not when the approval reads the order
    // again: the approval is refused, saying so once, and nothing of it is kept.
    useText(withColumn(QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000) SELECT count(*) FROM n)")));
    db().setGuardTimeoutMs(60000);
    messages.clear();
    TfrmRootOrderBill *w = openStoredDocument(documents::purchaseOrderKind(), number);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(w->bCheck->isEnabled());
    db().setGuardTimeoutMs(5);
    w->bCheck->trigger();
    EXPECT_EQ(messages.texts(), QStringList{timedOut});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo=?"), Params{number}).toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(), stockBefore);
    EXPECT_FALSE(db().inTransaction());
    // The shipped text approves it again.
    db().setGuardTimeoutMs(60000);
    useText(shipped);
    core::CloseForm(w);
    pumpEvents();
    w = openStoredDocument(documents::purchaseOrderKind(), number);
    ASSERT_NE(w, nullptr);
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo=?"), Params{number}).toInt(), 1);
    EXPECT_EQ(locksOfTheTexts(), 0);
}

TEST_P(BuyOrderWindow, AReceivedQuantityIsTheFloorOfTheOrderedOne)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    Dataset &l = w->dtsDetail;
    l.setValue(QStringLiteral("Quantity"), 4);
    l.setValue(QStringLiteral("InStoreQty"), 6);
    l.setValue(QStringLiteral("Quantity"), 2);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("Quantity")), 6);
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("订货数量不能小于入库数量!")));
    l.setValue(QStringLiteral("Quantity"), 8);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("Quantity")), 8);
}

// A changed module text whose read fails for a reason of the read's own (its time limit, a reader
// the server keeps out) says what happened, in the document window and in its picker; only a text
// the engine cannot compile is told as a faulty text.
TEST_P(BuyOrderWindow, AReadsOwnFailureIsToldAsItIsInTheWindowAndItsPicker)
{
    const bool server = engine() == test::Engine::PostgreSQL;
    const QString number = savedOrderNumber();
    ASSERT_FALSE(number.isEmpty());
    const QString headerKey = documents::purchaseOrderKind().mainSql;
    const QString pickerKey = QStringLiteral("SQLSelectBOrder");
    const auto shippedOf = [&](const QString &key) { return db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{key}).toString(); };
    const QString shippedHeader = shippedOf(headerKey), shippedPicker = shippedOf(pickerKey);
    ASSERT_TRUE(shippedHeader.startsWith(QStringLiteral("select "), Qt::CaseInsensitive));
    ASSERT_TRUE(shippedPicker.startsWith(QStringLiteral("select "), Qt::CaseInsensitive));
    // Both texts changed by an administrator: one more column in front.
    const auto withColumn = [&](const QString &expr) {
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"),
                  Params{QStringLiteral("SELECT ") + expr + QStringLiteral(" AS Extra, ") + shippedHeader.mid(7), headerKey});
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"),
                  Params{QStringLiteral("SELECT ") + expr + QStringLiteral(" AS Extra, ") + shippedPicker.mid(7), pickerKey});
    };
    // What the window opening the order, then its picker, said.
    const auto shown = [&] {
        QStringList said;
        messages.clear();
        TfrmRootOrderBill *w = openStoredDocument(documents::purchaseOrderKind(), number);
        if (!w) {
            ADD_FAILURE() << "no window";
            return said;
        }
        said << messages.texts().join(QLatin1Char('|'));
        messages.clear();
        {
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                pumpEvents();
                qobject_cast<TfrmRootSelectOrder *>(form)->suiButton6Click();
                return 0;
            });
            core::formRegistry().runModal(QStringLiteral("TfrmSelectBOrder"), w, [](QWidget *) {});
        }
        said << messages.texts().join(QLatin1Char('|'));
        core::CloseForm(w);
        pumpEvents();
        return said;
    };
    const QString endless = QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n)");

    withColumn(QStringLiteral("NoSuchColumn"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("该模块SQL语句有语法错误"), QStringLiteral("SQL语句存在语法错误！")}));
    db().setGuardTimeoutMs(500);
    withColumn(endless);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("查询超时，已停止！"), QStringLiteral("查询超时，已停止！")}));
    db().setGuardTimeoutMs(60000);
    withColumn(QStringLiteral("1"));
    EXPECT_EQ(shown(), (QStringList{QString(), QString()}));
    if (server) {
        const tavro::test::ReaderKeptOut keptOut(db());
        for (const QString &said : shown())
            EXPECT_TRUE(said.startsWith(QStringLiteral("无法以只读角色连接服务器："))) << said.toStdString();
    }
    EXPECT_EQ(shown(), (QStringList{QString(), QString()}));
}

TEST_P(BuyOrderWindow, PickerFixesTheStatusForApprovedSources)
{
    struct Row {
        const char *where;
        bool locked;
    };
    const Row table[] = {{" a.SupplierNo='S1' And CheckFlag=1 ", true},
                         {" checkflag=1 ", true},
                         {" CheckFlag = 1 ", false},
                         {" COALESCE(a.StopFlag,0)=0 ", false}};
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    // The modal runner shows and inspects each picker.
    int checked = 0;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<TfrmRootSelectOrder *>(form);
        p->show();
        pumpEvents();
        const Row &r = table[checked++];
        EXPECT_EQ(p->suicmbStatus->currentIndex(), r.locked ? 1 : 0) << r.where;
        EXPECT_EQ(p->suicmbStatus->isEnabled(), !r.locked) << r.where;
        p->suiButton6Click();
        return 0;
    });
    for (const Row &r : table)
        core::formRegistry().runModal(QStringLiteral("TfrmSelectBOrder"), w,
                                      [&](QWidget *f) { static_cast<TfrmRootSelectOrder *>(f)->setWhereStr(QLatin1String(r.where)); });
    EXPECT_EQ(checked, 4);
}

// The maker of a document is the operator logged in: neither typing nor pasting changes it.
TEST_P(BuyOrderWindow, TheMakerIsTheOperatorAndCannotBeTyped)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    auto *maker = w->findChild<QLineEdit *>(QStringLiteral("suidbOperator"));
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->text(), QStringLiteral("张三"));
    maker->setFocus();
    QTest::keyClick(maker, Qt::Key_End);
    QTest::keyClick(maker, Qt::Key_Backspace);
    typeText(maker, QStringLiteral("李四"));
    QApplication::clipboard()->setText(QStringLiteral("王五"));
    QTest::keyClick(maker, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(maker->text(), QStringLiteral("张三"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 1);
    w->dtsDetail.post();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Operator FROM JHOrder")).toString(), QStringLiteral("张三"));
}

TEST_P(BuyOrderWindow, AnOrderIsEnteredSavedApprovedAndUnapprovedThroughTheWindow)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    const QString preview = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(preview, QStringLiteral("JD0001"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 10);
    w->dtsDetail.setValue(QStringLiteral("Price"), 5);
    w->dtsDetail.post();
    // A scanned colour x size barcode fills the next line.
    ASSERT_TRUE(w->InputBarcodeLine(QStringLiteral("690001C01Z02"), 2));
    ASSERT_TRUE(w->InputBarcodeLine(QStringLiteral("690001C01Z02"), 1));
    EXPECT_FALSE(w->InputBarcodeLine(QStringLiteral("nothing"), 1));
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("没有找到该条形码！")));
    // A delivery date still being typed counts: one that is no date is refused, one with a short
    // day is saved as shown.
    auto *delivery = w->findChild<TDateInput *>(QStringLiteral("dbDeliveryDate"));
    ASSERT_NE(delivery, nullptr);
    auto typeDelivery = [&](const QString &text) {
        delivery->setFocus();
        delivery->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(delivery, text);
    };
    typeDelivery(QStringLiteral("2027-02-30"));
    w->bSave->trigger();
    EXPECT_EQ(messages.texts().last(), DataBinder::unfinishedDateHint());
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(count(db(), QStringLiteral("JHOrder")), 0);
    typeDelivery(QStringLiteral("2027-1-5"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().query(QStringLiteral("SELECT DeliveryDate FROM JHOrder")).toDateTime(QStringLiteral("DeliveryDate")).date(), QDate(2027, 1, 5));

    const Dataset header = db().query(QStringLiteral("SELECT OrderNo, SupplierNo, StoreNo, Amount, CheckFlag FROM JHOrder"));
    ASSERT_EQ(header.rowCount(), 1);
    EXPECT_EQ(header.text(QStringLiteral("OrderNo")), QStringLiteral("JD0001"));
    EXPECT_EQ(header.text(QStringLiteral("SupplierNo")), QStringLiteral("S1"));
    EXPECT_DOUBLE_EQ(header.toDouble(QStringLiteral("Amount")), 50 + 3 * 20);
    EXPECT_EQ(count(db(), QStringLiteral("JHOrderDetail")), 2);
    EXPECT_EQ(count(db(), QStringLiteral("JHOrderDetailCS")), 2);  // the generic row and one colour x size row
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);

    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 1);
    EXPECT_EQ(w->HeaderText(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    EXPECT_FALSE(w->bCheck->isEnabled());
    EXPECT_TRUE(w->bUnCheck->isEnabled());
    w->bCheck->trigger();  // disabled: nothing happens

    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 0);
    EXPECT_TRUE(w->bCheck->isEnabled());

    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("新增[采购订单]完毕,单据编号为(JD0001)"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("审核[采购订单 ]完毕,单据编号为(JD0001)")));
    EXPECT_TRUE(log.contains(QStringLiteral("反审核[采购订单 ]完毕,单据编号为(JD0001)")));

    // The picker finds it again by a number fragment; typed "%" matches nothing.
    QString picked;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<TfrmRootSelectOrder *>(form);
        if (!p)
            return 0;
        p->show();
        pumpEvents();
        p->edtOrderNo->setText(QStringLiteral("%"));
        p->btQueryClick();
        EXPECT_TRUE(p->dtsMain.isEmpty());
        p->edtOrderNo->setText(QStringLiteral("0001"));
        p->btQueryClick();
        EXPECT_EQ(p->dtsMain.rowCount(), 1);
        EXPECT_EQ(p->dtsDetail.rowCount(), 2);
        p->btSelectClick();
        picked = p->OrderNo();
        return int(QDialog::Accepted);
    });
    w->bAdd->trigger();
    w->bCancel->trigger();
    w->bQuery->trigger();
    EXPECT_EQ(picked, QStringLiteral("JD0001"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD0001"));

    // A copy is a new order with the same lines; deleting the original leaves the copy.
    w->bCopy->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD0002"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("CheckFlag")), QStringLiteral("0"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(db(), QStringLiteral("JHOrderDetail")), 4);
    w->bFirOrder->trigger();
    ASSERT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD0001"));
    w->bDeleteOrder->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM JHOrderDetailCS WHERE OrderNo='JD0002'")).toInt(), 2);
    EXPECT_TRUE(logLines().contains(QStringLiteral("删除[采购订单]完毕,单据编号为(JD0001)")));
}

// Un-approving an order of which goods were already received is refused in the refusal's own
// words, shown as a refusal (information box, no caption), not as a failed save.
TEST_P(BuyOrderWindow, UnapprovalRefusalSpeaksOfTheReceivedGoods)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    w->bCheck->trigger();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 1);
    tavro::test::saveScreenshot(w->window(), QStringLiteral("buyorder-approved"));
    // The approval time shows whole.
    auto *checkDate = w->findChild<QLineEdit *>(QStringLiteral("dbCheckDate"));
    ASSERT_NE(checkDate, nullptr);
    ASSERT_FALSE(checkDate->text().isEmpty());
    EXPECT_GE(checkDate->width(), checkDate->fontMetrics().horizontalAdvance(checkDate->text()) + 8) << checkDate->text().toStdString();
    // Another workstation receives the goods.
    {
        documents::Document receipt(documents::counterSession(db(), QStringLiteral("张三")), documents::warehousePurchaseKind());
        receipt.newDocument();
        ASSERT_TRUE(documents::FillFromSourceOrder(receipt, QStringLiteral("JD0001")));
        receipt.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
        receipt.save();
        receipt.approve();
    }
    messages.clear();
    w->bUnCheck->trigger();
    ASSERT_EQ(messages.shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.last().text, QStringLiteral("该单已入库，不能反审核！"));
    EXPECT_TRUE(messages.last().caption.isEmpty());
    EXPECT_EQ(messages.last().icon, QMessageBox::Information);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 1);
}

// The shipped template prints the header and the lines; a template naming "StortStr" orders the
// lines; the lines grid is padded again afterwards.
TEST_P(BuyOrderWindow, PrintsTheOrderThroughItsShippedTemplate)
{
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '90002', '01')"));
    report::ReportTemplate sorted = report::ReportTemplate::fromXml(
        db().scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo='frmBuyOrder' AND IsDefault=1")).toByteArray());
    sorted.setVariable(QStringLiteral("StortStr"), QStringLiteral("GoodsCode"));
    db().exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES ('frmBuyOrder', '按编号排序', ?, 0)"),
              Params{sorted.toXml()});
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/buyorder_%1.pdf").arg(int(GetParam()));

    const QString text = printedText(*w, QStringLiteral("进货订单"), file);
    for (const QString &expected : {QStringLiteral("进货订单"), QStringLiteral("单据编号：JD0001"), QStringLiteral("供应商：东方布业"),
                                    QStringLiteral("订货仓库：总仓"), QStringLiteral("制单人：张三"), QStringLiteral("袜子"),
                                    QStringLiteral("男装衬衫"), QStringLiteral("合计"), QStringLiteral("110"),
                                    QStringLiteral("金额大写：") + core::AmountToChinese(110), QStringLiteral("操作员：张三")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("SP002")), text.indexOf(QStringLiteral("SP001")));
    EXPECT_EQ(tavro::test::pdfPages(file), 1);
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);

    const QString reversed = printedText(*w, QStringLiteral("按编号排序"), file);
    EXPECT_GT(reversed.indexOf(QStringLiteral("SP002")), reversed.indexOf(QStringLiteral("SP001"))) << reversed.toStdString();
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);
}

// Prices the operator may not see print masked, in the lines and in the header's totals.
TEST_P(BuyOrderWindow, PrintMasksPricesTheOperatorMayNotSee)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/buyorder_masked_%1.pdf").arg(int(GetParam()));
    const QString text = printedText(*w, QStringLiteral("进货订单"), file);
    EXPECT_TRUE(text.contains(QStringLiteral("金额大写：******"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("袜子")));
    EXPECT_FALSE(text.contains(QStringLiteral("110"))) << text.toStdString();
    EXPECT_GE(text.count(QStringLiteral("******")), 10);   // five price columns of two lines
}

// A masked price stays masked in the cell editor, and the order picker masks the orders'
// purchase amounts and offers no export without the export right.
TEST_P(BuyOrderWindow, MaskedPricesStayHiddenInTheCellEditorAndTheOrderPicker)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    w->bEdit->trigger();
    QTableView *grid = w->dbgDetail->view();
    const int origPrice = w->dbgDetail->columnIndex(QStringLiteral("OrigPrice"));
    ASSERT_GE(origPrice, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, origPrice));
    grid->edit(grid->currentIndex());
    pumpEvents();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("******"));
    // Esc closes the window, which asks first; 否 keeps it and its edit for 取消.
    messages.answers << QMessageBox::No;
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(messages.last().text, QStringLiteral("数据没有保存，确实要退出吗？"));
    w->bCancel->trigger();

    db().exec(QStringLiteral("DELETE FROM XTOPRight WHERE UserNo='01' AND ModuleId='410001' AND RightTypeNo='06'"));
    core::CloseForm(w);
    pumpEvents();
    w = openWindow();
    ASSERT_NE(w, nullptr);
    QStringList shown;
    bool exportShown = true;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
        if (!picker)
            return 0;
        picker->show();
        pumpEvents();
        exportShown = picker->suiButton5->isVisible();
        const QAbstractItemModel *model = picker->dbgMain->view()->model();
        for (const char *field : {"Amount", "BuyAmount", "TaxAmount"}) {
            const int c = picker->dbgMain->columnIndex(QString::fromLatin1(field));
            shown << (c < 0 || model->rowCount() == 0 ? QStringLiteral("?") : model->data(model->index(0, c)).toString());
        }
        picker->suiButton6Click();
        return 0;
    });
    w->bQuery->trigger();
    EXPECT_FALSE(exportShown);
    EXPECT_EQ(shown, QStringList(3, QStringLiteral("******")));
}

// Prices the operator may not see stay out of the exported sheet too.
TEST_P(BuyOrderWindow, ExportLeavesMaskedPricesOut)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 4);
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled());
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/order_%1").arg(int(GetParam()));
    // The window's title is offered as the file name, and the operator is told where it went.
    QString offered;
    tavro::ScopedSaveFileDialog dialog(tavro::SaveFileDialogAt([&](QWidget *, const QString &, const QString &, const QString &start) {
        offered = QFileInfo(start).fileName();
        return file;
    }));
    w->bExcel->setEnabled(true);
    messages.clear();
    w->bExcelExecute();
    EXPECT_EQ(offered, w->windowTitle() + QStringLiteral(".xls"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据已导出到文件：\n") + QDir::toNativeSeparators(file + QStringLiteral(".xls"))});
    const tavro::test::XlsCells cells = tavro::test::readXlsBack(file + QStringLiteral(".xls"));
    ASSERT_FALSE(cells.isEmpty());
    QStringList titles;
    for (const QVariant &v : cells.first())
        titles << v.toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("数量"))) << titles.join(QLatin1Char(',')).toStdString();
    for (const char *masked : {"原价", "单价", "货款", "税额", "金额"})
        EXPECT_FALSE(titles.contains(QString::fromUtf8(masked))) << masked;
    // The title row, the one line and the totals row: no padding lines. The program's own import
    // reads the file as it is.
    EXPECT_EQ(cells.size(), 3);
    EXPECT_EQ(ReadXlsSheet(file + QStringLiteral(".xls")).rows.size(), cells.size());
}

// The prepayment box under its right: ticked, it sets the mode and opens the account; unticked,
// it clears them; without the right nothing changes.
TEST_P(BuyOrderWindow, SettlementBoxFollowsItsRight)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    auto *pay = w->findChild<QCheckBox *>(QStringLiteral("chkSelectPay"));
    auto *account = w->findChild<QLineEdit *>(QStringLiteral("suidbRePayType"));
    ASSERT_TRUE(pay && account);
    EXPECT_TRUE(w->findChild<QWidget *>(QStringLiteral("grbSelectType"))->isEnabled());
    pay->click();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 2);
    EXPECT_TRUE(account->isEnabled());
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("RePayType")), QStringLiteral("A1"));
    pay->click();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 0);
    EXPECT_TRUE(w->dtsMain.isNull(QStringLiteral("RePayType")));
    EXPECT_FALSE(account->isEnabled());

    db().exec(QStringLiteral("DELETE FROM XTOPRight WHERE UserNo='01' AND RightTypeNo='11'"));
    messages.clear();
    pay->click();
    EXPECT_FALSE(pay->isChecked());
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，你没有权限使用改功能!")});
}

// Figures typed into the price cell of a new order and of a saved order being changed (修改): what
// is no figure is refused each time and the window stays; a new list price gives the line's price
// and amounts, and the saved line agrees with them.
TEST_P(BuyOrderWindow, FiguresTypedIntoThePriceCellAreCheckedAndFollowed)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 10);
    w->dtsDetail.setValue(QStringLiteral("Discount"), 50);
    w->dtsDetail.post();
    checkFigureCellTyping(*w, 0, QStringLiteral("OrigPrice"), QStringLiteral("原价"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Price")).toDouble(), 40);
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("BuyAmount")).toDouble(), 400);
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));

    w->bEdit->trigger();
    ASSERT_TRUE(w->bSave->isEnabled());
    checkFigureCellTyping(*w, 0, QStringLiteral("OrigPrice"), QStringLiteral("原价"));
    typeIntoCell(*w, 0, QStringLiteral("OrigPrice"), QStringLiteral("30"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const Dataset line = db().query(QStringLiteral("SELECT OrigPrice, Discount, Price, BuyAmount, Amount FROM JHOrderDetail WHERE OrderNo=?"),
                                    Params{no});
    ASSERT_EQ(line.rowCount(), 1);
    EXPECT_EQ((QVariantList{line.toDouble(QStringLiteral("OrigPrice")), line.toDouble(QStringLiteral("Discount")), line.toDouble(QStringLiteral("Price")),
                            line.toDouble(QStringLiteral("BuyAmount")), line.toDouble(QStringLiteral("Amount"))}),
              (QVariantList{30.0, 50.0, 15.0, 150.0, 150.0}));
}

TAVRO_INSTANTIATE_ENGINES(BuyOrderWindow);

} // namespace
