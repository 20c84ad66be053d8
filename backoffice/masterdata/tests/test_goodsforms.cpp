// The goods, colour and size forms on the shipped seeds, opened as a plain operator.

#include "coretestsupport.h"
#include "typing.h"
#include "goodsfixture.h"
#include "mainwindowfixture.h"
#include "rightsfixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/select.h"
#include "tavro/masterdata/colorsize.h"
#include "tavro/masterdata/goods.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "goods/setbarcode.h"
#include "tavro/test/screenshot.h"
#include "tavro/test/programfolder.h"
#include "tavro/test/waits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace tavro;
using namespace tavro::masterdata;

namespace {

using tavro::coretest::typeText;

// Fixture for the goods form tests. SetUp leaves a signed-in plain operator with rights on the
// shipped modules, while the main window is built later, on the first openByMenu call of a test.
// Rows a test inserts before that call are therefore in the database when its forms are first
// opened.
class GoodsFormsTest : public coretest::SessionTest {
protected:
    StartSet startSet() const override { return StartSet::Modules; }

    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip raised in the base SetUp returns from that function but not from this one, so it
        // has to be asked about here. Without the return the statements below would run for an
        // engine that is not being tested.
        if (IsSkipped())
            return;
        // The modules come before the rights: the INSERT into XTOPRight selects from XTModule and
        // XTSysRight, and with no modules loaded it would grant nothing without failing.
        loadShippedModules();
        RegisterPickerForms(core::formRegistry());
        RegisterGoodsForms(core::formRegistry());
        // The login state is global to the process, so it starts from a default value and then
        // gets just the fields a plain operator needs. A field left by an earlier test would
        // otherwise carry over.
        core::Login() = core::LoginState{};
        core::Login().OrganCode = QStringLiteral("0101");
        // A plain operator granted view, add, edit and delete on the goods modules.
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('01', 'op1', '张三', '', 0)"));
        // The join without a condition between the two tables gives one row per module of group
        // 2000 and right type: a group of five modules would give 5 × 4 = 20 rows. Right '05' is
        // not among them, and the price test adds it for itself.
        db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', m.ModuleId, r.RightTypeNo FROM XTModule m, "
                                 "XTSysRight r WHERE m.GroupNo='2000' AND r.RightTypeNo IN ('01', '02', '03', '04')"));
        core::Login().CurrentUserNo = QStringLiteral("01");
        core::Login().CurrentUserCode = QStringLiteral("op1");
        core::Login().CurrentUserName = QStringLiteral("张三");
    }
    void TearDown() override
    {
        // The host goes before the window, and both go while the login state and the base session
        // still stand. After a skipped SetUp both pointers are null and the resets do nothing.
        host.reset();
        main.reset();
        core::Login() = core::LoginState{};
        SessionTest::TearDown();
    }

    // The main window's menu, as the operator uses it: opens a form through its command and
    // answers the form of that name (nullptr when the command is not available).
    QWidget *openByMenu(const char *command, const char *form)
    {
        // Built once per test and kept, so a test that opens a second form, such as the colour
        // list after the barcode window, gets it in the same main window.
        if (!main)
            coretest::openMainWindow(main, area, host, menu);
        // Availability is asked first, and the short circuit keeps an unavailable command from
        // being clicked. Either refusal gives nullptr, which the callers check with ASSERT_NE
        // before they use the form.
        if (!menu->isAvailable(QString::fromLatin1(command)) || !menu->click(QString::fromLatin1(command)))
            return nullptr;
        // Lets the events queued by the click run before the form is looked up by name.
        coretest::pumpEvents();
        return host->findMdiForm(QString::fromLatin1(form));
    }
    core::TfrmRootBaseInfo *openGoodsList()
    {
        return qobject_cast<core::TfrmRootBaseInfo *>(openByMenu("NJBGoods", "frmGoodsInfo"));
    }

    // The list's editor of its current goods (修改), worked while it is up.
    static void inEditor(core::TfrmRootBaseInfo &list, const std::function<void(core::TfrmRootSet &)> &work)
    {
        // The runner stands in for the modal loop while it is in scope: the form bEditExecute
        // wants to run is handed to this lambda, and 0 is its modal result. A form of another type
        // is answered 0 without calling work, so a caller's captured results then stay as they
        // were and its expectations fail.
        core::ScopedModalRunner runner([&](QWidget *form) {
            if (auto *editor = qobject_cast<core::TfrmRootSet *>(form)) {
                form->show();
                coretest::pumpEvents();
                work(*editor);
            }
            return 0;
        });
        list.bEditExecute();
    }

    // The two unique_ptr members own the window and its host; area and menu are plain pointers
    // filled in by openMainWindow and are not deleted here. They are of use only after openByMenu
    // has run once.
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;

    void addGoods(const QString &no, const QString &code)
    {
        // The name and barcode are derived from the code, and CSOptions is 0 with the generic
        // groups 001. Adding code A1 gives the name 货A1 and the barcode A1; the label test relies
        // on that name being different from the code.
        db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) "
                                 "VALUES (?, ?, ?, ?, 0, '001', '001', 0)"),
                  Params{no, code, QStringLiteral("货") + code, code});
    }
};

// Every list opens through its menu command for the operator, with the shipped module SQL, and
// each editor opens from its list.
TEST_P(GoodsFormsTest, PlainOperatorOpensEveryFormThroughItsMenu)
{
    // One menu command, the form it must open, the rows its list must show, and the object name of
    // the editor that 新增 must bring up.
    struct Case {
        const char *command;
        const char *form;
        int rows;
        const char *editor;
    };
    const Case cases[] = {
        {"N27", "frmColorInfo", 1, "frmColorEdit"},   {"N28", "frmSizeInfo", 1, "frmSizeEdit"},
        {"NCGroup", "frmCGroupInfo", 1, "frmCGroupEdit"}, {"NSGroup", "frmSGroup", 1, "frmSGroupEdit"},
        {"NJBGoods", "frmGoodsInfo", 0, "frmGoodsEdit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        auto *list = qobject_cast<core::TfrmRootBaseInfo *>(openByMenu(c.command, c.form));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->OpNoViewRight);
        EXPECT_EQ(list->dtsBaseData.rowCount(), c.rows);
        EXPECT_TRUE(list->bAdd->isEnabled());
        QString shown;
        {
            // The runner lives in its own block so that it is gone before the next form is opened.
            // The editor's name is noted while the editor exists; if no editor comes up, shown
            // stays empty and the comparison after the block fails.
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                coretest::pumpEvents();
                shown = form->objectName();
                if (QString::fromLatin1(c.form) == QLatin1String("frmGoodsInfo"))
                    test::saveScreenshot(form, QStringLiteral("goodsedit"));
                return 0;
            });
            list->bAddExecute();
        }
        EXPECT_EQ(shown, QString::fromLatin1(c.editor));
        if (QString::fromLatin1(c.form) == QLatin1String("frmGoodsInfo"))
            test::saveScreenshot(list->window(), QStringLiteral("goodsinfo"));
    }
    // Checked once after the loop: a message from a list or an editor in it fails the test, and
    // the text is printed with the failure.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// The list reads only the columns its grid shows; its editor reads the whole goods record, and
// saving from it keeps the columns the list does not carry.
TEST_P(GoodsFormsTest, GoodsEditorOpenedFromTheListReadsAndKeepsTheWholeRecord)
{
    goodstest::addColourSizeGroups(db());
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, BarcodeType, SmallUnit, "
                             "SmallUnitQty, SPriceLevel2, BaseUnit, StopFlag) VALUES ('0101000001', 'K1', '衬衫', 'A1', 3, 'G1', 'H1', 2, '包', 12, 88, '件', 0)"));
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->dtsBaseData.rowCount(), 1);
    // The premise of the test: SmallUnit is not among the list's columns, so the 包 found in the
    // editor below cannot have come from the list's row.
    EXPECT_FALSE(list->dtsBaseData.hasField(QStringLiteral("SmallUnit")));
    QString read;
    inEditor(*list, [&](core::TfrmRootSet &editor) {
        Dataset &rec = editor.dtsBaseInfo;
        // Read before anything is changed, so the four values are what the editor loaded, not what
        // it would save.
        read = QStringList{rec.text(QStringLiteral("SmallUnit")), rec.text(QStringLiteral("CGroupNo")), rec.text(QStringLiteral("BarcodeType")),
                           rec.text(QStringLiteral("SPriceLevel2"))}
                   .join(QLatin1Char('|'));
        editor.findChild<QLineEdit *>(QStringLiteral("suidbGoodsName"))->setText(QStringLiteral("长袖衬衫"));
        editor.suibtSaveClick();
    });
    EXPECT_EQ(read, QStringLiteral("包|G1|2|88"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    // The stored row is read back by a fresh query. One name was edited, and the other seven
    // columns must come out as the INSERT put them in.
    const Dataset saved = db().query(QStringLiteral("SELECT GoodsName, SmallUnit, SmallUnitQty, CSOptions, CGroupNo, SGroupNo, BarcodeType, SPriceLevel2 "
                                                    "FROM JBGoods WHERE GoodsNo='0101000001'"));
    QStringList values;
    for (int c = 0; c < saved.fieldCount(); ++c)
        values << saved.value(0, c).toString();
    EXPECT_EQ(values.join(QLatin1Char('|')), QStringLiteral("长袖衬衫|包|12|3|G1|H1|2|88"));
    // The list was not reopened, so the new name shows that saving in the editor also brings the
    // list's row up to date.
    EXPECT_EQ(list->dtsBaseData.text(QStringLiteral("GoodsName")), QStringLiteral("长袖衬衫"));
    // The test's own SQL writes nothing to JBClothBarCode. Four SKU rows are expected there once
    // the goods with CSOptions 3 and the groups G1 and H1 has been saved.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE GoodsNo='0101000001'")).toInt(), 4);
}

// Without 查看成本价 and 查看进货价 the goods' purchase prices and cost are withheld where they are
// read: the list's print 商品资料列表 has none of them, the editor shows "******" in their inputs,
// read-only, and a save from it keeps the stored figures. Granted the two, both show the figures.
TEST_P(GoodsFormsTest, PurchasePricesAndCostReachTheOperatorOnlyWithTheirRights)
{
    // The four purchase figures all differ, so a number found in the print can be traced to its
    // column. The sale price 99 is the control: it must be printed with and without the price
    // rights.
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, BRefPrice, MaxBPrice, CostPrice, BPriceLevel1, SRefPrice, StopFlag) "
                             "VALUES ('0101000001', 'K1', '衬衫', 'A1', 37.5, 41.25, 33.75, 36.5, 99, 0)"));
    loadShippedReports();
    // Added before the list is opened, on the goods module alone, because the print item below has
    // to be enabled in both passes.
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '05' FROM XTModule WHERE ModuleNo='frmGoodsInfo'"));
    // Kept in the order of the inputs array below and of the columns in the later SELECT, since
    // the three are compared position by position.
    const QStringList figures = {QStringLiteral("37.5"), QStringLiteral("41.25"), QStringLiteral("33.75"), QStringLiteral("36.5")};
    const char *const inputs[] = {"suidbBRefPrice", "suidbMaxBPrice", "suidbCostPrice", "suidbBPriceLevel1"};
    const QString pdf = QDir(core::programHome()).filePath(QStringLiteral("goods-list.pdf"));
    // The order of the passes matters. Rights are added and not taken back, so the pass without
    // them must come first; the second pass then also shows that the save made under withheld
    // prices left the figures intact.
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "without the price rights");
        if (granted)
            coretest::grantPriceViews(db(), core::Login().CurrentUserNo);
        auto *list = openGoodsList();
        ASSERT_NE(list, nullptr);
        QAction *item = nullptr;
        for (QAction *a : list->suiPrintMenu->actions())
            if (a->text() == QStringLiteral("商品资料列表"))
                item = a;
        // If no action has that text, item is still null and the test stops here instead of
        // triggering nothing.
        ASSERT_TRUE(item && item->isEnabled());
        const QStringList printed = coretest::printedPdfWords([item] { item->trigger(); }, pdf);
        // Proves that the goods' row was printed at all. On an empty page the withheld figures
        // would be absent too, and the checks after this would pass for the wrong reason.
        ASSERT_TRUE(printed.contains(QStringLiteral("K1"))) << printed.join(u' ').toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("99")));
        // The first three figures are looked for in the print; the fourth, 36.5, is checked in the
        // editor alone. Each must be present exactly when the rights are granted, so one
        // comparison serves both passes.
        for (const QString &f : figures.mid(0, 3))
            EXPECT_EQ(printed.contains(f), granted) << f.toStdString() << "\n" << printed.join(u' ').toStdString();
        EXPECT_EQ(printed.contains(withheldText()), !granted);

        QStringList shown;
        inEditor(*list, [&](core::TfrmRootSet &editor) {
            for (const char *name : inputs) {
                auto *edit = editor.findChild<QLineEdit *>(QString::fromLatin1(name));
                // Normal echo mode means that the asterisks are the text of the input itself, not
                // a password mask drawn over the real figure.
                EXPECT_TRUE(edit && edit->echoMode() == QLineEdit::Normal) << name;
                // Comparing with a string_view compares characters, where two char pointers would
                // compare addresses. The cost input is left out because its read-only state is not
                // tied to the rights here.
                if (edit && name != std::string_view("suidbCostPrice"))
                    EXPECT_EQ(edit->isReadOnly(), !granted) << name;
                shown << (edit ? edit->text() : QString());
            }
            // Each pass types a different name, so the record really has a change to save both
            // times.
            editor.findChild<QLineEdit *>(QStringLiteral("suidbGoodsName"))->setText(granted ? QStringLiteral("长袖衬衫") : QStringLiteral("短袖衬衫"));
            editor.suibtSaveClick();
        });
        EXPECT_EQ(shown, granted ? figures : QStringList(4, withheldText()));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
        messages.clear();
        const Dataset stored = db().query(QStringLiteral("SELECT BRefPrice, MaxBPrice, CostPrice, BPriceLevel1 FROM JBGoods WHERE GoodsNo='0101000001'"));
        QStringList kept;
        // Turning the column into a double and back drops trailing zeros, so a decimal column
        // answering 37.50 still compares equal to the text 37.5.
        for (int c = 0; c < stored.fieldCount(); ++c)
            kept << QString::number(stored.value(0, c).toDouble());
        EXPECT_EQ(kept, figures);
        // The list is closed so that the next pass opens a new one after the rights have been
        // granted, instead of getting back the one opened without them.
        core::CloseForm(list);
        coretest::pumpEvents();
    }
}

// The 其它价格 page names each sale price level, as a price or, where the set takes sale prices by
// discount level, as a discount level: the page is reached by keys in the editor Ctrl+A opens.
TEST_P(GoodsFormsTest, OtherPricesPageNamesEverySalePriceLevel)
{
    const struct {
        int priceSource;
        QStringList captions;
    } cases[] = {
        {0, {QStringLiteral("销价一级别"), QStringLiteral("销价二级别"), QStringLiteral("销价三级别"), QStringLiteral("销价四级别")}},
        {4, {QStringLiteral("折扣级别一"), QStringLiteral("折扣级别二"), QStringLiteral("折扣级别三"), QStringLiteral("折扣级别四")}},
    };
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priceSource);
        // Set before the editor is opened, as the captions are read from a newly opened form.
        // TearDown puts the whole login state back to its default.
        core::Login().AccSGetPriceType = c.priceSource;
        QStringList shown;
        const bool opened = coretest::workModal<core::TfrmRootSet>(
            [&] {
                // The key press is meant to reach the list as an operator's would, so the window
                // is made active and waited for before the list takes the focus and Ctrl+A is
                // sent.
                list->window()->activateWindow();
                tavro::test::waitForActive(list->window());
                list->setFocus();
                QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            },
            [&](core::TfrmRootSet &form) {
                auto *pages = form.findChild<QTabWidget *>(QStringLiteral("pgcGoods"));
                EXPECT_NE(pages, nullptr);
                // Tab to the page titles, then Right until the page shows.
                if (pages && coretest::tabTo(pages->tabBar()))
                    for (int i = 0; i < pages->count() && pages->tabText(pages->currentIndex()) != QStringLiteral("其它价格"); ++i) {
                        // Sent to whatever has the focus, which is the tab bar after tabTo. The
                        // loop gives up after as many presses as there are pages, so a missing
                        // page ends in the failed comparison below and not in an endless loop.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                        coretest::pumpEvents();
                    }
                EXPECT_EQ(pages ? pages->tabText(pages->currentIndex()) : QString(), QStringLiteral("其它价格"));
                for (int level = 1; level <= 4; ++level) {
                    auto *box = form.findChild<QLineEdit *>(QStringLiteral("suidbSPriceLevel%1").arg(level));
                    // The caption is found through the form layout that pairs it with the input,
                    // not by a label name. A missing input, layout or label, or a hidden label,
                    // yields an empty string, which keeps the list at four entries and fails the
                    // comparison.
                    auto *layout = box ? qobject_cast<QFormLayout *>(box->parentWidget()->layout()) : nullptr;
                    auto *label = layout ? qobject_cast<QLabel *>(layout->labelForField(box)) : nullptr;
                    shown << (label && label->isVisible() ? label->text() : QString());
                }
                // 取消[Esc]
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                coretest::pumpEvents();
            });
        EXPECT_TRUE(opened) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(shown, c.captions);
    }
}

// Three selected goods give three calls in list order, the last flagged; keys stay text.
TEST_P(GoodsFormsTest, GoodsPickerNotifiesOncePerSelectedGoods)
{
    addGoods(QStringLiteral("0101000001"), QStringLiteral("A1"));
    addGoods(QStringLiteral("0101000002"), QStringLiteral("A2"));
    addGoods(QStringLiteral("0101000003"), QStringLiteral("A3"));
    // Each run gets its own dialog, so no selection or counter is carried into the next one. The
    // calls are written as goods number, slash, flag, which lets order and flag be checked
    // together.
    const auto run = [&](const std::function<void(TfrmSelectGoods &)> &pick, int &tap) {
        QStringList calls;
        TfrmSelectGoods dialog;
        QObject::connect(&dialog, &TfrmSelectGoods::goodsPicked,
                         [&](const QString &no, int last) { calls << no + QLatin1Char('/') + QString::number(last); });
        dialog.show();
        coretest::pumpEvents();
        pick(dialog);
        // Taken before the local dialog is destroyed at the end of the lambda. The expected values
        // are 2 after three goods, 1 after two and 0 after quitting.
        tap = dialog.intChangeTap;
        return calls;
    };
    int tap = -1;
    const QStringList three = run(
        [](TfrmSelectGoods &d) {
            QTableView *v = d.dbgSelect->view();
            // Select without Clear adds to the selection, so the three steps end with rows 0, 1
            // and 2 all selected.
            for (int r = 0; r < 3; ++r)
                v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            d.suibtSelect->click();
        },
        tap);
    // Flag 1 means that more goods follow and 2 marks the last: three goods give 1, 1, 2. The
    // number keeps its leading zero, which it would lose if it were handled as an integer.
    EXPECT_EQ(three, (QStringList{QStringLiteral("0101000001/1"), QStringLiteral("0101000002/1"), QStringLiteral("0101000003/2")}));
    EXPECT_EQ(tap, 2);

    const QStringList quit = run([](TfrmSelectGoods &d) { d.suibtQuit->click(); }, tap);
    EXPECT_TRUE(quit.isEmpty());
    EXPECT_EQ(tap, 0);

    const QStringList enter = run(
        [](TfrmSelectGoods &d) {
            QTableView *v = d.dbgSelect->view();
            v->setFocus();
            // Row 1 is made current first and row 0 is added afterwards, so the order of picking
            // is the reverse of the list. The calls are still expected from the top down.
            v->setCurrentIndex(v->model()->index(1, 0));
            v->selectionModel()->select(v->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(v, &press);
        },
        tap);
    EXPECT_EQ(enter, (QStringList{QStringLiteral("0101000001/1"), QStringLiteral("0101000002/2")}));
    EXPECT_EQ(tap, 1);
}

// A quote and a % typed into the searches are plain text.
TEST_P(GoodsFormsTest, QuotesAndPercentInSearchesArePlainText)
{
    addGoods(QStringLiteral("0101000001"), QStringLiteral("A'1"));
    addGoods(QStringLiteral("0101000002"), QStringLiteral("B%2"));
    addGoods(QStringLiteral("0101000003"), QStringLiteral("C3"));
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    auto *code = list->findChild<QLineEdit *>(QStringLiteral("edtCode"));
    auto *query = list->findChild<QPushButton *>(QStringLiteral("SpeedButton1"));
    ASSERT_TRUE(code && query);
    // The three codes are A'1, B%2 and C3. The quote and the percent sign each occur in one code;
    // the underscore occurs in none, though as a LIKE wildcard it would match all three. An empty
    // text does not filter.
    const std::pair<const char *, int> searches[] = {{"'", 1}, {"%", 1}, {"_", 0}, {"", 3}};
    for (const auto &[text, rows] : searches) {
        code->setText(QString::fromUtf8(text));
        query->click();
        EXPECT_EQ(list->dtsBaseData.rowCount(), rows) << text;
    }
    // The code is found whatever the letter case typed.
    code->clear();
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("c3"));
    QTest::mouseClick(query, Qt::LeftButton);
    EXPECT_EQ(list->dtsBaseData.rowCount(), 1);

    // The picker has its own query and its own input, so the same table of searches is run against
    // it again.
    TfrmSelectGoods dialog;
    dialog.show();
    coretest::pumpEvents();
    for (const auto &[text, rows] : searches) {
        dialog.suiCodeWhere->setText(QString::fromUtf8(text));
        dialog.siobtQueryClick();
        EXPECT_EQ(dialog.dtsSelect.rowCount(), rows) << text;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// The goods list under a text the operator changed has shown the goods a search found; a later
// search whose read is refused (the size limit of the rows) says so once and leaves none of the
// earlier rows to pass for its answer.
TEST_P(GoodsFormsTest, ARefusedSearchLeavesNoRowsOfTheEarlierOne)
{
    addGoods(QStringLiteral("0101000001"), QStringLiteral("A1"));
    addGoods(QStringLiteral("0101000002"), QStringLiteral("A2"));
    const QString shipped = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoods'")).toString();
    // Guards the cut below, which relies on the statement starting with exactly these seven
    // characters.
    ASSERT_TRUE(shipped.startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive)) << shipped.toStdString();
    // Puts a constant column in front of the shipped ones, which makes it a changed text: "SELECT
    // a FROM t" becomes "SELECT 1 AS Changed, a FROM t". This has to happen before the list is
    // opened and reads it.
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLGoods'"),
              Params{QStringLiteral("SELECT 1 AS Changed, ") + shipped.mid(7)});
    const struct {
        QString typed;
        qint64 limitBytes;   // 0: as it is
        QString reason;      // empty: not on this engine
    } cases[] = {
        {QStringLiteral("A"), 1, SqlDriver::resultTooLarge(1)},
    };
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    auto *code = list->findChild<QLineEdit *>(QStringLiteral("edtCode"));
    auto *query = list->findChild<QPushButton *>(QStringLiteral("SpeedButton1"));
    ASSERT_TRUE(code && query);
    // Messages are cleared first, so what is there after a call belongs to that search alone.
    const auto search = [&](const QString &text) {
        messages.clear();
        code->clear();
        code->setFocus();
        QTest::keyClicks(code, text);
        QTest::mouseClick(query, Qt::LeftButton);
        coretest::pumpEvents();
    };
    // The limit is static on the driver and would outlive this test, so the old value is kept to
    // be put back.
    const qint64 limitWas = SqlDriver::guardLimitBytes();
    for (const auto &c : cases) {
        if (c.reason.isEmpty())
            continue;
        SCOPED_TRACE(c.reason.toStdString());
        // Fills the list with both goods first. Without rows on screen, the zero after the refusal
        // would prove nothing.
        search(QStringLiteral("A"));
        ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(list->dtsBaseData.rowCount(), 2);
        // Lowered only after the first search has succeeded. At one byte, the same search that has
        // just found two rows is too large to be read.
        if (c.limitBytes)
            SqlDriver::setGuardLimitBytes(c.limitBytes);
        search(c.typed);
        // Restored before the expectations, so a failing one cannot leave the limit at one byte.
        SqlDriver::setGuardLimitBytes(limitWas);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("打开数据失败！原因：") + c.reason});
        EXPECT_EQ(list->dtsBaseData.rowCount(), 0);
    }
    // A long typed search is a search, not a refusal: it finds nothing here and says nothing.
    search(QStringLiteral("A"));
    // The two rows are back with the limit restored, so the zero further down is the answer to the
    // long text and not a leftover of the refusal.
    ASSERT_EQ(list->dtsBaseData.rowCount(), 2);
    // Sixty letters are far longer than the codes A1 and A2, so nothing can match. The search must
    // come back empty and without a message, unlike the refused one.
    search(QString(60, QLatin1Char('A')));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(list->dtsBaseData.rowCount(), 0);
}

// The dialog takes its barcode and type through strBarCode and intBarType and hands the result
// back in the same two fields. An empty barcode is refused with the dialog left open, while
// cancelling answers with an empty barcode.
TEST_P(GoodsFormsTest, BarcodeInputRefusesAnEmptyBarcodeAndCancelsEmpty)
{
    TfrmBarCodeInPut d;
    d.strBarCode = QStringLiteral("6901");
    d.intBarType = 2;
    // The fields are set before show, and the inputs are looked at afterwards. Type 2 must arrive
    // as suiRadioButton3; below, choosing suiRadioButton2 comes back as type 1.
    d.show();
    coretest::pumpEvents();
    EXPECT_TRUE(d.suiRadioButton3->isChecked());
    d.suidbBarCode->clear();
    d.suibtOKClick();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("条形码不能为空！")});
    // The same dialog goes on after the refusal, which shows that the operator can correct the
    // input and confirm without opening it again.
    d.suidbBarCode->setText(QStringLiteral("777"));
    d.suiRadioButton2->setChecked(true);
    d.suibtOKClick();
    EXPECT_EQ(d.strBarCode, QStringLiteral("777"));
    EXPECT_EQ(d.intBarType, 1);

    // With blnEdit false the barcode can be looked at but not changed or confirmed. Cancelling
    // still empties strBarCode, although it held "1" on opening, so a caller can tell a cancelled
    // dialog by the empty text.
    TfrmBarCodeInPut view;
    view.strBarCode = QStringLiteral("1");
    view.blnEdit = false;
    view.show();
    coretest::pumpEvents();
    EXPECT_FALSE(view.suibtOK->isEnabled());
    EXPECT_TRUE(view.suidbBarCode->isReadOnly());
    view.suibtCancelClick();
    EXPECT_TRUE(view.strBarCode.isEmpty());
}

// The picker is set up through intType, strGroupNo and strGoodsName before it is shown. Type 1
// with the shipped group 001 lists one colour; type 2 with an unknown group has nothing to offer,
// so the dialog closes by itself and leaves its result empty.
TEST_P(GoodsFormsTest, ColourSizePickerListsTheGroupOrClosesWhenEmpty)
{
    TfrmSelectColorSize d;
    d.intType = 1;
    d.strGroupNo = QStringLiteral("001");
    d.strGoodsName = QStringLiteral("衬衫");
    d.show();
    coretest::pumpEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("选颜色［衬衫］"));
    ASSERT_EQ(d.dtsColorSize.rowCount(), 1);
    // A double click takes the current row. The three results are joined for one comparison: 001,
    // then 00, then 通用色.
    d.grdListDblClick();
    EXPECT_EQ(d.strCSNo + d.strCode + d.strColorSizeName, QStringLiteral("00100通用色"));

    TfrmSelectColorSize none;
    none.intType = 2;
    none.strGroupNo = QStringLiteral("nosuch");
    none.show();
    coretest::pumpEvents();
    EXPECT_TRUE(none.strColorSizeName.isEmpty());
    EXPECT_FALSE(none.isVisible());
}

// The SKU barcode window through its menu: a typed goods code fills the line (generic members
// without a picker, the pickers for a colour × size goods), saving writes explicit rows and a
// second save keeps their serials, a line without a barcode stops the save, the query boxes take
// a quote and a % as plain text, an imported sheet replaces the lines, and a deleted barcode goes.
// A line whose goods changes to one with colours and sizes, with both picks cancelled, keeps no
// colour or size of the goods it named before: the save refuses it.
TEST_P(GoodsFormsTest, SetBarCodeCancelledPicksLeaveNoColourOrSizeOfThePreviousGoods)
{
    goodstest::addColourSizeGroups(db());
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES "
                             "('0101000001', 'K1', '衬衫', 'A1', 3, 'G1', 'H1', 0), ('0101000002', 'K2', '裤子', 'B2', 0, '001', '001', 0)"));
    auto *f = qobject_cast<TfrmSetBarCode *>(openByMenu("N70", "frmSetBarCode"));
    ASSERT_NE(f, nullptr);
    Dataset &lines = f->dtsReport;
    // setValue writes to the current line, so the position is set first. Setting GoodsCode does
    // more than store a text: the form looks the goods up and fills the line's other fields.
    lines.moveTo(0);
    lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K2"));
    // The premise: the line now holds a colour from K2, so there is something that the change to
    // K1 has to clear.
    ASSERT_EQ(lines.text(QStringLiteral("ColorNo")), QStringLiteral("001"));
    {
        // Answers both pickers with 0 and picks nothing, which is what the form sees when the
        // operator cancels.
        core::ScopedModalRunner runner([&](QWidget *) { return 0; });
        lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K1"));
    }
    EXPECT_EQ(lines.text(QStringLiteral("GoodsNo")), QStringLiteral("0101000001"));
    EXPECT_TRUE(lines.text(QStringLiteral("ColorNo")).isEmpty());
    EXPECT_TRUE(lines.text(QStringLiteral("SizeNo")).isEmpty());
    // With a barcode present, the line's missing colour and size are what the save has to object
    // to, not an empty barcode.
    lines.setValue(QStringLiteral("BarCode"), QStringLiteral("X1"));
    lines.post();
    messages.clear();
    f->bOtherA->trigger();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("K1 颜色尺码为空！"))) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM JBClothBarCode WHERE BarNo IS NOT NULL")).toInt(), 0);
}

// The steps share one window and one table, so their counts build on each other: two rows after
// the first save, five after the import of three more, four after the delete. A step moved or
// removed changes the numbers expected after it.
TEST_P(GoodsFormsTest, SetBarCodeEntersSavesQueriesImportsAndDeletes)
{
    goodstest::addColourSizeGroups(db());
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES "
                             "('0101000001', 'K1', '衬衫', 'A1', 3, 'G1', 'H1', 0), ('0101000002', 'K2', '裤子', 'B2', 0, '001', '001', 0)"));
    // Lists the rows that carry a serial in BarNo, in serial order, as barcode, goods, colour,
    // size and serial. SKU rows with a null BarNo are left out, so they do not disturb the counts.
    const auto explicitRows = [&] {
        const Dataset ds = db().query(QStringLiteral("SELECT BarCode, GoodsNo, ColorNo, SizeNo, BarNo FROM JBClothBarCode WHERE BarNo IS NOT NULL ORDER BY BarNo"));
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << QStringList{ds.value(r, 0).toString(), ds.value(r, 1).toString(), ds.value(r, 2).toString(), ds.value(r, 3).toString(),
                               ds.value(r, 4).toString()}
                       .join(QLatin1Char('|'));
        return out;
    };

    auto *f = qobject_cast<TfrmSetBarCode *>(openByMenu("N70", "frmSetBarCode"));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->OpNoViewRight);
    ASSERT_EQ(f->dtsReport.rowCount(), 20);
    EXPECT_TRUE(f->dtsReport.hasField(QStringLiteral("CSOptions")));
    Dataset &lines = f->dtsReport;

    lines.moveTo(0);
    lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K2"));
    EXPECT_EQ(lines.text(QStringLiteral("GoodsNo")) + lines.text(QStringLiteral("ColorNo")) + lines.text(QStringLiteral("SizeName")),
              QStringLiteral("0101000002001通用码"));
    lines.setValue(QStringLiteral("BarCode"), QStringLiteral("B2-X"));
    lines.post();
    {
        // Both pickers answer with their second row.
        QStringList titles;
        // One lambda serves both pickers, which open one after the other from the single setValue
        // below; titles counts them. The picker is shown before its position is moved, and the
        // double click then takes row 1.
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *picker = qobject_cast<TfrmSelectColorSize *>(form);
            if (!picker)
                return 0;
            form->show();
            coretest::pumpEvents();
            titles << form->windowTitle();
            picker->dtsColorSize.moveTo(1);
            picker->grdListDblClick();
            return 0;
        });
        lines.moveTo(1);
        lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K1"));
        EXPECT_EQ(titles.size(), 2);
    }
    // The joined text reads C2, S2, 39码: the second colour and the second size, as picked.
    EXPECT_EQ(lines.text(QStringLiteral("ColorNo")) + lines.text(QStringLiteral("SizeNo")) + lines.text(QStringLiteral("SizeName")),
              QStringLiteral("C2S239码"));
    // The barcode holds a quote and a percent sign on purpose: it is the row that the searches
    // further down must find.
    lines.setValue(QStringLiteral("BarCode"), QStringLiteral("X'%1"));
    lines.post();

    f->bOtherA->trigger();
    // value() answers an empty string for an index outside the list, so if no message came at all
    // this fails as a comparison and does not crash.
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), QStringLiteral("保存成功！"));
    const QStringList saved{QStringLiteral("B2-X|0101000002|001|001|1"), QStringLiteral("X'%1|0101000001|C2|S2|2")};
    EXPECT_EQ(explicitRows(), saved);
    EXPECT_EQ(lines.rowCount(), 50);
    // Nothing was changed since the first save, so the second must leave the rows and their
    // serials 1 and 2 exactly as they were.
    f->bOtherA->trigger();
    EXPECT_EQ(explicitRows(), saved);

    // A line without a barcode stops the save before anything is written.
    lines.moveTo(2);
    // Row 2 is the first blank line after the two saved ones. It gets a goods but no barcode, and
    // the whole save must stop on it.
    lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K2"));
    lines.post();
    messages.clear();
    f->bOtherA->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("K2 条码为空！")});
    EXPECT_EQ(explicitRows(), saved);

    const std::pair<const char *, int> searches[] = {{"'", 1}, {"%", 1}, {"_", 0}, {"", 2}};
    for (const auto &[text, rows] : searches) {
        f->edtBarCode->setText(QString::fromUtf8(text));
        f->suiBtQuery->click();
        int filled = 0;
        // The grid is filled up with blank lines, so rowCount does not tell how many were found.
        // Lines with a goods number are counted instead.
        for (int r = 0; r < lines.rowCount(); ++r)
            filled += lines.value(r, QStringLiteral("GoodsNo")).toString().isEmpty() ? 0 : 1;
        EXPECT_EQ(filled, rows) << text;
    }

    // The import replaces the grid's lines; saving adds them as new explicit rows.
    f->chooseImportFile = [](QWidget *) { return tavro::test::besideProgram(TAVRO_TEST_DATA "/skubarcodes.xls"); };
    // The file chooser was replaced above by one that answers the test sheet, so the click imports
    // without a file dialog. The sheet's three lines take the place of the earlier ones, blank
    // lines included.
    f->tbWord->click();
    ASSERT_EQ(lines.rowCount(), 3);
    EXPECT_EQ(lines.value(2, QStringLiteral("BarCode")).toString() + lines.value(2, QStringLiteral("ColorName")).toString(),
              QStringLiteral("690008通用色"));
    test::saveScreenshot(f->window(), QStringLiteral("setbarcode"));
    f->bOtherA->trigger();
    // The two rows saved before stay in the table and the three imported ones are added, so the
    // serials run on and the last row has serial 5.
    EXPECT_EQ(explicitRows().size(), 5);
    EXPECT_EQ(explicitRows().value(4), QStringLiteral("690008|0101000002|001|001|5"));

    // "删除条码" asks first; No keeps the row, Yes deletes it and queries again.
    f->edtBarCode->setText(QStringLiteral("690001"));
    f->suiBtQuery->click();
    // The delete works on the current line, and with the filter set to 690001 the first line is
    // that barcode.
    lines.moveTo(0);
    messages.answers = {QMessageBox::No};
    f->suitbPrint->click();
    EXPECT_EQ(explicitRows().size(), 5);
    messages.answers = {QMessageBox::Yes};
    f->suitbPrint->click();
    EXPECT_EQ(explicitRows().size(), 4);
    EXPECT_FALSE(explicitRows().join(QLatin1Char(' ')).contains(QStringLiteral("690001")));
    // The query after the delete still uses the filter 690001, which now matches nothing, so the
    // first line is blank.
    EXPECT_TRUE(lines.value(0, QStringLiteral("GoodsNo")).toString().isEmpty());
}

// A line changed to another colour × size goods whose pickers are cancelled keeps no colour or
// size of the previous goods: the save stops at it.
TEST_P(GoodsFormsTest, SetBarCodeCancelledPicksAfterAGoodsChangeLeaveNoColourOrSize)
{
    // K1 and K3 share the groups G1 and H1, so a colour C2 and size S2 left over from K1 would be
    // valid for K3 as well. The save could not tell them from a real choice, hence they must be
    // cleared when the goods changes.
    goodstest::addColourSizeGroups(db());
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES "
                             "('0101000001', 'K1', '衬衫', 'A1', 3, 'G1', 'H1', 0), ('0101000003', 'K3', '外套', 'C3', 3, 'G1', 'H1', 0)"));
    auto *f = qobject_cast<TfrmSetBarCode *>(openByMenu("N70", "frmSetBarCode"));
    ASSERT_NE(f, nullptr);
    Dataset &lines = f->dtsReport;
    // Read by the runner through its reference: true makes the pickers take their second row,
    // false makes them close without a choice. One runner can so serve both halves of the test.
    bool pick = true;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<TfrmSelectColorSize *>(form);
        if (!picker)
            return 0;
        form->show();
        coretest::pumpEvents();
        if (pick) {
            picker->dtsColorSize.moveTo(1);
            picker->grdListDblClick();
        }
        return 0;
    });
    lines.moveTo(0);
    lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K1"));
    EXPECT_EQ(lines.text(QStringLiteral("ColorNo")) + lines.text(QStringLiteral("SizeNo")), QStringLiteral("C2S2"));
    lines.setValue(QStringLiteral("BarCode"), QStringLiteral("X1"));
    pick = false;
    messages.clear();
    lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("K3"));
    // Each cancelled picker says so once, the colour first. The goods change itself stands, as the
    // next check shows.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("没有选择颜色！"), QStringLiteral("没有选择尺码！")}));
    EXPECT_EQ(lines.text(QStringLiteral("GoodsNo")), QStringLiteral("0101000003"));
    EXPECT_TRUE(lines.text(QStringLiteral("ColorNo")).isEmpty());
    EXPECT_TRUE(lines.text(QStringLiteral("SizeNo")).isEmpty());
    lines.post();
    messages.clear();
    f->bOtherA->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("K3 颜色尺码为空！")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE BarNo IS NOT NULL")).toInt(), 0);
}

// One barcode names one SKU: a second SKU with a barcode already taken, in the same save or
// stored, is refused and nothing is written. Colour and size codes, part of every composed SKU
// barcode, take only what a Code 128 label can carry.
TEST_P(GoodsFormsTest, BarcodesNameOneSkuAndColourCodesStayPrintable)
{
    goodstest::addColourSizeGroups(db());
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES "
                             "('0101000001', 'K1', '衬衫', 'A1', 3, 'G1', 'H1', 0), ('0101000002', 'K2', '裤子', 'B2', 0, '001', '001', 0)"));
    // This stored SKU row is given no BarNo, so the count taken by stored() below leaves it out
    // and a refused save reads as 0.
    db().exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES ('0101000001', 'TAKEN', 'C1', 'S1')"));
    auto *f = qobject_cast<TfrmSetBarCode *>(openByMenu("N70", "frmSetBarCode"));
    ASSERT_NE(f, nullptr);
    Dataset &lines = f->dtsReport;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<TfrmSelectColorSize *>(form);
        if (!picker)
            return 0;
        form->show();
        coretest::pumpEvents();
        picker->dtsColorSize.moveTo(1);
        picker->grdListDblClick();
        return 0;
    });
    // The goods comes first because setting it fills in the line and may open the pickers. The
    // barcode is put in after that, and post completes the line.
    const auto enter = [&](int row, const char *goods, const char *barcode) {
        lines.moveTo(row);
        lines.setValue(QStringLiteral("GoodsCode"), QString::fromLatin1(goods));
        lines.setValue(QStringLiteral("BarCode"), QString::fromLatin1(barcode));
        lines.post();
    };
    const auto stored = [&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE BarNo IS NOT NULL")).toInt(); };
    // The two lines name different SKUs, K2 with 001/001 and K1 with the picked C2/S2, but the
    // same barcode. Neither is stored yet, so the clash lies within this one save.
    enter(0, "K2", "DUP");
    enter(1, "K1", "DUP");
    messages.clear();
    f->bOtherA->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("条码DUP已被其他商品的颜色尺码使用"))) << messages.texts().first().toStdString();
    // Zero and not one: the first line, which on its own would be fine, is not written either.
    EXPECT_EQ(stored(), 0);
    enter(1, "K1", "TAKEN");   // K1's C2/S2 with the barcode of its C1/S1
    messages.clear();
    f->bOtherA->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("条码TAKEN已被其他商品的颜色尺码使用"))) << messages.texts().first().toStdString();
    EXPECT_EQ(stored(), 0);

    // A colour code typed in Chinese is refused in the colour editor.
    auto *colours = qobject_cast<core::TfrmRootBaseInfo *>(openByMenu("N27", "frmColorInfo"));
    ASSERT_NE(colours, nullptr);
    QString said;
    {
        // The runner set up earlier answers anything but a colour or size picker with 0, so the
        // colour editor needs one of its own for this block.
        core::ScopedModalRunner editorRunner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            auto *code = form->findChild<QLineEdit *>(QStringLiteral("suidbCode"));
            auto *name = form->findChild<QLineEdit *>(QStringLiteral("suidbName"));
            code->setFocus();
            typeText(code, QStringLiteral("红1"));
            name->setFocus();
            typeText(name, QStringLiteral("大红"));
            messages.clear();
            form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
            // Collected before the cancel below, whose own question would otherwise be mixed into
            // the text.
            said = messages.texts().join(QLatin1Char('|'));
            // The editor holds typed input that was not saved, so a Yes is prepared for the
            // question that cancelling may ask.
            messages.answers = {QMessageBox::Yes};
            qobject_cast<core::TfrmRootSet *>(form)->suibtCancelClick();
            return 0;
        });
        colours->bAddExecute();
    }
    EXPECT_EQ(said, QStringLiteral("颜色编号只能使用字母、数字和符号"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBColor WHERE ColorName='大红'")).toInt(), 0);
}

// The goods editor refuses, naming the input, what its columns cannot hold: letters or an
// overflowing exponent in a price, a name longer than its column. Nothing is saved then; a
// failure that is no duplicate key says what failed.
TEST_P(GoodsFormsTest, GoodsEditorRefusesWhatItsColumnsCannotHold)
{
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    struct Case {
        const char *input;
        QString typed;
        QString message;
    };
    // The cases sit just past each rule. 1e999 does not fit a double, and NaN can be parsed as one
    // but is no price. 1e20 is a number beyond 99999999, and -100000000 is beyond it on the
    // negative side with the same message. The texts are one character over their limits of 100
    // and 50.
    const Case cases[] = {
        {"suidbSRefPrice", QStringLiteral("abc-1.5e20x"), QStringLiteral("参考销价必须是数字！")},
        {"suidbSRefPrice", QStringLiteral("1e999"), QStringLiteral("参考销价必须是数字！")},
        {"suidbSRefPrice", QStringLiteral("NaN"), QStringLiteral("参考销价必须是数字！")},
        {"suidbMinSPrice", QStringLiteral("1e20"), QStringLiteral("最低销价不能超过99999999！")},
        {"suidbMemberPrice", QStringLiteral("-100000000"), QStringLiteral("会员价不能超过99999999！")},
        {"suidbGoodsName", QString(101, QChar(0x886B)), QStringLiteral("商品名称不能超过100个字符！")},
        {"suidbModel", QString(51, QLatin1Char('M')), QStringLiteral("规格型号不能超过50个字符！")},
    };
    QStringList shown;
    QStringList focused;
    QString failure;
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *editor = qobject_cast<core::TfrmRootSet *>(form);
            if (!editor)
                return 0;
            form->show();
            coretest::pumpEvents();
            auto *save = form->findChild<QToolButton *>(QStringLiteral("suibtSave"));
            // Empties the input by keys before typing, so nothing of the previous case is left in
            // it. Called with an empty text, it just clears the input.
            const auto typeInto = [&](const char *name, const QString &text) {
                auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                typeText(edit, text);
            };
            // A valid code and name are entered first, so the input under test is the one thing a
            // save can object to.
            typeInto("suidbGoodsCode", QStringLiteral("K9"));
            typeInto("suidbGoodsName", QStringLiteral("衬衫"));
            for (const Case &c : cases) {
                typeInto(c.input, c.typed);
                messages.clear();
                save->click();
                coretest::pumpEvents();
                shown << messages.texts().join(QLatin1Char('|'));
                // Noted straight after the refused save: the focus must have moved to the input
                // the message names, ready for correcting.
                focused << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
                // Puts the input back into an acceptable state before the next case: the name
                // returns to 衬衫, the other inputs are cleared. Otherwise an earlier refusal would
                // hide the later ones.
                typeInto(c.input, qstrcmp(c.input, "suidbGoodsName") == 0 ? QStringLiteral("衬衫") : QString());
            }
            // A failure of the write itself that is no duplicate key.
            messages.clear();
            // All inputs are valid by now, so the save gets as far as the database and meets the
            // failure armed here. It is switched off again right after the click, so that the
            // count at the end of the test can be read.
            db().failStatementAt(1);
            save->click();
            db().failStatementAt(0);
            failure = messages.texts().join(QLatin1Char('|'));
            messages.answers = {QMessageBox::Yes};
            editor->suibtCancelClick();
            return 0;
        });
        list->bAddExecute();
    }
    // The results are compared by position. If the editor never came up, value() answers empty
    // strings and each case fails by its number, without an index out of range.
    for (qsizetype i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(shown.value(i), cases[i].message) << i;
        EXPECT_EQ(focused.value(i), QString::fromLatin1(cases[i].input)) << i;
    }
    EXPECT_TRUE(failure.startsWith(QStringLiteral("保存失败！"))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("已存在"))) << failure.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods")).toInt(), 0);
}

// The goods list is in one order of the codes on both engines, letter case not mattering.
TEST_P(GoodsFormsTest, TheGoodsListOrdersItsCodesAlikeOnBothEngines)
{
    addGoods(QStringLiteral("G1"), QStringLiteral("T1001"));
    addGoods(QStringLiteral("G2"), QStringLiteral("pg001"));
    addGoods(QStringLiteral("G3"), QStringLiteral("P6008"));
    addGoods(QStringLiteral("G4"), QStringLiteral("PG002"));
    addGoods(QStringLiteral("G5"), QStringLiteral("10"));
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    // The codes went in out of order and in mixed case. A plain comparison of character codes
    // would put pg001 after T1001, as lower-case letters follow the capitals; the expected order
    // has it between P6008 and PG002.
    QStringList codes;
    for (int r = 0; r < list->dtsBaseData.rowCount(); ++r)
        codes << list->dtsBaseData.value(r, QStringLiteral("GoodsCode")).toString();
    codes.removeAll(QStringLiteral("ZS001"));   // the rebate goods the set ships
    EXPECT_EQ(codes, (QStringList{QStringLiteral("10"), QStringLiteral("P6008"), QStringLiteral("pg001"), QStringLiteral("PG002"),
                                  QStringLiteral("T1001")}));
}

// Each 新增 starts typing in "商品编号", wherever the previous new goods was left.
TEST_P(GoodsFormsTest, EveryNewGoodsStartsInItsCode)
{
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    QStringList focused;
    // The second round is the one that matters: the first leaves the focus in the sale price, and
    // an editor that kept it would report suidbSRefPrice there.
    for (int round = 0; round < 2; ++round) {
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *editor = qobject_cast<core::TfrmRootSet *>(form);
            if (!editor)
                return 0;
            form->show();
            coretest::pumpEvents();
            // The input that has the focus when the editor's window is active.
            focused << (form->focusWidget() ? form->focusWidget()->objectName() : QString());
            // The operator works down to the sale price and leaves.
            auto *price = form->findChild<QLineEdit *>(QStringLiteral("suidbSRefPrice"));
            price->setFocus();
            QTest::keyClicks(price, QStringLiteral("12"));
            // The typed 12 is not saved, so a Yes is ready for the question on leaving.
            messages.answers = {QMessageBox::Yes};
            editor->suibtCancelClick();
            form->hide();
            return 0;
        });
        list->bAddExecute();
    }
    EXPECT_EQ(focused, (QStringList{QStringLiteral("suidbGoodsCode"), QStringLiteral("suidbGoodsCode")}));
}

// "打印条码" in the goods editor opens the label dialog over the edited goods; there, a typed name
// that is no code opens the multi-select goods picker (even when one name matches), and every
// goods picked adds its barcodes.
TEST_P(GoodsFormsTest, GoodsEditorPrintsLabelsAndTheLabelDialogPicksSeveralGoods)
{
    addGoods(QStringLiteral("0101000001"), QStringLiteral("A1"));
    addGoods(QStringLiteral("0101000002"), QStringLiteral("A2"));
    addGoods(QStringLiteral("0101000003"), QStringLiteral("A3"));
    // The SKU barcodes are B and the last digit of the goods number: 0101000001 gives B1. They
    // differ from the goods' own barcodes A1 to A3, so the label list shows which of the two it
    // was read from.
    for (const char *g : {"0101000001", "0101000002", "0101000003"})
        db().exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES (?, ?, '001', '001')"),
                  Params{QString::fromLatin1(g), QStringLiteral("B") + QString::fromLatin1(g).right(1)});
    auto *list = openGoodsList();
    ASSERT_NE(list, nullptr);
    // Makes this goods the list's current one, which is the one bEditExecute opens.
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("GoodsNo"), QStringLiteral("0101000001")));
    bool printEnabled = false;
    QStringList shown;
    QStringList firstList, finalList;
    const auto barcodes = [](const Dataset &ds) {
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, QStringLiteral("BarCode")).toString();
        return out;
    };
    {
        // The three dialogs open out of one another, so this lambda is entered again while an
        // earlier call still waits in its click: the editor opens the labels, and the labels open
        // the picker. shown records the order in which they came up.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            shown << form->objectName();
            if (auto *labels = qobject_cast<TfrmPrintBarcode *>(form)) {
                firstList = barcodes(labels->dtsBarCode);
                // One goods has exactly this name: still the picker, where two goods are chosen.
                labels->suiEdtGoods->setFocus();
                typeText(labels->suiEdtGoods, QStringLiteral("货A2"));
                QTest::mouseClick(labels->suiButton4, Qt::LeftButton);
                // The click returns after the picker has been answered, so the list read here
                // already includes the goods picked there.
                finalList = barcodes(labels->dtsBarCode);
                return 0;
            }
            if (auto *picker = qobject_cast<TfrmSelectGoods *>(form)) {
                // The search text is emptied and the query run again, so all three goods are
                // listed and rows 1 and 2 are the second and third of them.
                picker->suiCodeWhere->clear();
                picker->siobtQuery->click();
                QTableView *v = picker->dbgSelect->view();
                // Drops whatever row the dialog selected by itself, which would otherwise be
                // picked along with the two chosen here.
                v->clearSelection();
                for (int r = 1; r < 3; ++r)
                    v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                picker->suibtSelect->click();
                return 0;
            }
            if (form->objectName() == QLatin1String("frmGoodsEdit")) {
                auto *print = form->findChild<QPushButton *>(QStringLiteral("suiButton1"));
                printEnabled = print->isEnabled();
                QTest::mouseClick(print, Qt::LeftButton);
            }
            return 0;
        });
        list->bEditExecute();
    }
    EXPECT_TRUE(printEnabled);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmGoodsEdit"), QStringLiteral("frmPrintBarcode"), QStringLiteral("frmSelectGoods")}));
    EXPECT_EQ(firstList, QStringList{QStringLiteral("B1")});
    // B1 was there from the edited goods, and the two picked goods are added after it; the pick
    // does not replace the list.
    EXPECT_EQ(finalList, (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")}));
}

// "删除条码" reads the list again after the delete, which would drop the other lines typed and not
// saved: after 是 to the delete it asks as 查 询 asks, 否 first (Enter), and 否 deletes nothing and
// keeps the typed line; 是 to both deletes the row and reads the list again.
TEST_P(GoodsFormsTest, SetBarCodeDeleteAsksBeforeItsReadingDropsTypedLines)
{
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES "
                             "('0101000002', 'K2', '裤子', 'B2', 0, '001', '001', 0)"));
    db().exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo, BarNo) VALUES ('0101000002', 'B2-X', '001', '001', 1)"));
    auto *f = qobject_cast<TfrmSetBarCode *>(openByMenu("N70", "frmSetBarCode"));
    ASSERT_NE(f, nullptr);
    // This test works with real clicks and keys, which need a visible, active window with room for
    // the grid.
    main->resize(1000, 700);
    main->show();
    coretest::pumpEvents();
    f->window()->activateWindow();
    coretest::pressByKeys(f->suiBtQuery);
    coretest::pumpEvents();
    Dataset &lines = f->dtsReport;
    ASSERT_EQ(lines.value(0, QStringLiteral("BarCode")).toString(), QStringLiteral("B2-X"));
    ASSERT_TRUE(lines.value(1, QStringLiteral("GoodsNo")).toString().isEmpty());
    const int rows = lines.rowCount();

    // A barcode typed into the blank second line, its editor still open; Up goes back to the
    // saved line.
    QTableView *view = f->dbgReport->view();
    const int barColumn = f->dbgReport->columnIndex(QStringLiteral("BarCode"));
    ASSERT_GE(barColumn, 0);
    const QModelIndex typedCell = view->model()->index(1, barColumn);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(typedCell).center());
    coretest::pumpEvents();
    // Opens the cell's editor, which then holds the focus and is fetched from there. The assertion
    // after it stops the test if no editor opened.
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    typeText(editor, QStringLiteral("NEW-1"));
    QTest::keyClick(editor, Qt::Key_Up);
    coretest::pumpEvents();
    ASSERT_EQ(view->currentIndex().row(), 0);
    const auto typedStays = [&] { return lines.value(1, QStringLiteral("BarCode")).toString() == QStringLiteral("NEW-1"); };
    ASSERT_TRUE(typedStays());
    const auto saved = [&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE BarNo=1")).toInt(); };

    using Answer = coretest::RealMessageBoxes::Answer;
    // The order counts: first the question about the delete, then the one about the unsaved lines.
    const QStringList both{QStringLiteral("删除后不能恢复，确实要删除该条吗？"), QStringLiteral("数据没有保存，确实要重新查询吗？")};
    // 删除条码 by keys: from the barcode filter, Tab on to it and Space.
    {
        // The first box is answered by clicking Yes, the second by Enter alone. Enter presses the
        // default button, so this also checks that 否 is the default of the second question.
        coretest::RealMessageBoxes boxes({Answer::ByClickingYes, Answer::ByEnter});
        QTest::mouseClick(f->edtBarCode, Qt::LeftButton);
        coretest::pressByKeys(f->suitbPrint);
        coretest::pumpEvents();
        EXPECT_EQ(boxes.texts, both);
    }
    // One Yes is not enough: the row is still stored, because the delete waits for the answer to
    // both questions.
    EXPECT_EQ(saved(), 1);
    EXPECT_EQ(lines.rowCount(), rows);
    EXPECT_TRUE(typedStays());
    EXPECT_EQ(lines.value(0, QStringLiteral("BarCode")).toString(), QStringLiteral("B2-X"));

    {
        coretest::BoxesAnsweredYes boxes;
        // Makes the saved line current again, so that the delete is aimed at it and not at the
        // typed one.
        view->setCurrentIndex(view->model()->index(0, barColumn));
        QTest::mouseClick(f->edtBarCode, Qt::LeftButton);
        coretest::pressByKeys(f->suitbPrint);
        coretest::pumpEvents();
        EXPECT_EQ(boxes.texts, both);
    }
    EXPECT_EQ(saved(), 0);
    EXPECT_FALSE(typedStays());
    // Looks through all lines, since the list has been read again and the deleted barcode must not
    // turn up in any of them.
    for (int r = 0; r < lines.rowCount(); ++r)
        EXPECT_NE(lines.value(r, QStringLiteral("BarCode")).toString(), QStringLiteral("B2-X")) << r;
}

// Lines entered with blank lines between them: after 保存 the grid shows the saved lines from the
// top, each row painted from its line (not scrolled after the rows that went and came).
TEST_P(GoodsFormsTest, SetBarCodeSaveShowsTheSavedLinesFromTheTop)
{
    db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) VALUES "
                             "('0101000002', 'K2', '裤子', 'B2', 0, '001', '001', 0), ('0101000003', 'K3', '鞋', 'B3', 0, '001', '001', 0)"));
    auto *f = qobject_cast<TfrmSetBarCode *>(openByMenu("N70", "frmSetBarCode"));
    ASSERT_NE(f, nullptr);
    main->resize(1000, 700);
    main->show();
    coretest::pumpEvents();
    Dataset &lines = f->dtsReport;
    for (const int r : {0, 3, 15}) {
        lines.moveTo(r);
        lines.setValue(QStringLiteral("GoodsCode"), r == 3 ? QStringLiteral("K3") : QStringLiteral("K2"));
        lines.setValue(QStringLiteral("BarCode"), QStringLiteral("BC%1").arg(r));
        lines.post();
    }
    f->bOtherA->trigger();
    coretest::pumpEvents();
    test::saveScreenshot(main.get(), QStringLiteral("setbarcode-saved"));
    ASSERT_EQ(messages.texts().value(messages.texts().size() - 1), QStringLiteral("保存成功！"));
    QTableView *view = f->dbgReport->view();
    // The row at the top edge of the view must be row 0, which fails if the view was left scrolled
    // down.
    EXPECT_EQ(view->rowAt(0), 0);
    EXPECT_EQ(view->model()->rowCount(), lines.rowCount());
    const int goodsColumn = f->dbgReport->columnIndex(QStringLiteral("GoodsCode"));
    ASSERT_GE(goodsColumn, 0);
    QStringList shown;
    // Read through the view's model, which is what the grid paints. The three saved lines have
    // moved together as K2, K3, K2, and the fourth is blank.
    for (int r = 0; r < 4; ++r)
        shown << view->model()->index(r, goodsColumn).data().toString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K2"), QString()}));

    // Saved, with blank lines to type into again: 退出 has nothing to ask.
    const QPointer<TfrmSetBarCode> window(f);
    messages.clear();
    // The form may be deleted by this click. The QPointer taken above then turns null, so the last
    // check accepts a deleted window as well as a hidden one and never touches a freed object.
    QTest::mouseClick(f->suitbQuit, Qt::LeftButton);
    coretest::pumpEvents();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(!window || !window->isVisible());
}

// The tests above are parameterised and would not run without this instantiation, which supplies
// the database engines they run on.
TAVRO_INSTANTIATE_ENGINES(GoodsFormsTest);

} // namespace

