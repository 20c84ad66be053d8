#pragma once

#include "tavro/core/rootform.h"
#include "tavro/report/engine.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace tavro::core {

// Holding any right on this pseudo-module lets an operator add, change, rename, delete and
// import the shared print templates; everybody may preview and print them.
inline const QString ReportDesignModule = QStringLiteral("ReportDesign");
// The logged-in operator may change the shared templates (administrators always).
bool CanDesignReports();
inline const QString NoDesignRightMessage = QStringLiteral("对不起，您没有设计打印模板的权限，请与系统管理员联系！");

// The report functions of the back office ("ChangeToCh": an amount in Chinese capitals,
// "CheckInt": whether a value's text is an integer), and report windows' messages through the
// program's message boxes. Runs once; every print path calls it.
void InstallReportServices();

// Renders a stored template over the form's data and shows it in the preview window
// (report.preview, or no printer to print on) or prints one copy at once. A template that cannot
// be read, rendered or printed raises a UserError naming it.
void RunPrintTemplate(const PrintTemplate &report, const std::vector<report::DataSource> &sources, QWidget *parent);

// Shows a rendered report in the preview window (preview, or no printer to print on) or prints
// one copy at once; throws report::ReportError.
void PrintOrPreview(report::RenderedReport rendered, bool preview, QWidget *parent);

// Prints one copy at once through the direct printer; throws report::ReportError.
void PrintDirect(const report::RenderedReport &report);

// How a report is printed without preview: the default printer, one copy. Tests replace it.
using DirectPrinter = std::function<void(const report::RenderedReport &report)>;
DirectPrinter setDirectPrinter(DirectPrinter printer);

// The open-file dialog of the program; tests replace it. Returns the chosen name or "".
using OpenFileDialog = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;
OpenFileDialog setOpenFileDialog(OpenFileDialog dialog);
QString AskOpenFileName(QWidget *parent, const QString &title, const QString &filter);

} // namespace tavro::core
