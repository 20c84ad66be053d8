/*
 * Shows a rendered report one page at a time in a dialog, with a toolbar for paging, zoom,
 * printing and PDF export. Page and zoom changes go through setPage and setZoom, which limit the
 * value, store it and call refresh to bring the page box and the view into line. The view keeps no
 * copy of that state and reads report, page and zoom back from the dialog. File, printer and
 * message dialogs sit behind replaceable functions, and a ReportError from exporting or printing
 * is shown as a message instead of leaving the dialog.
 */
#include "tavro/report/preview.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavro::report {

// Draws the dialog's current page on a grey background. It only borrows the dialog through a const
// pointer, so the dialog must outlive it.
class PageView : public QWidget {
public:
    explicit PageView(const ReportPreview *owner) : m_owner(owner) { setAutoFillBackground(false); }

    QSize sizeHint() const override { return pagePixels() + QSize(2 * kMargin, 2 * kMargin); }

    // Both sides use the horizontal dpi so the page keeps its proportions. A4 at 96 dpi and zoom
    // 0.5 gives 396 x 561 pixels after cutting the fractions; neither side goes below 1.
    QSize pagePixels() const
    {
        const QSizeF mm = m_owner->report().pageSizeMm();
        const double pxPerMm = logicalDpiX() / 25.4 * m_owner->zoom();
        return QSize(qMax(1, int(mm.width() * pxPerMm)), qMax(1, int(mm.height() * pxPerMm)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const QSize s = pagePixels();
        // Centres the page across the widget but keeps a fixed gap above it. At sizeHint's width
        // the side gaps equal kMargin.
        const QRect page((width() - s.width()) / 2, kMargin, s.width(), s.height());
        // The shadow goes first, so the white page covers all of it but a 3 pixel edge at the
        // right and bottom.
        p.fillRect(page.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(page, Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Keeps items that reach past the paper from being drawn over the grey surround.
        p.setClipRect(page);
        m_owner->report().paintPage(p, m_owner->currentPage(), page);
    }

private:
    static constexpr int kMargin = 12;
    const ReportPreview *m_owner = nullptr;
};

// Returns a reference to one function shared by the whole process, so assigning to it replaces the
// message box everywhere showReportError is used.
std::function<void(QWidget *, const QString &)> &reportMessagePresenter()
{
    static std::function<void(QWidget *, const QString &)> presenter = [](QWidget *parent, const QString &text) {
        QMessageBox::warning(parent, QStringLiteral("错误！"), text);
    };
    return presenter;
}

void showReportError(QWidget *parent, const QString &text) { reportMessagePresenter()(parent, text); }

namespace {
// The zoom box lists these first and in this order, so an index below the array's size is also an
// index into it. The constructor's preselected index 2 relies on 1.0 being third.
const double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};
}

// The dialog changes the given printer in place. A false result means the user cancelled and
// nothing should be printed.
std::function<bool(QPrinter &, QWidget *)> &ReportPreview::printerChooser()
{
    static std::function<bool(QPrinter &, QWidget *)> chooser = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return chooser;
}

// An empty result means cancelled, which is what exportPdfAsked tests for.
std::function<QString(QWidget *, const QString &)> &ReportPreview::pdfFileChooser()
{
    static std::function<QString(QWidget *, const QString &)> chooser = [](QWidget *parent, const QString &suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("导出PDF"), suggested, QStringLiteral("PDF文件(*.pdf)"));
    };
    return chooser;
}

ReportPreview::ReportPreview(RenderedReport report, QWidget *parent) : QDialog(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("frmReportPreview"));
    const QString name = m_report.tmpl ? m_report.tmpl->name : QString();
    setWindowTitle(name.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + name);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);

    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("tbPreview"));
    const auto addAction = [this](const char *name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = m_bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAction("actPrint", QStringLiteral("打印"), QKeySequence::Print, [this] { print(); });
    addAction("actExportPdf", QStringLiteral("导出PDF"), QKeySequence(), [this] { exportPdfAsked(); });
    m_bar->addSeparator();
    addAction("actFirst", QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setPage(0); });
    addAction("actPrior", QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), [this] { setPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    m_pageBox->setRange(1, qMax(1, pageCount()));
    // Connected after setRange, because raising the minimum to 1 changes the value and would call
    // setPage before the view and scroll area exist.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    m_bar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(QStringLiteral(" / %1 ").arg(pageCount()), this);
    m_bar->addWidget(m_pageCountLabel);
    addAction("actNext", QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), [this] { setPage(m_page + 1); });
    addAction("actLast", QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setPage(pageCount() - 1); });
    m_bar->addSeparator();
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cmbZoom"));
    for (double z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(int(z * 100)));
    m_zoomBox->addItem(QStringLiteral("页宽"));
    m_zoomBox->addItem(QStringLiteral("整页"));
    m_zoomBox->setCurrentIndex(2);
    // activated fires only on a user's choice, so preselecting an entry above does not call
    // zoomChosen. It also fires when the same entry is picked again, which lets a fit be redone
    // after the window is resized.
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    m_bar->addWidget(m_zoomBox);
    m_bar->addSeparator();
    addAction("actClose", QStringLiteral("关闭"), QKeySequence(), [this] { accept(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPages"));
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(this);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_scroll, 1);
    // Has to come last, since refresh uses both the page box and the view.
    refresh();
}

void ReportPreview::setPage(int page)
{
    // With 3 pages, a request for 7 becomes 2 and one for -1 becomes 0; an empty report stays at
    // 0.
    page = qBound(0, page, qMax(0, pageCount() - 1));
    // Both tests matter: when the user edits the page box it already shows the new number while
    // m_page is still old, and the page must then be redrawn.
    if (page == m_page && m_pageBox->value() == page + 1)
        return;
    m_page = page;
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom)
{
    // The limits also catch a fit computed for a tiny viewport, where the available width may even
    // be negative.
    m_zoom = qBound(0.1, zoom, 8.0);
    refresh();
}

void ReportPreview::fitWidth()
{
    const double mmWidth = m_report.pageSizeMm().width();
    // The 30 pixels cover the view's 12 pixel margin on both sides and leave 6 spare. For A4 at 96
    // dpi, a 1220 pixel viewport gives 1190 / 793.7, a zoom of about 1.5.
    const double avail = m_scroll->viewport()->width() - 30;
    setZoom(avail / (mmWidth * logicalDpiX() / 25.4));
}

void ReportPreview::fitPage()
{
    const QSizeF mm = m_report.pageSizeMm();
    const double px = logicalDpiX() / 25.4;
    const double zw = (m_scroll->viewport()->width() - 30) / (mm.width() * px);
    const double zh = (m_scroll->viewport()->height() - 30) / (mm.height() * px);
    // The smaller ratio is the one at which both width and height fit.
    setZoom(qMin(zw, zh));
}

// Indexes 0 to 4 are fixed zooms, 5 is page width and 6 is whole page, the order in which the
// constructor filled the box.
void ReportPreview::zoomChosen(int index)
{
    if (index < int(std::size(kZooms)))
        setZoom(kZooms[index]);
    else if (index == int(std::size(kZooms)))
        fitWidth();
    else
        fitPage();
}

void ReportPreview::refresh()
{
    {
        // Without the blocker, setValue would emit valueChanged and call setPage again from inside
        // the refresh.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page + 1);
    }
    // The scroll area leaves the widget's size alone by default, so a new zoom needs this resize.
    // update() is still needed because turning a page usually keeps the size.
    m_view->resize(m_view->sizeHint());
    m_view->update();
}

// False means the error has already been shown, so callers need not report it again. Exceptions
// other than ReportError pass through.
bool ReportPreview::exportPdf(const QString &fileName)
{
    try {
        m_report.writePdf(fileName);
        return true;
    } catch (const ReportError &e) {
        showReportError(this, e.text());
        return false;
    }
}

void ReportPreview::exportPdfAsked()
{
    // A title's "/" ("分颜色/尺码") would name a folder: the proposed file keeps the whole title.
    QString name = m_report.tmpl ? m_report.tmpl->name.trimmed() : QString();
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    QString file = pdfFileChooser()(this, name.isEmpty() ? QStringLiteral("report.pdf") : name + QStringLiteral(".pdf"));
    if (file.isEmpty())
        return;
    // Typing "a" saves "a.pdf", while "a.PDF" is kept as it is.
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    exportPdf(file);
}

void ReportPreview::printTo(QPrinter &printer)
{
    try {
        m_report.print(printer);
    } catch (const ReportError &e) {
        showReportError(this, e.text());
    }
}

void ReportPreview::print()
{
    // The printer lives for this call only, so choices made in the dialog are not carried to the
    // next print. The preset range matters only if the user picks a page range, as
    // RenderedReport::print otherwise takes all pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, pageCount());
    if (printerChooser()(printer, this))
        printTo(printer);
}

} // namespace tavro::report

#include "tavro/report/moc_preview.cpp"
