/*
 * Renders print templates and sends the result to a printer or a preview window, and asks for
 * files to open. RunPrintTemplate installs the report functions, builds and renders the template,
 * and hands the result to PrintOrPreview, which chooses between the window and PrintDirect. The
 * printer and the file dialog are replaceable functions kept in static variables, so a replacement
 * affects all later calls in the process.
 */
#include "tavro/core/printing.h"

#include "tavro/core/formregistry.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/rights.h"
#include "tavro/core/textdate.h"
#include "tavro/platform/numbertext.h"
#include "tavro/platform/usererror.h"
#include "tavro/report/expression.h"
#include "tavro/report/preview.h"

#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <mutex>

namespace tavro::core {

namespace {

void printOnSystemPrinter(const report::RenderedReport &r)
{
    // Checked again here because PrintDirect can be called without the availability test that
    // PrintOrPreview makes.
    if (QPrinterInfo::defaultPrinter().isNull())
        throw report::ReportError(QStringLiteral("没有可用的打印机"));
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setCopyCount(1);
    r.print(printer);
}

DirectPrinter &currentDirectPrinter()
{
    static DirectPrinter printer = &printOnSystemPrinter;
    return printer;
}

// A printer to print on: the system's default one, or the stand-in put in its place.
bool DirectPrinterAvailable()
{
    // target returns null when the function holds something other than a plain function pointer,
    // such as a capturing lambda. Any replacement therefore counts as available, and the system's
    // default printer matters only while printOnSystemPrinter is installed.
    const auto *fn = currentDirectPrinter().target<void (*)(const report::RenderedReport &)>();
    const bool system = fn && *fn == &printOnSystemPrinter;
    return !system || !QPrinterInfo::defaultPrinter().isNull();
}

OpenFileDialog &currentOpenDialog()
{
    static OpenFileDialog dialog;
    return dialog;
}

} // namespace

bool CanDesignReports()
{
    return HasModuleRight(ReportDesignModule);
}

void InstallReportServices()
{
    // The registrations are global to the process, so they run once however many reports are
    // printed.
    static std::once_flag once;
    std::call_once(once, [] {
        // A text that is no number (an amount masked by the price-view rights) prints as it is.
        report::registerFunction(QStringLiteral("ChangeToCh"), [](const QVariantList &a) {
            const QVariant v = a.value(0);
            // Values that are not text, blank text and text that reads as a number are converted
            // to capitals; text such as "***" is returned unchanged.
            const bool number = v.typeId() != QMetaType::QString || v.toString().trimmed().isEmpty() || isNumberText(v.toString());
            return number ? QVariant(AmountToChinese(report::toNumber(v))) : v;
        });
        report::registerFunction(QStringLiteral("CheckInt"),
                                 [](const QVariantList &a) { return QVariant(IsInteger(report::toText(a.value(0)))); });
        report::reportMessagePresenter() = [](QWidget *, const QString &text) { ShowErrorBox(text); };
    });
}

void RunPrintTemplate(const PrintTemplate &t, const std::vector<report::DataSource> &sources, QWidget *parent)
{
    InstallReportServices();
    // Parsing, rendering and printing all lie inside the try block, so a ReportError from any of
    // them, including a missing printer, reaches the caller as a UserError naming the template.
    try {
        report::ReportTemplate tmpl = report::ReportTemplate::fromXml(t.report);
        if (!t.reportName.isEmpty())
            tmpl.name = t.reportName;
        PrintOrPreview(report::render(tmpl, sources, t.variables), t.preview, parent);
    } catch (const report::ReportError &e) {
        throw UserError(QStringLiteral("打印模板“%1”无法打印：%2").arg(t.reportName, e.text()), e.what());
    }
}

void PrintOrPreview(report::RenderedReport rendered, bool preview, QWidget *parent)
{
    // Without a printer the preview is offered instead, which saves a PDF.
    if (preview || !DirectPrinterAvailable()) {
        report::ReportPreview window(std::move(rendered), parent);
        ShowModalForm(&window);
    } else {
        PrintDirect(rendered);
    }
}

void PrintDirect(const report::RenderedReport &report)
{
    currentDirectPrinter()(report);
}

// Returns the function installed before, so that the caller can put it back later.
DirectPrinter setDirectPrinter(DirectPrinter printer)
{
    return std::exchange(currentDirectPrinter(), std::move(printer));
}

OpenFileDialog setOpenFileDialog(OpenFileDialog dialog)
{
    return std::exchange(currentOpenDialog(), std::move(dialog));
}

QString AskOpenFileName(QWidget *parent, const QString &title, const QString &filter)
{
    const OpenFileDialog &dialog = currentOpenDialog();
    // With no replacement installed Qt's own dialog opens, which returns an empty string when the
    // user cancels.
    return dialog ? dialog(parent, title, filter) : QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

} // namespace tavro::core
