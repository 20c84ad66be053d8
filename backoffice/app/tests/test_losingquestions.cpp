// Every question of the till and the back office whose 是 drops, deletes, clears or overwrites
// work, reached as an operator reaches it: each must offer 否 as its default button, so that a
// scanner's Enter or a hurried one keeps the work. Each question is answered 否 and its work must
// still be there.
#include "tillonset.h"
#include "typing.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/typetree.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/core/reportdesign.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/useaccount.h"
#include "tavro/documentforms/rootorder.h"
#include "tavro/documents/document.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/pos/haltsale.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/posforms.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/shift.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QComboBox>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tavro;
using tavro::coretest::pumpEvents;

namespace {

class QuestionsThatLoseWork : public apptest::TillOnSetFixture {
protected:
    // The menu command that opens a form class.
    static QString commandOf(const char *formClass)
    {
        for (const core::MenuEntry &e : core::menuEntries())
            if (e.isCommand() && e.formClass && qstrcmp(e.formClass, formClass) == 0)
                return e.keyText();
        ADD_FAILURE() << "no menu command opens " << formClass;
        return {};
    }

    // Opens the form class by its menu command and works it: a modal form while it is up, a
    // window of the main window once it is there.
    void byMenu(const char *formClass, const std::function<void(QWidget *)> &work)
    {
        bool worked = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            work(form);
            worked = true;
            return 0;
        });
        const qsizetype before = area->subWindowList().size();
        ASSERT_TRUE(menu->click(commandOf(formClass))) << formClass;
        pumpEvents();
        if (!worked && area->subWindowList().size() > before) {
            work(area->subWindowList().constLast()->widget());
            worked = true;
        }
        EXPECT_TRUE(worked) << formClass << " did not open: " << messages.texts().join(QLatin1Char('|')).toStdString();
    }

    // The set's administrator signed in instead of the plain operator.
    static void asAdministrator()
    {
        core::LoginState &l = core::Login();
        l.CurrentUserNo = QStringLiteral("900");
        l.CurrentUserCode = QStringLiteral("admin");
        l.CurrentUserName = QStringLiteral("管理员");
    }

    static void click(QWidget *form, const char *button)
    {
        auto *b = form->findChild<QAbstractButton *>(QLatin1String(button));
        ASSERT_TRUE(b) << button;
        EXPECT_TRUE(b->isVisible() && b->isEnabled()) << button;
        b->click();
        pumpEvents();
    }

    // SQL语句编辑器's text given the keyboard and keys typed into it; null without the text.
    static QWidget *typeIntoSqlText(QWidget *form, const QString &keys)
    {
        QWidget *sql = form->findChild<QWidget *>(QStringLiteral("txtSql"));
        if (!sql)
            return nullptr;
        QApplication::setActiveWindow(form->window());
        sql->setFocus();
        pumpEvents();
        QTest::keyClicks(sql, keys);
        return sql;
    }

    // The list's row with key, made current, then its 删除.
    static void deleteRow(QWidget *form, const char *keyField, const char *key)
    {
        auto *list = qobject_cast<core::TfrmRootBaseInfo *>(form);
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->dtsBaseData.locate(QLatin1String(keyField), QString::fromUtf8(key))) << key;
        list->bDeleteOrder->trigger();
        pumpEvents();
    }

    // A document of kind saved with one line of SP002 (for KH01 from CK01 where it has them), not
    // approved.
    QString savedSalesDocument(const documents::DocumentKind &kind, std::initializer_list<std::pair<const char *, QVariant>> line,
                               std::initializer_list<std::pair<const char *, QVariant>> header = {})
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        documents::Document d(s, kind);
        d.newDocument();
        Dataset &h = d.header();
        for (const char *f : {"ClientNo", "StoreNo"})
            if (h.hasField(QLatin1String(f)))
                h.setValue(QLatin1String(f), QString::fromLatin1(qstrcmp(f, "ClientNo") == 0 ? "KH1" : "K1"));
        for (const auto &[f, v] : header)
            h.setValue(QLatin1String(f), v);
        h.post();
        Dataset &l = d.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), 1);
        l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
        for (const auto &[f, v] : line)
            l.setValue(QLatin1String(f), v);
        l.post();
        d.save();
        return d.number();
    }

};

TEST_P(QuestionsThatLoseWork, EachOffersNoAsItsDefault)
{
    exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900','admin','管理员','',1)");
    exec("UPDATE JBGoods SET B2CGoodsId=101 WHERE GoodsNo='G2'");
    exec("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo, BarNo) VALUES ('G1','X690001','C03','Z04',1)");
    exec("INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) VALUES ('T9','T9','测试类别','0','T9')");
    exec("INSERT INTO KHBSourece (KHSoureceNo, KHSoureceCode, KHSoureceName) VALUES ('S1','01','展会')");
    exec("INSERT INTO KHSaleChance (SaleChanceNo, ClientNo, Theme) VALUES ('SC1','KH1','春装')");
    exec("INSERT INTO WXAutoReplay (WXAutoNo, WXNo, ReciveCode, MsgID) VALUES ('A1','gh_1','你好','7')");
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(&buffer, "JPEG");
    }
    exec("INSERT INTO JBGoodsPhoto (GoodsNo, ColorNo, Picture) VALUES (?,?,?)", {{"G1", "C02", jpeg}});
    const QString approved = approvedSalesDocument(documents::salesDeliveryKind(), 2, {{"InOutTypeNo", 1}});
    const QString saved = savedSalesDocument(documents::salesDeliveryKind(), {{"Quantity", 1}, {"Price", 8}, {"Amount", 8}}, {{"InOutTypeNo", 1}});
    const QString adjustment = savedSalesDocument(documents::costAdjustmentKind(), {{"CKOPrice", 3}, {"CkNPrice", 4}});
    const auto count = [&](const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); };
    const QString deliveries = documents::salesDeliveryKind().headerTable;
    const auto documentsOf = [&](const QString &table, const QString &number = {}) {
        return number.isEmpty() ? db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt()
                                : db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderNo=? AND COALESCE(CheckFlag,0)=0").arg(table), Params{number}).toInt();
    };
    startTill();
    if (HasFatalFailure())
        return;
    exec("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, Amount, RealAmount, CashAmount, TotalFlag) "
         "VALUES ('QS1', GetDate(), 'K1', '01', 'C01', 0, 0, 0, 0)");
    const QString backup = test::scratchFolder() + QStringLiteral("/restore-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".dat");
    const auto clickIn = [](const char *button) { return [button](QWidget *f) { click(f, button); }; };
    pos::SaleEngine suspended;
    suspended.NewSale();
    ASSERT_TRUE(pos::SaveHaltSale(suspended));

    const auto document = [&](const documents::DocumentKind &kind, const QString &number, const std::function<void(core::TfrmRoot &)> &act) {
        return [&, number, act] {
            auto *w = qobject_cast<core::TfrmRoot *>(core::formRegistry().reopen(kind.formClass, *host, nullptr, number));
            pumpEvents();
            ASSERT_TRUE(w) << number.toStdString();
            act(*w);
            pumpEvents();
        };
    };
    pos::TfrmMain till;
    till.terminate = [] {};
    const auto tillKeys = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [&, key, modifiers] {
            till.show();
            till.activateWindow();
            QTest::keyClick(&till, key, modifiers);
            pumpEvents();
        };
    };
    // The sale screen up, as F6 on the till's main window opens it, with keys typed on it.
    const auto onSaleScreen = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [&, key, modifiers] {
            bool up = false;
            pos::ScopedModalRunner runner([&](QDialog *form) {
                if (form->objectName() != QLatin1String("frmQTSale"))
                    return 0;
                form->show();
                pumpEvents();
                up = true;
                QTest::keyClick(form, key, modifiers);
                pumpEvents();
                EXPECT_TRUE(form->isVisible()) << "the sale screen went";
                return 0;
            });
            tillKeys(Qt::Key_F6, Qt::NoModifier)();
            EXPECT_TRUE(up);
        };
    };

    const struct Question {
        const char *where;
        QString text;
        QMessageBox::StandardButton defaultButton;
        std::function<void()> reach;
        std::function<bool()> kept;   // the work is still there after 否
        QList<QMessageBox::StandardButton> before = {};   // answers to the questions on the way
        bool serverOnly = false;   // asked only where the engine can do what 是 says
        QString afterNo = {};      // what the program says once 否 is answered
    } questions[] = {
        // The till.
        {"handover: the suspended sales", QStringLiteral("有挂单存在，是否要清除?"), QMessageBox::No,
         [&] {
             pos::ScopedModalRunner summary([](QDialog *) { return 0; });
             tillKeys(Qt::Key_F3, Qt::NoModifier)();
         },
         [] { return pos::SuspendedSaleCount() == 1; }, {QMessageBox::Yes}},
        {"till: empty the local data", QStringLiteral("您确实要清空数据吗 ？"), QMessageBox::No,
         tillKeys(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier), [] { return pos::SuspendedSaleCount() == 1; }},
        {"till: Esc on the main window", QStringLiteral("您还没有【交班】，退出系统可能给您的财务结算带来问题 \r\n你真的要退出系统吗？"),
         QMessageBox::No, tillKeys(Qt::Key_Escape, Qt::NoModifier), [&] { return till.isVisible(); }},
        {"sale screen: Esc", QStringLiteral("确实退出前台销售吗？"), QMessageBox::No, onSaleScreen(Qt::Key_Escape, Qt::NoModifier), {}},
        {"sale screen: Ctrl+Del", QStringLiteral("您真的要删除该单吗？"), QMessageBox::No, onSaleScreen(Qt::Key_Delete, Qt::ControlModifier), {}},

        // Lists: a row deleted, an edit left.
        {"客户资料: delete", QStringLiteral("确实要删除该资料吗？"), QMessageBox::No,
         [&] { byMenu("TfrmClientInfo", [](QWidget *f) { deleteRow(f, "ClientNo", "KH1"); }); },
         [&] { return count("SELECT COUNT(*) FROM JBClient WHERE ClientNo='KH1'") == 1; }},
        {"客户资料: an edit left", QStringLiteral("基本资料未保存,是否要退出吗？"), QMessageBox::No,
         [&] {
             byMenu("TfrmClientInfo", [](QWidget *f) {
                 auto *list = qobject_cast<core::TfrmRootBaseInfo *>(f);
                 ASSERT_TRUE(list && list->dtsBaseData.locate(QStringLiteral("ClientNo"), QStringLiteral("KH1")));
                 bool edited = false;
                 core::ScopedModalRunner editor([&](QWidget *e) {
                     e->show();
                     pumpEvents();
                     auto *name = e->findChild<QLineEdit *>(QStringLiteral("suidbName"));
                     EXPECT_TRUE(name);
                     if (name) {
                         name->setFocus();
                         QTest::keyClicks(name, QStringLiteral("x"));
                     }
                     e->close();
                     pumpEvents();
                     edited = e->isVisible();
                     return 0;
                 });
                 list->bEdit->trigger();
                 pumpEvents();
                 EXPECT_TRUE(edited) << "the editor closed over its edit";
             });
         },
         {}},
        {"商品资料: a web-shop goods", QStringLiteral("该商品为网店B2C商品，删除可能导致下载订单错误，是否要删除？"), QMessageBox::No,
         [&] { byMenu("TfrmGoodsInfo", [](QWidget *f) { deleteRow(f, "GoodsNo", "G2"); }); },
         [&] { return count("SELECT COUNT(*) FROM JBGoods WHERE GoodsNo='G2'") == 1; }},
        {"商品资料: delete", QStringLiteral("确实要删除该资料吗？"), QMessageBox::No,
         [&] { byMenu("TfrmGoodsInfo", [](QWidget *f) { deleteRow(f, "GoodsNo", "G1"); }); },
         [&] { return count("SELECT COUNT(*) FROM JBGoods WHERE GoodsNo='G1'") == 1; }},
        {"颜色组资料: delete", QStringLiteral("确实要删除该资料吗？"), QMessageBox::No,
         [&] { byMenu("TfrmCGroupInfo", [](QWidget *f) { deleteRow(f, "CGroupNo", "CG1"); }); },
         [&] { return count("SELECT COUNT(*) FROM JBCGroupDetail WHERE CGroupNo='CG1'") == 3; }},
        {"商品类别: delete", QStringLiteral("确实要删除该节点吗？"), QMessageBox::No,
         [&] {
             byMenu("TfrmGoodsType", [](QWidget *f) {
                 auto *tree = qobject_cast<core::TfrmTypeBase *>(f);
                 ASSERT_TRUE(tree);
                 const QList<QTreeWidgetItem *> found = tree->suitreeBase->findItems(QStringLiteral("测试类别"), Qt::MatchContains | Qt::MatchRecursive);
                 ASSERT_FALSE(found.isEmpty());
                 tree->suitreeBase->setCurrentItem(found.first());
                 EXPECT_TRUE(tree->suibtDelete->isVisible() && tree->suibtDelete->isEnabled());
                 tree->suibtDelete->click();
                 pumpEvents();
             });
         },
         [&] { return count("SELECT COUNT(*) FROM JBGoodsType WHERE GoodsTypeNo='T9'") == 1; }},
        {"客户基础数据: delete", QStringLiteral("确实要删除该资料吗？"), QMessageBox::No,
         [&] {
             byMenu("TfrmKHBaseData", [](QWidget *f) {
                 auto *kind = f->findChild<QComboBox *>(QStringLiteral("cmbDataType"));
                 ASSERT_TRUE(kind);
                 const int page = kind->findText(QStringLiteral("客户来源"));
                 ASSERT_GE(page, 0);
                 kind->setCurrentIndex(page);
                 emit kind->activated(page);
                 click(f, "btDelete");
             });
         },
         [&] { return count("SELECT COUNT(*) FROM KHBSourece") == 1; }},
        {"自定义条码: delete", QStringLiteral("删除后不能恢复，确实要删除该条吗？"), QMessageBox::No,
         [&] {
             byMenu("TfrmSetBarCode", [](QWidget *f) {
                 auto *code = f->findChild<QLineEdit *>(QStringLiteral("edtBarCode"));
                 ASSERT_TRUE(code);
                 code->setText(QStringLiteral("X690001"));
                 click(f, "suiBtQuery");
                 click(f, "suitbPrint");
             });
         },
         [&] { return count("SELECT COUNT(*) FROM JBClothBarCode WHERE BarNo=1") == 1; }},

        {"客户进程: a follow-up record deleted", QStringLiteral("确实要删除该资料吗？"), QMessageBox::No,
         [&] {
             byMenu("TfrmClientManage", [](QWidget *f) {
                 auto *list = qobject_cast<core::TfrmRootBaseInfo *>(f);
                 ASSERT_TRUE(list && list->dtsBaseData.locate(QStringLiteral("ClientNo"), QStringLiteral("KH1")));
                 auto *tabs = f->findChild<QTabWidget *>(QStringLiteral("pgcRecords"));
                 ASSERT_TRUE(tabs);
                 tabs->setCurrentIndex(tabs->indexOf(tabs->findChild<QWidget *>(QStringLiteral("dbgKHSaleChance"))));
                 pumpEvents();
                 auto *records = f->findChild<QMenu *>(QStringLiteral("popRecords"));
                 ASSERT_TRUE(records);
                 for (QAction *a : records->actions())
                     if (a->text() == QStringLiteral("删除销售机会"))
                         a->trigger();
                 pumpEvents();
             });
         },
         [&] { return count("SELECT COUNT(*) FROM KHSaleChance WHERE SaleChanceNo='SC1'") == 1; }},
        {"图片管理: a picture", QStringLiteral("确实要删除该图片吗？"), QMessageBox::No,
         [&] {
             byMenu("TfrmGoodsPhoto", [&](QWidget *f) {
                 auto *photos = qobject_cast<core::TfrmRootReport *>(f);
                 ASSERT_TRUE(photos);
                 Dataset &rows = photos->dtsReport;
                 for (rows.first(); !rows.eof(); rows.next())
                     if (rows.text(QStringLiteral("GoodsNo")) == QLatin1String("G1") && rows.text(QStringLiteral("ColorNo")) == QLatin1String("C02"))
                         break;
                 ASSERT_FALSE(rows.eof());
                 click(f, "SpeedButton2");
             });
         },
         [&] { return count("SELECT COUNT(*) FROM JBGoodsPhoto WHERE GoodsNo='G1' AND ColorNo='C02' AND Picture IS NOT NULL") == 1; }},
        {"微信自动回复设置: delete", QStringLiteral("确实要删除该资料吗？"), QMessageBox::No,
         [&] { byMenu("TfrmWXAutoReplay", [](QWidget *f) { deleteRow(f, "WXAutoNo", "A1"); }); },
         [&] { return count("SELECT COUNT(*) FROM WXAutoReplay WHERE WXAutoNo='A1'") == 1; }},

        // Documents.
        {"前台零售单: delete", QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"), QMessageBox::No,
         [&] {
             auto *w = qobject_cast<core::TfrmRoot *>(core::formRegistry().reopen(QStringLiteral("TfrmQTSaleOrder"), *host, nullptr, QStringLiteral("QS1")));
             pumpEvents();
             ASSERT_TRUE(w && w->bDeleteOrder->isVisible() && w->bDeleteOrder->isEnabled());
             w->bDeleteOrder->trigger();
             pumpEvents();
         },
         [&] { return count("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo='QS1'") == 1; }},
        {"报表设计器: a template deleted", QStringLiteral("您确实要删除该报表吗？ "), QMessageBox::No,
         document(documents::salesDeliveryKind(), saved,
                  [&](core::TfrmRoot &w) {
                      exec("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, '我的样式', ?, 0)",
                           {{documents::salesDeliveryKind().moduleNo, QByteArray("<report/>")}});
                      w.BuildPrintMenu();
                      QAction *designer = nullptr;
                      for (QAction *a : w.suiPrintMenu->actions())
                          if (a->text() == QStringLiteral("报表设计器"))
                              designer = a;
                      ASSERT_TRUE(designer && designer->isEnabled());
                      EXPECT_TRUE(coretest::workModal<core::TfrmReportDesign>([designer] { designer->trigger(); },
                                                                               [](core::TfrmReportDesign &m) {
                                                                                   EXPECT_TRUE(m.dbgRpt->dataset() && m.dbgRpt->dataset()->locate(QStringLiteral("ReportName"), QStringLiteral("我的样式")));
                                                                                   coretest::pressByKeys(m.suitbDeleteOrder);
                                                                                   coretest::pressByKeys(m.suitbQuit);
                                                                               }));
                      pumpEvents();
                  }),
         [&] { return count("SELECT COUNT(*) FROM XTReport WHERE ReportName='我的样式'") == 1; }},
        {"销售出库单: delete", QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"), QMessageBox::No,
         document(documents::salesDeliveryKind(), saved, [](core::TfrmRoot &w) { w.bDeleteOrder->trigger(); }),
         [&] { return documentsOf(deliveries, saved) == 1; }},
        {"销售出库单: red reversal", QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"), QMessageBox::No,
         document(documents::salesDeliveryKind(), approved, [](core::TfrmRoot &w) { w.bRed->trigger(); }),
         [&] { return documentsOf(deliveries) == 2; }},
        {"销售出库单: closed while edited", QStringLiteral("数据没有保存，确实要退出吗？"), QMessageBox::No,
         document(documents::salesDeliveryKind(), saved,
                  [](core::TfrmRoot &w) {
                      w.bEdit->trigger();
                      pumpEvents();
                      w.close();
                      pumpEvents();
                      EXPECT_TRUE(w.isVisible());
                      EXPECT_TRUE(w.bSave->isEnabled());
                  }),
         {}},
        {"成本调价单: approve", QStringLiteral("调整成本后将所有的[单据成本]更新为最新成本，！是否需要调整？"), QMessageBox::No,
         document(documents::costAdjustmentKind(), adjustment, [](core::TfrmRoot &w) { w.bCheck->trigger(); }),
         [&] { return documentsOf(documents::costAdjustmentKind().headerTable, adjustment) == 1; }},

        // The administrator's tools.
        {"重算成本", QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmAdjCostPrice", [](QWidget *f) { click(f, "btStart"); });
         },
         {}},
        {"系统重建", QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmSysTemReset", [](QWidget *f) { click(f, "suibtBegin"); });
         },
         [&] { return documentsOf(deliveries) == 2; }},
        {"帐套结转", QStringLiteral("结转之前请务必先备份您的数据！是否确定要结转?"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmNDjiezhuan", [](QWidget *f) { click(f, "suiButton1"); });
         },
         [&] { return documentsOf(deliveries) == 2; }},
        {"恢复数据", QStringLiteral("警告：恢复以前的数据将覆盖现有帐套的数据，备份以后的数据都将丢失，其中包括各收银台在此之后的销售。\r确认要恢复数据吗？"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmDataBaseRestore", [](QWidget *f) { click(f, "suibtackUp"); });
         },
         {}},
        {"恢复数据: other users cut off",
         QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？\nTavrox（计算机 till-2，进程 1）"), QMessageBox::No,
         [&] {
             asAdministrator();
             core::Login().CurrentDBName = dbName;
             QFile(backup).open(QIODevice::WriteOnly);
             // Another workstation's program in the set.
             exec("INSERT INTO msdb.OpenSets (DBName, HostName, ProcessId, ProgramName, Heartbeat) VALUES (?, 'till-2', 1, 'Tavrox', GetDate())",
                  {{dbName.toLower()}});
             byMenu("TfrmDataBaseRestore", [&](QWidget *f) {
                 auto *path = f->findChild<QLineEdit *>(QStringLiteral("dbeRestoreDir"));
                 ASSERT_TRUE(path);
                 path->setText(backup);
                 click(f, "suibtackUp");
             });
             exec("DELETE FROM msdb.OpenSets WHERE HostName='till-2'");
         },
         [&] { return db().currentDatabase() == dbName && documentsOf(deliveries) == 2; }, {QMessageBox::Yes}, true,
         QStringLiteral("没有恢复数据，帐套保持原样。")},
        {"模块列设置: the defaults back", QStringLiteral("确认要恢复默认值吗？"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmSetColumns", [&](QWidget *f) {
                 auto *name = f->findChild<QLineEdit *>(QStringLiteral("suiEdtModlueName"));
                 auto *columns = f->findChild<QTableWidget *>(QStringLiteral("dbgColumns"));
                 ASSERT_TRUE(name && columns);
                 coretest::keysInto(name, db().scalar(QStringLiteral("SELECT Name FROM XTSqlData WHERE DataNo='SQLClient'")).toString());
                 QTest::keyClick(name, Qt::Key_Return);
                 pumpEvents();
                 ASSERT_GT(columns->rowCount(), 0);
                 int caption = 0;
                 while (caption < columns->columnCount() && columns->horizontalHeaderItem(caption)->text() != QStringLiteral("自定义列名"))
                     ++caption;
                 ASSERT_LT(caption, columns->columnCount());
                 columns->item(0, caption)->setText(QStringLiteral("改过的列名"));
                 click(f, "spbtDefault");
                 EXPECT_EQ(columns->item(0, caption)->text(), QStringLiteral("改过的列名"));
                 click(f, "spbtCancel");
             });
         },
         {}},
        {"SQL语句编辑器: the text changed", QStringLiteral("是否自动生成明细？"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmSQLMade", [](QWidget *f) {
                 QWidget *sql = typeIntoSqlText(f, QStringLiteral("select 1 as a"));
                 ASSERT_TRUE(sql);
                 sql->clearFocus();   // the keyboard leaves the text
                 pumpEvents();
             });
         },
         {}},
        {"SQL语句编辑器: 取 消 with the text changed", QStringLiteral("数据没有保存，确实要退出吗？"), QMessageBox::No,
         [&] {
             asAdministrator();
             byMenu("TfrmSQLMade", [](QWidget *f) {
                 ASSERT_TRUE(typeIntoSqlText(f, QStringLiteral(" -- x")));
                 click(f, "suiButton5");
                 EXPECT_TRUE(f->isVisible()) << "否 closed the editor";
             });
         },
         {}},
        // The account wizard, last: it leaves the shared connection on the registry.
        {"帐套: delete", QStringLiteral("警告：删除后该帐套的数据将全部丢失\n      确实要删除该帐套吗？"), QMessageBox::No,
         [&] {
             core::TfrmUseAccount w;
             w.pageControl->setCurrentIndex(1);
             w.show();
             ASSERT_TRUE(w.dtsAccount.locate(QStringLiteral("DBName"), dbName));
             EXPECT_TRUE(w.suibtDeleteAccount->isVisible());
             w.suibtDeleteAccount->click();
             pumpEvents();
             db().useDatabase(dbName);
         },
         [&] { return conn->databaseExists(dbName) && documentsOf(deliveries) == 2; }},
    };

    messages.fallback = QMessageBox::No;
    for (const Question &q : questions) {
        SCOPED_TRACE(q.where);
        if (q.serverOnly && engine() == test::Engine::SQLite)
            continue;
        messages.clear();
        messages.answers = q.before;
        core::Login().CurrentUserNo = QStringLiteral("01");
        core::Login().CurrentUserCode = QStringLiteral("op1");
        core::Login().CurrentUserName = QStringLiteral("张三");
        q.reach();
        // The questions on the way, the question, and what the program says after 否: no more.
        const QStringList said = messages.texts();
        const qsizetype at = said.indexOf(q.text);
        if (at < 0) {
            ADD_FAILURE() << "not asked; shown: " << said.join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_EQ(at, q.before.size()) << said.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(said.size(), at + (q.afterNo.isEmpty() ? 1 : 2)) << said.join(QLatin1Char('|')).toStdString();
        const MessageBoxRequest *asked = &messages.shown.at(at);
        EXPECT_EQ(asked->buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(asked->defaultButton, q.defaultButton);
        if (q.kept)
            EXPECT_TRUE(q.kept());
        if (!q.afterNo.isEmpty())
            EXPECT_EQ(messages.texts().constLast(), q.afterNo);
        for (QMdiSubWindow *w : area->subWindowList()) {
            if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && f->bSave)
                f->bSave->setEnabled(false);
            w->close();
        }
        pumpEvents();
    }
}

TAVRO_INSTANTIATE_ENGINES(QuestionsThatLoseWork);

} // namespace
