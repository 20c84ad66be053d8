/*
 * Declares the helpers the report tests build their input with: in-memory datasets, report
 * objects, bands and scratch file names, with the PDF and tool helpers brought into the same
 * namespace.
 */
#pragma once

#include "tavro/platform/dataset.h"
#include "tavro/report/engine.h"
#include "tavro/test/engines.h"
#include "tavro/test/pdftext.h"

#include <QStringList>
#include <QVariantList>

namespace tavro::report::test {

// An in-memory dataset with the given fields and rows.
Dataset makeDataset(const QStringList &fields, const QList<QVariantList> &rows);

ReportObject textObject(const QString &text, double x = 0, double width = 60, double height = 6);
ReportObject makeObject(ObjectKind kind, const QString &text, double x, double y, double width, double height);
// The default height equals that of textObject, so a plain band exactly holds one line.
Band band(BandKind kind, std::vector<ReportObject> objects, const QString &dataset = {}, double height = 6);

using tavro::test::pdfPages;
using tavro::test::pdfText;
using tavro::test::runTool;
QString scratchFile(const QString &name);

} // namespace tavro::report::test
