#pragma once

// Files the tests and benchmarks read from the source tree or the build, named by the build
// relative to the folder the programs are written to (tavro_beside_programs in cmake/tavro.cmake):
// a compile definition naming the checkout's own folder would make every new checkout compile
// the sources that use it again rather than take them from the compiler cache.
//
// Header-only and free of gtest, so that the benchmarks include it too.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace tavro::test {

// relative, resolved against the folder of the running program (read from the system before any
// application object exists).
inline QString besideProgram(const char *relative)
{
    static const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir::cleanPath(folder + QLatin1Char('/') + QString::fromUtf8(relative));
}

} // namespace tavro::test
