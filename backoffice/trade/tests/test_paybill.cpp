#include "documentwindowfixture.h"

#include "tavro/core/select.h"
#include "tavro/documents/purchasing.h"
#include "tavro/test/booksbalance.h"
#include "tavro/trade/registerforms.h"
#include "../src/paybill.h"

#include <QComboBox>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

// One side of the money: its window and command, its partner and the open documents it settles.
struct Side {
    const char *name, *command;
    const documents::DocumentKind &(*kind)();
    const char *partnerName, *partnerCode, *partnerField, *partnerNo, *otherPartnerNo;
    const char *documents;   // the warehouse table of the open documents
    const char *dialogTitle, *queryCaption, *columnsCaption, *pickCaption, *autoCaption, *amountMissing;
    const char *nonPickable; // what picking under a pay type without documents says; "" nothing
    const char *partnerTable, *needColumn;
    const char *partnerEdit, *partnerButton;
};

const QList<Side> &sides()
{
    static const QList<Side> list = {
        {"payment", "NJHPay", documents::supplierPaymentKind, "SupplierName", "GYS01", "SupplierNo", "S1", "S2", "CKJHCheck", "付款选择进货单",
         "查询", "修改模块列", "选 单", "自动付款", "请输入付款金额", "", "JBSupplier", "NeedPay", "suidbSupplierName", "btSelectSupplier"},
        {"receipt", "NXSPay", documents::customerReceiptKind, "ClientName", "KH01", "ClientNo", "KH1", "KH2", "CKXSCheck", "收款选择销售单",
         "查找", "修改模块列设置", "选  单", "自动收款", "请输入收款金额", "非应收款不能选单！", "JBClient", "NeedRecive", "suidbClient", "btClient"},
    };
    return list;
}

class PayWindows : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }

    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)", {{"KH2", "KH02", "北城服饰"}});
    }
    // Approved open documents of the side, made through its warehouse kind: 0.1 and 0.2 of the
    // partner, 7 of another; one pair of SP002 each.
    QStringList openDocuments(const Side &side)
    {
        QStringList numbers;
        for (const auto &[who, amount] : {std::pair{side.partnerNo, 0.1}, {side.partnerNo, 0.2}, {side.otherPartnerNo, 7.0}})
            numbers << approvedDocument(side, QLatin1String(who), amount);
        return numbers;
    }
    // One approved warehouse document of the side for the partner, of one line of the amount.
    QString approvedDocument(const Side &side, const QString &who, double amount)
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;   // the money is what counts here
        const bool sale = side.kind().side == documents::DocumentKind::Side::Sale;
        documents::Document d(s, sale ? documents::salesDeliveryKind() : documents::warehousePurchaseKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("InOutTypeNo"), 1);
        h.setValue(QLatin1String(side.partnerField), who);
        h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        h.post();
        Dataset &l = d.lines();
        l.append();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SerialNo", 1}, {"GoodsNo", "G2"}, {"Quantity", 1}, {"Price", amount}, {sale ? "SaleAmount" : "BuyAmount", amount},
                 {"Amount", amount}, {"CKPrice", amount}, {"CKAmount", amount}})
            l.setValue(QLatin1String(f), v);
        l.post();
        d.save();
        d.approve();
        return d.number();
    }
    TfrmRootOrderBill *newDocument(const Side &side)
    {
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(side.command), side.kind());
        if (!w)
            return nullptr;
        w->bAdd->trigger();
        w->dtsMain.setValue(QLatin1String(side.partnerName), QLatin1String(side.partnerCode));
        w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
        return w;
    }
    // The toolbar button of an action, as the user sees it.
    static QWidget *toolButton(TfrmRootOrderBill &w, const char *action)
    {
        return w.suitbHead->widgetForAction(w.findChild<QAction *>(QLatin1String(action)));
    }
    // Visible and enabled; a control of a form (not a toolbar's) is reached by the Tab key too.
    static void expectUsable(QWidget *w, const QString &caption, bool tabbed = true)
    {
        ASSERT_NE(w, nullptr) << caption.toStdString();
        EXPECT_TRUE(w->isVisible()) << caption.toStdString();
        EXPECT_TRUE(w->isEnabled()) << caption.toStdString();
        if (tabbed)
            EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << caption.toStdString();
    }
    // The pay type chosen with the arrow keys.
    static void choosePayType(QComboBox *type, int index)
    {
        type->setFocus();
        for (int i = 0; i < 6 && type->currentIndex() != index; ++i)
            QTest::keyClick(type, index > type->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(type->currentIndex(), index);
    }
    double value(const QString &sql, const Params &p = {}) { return db().scalar(sql, p).toDouble(); }
    // Ctrl+Alt+key pressed in the document window, its main window in front.
    static void pressIn(TfrmRootOrderBill &w, Qt::Key key)
    {
        QWidget *main = w.window();
        main->show();
        main->activateWindow();
        tavro::test::waitForActive(main);
        w.setFocus();
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && w.isAncestorOf(focus) ? focus : &w, key, Qt::ControlModifier | Qt::AltModifier);
    }
    // 选单, and every open document of the dialog chosen by keys (Ctrl+A, Enter).
    static void pickAll(TfrmRootOrderBill &w)
    {
        const bool came = coretest::workModal<trade::TfrmSelectOpenDetail>(
            [&] { QTest::mouseClick(toolButton(w, "btBB"), Qt::LeftButton); },
            [](trade::TfrmSelectOpenDetail &d) {
                QTest::mouseClick(d.dbgMain->view()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        EXPECT_TRUE(came) << "选单 opened no dialog";
        pumpEvents();
    }
};

} // namespace

// Both windows, opened through their menu commands by a plain operator: 选单 opens the side's
// open-documents dialog with the picker base's buttons, column menu and row numbers, offering
// the partner's open documents; all chosen by keys come back as lines, a second pick of one is
// refused; the automatic allocation asks for an amount and for chosen documents first, then
// spreads the amount with the engine's rounding; the payment saves and approves.
TEST_P(PayWindows, OpenDocumentsArePickedByKeysAndTheAmountSpread)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        const QStringList open = openDocuments(side);
        TfrmRootOrderBill *w = newDocument(side);
        ASSERT_NE(w, nullptr);
        auto *pick = toolButton(*w, "btBB");
        expectUsable(pick, QStringLiteral("btBB"), false);
        EXPECT_EQ(w->findChild<QAction *>(QStringLiteral("btBB"))->text(), QString::fromUtf8(side.pickCaption));
        auto *autoPay = w->findChild<QPushButton *>(QStringLiteral("spbtAutoPay"));
        expectUsable(autoPay, QStringLiteral("spbtAutoPay"));
        EXPECT_EQ(autoPay->text(), QString::fromUtf8(side.autoCaption));

        // allocation before an amount, then before any document is chosen
        messages.clear();
        QTest::mouseClick(autoPay, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(side.amountMissing)});
        w->dtsMain.setValue(QStringLiteral("Amount"), 0.3);
        messages.clear();
        QTest::mouseClick(autoPay, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请先选单")});

        int shown = 0;
        auto chooseAll = [&](QWidget *form) {
            auto *d = qobject_cast<trade::TfrmSelectOpenDetail *>(form);
            if (!d)
                return 0;
            ++shown;
            d->show();
            pumpEvents();
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(side.dialogTitle));
            const std::pair<QPushButton *, const char *> buttons[] = {{d->btQuery, side.queryCaption},   {d->btSelect, "选择"}, {d->suiButton3, "高级查询"},
                                                                      {d->suiButton5, "导出"}, {d->suiButton6, "退出"}};
            for (const auto &[b, caption] : buttons) {
                expectUsable(b, QString::fromUtf8(caption));
                EXPECT_EQ(b->text(), QString::fromUtf8(caption));
            }
            EXPECT_TRUE(d->dbgMain->rowNumbersVisible());
            auto *menu = d->findChild<QMenu *>(QStringLiteral("suiMainMenu"));
            EXPECT_TRUE(menu);
            QStringList items;
            for (QAction *a : menu ? menu->actions() : QList<QAction *>{})
                if (a->isVisible() && a->isEnabled())
                    items << a->text();
            EXPECT_EQ(items, (QStringList{QStringLiteral("保存界面"), QString::fromUtf8(side.columnsCaption)}));
            // the other partner's document is not offered; a number fragment typed narrows the list
            EXPECT_EQ(d->dtsMain.rowCount(), 2);
            d->edtOrderNo->setFocus();
            QTest::keyClicks(d->edtOrderNo, open.at(1).right(3));
            QTest::keyClick(d->edtOrderNo, Qt::Key_Return);
            EXPECT_EQ(d->dtsMain.rowCount(), 1);
            d->edtOrderNo->clear();
            QTest::keyClick(d->edtOrderNo, Qt::Key_Return);
            EXPECT_EQ(d->dtsMain.rowCount(), 2);
            d->dbgMain->view()->setFocus();
            QTest::keyClick(d->dbgMain->view(), Qt::Key_A, Qt::ControlModifier);
            QTest::mouseClick(d->btSelect, Qt::LeftButton);
            return d->result();
        };
        {
            core::ScopedModalRunner runner(chooseAll);
            messages.clear();
            QTest::mouseClick(pick, Qt::LeftButton);
            EXPECT_EQ(shown, 1);
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(w->dtsDetail.value(0, QStringLiteral("PayOrderNo")).toString(), open.at(0));
            EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("PayOrderNo")).toString(), open.at(1));
            EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("NowCollated")).toDouble(), 0.2);
            messages.clear();
            QTest::mouseClick(pick, Qt::LeftButton);
            EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("单据《") + open.at(0) + QStringLiteral("》已选过！"),
                                                     QStringLiteral("单据《") + open.at(1) + QStringLiteral("》已选过！")}));
        }

        // 0.3 over 0.1 and 0.2: the rest kept at four decimals leaves the second exactly its 0.2
        w->dtsDetail.setValue(0, QStringLiteral("NowCollated"), 0);
        w->dtsDetail.setValue(1, QStringLiteral("NowCollated"), 0);
        QTest::mouseClick(autoPay, Qt::LeftButton);
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("NowCollated")).toDouble(), 0.1);
        EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("NowCollated")).toDouble(), 0.2);
        EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Amount")).toDouble(), 0.2);

        messages.clear();
        w->bSave->trigger();
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w->bCheck->trigger();
        const QString partnerNeed = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(QLatin1String(side.needColumn), QLatin1String(side.partnerTable),
                                                                                         QLatin1String(side.partnerField));
        EXPECT_NEAR(value(partnerNeed, Params{QLatin1String(side.partnerNo)}), 0, 1e-9);
        const QString paid = QStringLiteral("SELECT PayAmount FROM %1 WHERE OrderNo=?").arg(QLatin1String(side.documents));
        EXPECT_EQ(value(paid, Params{open.at(1)}), 0.2);
        EXPECT_BOOKS_BALANCE(db());
        w->bUnCheck->trigger();
        EXPECT_EQ(value(paid, Params{open.at(1)}), 0);
        EXPECT_NEAR(value(partnerNeed, Params{QLatin1String(side.partnerNo)}), 0.3, 1e-9);
        EXPECT_BOOKS_BALANCE(db());
        w->close();
        pumpEvents();
    }
}

// The amount follows the lines: documents picked into an empty amount fill it with their total, a
// settled amount typed on a line moves it, and the payment saves and approves on it. An amount
// typed first stays as typed while documents are picked, and the allocation spreads it.
TEST_P(PayWindows, TheAmountFollowsThePickedLinesUnlessTypedFirst)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        const QStringList open = openDocuments(side);
        TfrmRootOrderBill *w = newDocument(side);
        ASSERT_NE(w, nullptr);
        w->window()->show();
        auto *amount = w->findChild<QLineEdit *>(QStringLiteral("suidbAmount"));
        ASSERT_NE(amount, nullptr);
        pickAll(*w);
        ASSERT_EQ(w->dtsDetail.value(1, QStringLiteral("PayOrderNo")).toString(), open.at(1));
        EXPECT_DOUBLE_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0.3);
        EXPECT_EQ(amount->text().toDouble(), 0.3);
        EXPECT_EQ(typeIntoCell(*w, 1, QStringLiteral("NowCollated"), QStringLiteral("0.15")), QStringList{});
        EXPECT_DOUBLE_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0.25);
        messages.clear();
        w->bSave->trigger();
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w->bCheck->trigger();
        const QString paid = QStringLiteral("SELECT PayAmount FROM %1 WHERE OrderNo=?").arg(QLatin1String(side.documents));
        EXPECT_DOUBLE_EQ(value(paid, Params{open.at(1)}), 0.15);
        EXPECT_BOOKS_BALANCE(db());

        // typed first: 0.03 of the 0.05 left open on the second document
        w->bAdd->trigger();
        w->dtsMain.setValue(QLatin1String(side.partnerName), QLatin1String(side.partnerCode));
        w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
        amount->setFocus();
        QTest::keyClicks(amount, QStringLiteral("0.03"));
        QTest::keyClick(amount, Qt::Key_Tab);
        pickAll(*w);
        ASSERT_EQ(w->dtsDetail.value(0, QStringLiteral("PayOrderNo")).toString(), open.at(1));
        EXPECT_DOUBLE_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0.03);
        auto *autoPay = w->findChild<QPushButton *>(QStringLiteral("spbtAutoPay"));
        autoPay->setFocus();
        QTest::keyClick(autoPay, Qt::Key_Space);
        EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("NowCollated")).toDouble(), 0.03);
        EXPECT_DOUBLE_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0.03);
        messages.clear();
        w->bSave->trigger();
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w->bCheck->trigger();
        EXPECT_NEAR(value(paid, Params{open.at(1)}), 0.18, 1e-9);
        EXPECT_BOOKS_BALANCE(db());
        w->close();
        pumpEvents();
    }
}

// Pay types: those without documents empty the lines, and picking under them says so on the
// receipt side only; 预收冲应收 starts from the client's advance and, beyond it, asks before saving,
// only once the document has passed its checks: No keeps it unsaved, Yes saves it.
TEST_P(PayWindows, PayTypesAndTheQuestionAfterTheChecks)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        TfrmRootOrderBill *w = newDocument(side);
        ASSERT_NE(w, nullptr);
        auto *type = w->findChild<QComboBox *>(QStringLiteral("suicmbPayType"));
        expectUsable(type, QStringLiteral("suicmbPayType"));
        choosePayType(type, 3);
        EXPECT_FALSE(w->findChild<QPushButton *>(QStringLiteral("btSelectRePay"))->isEnabled());
        messages.clear();
        {
            core::ScopedModalRunner runner([](QWidget *form) {
                ADD_FAILURE() << "no dialog expected: " << form->windowTitle().toStdString();
                return 0;
            });
            QTest::mouseClick(toolButton(*w, "btBB"), Qt::LeftButton);
        }
        EXPECT_EQ(messages.texts(), *side.nonPickable ? QStringList{QString::fromUtf8(side.nonPickable)} : QStringList{});
        w->bCancel->trigger();
        w->close();
        pumpEvents();
    }

    // the receipt from the advance: checks first, the question after them
    const Side &receipt = sides().at(1);
    openDocuments(receipt);
    // 0.1 received in advance
    {
        documents::Document advance(documents::counterSession(db(), QStringLiteral("张三")), documents::customerReceiptKind());
        advance.newDocument();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"ClientNo", "KH1"}, {"PayType", 2}, {"RePayType", "A1"}, {"Amount", 0.1}})
            advance.header().setValue(0, QLatin1String(f), v);
        advance.save();
        advance.approve();
    }
    TfrmRootOrderBill *w = newDocument(receipt);
    ASSERT_NE(w, nullptr);
    auto *type = w->findChild<QComboBox *>(QStringLiteral("suicmbPayType"));
    choosePayType(type, 2);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0.1);
    w->dtsMain.setValue(QStringLiteral("Amount"), 0.3);
    messages.clear();
    messages.answers << QMessageBox::Yes;
    w->bSave->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据明细不能为空！ ")});
    EXPECT_TRUE(w->bSave->isEnabled());
    messages.answers.clear();

    pickAll(*w);
    ASSERT_EQ(w->dtsDetail.rowCount() > 1 ? w->dtsDetail.value(1, QStringLiteral("NowCollated")).toDouble() : 0, 0.2);
    const double saved = value(QStringLiteral("SELECT COUNT(*) FROM XSReceive"));
    messages.clear();
    messages.answers << QMessageBox::No;
    w->bSave->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？")});
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM XSReceive")), saved);
    messages.answers << QMessageBox::Yes;
    w->bSave->trigger();
    EXPECT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM XSReceive")), saved + 1);
}

// A refused approval or un-approval says which it was: a delivery beyond the store's stock is
// refused on approval, an advance another receipt drew on is refused on un-approval and names
// that receipt; both pressed by their keys in the windows, and nothing moves.
TEST_P(PayWindows, ARefusedApprovalOrUnapprovalSaysSoAndNamesWhatDrewTheAdvance)
{
    const Side &receipt = sides().at(1);
    const QStringList open = openDocuments(receipt);
    documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
    auto approvedReceipt = [&](int payType, double amount, const QString &collated) {
        documents::Document d(s, documents::customerReceiptKind());
        d.newDocument();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"ClientNo", "KH1"}, {"PayType", payType}, {"RePayType", "A1"}, {"Amount", amount}})
            d.header().setValue(0, QLatin1String(f), v);
        if (!collated.isEmpty()) {
            d.lines().append();
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SerialNo", 1}, {"PayOrderNo", collated}, {"TableType", 1}, {"NowCollated", amount}, {"Amount", amount}})
                d.lines().setValue(QLatin1String(f), v);
            d.lines().post();
        }
        d.save();
        d.approve();
        return d.number();
    };
    const QString advance = approvedReceipt(2, 0.1, QString());
    const QString offset = approvedReceipt(3, 0.1, open.at(0));

    const QString before = db().scalar(QStringLiteral("SELECT CAST(AdvanceAmount AS VARCHAR(40)) FROM JBClient WHERE ClientNo='KH1'")).toString();
    TfrmRootOrderBill *w = openStoredDocument(documents::customerReceiptKind(), advance);
    ASSERT_NE(w, nullptr);
    messages.clear();
    pressIn(*w, Qt::Key_U);
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据反审核失败！失败原因：客户《南城服饰》的预收款余额只有0，不够冲减0.1！"
                                                           "预收款已被以下单据使用：《%1》").arg(offset)});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM XSReceive WHERE OrderNo=?"), Params{advance}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAST(AdvanceAmount AS VARCHAR(40)) FROM JBClient WHERE ClientNo='KH1'")).toString(), before);
    w->close();
    pumpEvents();

    // a delivery of more than the store holds, with negative stock not allowed
    core::Login().AccMinusStorage = false;
    documents::Document delivery(s, documents::salesDeliveryKind());
    delivery.newDocument();
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{{"InOutTypeNo", 1}, {"ClientNo", "KH1"}, {"StoreNo", "K1"}})
        delivery.header().setValue(0, QLatin1String(f), v);
    delivery.lines().append();
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"SerialNo", 1}, {"GoodsNo", "G2"}, {"Quantity", 1000}, {"Price", 1}, {"SaleAmount", 1000}, {"Amount", 1000}, {"CKPrice", 1}})
        delivery.lines().setValue(QLatin1String(f), v);
    delivery.lines().post();
    delivery.save();
    TfrmRootOrderBill *out = openStoredDocument(documents::salesDeliveryKind(), delivery.number());
    ASSERT_NE(out, nullptr);
    messages.clear();
    pressIn(*out, Qt::Key_C);
    pumpEvents();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("单据审核失败！失败原因：商品\"")))
        << messages.texts().at(0).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), Params{delivery.number()}).toInt(), 0);
    core::Login().AccMinusStorage = true;
}

// A partner with no open document in the dialog's dates gets an empty list that says why; dates
// typed further back list the older documents, and the saying goes.
TEST_P(PayWindows, AnEmptyPickSaysWhyAndOlderDatesFindTheDocuments)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        openDocuments(side);
        db().exec(QStringLiteral("UPDATE %1 SET OrderDate=?").arg(QLatin1String(side.documents)),
                  Params{QDateTime(QDate::currentDate().addDays(-40), QTime(9, 0))});
        TfrmRootOrderBill *w = newDocument(side);
        ASSERT_NE(w, nullptr);
        const QString begin = QDate::currentDate().addDays(-15).toString(QStringLiteral("yyyy-MM-dd"));
        const QString end = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const bool came = coretest::workModal<trade::TfrmSelectOpenDetail>(
            [&] { QTest::mouseClick(toolButton(*w, "btBB"), Qt::LeftButton); },
            [&](trade::TfrmSelectOpenDetail &d) {
                EXPECT_EQ(d.dtsMain.rowCount(), 0);
                EXPECT_TRUE(d.lblNoOpen->isVisible());
                EXPECT_EQ(d.lblNoOpen->text(), QStringLiteral("该%1在%2至%3之间没有未结清的单据，可修改日期后查询。")
                                                    .arg(side.kind().side == documents::DocumentKind::Side::Sale ? QStringLiteral("客户")
                                                                                                                 : QStringLiteral("供应商"),
                                                         begin, end));
                QTest::mouseClick(d.dbtBeginDate, Qt::LeftButton);
                QTest::keyClick(d.dbtBeginDate, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(d.dbtBeginDate, QDate::currentDate().addDays(-60).toString(QStringLiteral("yyyy-MM-dd")));
                QTest::keyClick(d.dbtBeginDate, Qt::Key_Return);
                EXPECT_EQ(d.dtsMain.rowCount(), 2);
                EXPECT_FALSE(d.lblNoOpen->isVisible());
                QTest::mouseClick(d.suiButton6, Qt::LeftButton);
            });
        EXPECT_TRUE(came) << "选单 opened no dialog";
        pumpEvents();
        w->bCancel->trigger();
        w->close();
        pumpEvents();
    }
}

// Documents picked for one partner go when another is chosen, with a word; the picker of the
// partner's button opens on every partner, not on the one chosen, and typed text still narrows it.
TEST_P(PayWindows, AnotherPartnerDropsThePickedDocumentsAndTheButtonListsEveryPartner)
{
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        openDocuments(side);
        TfrmRootOrderBill *w = newDocument(side);
        ASSERT_NE(w, nullptr);
        w->window()->show();
        pickAll(*w);
        ASSERT_EQ(w->dtsDetail.value(1, QStringLiteral("PayOrderNo")).toString().isEmpty(), false);
        auto *partner = w->findChild<QLineEdit *>(QLatin1String(side.partnerEdit));
        ASSERT_NE(partner, nullptr);
        const bool sale = side.kind().side == documents::DocumentKind::Side::Sale;
        messages.clear();
        partner->setFocus();
        partner->selectAll();
        QTest::keyClicks(partner, sale ? QStringLiteral("KH02") : QStringLiteral("GYS02"));
        QTest::keyClick(partner, Qt::Key_Return);
        pumpEvents();
        EXPECT_EQ(w->dtsMain.text(QLatin1String(side.partnerField)), QLatin1String(side.otherPartnerNo));
        for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
            EXPECT_TRUE(w->dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().isEmpty()) << r;
        EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("Amount")), 0);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("已更换%1，原%1的单据已从明细中移除！")
                                                    .arg(sale ? QStringLiteral("客户") : QStringLiteral("供应商"))});

        // the button over the partner shown: every partner listed; picking the first by keys
        const double partners = value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE StopFlag=0").arg(QLatin1String(side.partnerTable)));
        auto *button = w->findChild<QPushButton *>(QLatin1String(side.partnerButton));
        ASSERT_NE(button, nullptr);
        const bool came = coretest::workModal<core::TfrmSelect>([&] { QTest::mouseClick(button, Qt::LeftButton); }, [&](core::TfrmSelect &d) {
            EXPECT_EQ(d.dtsSelect.rowCount(), partners);
            EXPECT_TRUE(d.suiCodeWhere->text().isEmpty()) << d.suiCodeWhere->text().toStdString();
            const int row = d.dtsSelect.locate(QLatin1String(side.partnerField), QLatin1String(side.partnerNo)) ? d.dtsSelect.recNo() : -1;
            ASSERT_GE(row, 0);
            d.dbgSelect->view()->setFocus();
            d.dbgSelect->view()->setCurrentIndex(d.dbgSelect->view()->model()->index(row, 0));
            QTest::keyClick(d.dbgSelect->view(), Qt::Key_Return);
        });
        EXPECT_TRUE(came) << "the partner's button opened no picker";
        pumpEvents();
        EXPECT_EQ(w->dtsMain.text(QLatin1String(side.partnerField)), QLatin1String(side.partnerNo));
        w->bCancel->trigger();
        w->close();
        pumpEvents();
    }
}

// A document paid whole in two to four payments, each typed by keys (amount, 选单, 自动付款 /
// 自动收款, save, approve), is settled to the cent and closed: its paid amount is the figure owed,
// and the next 选单 offers it no more.
TEST_P(PayWindows, ADocumentPaidWholeInPartsIsClosed)
{
    const struct {
        double owed;
        QStringList parts;
    } cases[] = {
        {100.7, {QStringLiteral("33.4"), QStringLiteral("67.3")}},
        {0.9, {QStringLiteral("0.2"), QStringLiteral("0.7")}},
        {1.8, {QStringLiteral("0.4"), QStringLiteral("1.4")}},
        {0.3, {QStringLiteral("0.1"), QStringLiteral("0.1"), QStringLiteral("0.1")}},
        {14.47, {QStringLiteral("1.04"), QStringLiteral("3.3"), QStringLiteral("0.13"), QStringLiteral("10")}},
    };
    for (const Side &side : sides()) {
        SCOPED_TRACE(side.name);
        const QString paid = QStringLiteral("SELECT COALESCE(PayAmount,0) FROM %1 WHERE OrderNo=?").arg(QLatin1String(side.documents));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.parts.join(QLatin1Char('+')).toStdString());
            const QString no = approvedDocument(side, QLatin1String(side.partnerNo), c.owed);
            for (const QString &part : c.parts) {
                TfrmRootOrderBill *w = newDocument(side);
                ASSERT_NE(w, nullptr);
                w->window()->show();
                auto *amount = w->findChild<QLineEdit *>(QStringLiteral("suidbAmount"));
                ASSERT_NE(amount, nullptr);
                amount->setFocus();
                QTest::keyClicks(amount, part);
                QTest::keyClick(amount, Qt::Key_Tab);
                pickAll(*w);
                ASSERT_EQ(w->dtsDetail.value(0, QStringLiteral("PayOrderNo")).toString(), no);
                auto *autoPay = w->findChild<QPushButton *>(QStringLiteral("spbtAutoPay"));
                autoPay->setFocus();
                QTest::keyClick(autoPay, Qt::Key_Space);
                messages.clear();
                w->bSave->trigger();
                ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
                w->bCheck->trigger();
                EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
                w->close();
                pumpEvents();
            }
            EXPECT_EQ(value(paid, Params{no}), c.owed);
            EXPECT_BOOKS_BALANCE(db());
            // offered no more: the pick brings no line
            TfrmRootOrderBill *w = newDocument(side);
            ASSERT_NE(w, nullptr);
            w->window()->show();
            pickAll(*w);
            for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
                EXPECT_TRUE(w->dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty())
                    << w->dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().toStdString();
            w->bCancel->trigger();
            w->close();
            pumpEvents();
        }
    }
}

TAVRO_INSTANTIATE_ENGINES(PayWindows);
