#pragma once

#include "tavro/platform/dataset.h"
#include "tavro/report/engine.h"
#include "tavro/test/engines.h"

#include <QStringList>
#include <QVariantList>

namespace tavro::report::test {

// An in-memory dataset with the given fields and rows.
Dataset makeDataset(const QStringList &fields, const QList<QVariantList> &rows);

ReportObject textObject(const QString &text, double x = 0, double width = 60, double height = 6);
ReportObject makeObject(ObjectKind kind, const QString &text, double x, double y, double width, double height);
Band band(BandKind kind, std::vector<ReportObject> objects, const QString &dataset = {}, double height = 6);

// Runs a command line tool and returns its standard output; fails the test when it cannot run.
QString runTool(const QString &program, const QStringList &args);
// Text of a PDF file as pdftotext prints it (layout kept), and its page count by pdfinfo.
QString pdfText(const QString &file);
int pdfPages(const QString &file);
QString scratchFile(const QString &name);

} // namespace tavro::report::test
