/*
 * Checks that the program's home folder comes from TAVRO_HOME while that variable is set and falls
 * back to the executable's directory once it is unset, with the four working folders found below
 * it as real directories.
 */
#include "tavro/core/proandfunc.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tavro;
using namespace tavro::core;

TEST(ProgramHome, FoldersLiveBelowTavroHome)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("TAVRO_HOME");
    qputenv("TAVRO_HOME", home.path().toUtf8());
    EXPECT_EQ(programHome(), QDir::cleanPath(home.path()));
    const struct {
        QString (*folder)();
        const char *name;
    } cases[] = {{dataDir, "Data"}, {tempDir, "Temp"}, {imageDir, "Image"}, {sysFileDir, "SysFile"}};
    for (const auto &c : cases) {
        const QString path = c.folder();
        EXPECT_EQ(path, QDir::cleanPath(home.path()) + QLatin1Char('/') + QLatin1String(c.name));
        EXPECT_TRUE(QFileInfo(path).isDir()) << c.name;
    }
    EXPECT_EQ(GetSqlServerDataDir(), dataDir() + QLatin1Char('/'));
    qunsetenv("TAVRO_HOME");
    EXPECT_EQ(programHome(), QCoreApplication::applicationDirPath());
    // qgetenv returns an empty array for an unset variable too, so an empty value is left unset.
    if (!saved.isEmpty())
        qputenv("TAVRO_HOME", saved);
}
