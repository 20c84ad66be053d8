// The rebuild and the carry-forward stopped dead (kill -9) at statements spread over their run:
// the set is as it was or as finished, never in between, and a carry-forward leaves no half set
// behind that the next run cannot replace.
#include "adminfixture.h"
#include "periodfixture.h"
#include "rebuild/periodreset.h"

#include "tavro/database/accountdb.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::admin;

namespace {

class PeriodKill : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        admintest::fillSet(db());
    }

    // Runs the child; answers the statements of a whole run (killAfter 0) or -1 when it was killed.
    int runChild(const QString &command, int killAfter, const QStringList &rest)
    {
        const ConnectParams p = tavro::test::paramsFor(engine());
        test::ForkedChild child(tavro::test::besideProgram(TAVRO_ADMIN_TEST_CHILD));
        child.start(QStringList{command, p.server, p.pgDatabase, p.dataFolder, QString::number(killAfter)} + rest);
        EXPECT_TRUE(child.waitForFinished()) << "the child's run was lost";
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        if (child.killed())
            return -1;
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        const int at = out.indexOf(QLatin1String("statements: "));
        return at < 0 ? 0 : out.mid(at + 12).trimmed().toInt();
    }
};

TEST_P(PeriodKill, ARebuildKilledAnywhereLeavesTheSetAsItWas)
{
    // The fixture's own connection stays out of the set while the child works in it.
    const test::DatabaseSnapshot before = admintest::snapshot(db());
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/kill-before.dat");
    db::backupAccount(db(), dbName, file);
    db().close();
    const int statements = runChild(QStringLiteral("rebuild"), 0, {dbName});
    ASSERT_GT(statements, 10);
    db().open(tavro::test::paramsFor(engine(), dbName));
    const test::DatabaseSnapshot after = admintest::snapshot(db());
    EXPECT_NE(after, before);
    db().close();
    conn->open(tavro::test::paramsFor(engine()));
    // Every point starts from the set as it was: put back after the whole run, and after a point
    // only where that point failed to leave it so.
    bool changed = true;
    for (int n : {1, statements / 3, statements / 2, statements - 1}) {
        SCOPED_TRACE(n);
        if (changed) {
            db().open(tavro::test::paramsFor(engine()));
            db::restoreAccount(db(), file, dbName, true);
            ASSERT_TRUE(test::sameRows(before, db()));
            db().close();
        }
        EXPECT_EQ(runChild(QStringLiteral("rebuild"), n, {dbName}), -1);
        db().open(tavro::test::paramsFor(engine(), dbName));
        const ::testing::AssertionResult same = test::sameRows(before, db());
        EXPECT_TRUE(same);
        changed = !static_cast<bool>(same);
        db().close();
    }
    db().open(tavro::test::paramsFor(engine(), dbName));
}

TEST_P(PeriodKill, ACarryForwardKilledAnywhereLeavesTheOldSetAndNoHalfNewOne)
{
    db::ensureRegistry(db());
    const test::DatabaseSnapshot before = admintest::snapshot(db());
    const QString newDb = scratchDatabaseName();
    const QString name = QStringLiteral("结转") + newDb;
    db().close();
    const int statements = runChild(QStringLiteral("carry"), 0, {dbName, name, newDb});
    ASSERT_GT(statements, 10);
    db().open(tavro::test::paramsFor(engine()));
    db::unregisterAccountSetNamed(db(), name);
    db().dropDatabase(newDb);
    db().close();
    for (int n : {2, statements / 4, statements / 2, (statements * 3) / 4, statements - 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(runChild(QStringLiteral("carry"), n, {dbName, name, newDb}), -1);
        db().open(tavro::test::paramsFor(engine()));
        bool registered = false;
        for (const db::AccountInfo &a : db::accountSets(db()))
            registered |= a.dbName == newDb;
        if (registered) {
            // Killed after the registration: the new set is whole.
            db().useDatabase(newDb);
            EXPECT_EQ(count(db(), QStringLiteral("CKInitStore")), 2);
            db().useDatabase(QString());
            db::unregisterAccountSetNamed(db(), name);
            db().dropDatabase(newDb);
        } else {
            // Killed before: whatever it left is replaced by the next run, which finishes.
            services::BillNumbering numbering;
            db().useDatabase(dbName);
            CarryForwardAccount(db(), dbName, {name, newDb}, QStringLiteral("管理员"), numbering);
            EXPECT_EQ(count(db(), QStringLiteral("CKInitStore")), 2);
            db().useDatabase(QString());
            db::unregisterAccountSetNamed(db(), name);
            db().dropDatabase(newDb);
        }
        db().useDatabase(dbName);
        EXPECT_TRUE(test::sameRows(before, db()));
        db().close();
    }
    db().open(tavro::test::paramsFor(engine(), dbName));
}

TAVRO_INSTANTIATE_ENGINES(PeriodKill);

} // namespace
