/*
 * Holds two process-wide registries, each behind its own mutex: procedures looked up by name
 * without regard to case, and SQL functions that all() hands out as a copied list. Adding under an
 * existing key replaces the entry.
 */
#include "tavro/platform/procedures.h"

#include <QHash>
#include <QMutex>

namespace tavro::procedures {

namespace {
struct Registry {
    QMutex mutex;
    QHash<QString, ProcedureFn> map;
};
Registry &registry()
{
    // Built on first use, so add() also works from a static initialiser in another source file.
    static Registry r;
    return r;
}
} // namespace

void add(const QString &name, ProcedureFn fn)
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    r.map.insert(name.toLower(), std::move(fn));
}

const ProcedureFn *find(const QString &name)
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.map.constFind(name.toLower());
    return it == r.map.constEnd() ? nullptr : &it.value();
}

QStringList names()
{
    auto &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.map.keys();
}

} // namespace tavro::procedures

namespace tavro::sqlfunctions {

namespace {
struct Functions {
    QMutex mutex;
    QList<SqlFunction> list;
};
Functions &functions()
{
    static Functions f;
    return f;
}
} // namespace

void add(SqlFunction fn)
{
    auto &f = functions();
    QMutexLocker lock(&f.mutex);
    for (SqlFunction &existing : f.list) {
        // Name and argument count together form the key: f with two arguments sits beside f with
        // one, while F with one replaces it.
        if (existing.name.compare(fn.name, Qt::CaseInsensitive) == 0 && existing.argCount == fn.argCount) {
            existing = std::move(fn);
            return;
        }
    }
    f.list.append(std::move(fn));
}

QList<SqlFunction> all()
{
    auto &f = functions();
    QMutexLocker lock(&f.mutex);
    return f.list;
}

} // namespace tavro::sqlfunctions
