#pragma once

#include "tavro/report/engine.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace tavro::report {

class PageView;

// Shows an error of the report windows; the program routes it to its own message boxes.
std::function<void(QWidget *parent, const QString &text)> &reportMessagePresenter();
void showReportError(QWidget *parent, const QString &text);

// The preview window: one page at a time, zoom, page navigation, print and export to PDF.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(RenderedReport report, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }   // 0-based
    int pageCount() const { return m_report.pageCount(); }
    double zoom() const { return m_zoom; }        // 1.0 = actual size
    const RenderedReport &report() const { return m_report; }

    void setPage(int page);
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();
    // Writes the pages to a PDF file; false with a message shown when it cannot be written.
    bool exportPdf(const QString &fileName);
    void printTo(QPrinter &printer);

    // How the window asks for a printer and a file name; tests replace them.
    static std::function<bool(QPrinter &, QWidget *)> &printerChooser();
    static std::function<QString(QWidget *, const QString &suggested)> &pdfFileChooser();

public slots:
    void print();
    void exportPdfAsked();

private:
    void refresh();
    void zoomChosen(int index);

    RenderedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    QToolBar *m_bar = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCountLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
};

} // namespace tavro::report
