/*
 * Keeps one TDMFM for the whole program, built on first use and never deleted, and derives the
 * working folders from the program home, creating each when asked for.
 */
#include "tavro/core/dmfm.h"
#include "tavro/platform/programhome.h"

#include <QCoreApplication>
#include <QDir>

namespace tavro::core {

namespace {

TDMFM *g_dmfm = nullptr;

void closeSharedConnection()
{
    if (g_dmfm)
        g_dmfm->PADOConnetion1.close();
}

} // namespace

TDMFM &DMFM()
{
    // The closing routine is registered only on this first call, so the application object must
    // exist by then.
    if (!g_dmfm) {
        g_dmfm = new TDMFM;
        // The SQL drivers go with the application object; the connection must be closed first.
        if (QCoreApplication::instance())
            qAddPostRoutine(closeSharedConnection);
    }
    return *g_dmfm;
}

QString programHome()
{
    return tavro::programHome();
}

// mkpath also creates missing parents and accepts an existing folder, so repeated calls do no
// harm.
QString programFolder(const QString &sub)
{
    const QString path = programHome() + QLatin1Char('/') + sub;
    QDir().mkpath(path);
    return path;
}

QString dataDir()
{
    return programFolder(QStringLiteral("Data"));
}

QString tempDir()
{
    return programFolder(QStringLiteral("Temp"));
}

QString imageDir()
{
    return programFolder(QStringLiteral("Image"));
}

QString sysFileDir()
{
    return programFolder(QStringLiteral("SysFile"));
}

} // namespace tavro::core
