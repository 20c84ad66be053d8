#pragma once

// Reading printed output back in tests through the Debian poppler tools.

#include <QString>
#include <QStringList>

namespace tavro::test {

// Runs a command line tool and returns its standard output; fails the test when it cannot run.
QString runTool(const QString &program, const QStringList &args);
// Text of a PDF file as pdftotext prints it (layout kept), and its page count by pdfinfo.
QString pdfText(const QString &file);
int pdfPages(const QString &file);

} // namespace tavro::test
