/*
 * Takes the home folder from TAVRO_HOME, else the executable's folder, else the working directory.
 */
#include "tavro/platform/programhome.h"

#include <QCoreApplication>
#include <QDir>

namespace tavro {

QString programHome()
{
    const QString env = qEnvironmentVariable("TAVRO_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // applicationDirPath() needs an existing application object.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace tavro
