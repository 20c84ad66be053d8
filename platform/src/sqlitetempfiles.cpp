#include "sqlitetempfiles.h"

#include "sqliteguard.h"

#include <mutex>
#include <sqlite3.h>

// The engine's temporary files (a sort's runs, spilled temporary tables) look at the guarded read's
// clock at each read and write: a sort of rows of megabytes merges its runs inside one step of the
// engine, where the progress handler is never asked (100 rows of 4 MB: 5.6 s). Past the read's
// time a read or write fails and so does the step. Files that are not temporary are the default
// file system's own objects, untouched. Installed as the default before any connection opens.
namespace tavro::sqlitetempfiles {

namespace {

sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_vfs{};

struct File {
    sqlite3_file base{};            // its methods: the ones below
    sqlite3_file *real = nullptr;   // the default file system's file, right after this
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

bool expired()
{
    return tlGuardedRead && tlGuardedRead->expired();
}

int xClose(sqlite3_file *f)
{
    sqlite3_file *r = realOf(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    if (expired())
        return SQLITE_IOERR_READ;
    sqlite3_file *r = realOf(f);
    return r->pMethods->xRead(r, buffer, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (expired())
        return SQLITE_IOERR_WRITE;
    sqlite3_file *r = realOf(f);
    return r->pMethods->xWrite(r, buffer, amount, offset);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) { sqlite3_file *r = realOf(f); return r->pMethods->xTruncate(r, size); }
int xSync(sqlite3_file *f, int flags) { sqlite3_file *r = realOf(f); return r->pMethods->xSync(r, flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { sqlite3_file *r = realOf(f); return r->pMethods->xFileSize(r, size); }
int xLock(sqlite3_file *f, int lock) { sqlite3_file *r = realOf(f); return r->pMethods->xLock(r, lock); }
int xUnlock(sqlite3_file *f, int lock) { sqlite3_file *r = realOf(f); return r->pMethods->xUnlock(r, lock); }
int xCheckReservedLock(sqlite3_file *f, int *out) { sqlite3_file *r = realOf(f); return r->pMethods->xCheckReservedLock(r, out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { sqlite3_file *r = realOf(f); return r->pMethods->xFileControl(r, op, arg); }
int xSectorSize(sqlite3_file *f) { sqlite3_file *r = realOf(f); return r->pMethods->xSectorSize(r); }
int xDeviceCharacteristics(sqlite3_file *f) { sqlite3_file *r = realOf(f); return r->pMethods->xDeviceCharacteristics(r); }
// No memory maps: every read of a temporary file goes through xRead.
int xFetch(sqlite3_file *, sqlite3_int64, int, void **pp)
{
    *pp = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; }

const sqlite3_io_methods g_methods = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
                                      xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, xFetch, xUnfetch};

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    constexpr int kTemporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL;
    if (!(flags & kTemporary))
        return g_base->xOpen(g_base, name, f, flags, outFlags);
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
    // a file that did not open is closed by no one: it has no methods
    file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &g_methods : nullptr;
    return rc;
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return;
        g_vfs = *g_base;
        g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
        g_vfs.zName = "tavro-guarded";
        g_vfs.pAppData = nullptr;
        g_vfs.xOpen = xOpen;
        // the base's own methods ask the base itself
        g_vfs.xDelete = [](sqlite3_vfs *, const char *name, int sync) { return g_base->xDelete(g_base, name, sync); };
        g_vfs.xAccess = [](sqlite3_vfs *, const char *name, int flags, int *out) { return g_base->xAccess(g_base, name, flags, out); };
        g_vfs.xFullPathname = [](sqlite3_vfs *, const char *name, int n, char *out) { return g_base->xFullPathname(g_base, name, n, out); };
        g_vfs.xDlOpen = [](sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); };
        g_vfs.xDlError = [](sqlite3_vfs *, int n, char *out) { g_base->xDlError(g_base, n, out); };
        g_vfs.xDlSym = [](sqlite3_vfs *, void *h, const char *sym) { return g_base->xDlSym(g_base, h, sym); };
        g_vfs.xDlClose = [](sqlite3_vfs *, void *h) { g_base->xDlClose(g_base, h); };
        g_vfs.xRandomness = [](sqlite3_vfs *, int n, char *out) { return g_base->xRandomness(g_base, n, out); };
        g_vfs.xSleep = [](sqlite3_vfs *, int us) { return g_base->xSleep(g_base, us); };
        g_vfs.xCurrentTime = [](sqlite3_vfs *, double *out) { return g_base->xCurrentTime(g_base, out); };
        g_vfs.xGetLastError = [](sqlite3_vfs *, int n, char *out) { return g_base->xGetLastError(g_base, n, out); };
        if (g_base->iVersion >= 2)
            g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *out) { return g_base->xCurrentTimeInt64(g_base, out); };
        if (g_base->iVersion >= 3) {
            g_vfs.xSetSystemCall = [](sqlite3_vfs *, const char *name, sqlite3_syscall_ptr p) { return g_base->xSetSystemCall(g_base, name, p); };
            g_vfs.xGetSystemCall = [](sqlite3_vfs *, const char *name) { return g_base->xGetSystemCall(g_base, name); };
            g_vfs.xNextSystemCall = [](sqlite3_vfs *, const char *name) { return g_base->xNextSystemCall(g_base, name); };
        }
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

} // namespace tavro::sqlitetempfiles
