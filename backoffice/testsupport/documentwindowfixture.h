#pragma once

// Document windows on a fresh account set with the shipped modules, rights and module SQL, opened
// through their menu commands by a plain operator holding every right of every document kind's
// module. Master data (suppliers, clients, stores, accounts, colours, sizes, goods) is the
// test's own; the test program registers its library's forms.
#include "coretestsupport.h"
#include "mainwindowfixture.h"
#include "typing.h"

#include "tavro/core/commandregistry.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/accountdb.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/document.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/pdftext.h"
#include "tavro/report/engine.h"
#include <functional>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPointer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

namespace tavro::doctest {

using coretest::pumpEvents;

class DocumentWindowFixture : public coretest::MainWindowTest {
protected:
    StartSet startSet() const override { return StartSet::Shipped; }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedSet();
        core::Login().AccMinusStorage = true;
        // A plain operator with every right of each document module; a second one may only
        // view them.
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,?,?)", {{"02", "op2", "王五", "", 0}});
        logInOperator("01", "op1", "张三");
        for (const documents::DocumentKind *kind : documents::allKinds()) {
            const QString module = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{kind->moduleNo}).toString();
            EXPECT_FALSE(module.isEmpty()) << "no module row ships for " << kind->moduleNo.toStdString();
            db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('02', ?, '01')"), Params{module});
            for (const char *type : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13"})
                grant(module.toLatin1().constData(), type);
        }

        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, LinkMan, PriceLevel, StopFlag) VALUES (?,?,?,?,?,0)",
             {{"S1", "GYS01", "东方布业", "赵六", 3}, {"S2", "GYS02", "西山制衣", "", 0}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, LinkMan, PriceLevel, SDayMax, SAmountMax, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,0)",
             {{"KH1", "KH01", "南城服饰", "钱七", 2, 30, 5000}});
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "CK01", "总仓"}});
        exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, Amount) VALUES (?,?,?,0)",
             {{"A1", "ZH01", "现金"}});
        exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName, SystemFlag) VALUES (?,?,?,0)",
             {{"C01", "01", "红"}, {"C02", "02", "黑"}, {"C03", "03", "白"}});
        exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName, Memo, SystemFlag) VALUES (?,?,?,?,0)",
             {{"Z01", "01", "S", "1"}, {"Z02", "02", "M", "2"}, {"Z03", "03", "L", "3"}, {"Z04", "04", "XL", "4"}});
        exec("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES (?,?)", {{"CG1", "三色"}});
        exec("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES (?,?)", {{"CG1", "C01"}, {"CG1", "C02"}, {"CG1", "C03"}});
        exec("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES (?,?)", {{"SG1", "四码"}});
        exec("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES (?,?)", {{"SG1", "Z01"}, {"SG1", "Z02"}, {"SG1", "Z03"}, {"SG1", "Z04"}});
        // G1 in colours and sizes; G2 without (generic colour and size); G3 stopped.
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, BaseUnit, SmallUnit, SmallUnitQty, BigUnit, BigUnitQty, "
             "CSOptions, CGroupNo, SGroupNo, BRefPrice, SRefPrice, CostPrice, BPriceLevel3, SPriceLevel2, PinyinCode, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             {{"G1", "SP001", "男装衬衫", "690001", "件", "", 0, "箱", 12, 3, "CG1", "SG1", 20, 100, 15, 0, 85, "NZCS", 0},
              {"G2", "SP002", "袜子", "690002", "双", "打", 12, "", 0, 0, "001", "001", 5, 8, 3, 4, 0, "WZ", 0},
              {"G3", "SP003", "旧款", "690003", "件", "", 0, "", 0, 0, "001", "001", 9, 9, 9, 0, 0, "JK", 1}});
        exec("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES (?,?,?,?)",
             {{"G1", "690001C01Z02", "C01", "Z02"}, {"G1", "690001C02Z03", "C02", "Z03"}});

        registerForms();
        openMainWindow();
    }

    // Every case ends with the books-balance check; a case that wrote rows of its own which no
    // posting made says why it is left out.
    void TearDown() override
    {
        if (!IsSkipped() && m_booksUnchecked.isEmpty())
            EXPECT_BOOKS_BALANCE(db());
        MainWindowTest::TearDown();
    }
    void booksNeedNotBalance(const char *why) { m_booksUnchecked = QString::fromUtf8(why); }
    // A case about to write rows of its own to meet a refusal: the books as the postings left them
    // are checked now, not at its end.
    void checkBooksThenOwnRows(const char *why)
    {
        EXPECT_BOOKS_BALANCE(db());
        booksNeedNotBalance(why);
    }

    // The test program's library registers its forms here.
    virtual void registerForms() = 0;

    // The window of a kind, opened by its menu command.
    documentforms::TfrmRootOrderBill *openDocumentWindow(const QString &command, const documents::DocumentKind &kind)
    {
        EXPECT_TRUE(menu->click(command));
        pumpEvents();
        return qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(core::formComponentName(kind.formClass)));
    }

    // The window of a kind showing a stored document, opened as a drill-down opens it.
    documentforms::TfrmRootOrderBill *openStoredDocument(const documents::DocumentKind &kind, const QString &number)
    {
        QWidget *form = core::formRegistry().reopen(kind.formClass, *host, nullptr, number);
        pumpEvents();
        return qobject_cast<documentforms::TfrmRootOrderBill *>(form);
    }

    // Two lines entered into a new document and saved: SP002 10 x 5, and SP001 3 of red M by its
    // colour x size barcode.
    void enterAndSaveTwoLines(documentforms::TfrmRootOrderBill &w)
    {
        typeGoods(w, 0, QStringLiteral("SP002"));
        w.dtsDetail.setValue(QStringLiteral("Quantity"), 10);
        w.dtsDetail.setValue(QStringLiteral("Price"), 5);
        w.dtsDetail.post();
        EXPECT_TRUE(w.InputBarcodeLine(QStringLiteral("690001C01Z02"), 3));
        w.bSave->trigger();
        EXPECT_FALSE(w.bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    }

    // An approved sales-side document of kind for KH01 from CK01 with one line of SP002, quantity
    // at 8 (cost 3), and the header values given; the store may go below zero.
    QString approvedSalesDocument(const documents::DocumentKind &kind, double quantity,
                                  std::initializer_list<std::pair<const char *, QVariant>> header = {})
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;
        documents::Document d(s, kind);
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("ClientNo"), QStringLiteral("KH1"));
        h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K1"));
        for (const auto &[f, v] : header)
            h.setValue(QLatin1String(f), v);
        h.post();
        Dataset &l = d.lines();
        l.append();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SerialNo", 1}, {"GoodsNo", "G2"}, {"Quantity", quantity}, {"Price", 8}, {"SaleAmount", quantity * 8},
                 {"Amount", quantity * 8}, {"CKPrice", 3}})
            l.setValue(QLatin1String(f), v);
        l.post();
        d.save();
        d.approve();
        return d.number();
    }

    // Clicks the window's source button "bt"; the real picker comes up modal and is worked as an
    // operator does (pickWith). Returns the number chosen.
    QString pickSource(documentforms::TfrmRootOrderBill &w, const QString &title, const QString &number = {},
                       const std::function<void(documentforms::TfrmRootSelectOrder &)> &look = {})
    {
        auto *bt = w.findChild<QPushButton *>(QStringLiteral("bt"));
        EXPECT_TRUE(bt && bt->isVisible() && bt->isEnabled());
        return pickWith([bt] {
            if (bt)
                QTest::mouseClick(bt, Qt::LeftButton);
        }, title, number, look);
    }

    // open brings the real document picker up modal; it is worked as an operator does: the number
    // (when given) typed into 单号 and Enter lists, a click on the document's row and Enter takes
    // it. It has the title and, without a number, lists one document; look sees it as it comes.
    // Returns the number chosen.
    static QString pickWith(const std::function<void()> &open, const QString &title, const QString &number = {},
                            const std::function<void(documentforms::TfrmRootSelectOrder &)> &look = {})
    {
        QString chosen;
        const bool came = coretest::workModal<documentforms::TfrmRootSelectOrder>(open, [&](documentforms::TfrmRootSelectOrder &p) {
            if (look)
                look(p);
            workPicker(p, title, number);
            chosen = p.OrderNo();
        });
        EXPECT_TRUE(came) << "no picker came";
        return chosen;
    }

    static void workPicker(documentforms::TfrmRootSelectOrder &p, const QString &title, const QString &number)
    {
        EXPECT_EQ(p.windowTitle(), title);
        p.activateWindow();
        tavro::test::waitForActive(&p);
        QLineEdit *no = p.edtOrderNo;
        EXPECT_TRUE(no->isVisible() && no->isEnabled());
        QTest::mouseClick(no, Qt::LeftButton);
        QTest::keyClicks(no, number);
        QTest::keyClick(no, Qt::Key_Return);
        int row = 0;
        if (number.isEmpty()) {
            EXPECT_EQ(p.dtsMain.rowCount(), 1);
        } else {
            row = -1;
            for (int r = 0; r < p.dtsMain.rowCount(); ++r)
                if (p.dtsMain.value(r, QStringLiteral("OrderNo")).toString() == number)
                    row = r;
            EXPECT_GE(row, 0) << "the picker does not list " << number.toStdString();
        }
        if (p.dtsMain.rowCount() == 0 || row < 0)
            return;
        QTableView *view = p.dbgMain->view();
        const QModelIndex cell = view->model()->index(row, 0);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // Types text into the line grid's cell as a user does: a click on the cell, F2, Ctrl+A, the
    // text (Chinese as an input method commits it), Enter; message boxes are the real ones, answered by Enter. Returns what they said.
    static QStringList typeIntoCell(documentforms::TfrmRootOrderBill &w, int row, const QString &field, const QString &text)
    {
        coretest::BoxesAnsweredByEnter boxes;
        // The window is active again once a box closed, as on a desktop.
        w.window()->activateWindow();
        tavro::test::waitForActive(w.window());
        QTableView *view = w.dbgDetail->view();
        const QModelIndex cell = view->model()->index(row, w.dbgDetail->columnIndex(field));
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor) {
            ADD_FAILURE() << "no cell editor opened on " << field.toStdString();
            return boxes.texts;
        }
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        coretest::typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        pumpEvents();
        return boxes.texts;
    }

    // The number cell of field (caption as its title) on line row refuses what is no figure, each
    // time with a message naming it, the line keeping its values and the cell staying current;
    // 80 is taken and Enter moves on to the next cell. The grid never warns of an editor it lost.
    void checkFigureCellTyping(documentforms::TfrmRootOrderBill &w, int row, const QString &field, const QString &caption)
    {
        w.window()->show();
        w.window()->activateWindow();
        tavro::test::waitForActive(w.window());
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QLatin1String("editor")))
                warnings << text;
        });
        const auto rowValues = [&] {
            QVariantList values;
            for (int f = 0; f < w.dtsDetail.fieldCount(); ++f)
                values << w.dtsDetail.value(row, f);
            return values;
        };
        const QVariantList before = rowValues();
        const int column = w.dbgDetail->columnIndex(field);
        ASSERT_GE(column, 0) << field.toStdString();
        const struct {
            const char *typed, *said;
        } refused[] = {
            {"abc", "%1：“abc”不是有效的数值！"},
            {"1e20", "“%1”的值“1e+20”超出了范围，不能超过99999999！"},
            {"NaN", "%1：“NaN”不是有效的数值！"},
            {"-inf", "%1：“-inf”不是有效的数值！"},
            {"100000000", "“%1”的值“100000000”超出了范围，不能超过99999999！"},
        };
        for (const auto &c : refused) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(typeIntoCell(w, row, field, QLatin1String(c.typed)), QStringList{QString::fromUtf8(c.said).arg(caption)});
            EXPECT_EQ(rowValues(), before);
            EXPECT_EQ(w.dbgDetail->view()->currentIndex(), w.dbgDetail->view()->model()->index(row, column));
        }
        EXPECT_EQ(typeIntoCell(w, row, field, QStringLiteral("80")), QStringList{});
        EXPECT_DOUBLE_EQ(w.dtsDetail.value(row, field).toDouble(), 80);
        const QModelIndex now = w.dbgDetail->view()->currentIndex();
        EXPECT_EQ(now.row(), row);
        EXPECT_GT(w.dbgDetail->view()->horizontalHeader()->visualIndex(now.column()),
                  w.dbgDetail->view()->horizontalHeader()->visualIndex(column));
        qInstallMessageHandler(previous);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }

    // A command key typed into the window as a person types it: the window in front, the key to
    // whatever holds the keyboard in it.
    static void typeCommandKey(QWidget &w, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        w.window()->activateWindow();
        tavro::test::waitForActive(w.window());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        pumpEvents();
    }

    // The unit columns of a stored document's lines, in line order, one text a line:
    // "GoodsNo Unit UnitRate UnitQuantity MixUnit".
    QStringList storedLineUnits(const QString &lineTable, const QString &number)
    {
        const Dataset rows = db().query(QStringLiteral("SELECT GoodsNo, Unit, UnitRate, UnitQuantity, MixUnit FROM %1 WHERE OrderNo=? "
                                                       "ORDER BY SerialNo").arg(lineTable),
                                        Params{number});
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList line;
            for (int c = 0; c < rows.fieldCount(); ++c)
                line << (rows.value(r, c).isNull() ? QStringLiteral("NULL") : rows.value(r, c).toString());
            out << line.join(QLatin1Char(' '));
        }
        return out;
    }

    // The text printed by the window's print-menu item of that name (one copy, no preview).
    static QString printedText(documentforms::TfrmRootOrderBill &w, const QString &item, const QString &file)
    {
        QAction *action = nullptr;
        for (QAction *a : w.suiPrintMenu->actions())
            if (a->text() == item)
                action = a;
        if (!action) {
            ADD_FAILURE() << "no print item " << item.toStdString();
            return {};
        }
        QFile::remove(file);
        auto previous = core::setDirectPrinter([&](const report::RenderedReport &r) { r.writePdf(file); });
        action->trigger();
        core::setDirectPrinter(previous);
        return QFile::exists(file) ? tavro::test::pdfText(file) : QString();
    }

    // The first line (current), filled with goods typed as their code.
    static void typeGoods(documentforms::TfrmRootOrderBill &w, int row, const QString &code)
    {
        w.dtsDetail.moveTo(row);
        w.dtsDetail.setValue(QStringLiteral("GoodsCode"), code);
    }

private:
    QString m_booksUnchecked;
};

} // namespace tavro::doctest
