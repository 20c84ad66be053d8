// What an administrator changed in SQL语句编辑器 and 模块列设置, opened by the menu, stays through the
// next upgrade, which names it where the shipped module or caption changed beside it.
#include "plainoperatorfixture.h"
#include "typing.h"

#include "tavro/core/upgrade.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/upgradepackage.h"
#include "tavro/widgets/datagrid.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace tavro;
using coretest::pumpEvents;

namespace {

// Works the editors as modal dialogs from the main menu, then runs the upgrade in the same process
// on the same set. Both the test and the upgrade use the one package file at
// core::UpgradePackagePath(), so it must not outlive the test.
class UpgradeAfterTheWindows : public apptest::ProgramWindowTest {
protected:
    void TearDown() override
    {
        // Runs after a failed ASSERT too, as gtest still calls TearDown then; a package that was
        // never made is no error here.
        QFile::remove(core::UpgradePackagePath());
        ProgramWindowTest::TearDown();
    }
    // The modal form of a menu command, worked by keys from inside its own event loop.
    void byMenu(const char *command, const std::function<void(QDialog &)> &work)
    {
        // The click does not return until the dialog's own event loop ends, so work has to close
        // the form as its last step. An ASSERT inside work leaves only that lambda, not the test.
        EXPECT_TRUE(coretest::workModal<QDialog>([&] { main->suiMainMenu1->click(QString::fromLatin1(command)); }, work))
            << command << " did not open: " << messages.texts().join(QLatin1Char('|')).toStdString();
    }
    template <class W> static W *child(QWidget *form, const char *name) { return form->findChild<W *>(QString::fromLatin1(name)); }
};

TEST_P(UpgradeAfterTheWindows, WhatTheAdministratorChangedStaysAndIsNamed)
{
    logIn(coretest::AdminName, QString());
    showMainWindow();
    // SQL语句编辑器: a line after 客户资料's text, the offer to build its columns declined.
    byMenu("SQL1", [&](QDialog &dialog) {
        QWidget *form = &dialog;
        child<QComboBox>(form, "cmbType")->setCurrentText(QStringLiteral("基本资料"));
        child<QLineEdit>(form, "suiEdit1")->setText(QStringLiteral("SQLClient"));
        child<QPushButton>(form, "suiButton6")->click();
        ASSERT_TRUE(const_cast<Dataset &>(*child<DataGrid>(form, "dbgList")->dataset()).locate(QStringLiteral("DataNo"), QStringLiteral("SQLClient")));
        pumpEvents();
        auto *sql = child<QPlainTextEdit>(form, "txtSql");
        sql->setFocus();
        pumpEvents();
        // Ctrl+End puts the caret behind the last character, so Return starts a new line there and
        // the saved text ends in "\n-- 店长改". Being an SQL comment, the line changes the text but
        // not what the query returns.
        QTest::keyClick(sql, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(sql, Qt::Key_Return);
        coretest::typeText(sql, QStringLiteral("-- 店长改"));
        // Queued before the click, because the question comes up while the click is still being
        // handled.
        messages.answers << QMessageBox::No;
        QTest::mouseClick(child<QPushButton>(form, "suiButton4"), Qt::LeftButton);
        pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")});
        child<QPushButton>(form, "suiButton5")->click();
    });
    // 模块列设置: 品牌资料's 厂家 captioned 生产商.
    byMenu("NXTSetColumns", [&](QDialog &dialog) {
        QWidget *form = &dialog;
        auto *key = child<QLineEdit>(form, "suiEdtDataNo");
        auto *columns = child<QTableWidget>(form, "dbgColumns");
        coretest::keysInto(key, QStringLiteral("SQLBrand"));
        child<QPushButton>(form, "suiButton1")->click();
        pumpEvents();
        int row = 0;
        // Without a match the loop stops at rowCount(), which the ASSERT catches before item(row,
        // 3) is dereferenced.
        while (row < columns->rowCount() && columns->item(row, 0)->text() != QStringLiteral("厂家"))
            ++row;
        ASSERT_LT(row, columns->rowCount());
        columns->item(row, 3)->setText(QStringLiteral("生产商"));
        child<QPushButton>(form, "spbtSave")->click();
        pumpEvents();
        dialog.close();
    });
    // From here two databases are in play: account is the set the administrator edited, conn
    // supplies the modules the package is made from. What is changed through conn reaches account
    // only by the upgrade.
    std::unique_ptr<Connection> account = openSet(set);
    const QString operatorsText = account->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLClient'")).toString();
    ASSERT_TRUE(operatorsText.endsWith(QStringLiteral("\n-- 店长改")));
    ASSERT_EQ(account->scalar(QStringLiteral("SELECT CClientName FROM XTSqlField WHERE DataNo='SQLBrand' AND SqFieldName='ProducerName'")).toString(),
              QStringLiteral("生产商"));

    // The next version changes both modules; the set reads one version older.
    db::loadModuleStore(*conn);
    conn->exec(QStringLiteral("UPDATE XTSqlData SET DataSql=DataSql || ? WHERE DataNo='SQLClient'"), Params{QStringLiteral("\n-- 新版本")});
    // Both captions change in the shipped module, while the administrator changed only
    // CClientName, so the two columns can be told apart afterwards.
    conn->exec(QStringLiteral("UPDATE XTSqlField SET SqCFieldName='制造商', CClientName='制造商' WHERE DataNo='SQLBrand' AND SqFieldName='ProducerName'"));
    QList<db::UpgradeScript> scripts = db::shippedUpgradeScripts();
    const int latest = scripts.last().version;
    // The set already has this version's table changes, and its last step is about to run again;
    // emptied, it brings only the modules.
    scripts.last().tableSql.clear();
    scripts.last().engineTableSql.clear();
    db::makeUpgradePackage(*conn, core::UpgradePackagePath(), scripts);
    // Without its row for the latest version the set counts as one behind, which gives the upgrade
    // something to do.
    account->exec(QStringLiteral("DELETE FROM XTUpgrade WHERE UpgradeID=?"), Params{latest});

    messages.clear();
    messages.answers << QMessageBox::Yes;
    ASSERT_EQ(core::UpdateOldAccount({}), core::UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("升级保留了以下您修改过的内容，新版本发布的内容与之不同，请对照新版本检查：\n"
                                                      "SQL语句及列：客户资料（SQLClient）\n"
                                                      "列标题：品牌资料（SQLBrand）的ProducerName保留为“生产商”，新版本为“制造商”"));
    // The text stays whole: the shipped "-- 新版本" line is not merged into it.
    EXPECT_EQ(account->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLClient'")).toString(), operatorsText);
    const Dataset brand = account->query(QStringLiteral("SELECT SqCFieldName, CClientName FROM XTSqlField WHERE DataNo='SQLBrand' AND SqFieldName='ProducerName'"));
    // The field's shipped name follows the new version, while the caption the administrator typed
    // stays beside it.
    EXPECT_EQ(brand.value(0, 0).toString(), QStringLiteral("制造商"));
    EXPECT_EQ(brand.value(0, 1).toString(), QStringLiteral("生产商"));
}

TAVRO_INSTANTIATE_ENGINES(UpgradeAfterTheWindows);

} // namespace
