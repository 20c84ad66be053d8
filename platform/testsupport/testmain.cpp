#include <gtest/gtest.h>
#include <QApplication>

#include "tavro/test/engines.h"

#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace {

// Account sets of a test run need not outlive a power cut, as the test server runs without fsync:
// SQLite files skip their syncs too (TAVRO_TEST_SQLITE_SYNC=1 keeps them). A process that dies
// leaves its files as safe as with syncs, for the system still holds every write.
sqlite3_vfs *g_systemVfs = nullptr;
sqlite3_vfs g_unsyncedVfs;

int skipSync(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int openUnsynced(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    static std::mutex lock;
    static std::map<const sqlite3_io_methods *, std::unique_ptr<sqlite3_io_methods>> unsynced;
    const int rc = g_systemVfs->xOpen(g_systemVfs, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods)
        return rc;
    const std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<sqlite3_io_methods> &methods = unsynced[file->pMethods];
    if (!methods) {
        methods = std::make_unique<sqlite3_io_methods>(*file->pMethods);
        methods->xSync = skipSync;
    }
    file->pMethods = methods.get();
    return rc;
}

int deleteUnsynced(sqlite3_vfs *, const char *name, int)
{
    return g_systemVfs->xDelete(g_systemVfs, name, 0);
}

void skipSqliteSyncs()
{
    if (qgetenv("TAVRO_TEST_SQLITE_SYNC") == "1" || !(g_systemVfs = sqlite3_vfs_find(nullptr)))
        return;
    g_unsyncedVfs = *g_systemVfs;
    g_unsyncedVfs.zName = "tavro-test-unsynced";
    g_unsyncedVfs.xOpen = openUnsynced;
    g_unsyncedVfs.xDelete = deleteUnsynced;
    sqlite3_vfs_register(&g_unsyncedVfs, 1);
}

} // namespace

// ctest's SKIP_RETURN_CODE for the test entries (see tavro-test-groups.cmake).
constexpr int kAllSkipped = 77;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    skipSqliteSyncs();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    tavro::test::releaseProcessDatabase();
    // A run whose every case skipped itself (an engine or a device not here) answers the skip code
    // that ctest reports as skipped; a failure always answers as a failure.
    const ::testing::UnitTest &u = *::testing::UnitTest::GetInstance();
    if (rc == 0 && u.failed_test_count() == 0 && u.successful_test_count() == 0 && u.skipped_test_count() > 0)
        return kAllSkipped;
    return rc;
}
