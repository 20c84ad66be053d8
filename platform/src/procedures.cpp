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
