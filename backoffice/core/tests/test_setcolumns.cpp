/*
 * Tests how a module's column settings are loaded from XTSqlField, rearranged and stored back,
 * first through LoadModuleColumns and SaveModuleColumns alone and then through the TfrmSetColumns
 * dialog. SetUp inserts the modules and columns and logs the administrator in, so the tests start
 * from the same rows. Dialog tests either go through EditModuleColumns, where a modal runner hands
 * the live form to a lambda, or build the dialog without a key. Outcomes are read from the
 * dialog's state and from the table, as colon-joined rows. The shared messages object records the
 * boxes shown and holds scripted answers, so it is cleared before a step whose boxes are checked.
 */
#include "rightsfixture.h"

#include "forms/setcolumns.h"
#include "tavro/core/formregistry.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// This key is a prefix of the next one, so a search for part of a key can hit both modules.
// Several tests rely on that to tell an exact or first match from a merely containing one.
const QString kMove = QStringLiteral("SQLQryCKMoveDetail");
const QString kMoveCS = QStringLiteral("SQLQryCKMoveDetailCS");
const QString kSavedHint = QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！");
const QString kAdminOnly = QStringLiteral("对不起，只有系统管理才有该权限！");

// One stored column row: "SerialNo:SqFieldName:CClientName:ClientWidth:ClientVisibleFlag", nulls
// as empty texts.
QString rowText(const Dataset &rows, int r)
{
    QStringList parts;
    for (const char *f : {"SerialNo", "SqFieldName", "CClientName", "ClientWidth", "ClientVisibleFlag"}) {
        const QVariant v = rows.value(r, QString::fromLatin1(f));
        // GoodsNo starts with a null caption, width 0 and a null visibility, so its row reads
        // "2:GoodsNo::0:". The separators stay even for nulls, which keeps each value at its own
        // position.
        parts << (v.isNull() ? QString() : v.toString());
    }
    return parts.join(QLatin1Char(':'));
}

// Modules of the stock-move report: OrderNo is fixed, Memo has no FixFlag (so it is not offered
// either); GoodsNo has no settings of its own yet. SQLLocked is not open to customisation.
class SetColumnsTest : public coretest::RightsFixture {
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // A skip in the base SetUp only returns to this method. Without the check the inserts
        // below would still run for a skipped test.
        if (IsSkipped())
            return;
        // R0 has the same name as the stock-move report but DataType 0, so a search by name has to
        // pass over it. ClientUseFlag 0 is the only thing that closes SQLLocked.
        const char *data = "INSERT INTO XTSqlData (DataNo, DataType, Name, ClientUseFlag) VALUES (?,?,?,?)";
        insert(data, {{"R0", "0", "调拨明细表", 1},
                      {kMove, "报表", "调拨明细表", 1},
                      {kMoveCS, "报表", "调拨明细表(颜色尺码)", 1},
                      {"SQLLocked", "报表", "锁定模块", 0}});
        // Quantity has FieldWidth 0 but a ClientWidth of 60, so loading its settings and restoring
        // its defaults give different widths. GoodsNo is the opposite case: a default width of 80
        // and no usable width of its own.
        const char *field = "INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag, "
                            "FixFlag, KeyFlag, CClientName, ClientWidth, ClientVisibleFlag) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
        const QVariant null;
        insert(field, {{kMove, 1, "OrderNo", "单据编号", 100, 1, 1, 1, "单据编号", 100, 1},
                       {kMove, 2, "GoodsNo", "商品编号", 80, 1, 0, 0, null, 0, null},
                       {kMove, 3, "GoodsName", "商品名称", 120, 1, 0, 0, "品名", 150, 1},
                       {kMove, 4, "Quantity", "数量", 0, 0, 0, 0, "数量", 60, 0},
                       {kMove, 5, "Memo", "备注", 200, 1, null, 0, "备注", 200, 1},
                       {kMoveCS, 1, "SizeName", "尺码", 60, 1, 0, 0, "尺码", 60, 1},
                       {"SQLLocked", 1, "Code", "编号", 60, 1, 0, 0, "编号", 60, 1}});
        // EditModuleColumns turns other users away, so the dialog tests need this login. The test
        // for that refusal switches the user itself.
        loginAdmin();
    }

    void TearDown() override
    {
        // One test registers the form and leaves the removal to this line. It runs after every
        // test of the fixture, so the name is often not registered here.
        formRegistry().unregisterForm(QStringLiteral("TfrmSetColumns"));
        RightsFixture::TearDown();
    }

    // Reads the table directly instead of using LoadModuleColumns, so fixed columns such as
    // OrderNo and Memo show up too and a test can see whether they kept their places.
    QStringList stored(const QString &dataNo)
    {
        Dataset rows = db().query(QStringLiteral("SELECT * FROM XTSqlField WHERE DataNo=? ORDER BY SerialNo"), Params{dataNo});
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rowText(rows, r);
        return out;
    }

    static QStringList fields(const QVector<ModuleColumnSetting> &columns)
    {
        QStringList out;
        for (const ModuleColumnSetting &c : columns)
            out << c.fieldName;
        return out;
    }

    // The row is a position in the grid at the time of the call, not a SerialNo. After moveRow the
    // same column has to be addressed by its new row.
    static void edit(TfrmSetColumns &dialog, int row, const QString &caption, int width, bool visible)
    {
        dialog.dbgColumns->item(row, TfrmSetColumns::colCaption)->setText(caption);
        // Stored as an int under the edit role, so the cell holds a number and not a text.
        dialog.dbgColumns->item(row, TfrmSetColumns::colWidth)->setData(Qt::EditRole, width);
        dialog.dbgColumns->item(row, TfrmSetColumns::colVisible)->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    }
    // The grid command for key, with the editor shown and handed to user as the operator works in it.
    static bool editColumns(const QString &key, const std::function<void(TfrmSetColumns &)> &user, QWidget *owner = nullptr)
    {
        // The runner has to live until EditModuleColumns returns, since it stands in for the modal
        // loop. Its lambda returns 0 after a save and after a cancel alike, so the bool result of
        // EditModuleColumns cannot stem from that value.
        ScopedModalRunner runner([&](QWidget *form) {
            auto *dialog = qobject_cast<TfrmSetColumns *>(form);
            EXPECT_NE(dialog, nullptr);
            // A form of another class fails the expectation above and is then left alone, so the
            // test reports it instead of crashing on a null pointer.
            if (dialog) {
                // Shown explicitly so that isVisible() can later tell whether a button closed the
                // dialog.
                dialog->show();
                pumpEvents();
                user(*dialog);
                pumpEvents();
            }
            return 0;
        });
        return EditModuleColumns(owner, key);
    }
    static void moveRow(TfrmSetColumns &dialog, int row, QPushButton *button)
    {
        // The move buttons work on the grid's current row, so it must be set before the click.
        dialog.dbgColumns->setCurrentCell(row, TfrmSetColumns::colCaption);
        button->click();
    }
};

// ---------------------------------------------------------------- the settings

TEST_P(SetColumnsTest, OffersTheColumnsUsersMayChangeAsTheGridsShowThem)
{
    const QVector<ModuleColumnSetting> columns = LoadModuleColumns(db(), kMove);
    ASSERT_EQ(fields(columns), (QStringList{"GoodsNo", "GoodsName", "Quantity"}));
    const ModuleColumnSetting &goodsNo = columns.at(0);
    // The serial number is the stored one, not the position in the list: GoodsNo comes first here
    // but keeps 2, because OrderNo holds 1.
    EXPECT_EQ(goodsNo.serialNo, 2);
    EXPECT_EQ(goodsNo.defaultCaption, QStringLiteral("商品编号"));
    EXPECT_EQ(goodsNo.defaultWidth, 80);
    EXPECT_TRUE(goodsNo.defaultVisible);
    // no settings of its own: the default caption, 90 pixels, the default visibility
    EXPECT_EQ(goodsNo.caption, QStringLiteral("商品编号"));
    EXPECT_EQ(goodsNo.width, 90);
    EXPECT_TRUE(goodsNo.visible);
    EXPECT_EQ(columns.at(1).caption, QStringLiteral("品名"));
    EXPECT_EQ(columns.at(1).width, 150);
    EXPECT_FALSE(columns.at(2).visible);
    EXPECT_FALSE(columns.at(2).defaultVisible);

    // The locked module does have a column with FixFlag 0, so only its ClientUseFlag empties the
    // list. An unknown key gives the same empty list and no error.
    EXPECT_TRUE(LoadModuleColumns(db(), QStringLiteral("SQLLocked")).isEmpty());
    EXPECT_TRUE(LoadModuleColumns(db(), QStringLiteral("SQLNone")).isEmpty());
}

TEST_P(SetColumnsTest, SavedOrderAndSettingsComeBackAndFixedColumnsKeepTheirPlaces)
{
    QVector<ModuleColumnSetting> columns = LoadModuleColumns(db(), kMove);
    // Quantity first, then GoodsNo and GoodsName: every offered column moves
    columns = {columns.at(2), columns.at(0), columns.at(1)};
    columns[0].visible = true;
    columns[0].caption = QStringLiteral("调拨数量");
    columns[1].width = 110;
    columns[2].visible = false;
    // Saving deals the serial numbers held by the offered columns out again in list order: 2 goes
    // to Quantity, 3 to GoodsNo and 4 to GoodsName. Numbers 1 and 5 belong to columns outside the
    // list and are not touched.
    SaveModuleColumns(db(), kMove, columns);

    // The values as loaded are written, not only the edited ones. GoodsNo had a null caption and
    // visibility, and now stores 商品编号 and 1 next to the edited width of 110.
    EXPECT_EQ(stored(kMove), (QStringList{"1:OrderNo:单据编号:100:1", "2:Quantity:调拨数量:60:1", "3:GoodsNo:商品编号:110:1",
                                          "4:GoodsName:品名:150:0", "5:Memo:备注:200:1"}));
    // the designer's values stay
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SqCFieldName FROM XTSqlField WHERE DataNo=? AND SqFieldName='Quantity'"), Params{kMove})
                  .toString(),
              QStringLiteral("数量"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT KeyFlag FROM XTSqlField WHERE DataNo=? AND SerialNo=1"), Params{kMove}).toInt(), 1);

    const QVector<ModuleColumnSetting> again = LoadModuleColumns(db(), kMove);
    EXPECT_EQ(fields(again), (QStringList{"Quantity", "GoodsNo", "GoodsName"}));
    EXPECT_EQ(again.at(0).caption, QStringLiteral("调拨数量"));
    EXPECT_TRUE(again.at(0).visible);
    EXPECT_FALSE(again.at(2).visible);
    // other modules are untouched
    EXPECT_EQ(stored(kMoveCS), QStringList{"1:SizeName:尺码:60:1"});
}

TEST_P(SetColumnsTest, AColumnChangedMeanwhileIsLeftAlone)
{
    QVector<ModuleColumnSetting> columns = LoadModuleColumns(db(), kMove);
    // Plays another session that renames the column between this one's load and save. The list in
    // memory still says GoodsNo for serial number 2.
    db().exec(QStringLiteral("UPDATE XTSqlField SET SqFieldName='GoodsCode' WHERE DataNo=? AND SerialNo=2"), Params{kMove});
    // The order asked for is Quantity, GoodsName, GoodsNo. Row 2 no longer matches its field name,
    // so only 3 and 4 are dealt out: Quantity takes 3 and GoodsName 4. The asterisk added to
    // GoodsNo is stored nowhere.
    columns = {columns.at(2), columns.at(1), columns.at(0)};
    for (ModuleColumnSetting &c : columns)
        c.caption += QStringLiteral("*");
    SaveModuleColumns(db(), kMove, columns);
    // Quantity and GoodsName trade their places; the renamed row keeps its place and values
    EXPECT_EQ(stored(kMove), (QStringList{"1:OrderNo:单据编号:100:1", "2:GoodsCode::0:", "3:Quantity:数量*:60:0",
                                          "4:GoodsName:品名*:150:1", "5:Memo:备注:200:1"}));
}

// ---------------------------------------------------------------- the dialog for a caller's key

TEST_P(SetColumnsTest, OpenedForAKeyItSavesClosesAndReportsTheSave)
{
    // The dialog has to open whether or not its class is in the form registry. The unregistered
    // round must come first, because the registration then lasts until TearDown.
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        if (registered)
            RegisterSetColumnsForm(formRegistry());
        QWidget owner;
        bool stillOpen = true;
        QString keyAfterSave;
        bool savedFlag = false;
        messages.clear();
        EXPECT_TRUE(editColumns(kMove, [&](TfrmSetColumns &dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("frmSetColumns"));
            EXPECT_EQ(dialog.parentWidget(), &owner);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置列"));
            // the exact key, though a longer key containing it exists
            EXPECT_EQ(dialog.DataNo(), kMove);
            EXPECT_EQ(dialog.dbgColumns->rowCount(), 3);
            EXPECT_FALSE(dialog.changed());
            // The grid starts as GoodsNo, GoodsName, Quantity. Moving row 2 up gives GoodsNo,
            // Quantity, GoodsName, and moving row 0 down gives Quantity, GoodsNo, GoodsName. The
            // edit is made before the moves, so it has to travel with its row.
            edit(dialog, 2, QStringLiteral("数量(件)"), 70, true);
            moveRow(dialog, 2, dialog.spbtUp);   // Quantity before GoodsName
            moveRow(dialog, 0, dialog.spbtDown); // GoodsNo after Quantity
            EXPECT_TRUE(dialog.changed());
            EXPECT_EQ(fields(dialog.columns()), (QStringList{"Quantity", "GoodsNo", "GoodsName"}));
            dialog.spbtSave->click();
            pumpEvents();
            // Copied out while the dialog is still at hand, because the checks run after
            // EditModuleColumns has returned.
            stillOpen = dialog.isVisible();
            keyAfterSave = dialog.strIniDataNo;
            savedFlag = dialog.blnSave;
        }, &owner));
        EXPECT_FALSE(stillOpen);
        // A successful save for a caller's key clears the key and sets blnSave. The failed save
        // further down must leave both as they were.
        EXPECT_TRUE(keyAfterSave.isEmpty());
        EXPECT_TRUE(savedFlag);
        EXPECT_EQ(messages.texts(), QStringList{kSavedHint});
        // GoodsNo was moved but not edited, yet its width is now 90: the fallback shown in the
        // grid became its stored setting.
        EXPECT_EQ(stored(kMove), (QStringList{"1:OrderNo:单据编号:100:1", "2:Quantity:数量(件):70:1", "3:GoodsNo:商品编号:90:1",
                                              "4:GoodsName:品名:150:1", "5:Memo:备注:200:1"}));
        // back to the start for the second round
        SaveModuleColumns(db(), kMove, [&] {
            // The first round left Quantity, GoodsNo, GoodsName, so indexes 1, 2, 0 bring back the
            // starting order. Captions and widths stay as saved; the next round types the same
            // values for Quantity again.
            QVector<ModuleColumnSetting> c = LoadModuleColumns(db(), kMove);
            return QVector<ModuleColumnSetting>{c.at(1), c.at(2), c.at(0)};
        }());
    }
}

TEST_P(SetColumnsTest, CancelDiscardsTheEdits)
{
    const QStringList before = stored(kMove);
    // Starts with the opposite of the expected value, so the check also fails if the lambda never
    // ran.
    bool savedFlag = true;
    messages.clear();
    EXPECT_FALSE(editColumns(kMove, [&](TfrmSetColumns &dialog) {
        edit(dialog, 0, QStringLiteral("不要"), 10, false);
        moveRow(dialog, 0, dialog.spbtDown);
        dialog.spbtCancel->click();
        pumpEvents();
        EXPECT_FALSE(dialog.isVisible());
        savedFlag = dialog.blnSave;
    }));
    EXPECT_FALSE(savedFlag);
    // Cancel drops a changed caption and a changed order without asking, unlike a switch to
    // another module.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(stored(kMove), before);
}

TEST_P(SetColumnsTest, AFailedSaveKeepsTheDialogOpenAndReportsNoSave)
{
    bool stillOpen = false;
    bool savedFlag = true;
    EXPECT_FALSE(editColumns(kMove, [&](TfrmSetColumns &dialog) {
        edit(dialog, 0, QStringLiteral("编号"), 80, true);
        // With its table gone the save must fail in the database, after the dialog has already
        // loaded its columns.
        db().exec(QStringLiteral("DROP TABLE XTSqlField"));
        messages.clear();
        dialog.spbtSave->click();
        pumpEvents();
        EXPECT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
        stillOpen = dialog.isVisible();
        savedFlag = dialog.blnSave;
        // Key and edits survive the failure, so the operator's work is not lost and another save
        // can be tried.
        EXPECT_EQ(dialog.strIniDataNo, kMove);
        EXPECT_TRUE(dialog.changed());
        dialog.close();
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(savedFlag);
}

TEST_P(SetColumnsTest, OnlyAdministratorsGetTheEditorAndOnlyForAKey)
{
    int shown = 0;
    // Counts the forms that would have opened. It has to stay 0 through both calls: the operator
    // is refused with a message, the empty key without one.
    ScopedModalRunner runner([&](QWidget *) {
        ++shown;
        return 0;
    });
    loginOp1();
    messages.clear();
    EXPECT_FALSE(EditModuleColumns(nullptr, kMove));
    EXPECT_EQ(messages.texts(), QStringList{kAdminOnly});

    loginAdmin();
    messages.clear();
    EXPECT_FALSE(EditModuleColumns(nullptr, QString()));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(shown, 0);
}

// ---------------------------------------------------------------- the dialog from the main menu

TEST_P(SetColumnsTest, WithoutAKeyTheUserFindsAModuleAndTheDialogStaysOpenAfterSaving)
{
    TfrmSetColumns dialog;
    dialog.show();
    pumpEvents();
    EXPECT_TRUE(dialog.DataNo().isEmpty());
    EXPECT_EQ(dialog.dbgColumns->rowCount(), 0);

    // Enter in the name box finds, as "查找" does
    dialog.activateWindow();
    // The focus check below needs an active window, as Qt reports no focus widget for an inactive
    // one.
    tavro::test::waitForActive(&dialog);
    dialog.suiEdtModlueName->setText(QStringLiteral("颜色尺码"));
    dialog.suiEdtModlueName->setFocus();
    QTest::keyClick(dialog.suiEdtModlueName, Qt::Key_Return);
    EXPECT_EQ(dialog.DataNo(), kMoveCS);
    EXPECT_EQ(QApplication::focusWidget(), dialog.suiEdtModlueName);

    struct FindCase {
        QString name, key, expected;
    };
    // The cases run in order on one dialog and build on each other. A search without a hit leaves
    // the loaded module alone, so the third and fourth cases expect the key that the second one
    // found.
    const FindCase cases[] = {
        {QStringLiteral("调拨"), QStringLiteral("CS"), kMove},  // the name comes first; categories are no modules
        {{}, QStringLiteral("DetailCS"), kMoveCS},
        {{}, QStringLiteral("movedetail"), kMoveCS},       // letter case counts: nothing found, nothing changes
        {QStringLiteral("锁定"), {}, kMoveCS},             // not open to customisation
        {{}, QStringLiteral("MoveDetail"), kMove},         // the first in key order
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + "/" + c.key.toStdString());
        dialog.suiEdtModlueName->setText(c.name);
        dialog.suiEdtDataNo->setText(c.key);
        dialog.suiButton1->click();
        EXPECT_EQ(dialog.DataNo(), c.expected);
    }

    // The last case left the stock-move report loaded, so row 0 is GoodsNo.
    edit(dialog, 0, QStringLiteral("货号"), 95, true);
    dialog.spbtSave->click();
    pumpEvents();
    EXPECT_TRUE(dialog.isVisible());
    // A dialog opened without a key stays open after saving and does not set blnSave, although the
    // row below is stored.
    EXPECT_FALSE(dialog.blnSave);
    EXPECT_FALSE(dialog.changed());
    EXPECT_EQ(stored(kMove).value(1), QStringLiteral("2:GoodsNo:货号:95:1"));
    // read again after the save
    EXPECT_EQ(dialog.dbgColumns->item(0, TfrmSetColumns::colCaption)->text(), QStringLiteral("货号"));
    dialog.close();
}

TEST_P(SetColumnsTest, ChoosingAnotherModuleOffersToSaveTheEditsFirst)
{
    TfrmSetColumns dialog;
    dialog.show();
    pumpEvents();
    // No has to come before Yes. Once Yes has stored the new caption, the comparison with the
    // stored row could no longer show that No discards it.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        ASSERT_TRUE(dialog.LoadModule(kMove));
        edit(dialog, 0, QStringLiteral("货号"), 95, true);
        messages.clear();
        messages.answers = {answer};
        ASSERT_TRUE(dialog.LoadModule(kMoveCS));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("列设置已改变！要保存设置吗？")});
        EXPECT_EQ(dialog.DataNo(), kMoveCS);
        EXPECT_FALSE(dialog.changed());
        // Compares two conditions: the edited row is in the table exactly when the answer was Yes.
        EXPECT_EQ(stored(kMove).value(1) == QStringLiteral("2:GoodsNo:货号:95:1"), answer == QMessageBox::Yes);
    }
    // nothing edited: no question
    messages.clear();
    dialog.LoadModule(kMove);
    EXPECT_TRUE(messages.texts().isEmpty());
    dialog.close();
}

TEST_P(SetColumnsTest, DefaultsAreRestoredInTheGridUntilSaved)
{
    TfrmSetColumns dialog;
    dialog.show();
    pumpEvents();
    ASSERT_TRUE(dialog.LoadModule(kMove));
    const QStringList before = stored(kMove);

    // Declining the question must leave both the grid and the changed state alone.
    messages.answers = {QMessageBox::No};
    dialog.spbtDefault->click();
    EXPECT_EQ(dialog.columns().at(1).caption, QStringLiteral("品名"));
    EXPECT_FALSE(dialog.changed());

    messages.clear();
    messages.answers = {QMessageBox::Yes};
    dialog.spbtDefault->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确认要恢复默认值吗？")});
    // Defaults come from the designer's fields: GoodsName goes from 品名 and 150 back to 商品名称 and
    // 120. Quantity has a default width of 0 and therefore gets 90, not its former 60.
    const QVector<ModuleColumnSetting> restored = dialog.columns();
    EXPECT_EQ(restored.at(1).caption, QStringLiteral("商品名称"));
    EXPECT_EQ(restored.at(1).width, 120);
    EXPECT_EQ(restored.at(2).width, 90);  // no default width: what the grids take
    EXPECT_FALSE(restored.at(2).visible);
    EXPECT_TRUE(dialog.changed());
    // Restoring touches the grid alone; the table follows with the click on save.
    EXPECT_EQ(stored(kMove), before);

    dialog.spbtSave->click();
    EXPECT_EQ(stored(kMove).value(2), QStringLiteral("3:GoodsName:商品名称:120:1"));
    dialog.close();
}

// The TEST_P bodies above run only through an instantiation such as this one.
TAVRO_INSTANTIATE_ENGINES(SetColumnsTest);

} // namespace
