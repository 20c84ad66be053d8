// Cost figures follow the cost-price view right (查看成本价) into the stock documents' pickers as
// into their windows: the administrator grants the windows through the rights editor without it,
// the operator opens each window's 查询 and sees the pickers' cost columns masked; granted
// 查看成本价 through the editor as well, he sees the figures.
#include "rightswalk.h"

#include "tavro/documentforms/rootorder.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/document.h"
#include "tavro/documents/stockkinds.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/textdate.h"
#include "tavro/database/accountdb.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/gridexport.h"

#include <QDataStream>
#include <QDate>
#include <QFile>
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
// (its amount in words too) print masked, and its 导出数据集 writes them masked.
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

    // 导出数据集 writes the header and the lines as the window shows them: their cost masked.
    auto *exportSets = window->findChild<QAction *>(QStringLiteral("suitbRed"));
    ASSERT_NE(exportSets, nullptr);
    exportSets->trigger();
    for (const char *file : {"dtsMain.tmp", "dtsDetail.tmp"}) {
        SCOPED_TRACE(file);
        QFile f(core::programFolder(QStringLiteral("Temp")) + u'/' + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QDataStream in(&f);
        QStringList fields;
        qint32 rows = 0;
        in >> fields >> rows;
        ASSERT_GE(rows, 1);
        int masked = 0;
        for (int r = 0; r < rows; ++r)
            for (const QString &field : fields) {
                QVariant v;
                in >> v;
                if (count.costFields.contains(field, Qt::CaseInsensitive) && !v.isNull()) {
                    EXPECT_EQ(v.toString(), core::PriceMaskedFormat) << field.toStdString();
                    ++masked;
                }
            }
        EXPECT_GT(masked, 0);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// The modules with cost or purchase-price columns, as the program lists them: marked so in their
// shipped columns, or named by a document kind whose lines' grid or picker shows the module.
QMap<QString, QStringList> modulesWithPriceColumns()
{
    QMap<QString, QStringList> out;
    for (const db::ModuleSql &m : db::shippedModules()) {
        const db::PriceColumns p = db::shippedPriceColumns(m.dataNo);
        QStringList fields = p.cost + p.buyPrice;
        for (const documents::DocumentKind *k : documents::allKinds())
            if (QStringList{k->detailSql, k->pickerSql, k->pickerDetailSql}.contains(m.dataNo, Qt::CaseInsensitive))
                for (const db::ModuleField &f : m.fields)
                    if ((k->costFields + k->buyPriceFields).contains(f.fieldName, Qt::CaseInsensitive) && !fields.contains(f.fieldName))
                        fields << f.fieldName;
        if (!fields.isEmpty())
            out.insert(m.dataNo.toLower(), fields);
    }
    return out;
}

// What an operator reads of the price columns through every door of the program.
struct DoorsRead {
    QSet<QString> reached;       // the modules some door showed
    QStringList masked, shown;   // "door module.field (what)" of each price column read
};

class CostMaskingDoors : public CostMasking {
protected:
    // Every window of the granted menus, each document window's picker (查询) too: each grid laid
    // out from a module with price columns, its export, and the print of the window holding it
    // (a report's rows, a document's header and lines), masked or not.
    DoorsRead readEveryDoor(const QList<Command> &commands, const QMap<QString, QStringList> &priced)
    {
        DoorsRead read;
        const auto note = [&](bool masked, const QString &what) { (masked ? read.masked : read.shown) << what; };
        const auto readGrids = [&](QWidget *form, const QString &door) {
            auto *report = qobject_cast<core::TfrmRootReport *>(form);
            auto *order = qobject_cast<documentforms::TfrmRootOrder *>(form);
            const QStringList printedMasked = order ? order->HiddenFigureFields() : QStringList{};
            // A document window's header: its inputs and its print.
            if (const QString header = order ? order->MDataSQL().toLower() : QString();
                priced.contains(header) && !qobject_cast<documentforms::TfrmRootSelectOrder *>(form)) {
                read.reached.insert(header);
                for (const QString &field : priced.value(header)) {
                    const QString at = door + u' ' + header + u'.' + field;
                    const bool hidden = printedMasked.contains(field, Qt::CaseInsensitive);
                    note(hidden, at + QStringLiteral(" (print)"));
                    for (QWidget *w : order->binder->controls())
                        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && order->binder->fieldOf(w).compare(field, Qt::CaseInsensitive) == 0)
                            note(hidden && (edit->text().isEmpty() || edit->text() == core::PriceMaskedFormat), at + QStringLiteral(" (window)"));
                }
            }
            for (DataGrid *grid : form->findChildren<DataGrid *>()) {
                const QString module = grid->property(core::GridModuleProperty).toString().toLower();
                if (!priced.contains(module))
                    continue;
                read.reached.insert(module);
                const XlsGridView sheet = GridXlsView(*grid);
                const QAbstractItemModel *model = grid->view()->model();
                for (const QString &field : priced.value(module)) {
                    const int c = grid->columnIndex(field);
                    if (c < 0)
                        continue;
                    const QString at = door + u' ' + module + u'.' + field;
                    // Each figure of the column as the grid shows it (an empty cell holds none).
                    bool onScreen = grid->columns().at(c).displayFormat == core::PriceMaskedFormat;
                    for (int r = 0; r < model->rowCount(); ++r)
                        if (const QString text = model->data(model->index(r, c)).toString(); !text.isEmpty())
                            onScreen = onScreen && text == core::PriceMaskedFormat;
                    note(onScreen, at + QStringLiteral(" (window)"));
                    for (const XlsGridColumn &x : sheet.columns)
                        if (x.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                            note(x.mask == core::PriceMaskedFormat, at + QStringLiteral(" (export)"));
                    if (report && grid == report->dbgReport)
                        note(report->IsMaskedField(field), at + QStringLiteral(" (print)"));
                    if (order && !qobject_cast<documentforms::TfrmRootSelectOrder *>(form))
                        note(printedMasked.contains(field, Qt::CaseInsensitive), at + QStringLiteral(" (print)"));
                }
            }
        };
        // A modal window the action opens (a modal command, a picker), read while it is up.
        const auto readModal = [&](const QString &door, const std::function<void()> &action) {
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                coretest::pumpEvents();
                readGrids(form, door);
                return 0;
            });
            action();
            coretest::pumpEvents();
        };
        QSet<int> pickers;
        for (const Command &c : commands) {
            SCOPED_TRACE(c.key.toStdString() + " " + c.caption.toStdString());
            messages.clear();
            readModal(c.caption, [&] { main->suiMainMenu1->click(c.key); });
            for (QMdiSubWindow *w : main->MDIClient->subWindowList())
                if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && !core::TfrmRoot::GateExemptForms().contains(f->ModuleNo())) {
                    readGrids(f, c.caption);
                    // A report's pickers (Enter in a box that has one), each kind once.
                    if (qobject_cast<core::TfrmRootReport *>(f))
                        for (QLineEdit *box : f->findChildren<QLineEdit *>())
                            if (const int code = core::BoxHelpContext(box); box->property("PickerWired").toBool() && box->isVisible() && !pickers.contains(code)) {
                                pickers.insert(code);
                                box->setFocus();
                                readModal(c.caption + QStringLiteral(" 选择"), [box] { QTest::keyClick(box, Qt::Key_Return); });
                            }
                    if (auto *order = qobject_cast<documentforms::TfrmRootOrder *>(f)) {
                        order->activateWindow();
                        readModal(c.caption + QStringLiteral(" 查询"), [order] { QTest::keyClick(order, Qt::Key_Q, Qt::ControlModifier); });
                    }
                    if (f->bSave)
                        f->bSave->setEnabled(false);
                    core::CloseForm(f);
                }
            coretest::pumpEvents();
            messages.texts();  // what the windows said on opening empty is not this case's concern
        }
        return read;
    }
};

// Every window of every menu granted module by module through the rights editor without 查看成本价
// and 查看进货价, and every document window's picker (查询): each grid laid out from a module with
// cost or purchase-price columns shows "******" in them, its export writes none of their figures,
// and its window's print masks them. Every such module is reached through one of those doors. The
// administrator then grants the two rights in the editor: the same doors show the figures.
TEST_P(CostMaskingDoors, EveryDoorOfAModuleWithPriceColumnsMasksThem)
{
    const QMap<QString, QStringList> priced = modulesWithPriceColumns();
    ASSERT_GT(priced.size(), 50);
    for (const char *module : {"sqlqtcxorderdetail",      // 促销方案设置's 参考进价
                               "sqlqryallordermsg",       // 单据汇总信息's cost amounts
                               "sqlqryckxsmonthtotal",    // 销售月报表
                               "sqlqryxszstotal",         // 滞销商品统计表
                               "sqlqryxsgoodstotal"})     // a gross-margin report
        ASSERT_TRUE(priced.contains(QString::fromLatin1(module))) << module;
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    showMainWindow();
    // The windows of the groups the rights editor offers; those of the others (production) no
    // operator is given: their modules are read as the administrator reaches them.
    QList<Command> commands = everyCommand(), notOffered;
    for (qsizetype i = commands.size() - 1; i >= 0; --i)
        if (db().scalar(QStringLiteral("SELECT COALESCE(VisableFlag,0) FROM XTModuleGroup WHERE GropName=?"), Params{commands.at(i).group}).toInt() == 1)
            notOffered.prepend(commands.takeAt(i));
    const QSet<QString> administratorOnly = readEveryDoor(notOffered, priced).reached;
    for (const QString &group : groupsOf(commands))
        grantInEditor(group, modulesOf(commands, group), Rights::Use);
    switchTo(kOperator, kPassword);
    if (HasFatalFailure())
        return;

    const DoorsRead without = readEveryDoor(commands, priced);
    EXPECT_EQ(without.shown, QStringList{}) << "figures shown without the price rights";
    QStringList missed;
    // The goods editor's record is no grid: its inputs are read by the goods editor's own case.
    const QSet<QString> editorsOnly = {QStringLiteral("sqlgoodsedit")};
    for (const QString &module : priced.keys())
        if (!without.reached.contains(module) && !administratorOnly.contains(module) && !editorsOnly.contains(module))
            missed << module;
    EXPECT_EQ(missed, QStringList{}) << "modules with price columns no door reached: " << missed.join(u' ').toStdString();

    switchTo(coretest::AdminName, QString());
    QStringList rights;
    for (const QString &right : {core::CostPriceViewModule, core::BuyPriceViewModule})
        rights << db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{right}).toString();
    grantInEditor(QStringLiteral("特殊权限"), rights, Rights::Use);
    switchTo(kOperator, kPassword);
    if (HasFatalFailure())
        return;
    const DoorsRead with = readEveryDoor(commands, priced);
    EXPECT_EQ(with.masked, QStringList{}) << "figures masked with the price rights";
    EXPECT_EQ(with.reached, without.reached);
}

TAVRO_INSTANTIATE_ENGINES(CostMaskingDoors);

TAVRO_INSTANTIATE_ENGINES(CostMasking);

} // namespace
