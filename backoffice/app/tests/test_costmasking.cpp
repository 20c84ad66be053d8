// Cost figures follow the cost-price view right (查看成本价) into the stock documents' pickers as
// into their windows: the administrator grants the windows through the rights editor without it,
// the operator opens each window's 查询 and sees the pickers' cost columns masked; granted
// 查看成本价 through the editor as well, he sees the figures.
#include "rightswalk.h"

#include "tavro/documentforms/rootorder.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/document.h"
#include "tavro/documents/stockkinds.h"

#include "tavro/core/gridlayout.h"
#include "tavro/core/textdate.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/gridexport.h"

#include <QDate>
#include <QMap>
#include <QMenuBar>
#include <QSet>

using namespace tavro;

namespace {

class CostMasking : public apptest::RightsWalkTest {
protected:
    // The kinds whose pickers show cost columns.
    static QList<const documents::DocumentKind *> stockKinds()
    {
        return {&documents::openingStockKind(), &documents::transferKind(),   &documents::otherInOutKind(),
                &documents::lossKind(),         &documents::assemblyKind(),   &documents::disassemblyKind(),
                &documents::stockCheckKind(),   &documents::wholeCheckKind()};
    }

    // One unapproved document of today with a line, its cost columns filled (the lines' cost
    // price 25, every cost amount 50).
    void addDocument(Connection &c, const documents::DocumentKind &k)
    {
        const auto insert = [&](const QString &table, QStringList columns, Params values) {
            const QStringList present = c.columnNames(table);
            for (const QString &f : k.costFields)
                if (present.contains(f, Qt::CaseInsensitive)) {
                    columns << f;
                    values << (f.compare(QLatin1String("CKPrice"), Qt::CaseInsensitive) == 0 ? 25 : 50);
                }
            c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   values);
        };
        insert(k.headerTable, {QStringLiteral("OrderNo"), QStringLiteral("OrderDate")}, {kNumber, QDate::currentDate()});
        insert(k.lineTable, {QStringLiteral("OrderNo"), QStringLiteral("SerialNo"), QStringLiteral("Quantity")}, {kNumber, 1, 2});
    }

    // The kind's window from its menu command, 查询 by its key; what the picker's two grids show
    // in each cost column of their first row.
    QStringList costShownInPicker(const documents::DocumentKind &k)
    {
        QString command;
        for (const core::MenuEntry &e : core::menuEntries())
            if (e.isCommand() && e.formClassText() == k.formClass && command.isEmpty())
                command = e.keyText();
        EXPECT_FALSE(command.isEmpty());
        EXPECT_TRUE(main->suiMainMenu1->click(command));
        coretest::pumpEvents();
        auto *window = qobject_cast<documentforms::TfrmRootOrder *>(main->MDIClient->activeSubWindow()->widget());
        EXPECT_NE(window, nullptr);
        if (!window)
            return {};
        QStringList shown;
        bool came = false;
        {
            core::ScopedModalRunner runner([&](QWidget *form) {
                auto *picker = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
                if (!picker)
                    return 0;
                came = true;
                picker->show();
                coretest::pumpEvents();
                for (DataGrid *grid : {picker->dbgMain, picker->dbgDetail}) {
                    const QAbstractItemModel *model = grid->view()->model();
                    EXPECT_GT(model->rowCount(), 0) << grid->objectName().toStdString();
                    for (const QString &f : k.costFields)
                        if (const int c = grid->columnIndex(f); c >= 0 && model->rowCount() > 0)
                            shown << model->data(model->index(0, c)).toString();
                }
                picker->suiButton6Click();
                return 0;
            });
            window->activateWindow();
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            coretest::pumpEvents();
        }
        EXPECT_TRUE(came) << "查询 opened no picker";
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        core::CloseForm(window);
        coretest::pumpEvents();
        return shown;
    }

    static inline const QString kNumber = QStringLiteral("T0001");
};

TEST_P(CostMasking, TheStockDocumentsPickersShowCostOnlyWithTheCostPriceRight)
{
    {
        const std::unique_ptr<Connection> c = openSet(set);
        for (const documents::DocumentKind *k : stockKinds())
            addDocument(*c, *k);
    }
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    showMainWindow();
    QStringList windows;
    for (const documents::DocumentKind *k : stockKinds())
        windows << db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE IsMain=1 AND ModuleNo=?"), Params{k->moduleNo}).toString();
    grantInEditor(QStringLiteral("仓库管理"), windows, Rights::Every);
    const QString costRight = db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo='CostPriceView'")).toString();

    for (const bool costGranted : {false, true}) {
        SCOPED_TRACE(costGranted ? "查看成本价 granted" : "without 查看成本价");
        if (costGranted)
            grantInEditor(QStringLiteral("特殊权限"), {costRight}, Rights::Use);
        switchTo(kOperator, kPassword);
        for (const documents::DocumentKind *k : stockKinds()) {
            SCOPED_TRACE(k->caption.toStdString());
            const QStringList shown = costShownInPicker(*k);
            EXPECT_GE(shown.size(), 1);
            for (const QString &figure : shown)
                if (costGranted)
                    EXPECT_TRUE(figure == QStringLiteral("25") || figure == QStringLiteral("50")) << figure.toStdString();
                else
                    EXPECT_EQ(figure, core::PriceMaskedFormat);
        }
        switchTo(coretest::AdminName, QString());
    }
}

// A count printed by an operator without 查看成本价: the lines' cost and the header's total of it
// (its amount in words too) print masked.
TEST_P(CostMasking, ACountPrintsNoCostWithoutTheCostPriceRight)
{
    const documents::DocumentKind &count = documents::stockCheckKind();
    addDocument(*openSet(set), count);
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    showMainWindow();
    grantInEditor(QStringLiteral("仓库管理"), {db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo='frmCKCheck'")).toString()},
                  Rights::Every);
    switchTo(kOperator, kPassword);
    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NCKCheck")));
    coretest::pumpEvents();
    auto *window = qobject_cast<documentforms::TfrmRootOrder *>(main->MDIClient->activeSubWindow()->widget());
    ASSERT_NE(window, nullptr);
    {
        // 查询, the count chosen by Enter on its row.
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *picker = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
            if (!picker)
                return 0;
            picker->show();
            coretest::pumpEvents();
            if (coretest::tabTo(picker->dbgMain->view()))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            coretest::pumpEvents();
            return 0;
        });
        window->activateWindow();
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        coretest::pumpEvents();
    }
    ASSERT_EQ(window->dtsMain.text(QStringLiteral("OrderNo")), kNumber);
    QAction *item = nullptr;
    for (QAction *a : window->suiPrintMenu->actions())
        if (a->text() == count.caption)
            item = a;
    ASSERT_NE(item, nullptr);
    const QString printed = coretest::printedPageTexts([&] { item->trigger(); }).join(QLatin1Char('\n'));
    EXPECT_TRUE(printed.contains(QStringLiteral("金额大写：") + core::PriceMaskedFormat)) << printed.toStdString();
    for (const QString &figure : {QStringLiteral("50"), QStringLiteral("25"), core::AmountToChinese(50)})
        EXPECT_FALSE(printed.contains(figure)) << figure.toStdString() << "\n" << printed.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// The modules with cost or purchase-price columns, as the program lists them: marked so in their
// shipped columns, or named by a document kind whose window or picker shows the module.
QMap<QString, QStringList> modulesWithPriceColumns()
{
    QMap<QString, QStringList> out;
    for (const db::ModuleSql &m : db::shippedModules()) {
        const db::PriceColumns p = db::shippedPriceColumns(m.dataNo);
        QStringList fields = p.cost + p.buyPrice;
        for (const documents::DocumentKind *k : documents::allKinds())
            if (QStringList{k->mainSql, k->detailSql, k->pickerSql, k->pickerDetailSql}.contains(m.dataNo, Qt::CaseInsensitive))
                for (const db::ModuleField &f : m.fields)
                    if ((k->costFields + k->buyPriceFields).contains(f.fieldName, Qt::CaseInsensitive) && !fields.contains(f.fieldName))
                        fields << f.fieldName;
        if (!fields.isEmpty())
            out.insert(m.dataNo.toLower(), fields);
    }
    return out;
}

// Every window of every menu, granted module by module through the rights editor without
// 查看成本价 and 查看进货价, and every document kind's picker (查询): each grid laid out from a module
// with cost or purchase-price columns shows "******" in them, and its export writes "******" in
// their place. Every such module is reached through at least one of those doors.
TEST_P(CostMasking, EveryDoorOfAModuleWithPriceColumnsMasksThem)
{
    const QMap<QString, QStringList> priced = modulesWithPriceColumns();
    ASSERT_GT(priced.size(), 50);
    ASSERT_TRUE(priced.contains(QStringLiteral("sqlqtcxorderdetail")));   // 促销方案设置's 参考进价
    ASSERT_TRUE(priced.contains(QStringLiteral("sqlqryallordermsg")));    // 单据汇总信息's cost amounts
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    showMainWindow();
    QStringList tops;
    for (QAction *top : main->menuBar()->actions())
        if (top->isVisible() && top->menu())
            tops << top->menu()->objectName();
    const QList<Command> commands = reachableCommands(tops);
    for (const QString &group : groupsOf(commands))
        grantInEditor(group, modulesOf(commands, group), Rights::Every);
    switchTo(kOperator, kPassword);
    if (HasFatalFailure())
        return;

    QSet<QString> reached;
    QStringList unmasked;
    // Each grid of the form laid out from a listed module: its price columns shown and exported masked.
    const auto readGrids = [&](QWidget *form, const QString &door) {
        for (DataGrid *grid : form->findChildren<DataGrid *>()) {
            const QString module = grid->property(core::GridModuleProperty).toString().toLower();
            if (!priced.contains(module))
                continue;
            reached.insert(module);
            const XlsGridView sheet = GridXlsView(*grid);
            for (const QString &field : priced.value(module)) {
                const int c = grid->columnIndex(field);
                if (c < 0)
                    continue;
                const QAbstractItemModel *model = grid->view()->model();
                const bool shown = model->rowCount() > 0 ? model->data(model->index(0, c)).toString() == core::PriceMaskedFormat
                                                         : grid->columns().at(c).displayFormat == core::PriceMaskedFormat;
                bool exported = true;
                for (const XlsGridColumn &x : sheet.columns)
                    if (x.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                        exported = x.mask == core::PriceMaskedFormat;
                if (!shown || !exported)
                    unmasked << door + u' ' + module + u'.' + field + (shown ? QStringLiteral(" (export)") : QString());
            }
        }
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.caption.toStdString());
        {
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                coretest::pumpEvents();
                readGrids(form, c.caption);
                return 0;
            });
            messages.clear();
            main->suiMainMenu1->click(c.key);
            coretest::pumpEvents();
        }
        for (QMdiSubWindow *w : main->MDIClient->subWindowList())
            if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && !core::TfrmRoot::GateExemptForms().contains(f->ModuleNo())) {
                readGrids(f, c.caption);
                // A document window's picker (查询).
                if (auto *order = qobject_cast<documentforms::TfrmRootOrder *>(f)) {
                    core::ScopedModalRunner runner([&](QWidget *form) {
                        form->show();
                        coretest::pumpEvents();
                        readGrids(form, c.caption + QStringLiteral(" 查询"));
                        return 0;
                    });
                    order->activateWindow();
                    QTest::keyClick(order, Qt::Key_Q, Qt::ControlModifier);
                    coretest::pumpEvents();
                }
                if (f->bSave)
                    f->bSave->setEnabled(false);
                core::CloseForm(f);
            }
        coretest::pumpEvents();
        messages.texts();  // what the windows said on opening empty is not this case's concern
    }
    EXPECT_EQ(unmasked, QStringList{});
    QStringList missed;
    for (const QString &module : priced.keys())
        if (!reached.contains(module))
            missed << module;
    EXPECT_EQ(missed, QStringList{}) << "modules with price columns no door reached";
}

TAVRO_INSTANTIATE_ENGINES(CostMasking);

} // namespace
