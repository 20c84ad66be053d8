#pragma once

#include "tavro/platform/usererror.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavro::report {

// The one exception type of the report engine; text() is what the user is shown.
class ReportError : public UserError {
public:
    explicit ReportError(const QString &text) : UserError(text) {}
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    MasterHeader,
    GroupHeader,
    MasterData,
    DetailHeader,
    DetailData,
    DetailFooter,
    GroupFooter,
    MasterFooter,
    PageFooter,
    Summary,
};

enum class ObjectKind { Text, Field, Line, Rect, Picture, Barcode };

// Auto: a value that is a number to the right, anything else to the left (a list's columns, whose
// types the template does not know).
enum class HAlign { Left, Center, Right, Auto };
enum class VAlign { Top, Middle, Bottom };

// One object of a band. Positions and sizes are millimetres from the band's top-left corner.
// Text holds literal text with [expression] parts; a Field object holds one expression without
// brackets; a Barcode's text is the data to encode (brackets allowed); a Picture shows the image
// bytes of the expression in `field` or, without one, the image file `file`.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double x = 0, y = 0, width = 30, height = 5;
    QString text;
    QString field;
    QString file;
    QString format;           // number or date format, for example "#,##0.00" or "yyyy-mm-dd"
    QString fontFamily;       // empty: the report's default
    double fontSize = 10;     // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool wordWrap = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Middle;
    int frame = 0;            // bit 1 left, 2 top, 4 right, 8 bottom; 15 all sides
    double lineWidth = 0.2;   // millimetres, for frames, lines and rectangles
    QColor color = Qt::black;
    QColor fill;              // invalid: transparent
    QString symbology;        // barcode kind name, see barcodeKinds()
    bool showText = true;     // barcode: print its human-readable text
    bool keepAspect = true;   // picture
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 8;                 // millimetres
    QString dataset;                   // data bands: the data source name
    QString link;                      // detail data: "DetailField=MasterField[,...]"
    QString condition;                 // group header: expression whose change starts a group
    bool repeatOnEveryPage = false;    // headers: printed again at the top of each new page
    bool printOnFirstPage = true;      // page header and footer
    bool stretch = false;              // grows to fit word-wrapped text
    bool startNewPage = false;         // data bands: each row after the first starts a page
    int columns = 1;                   // data bands: rows placed across (labels)
    double columnWidth = 0;            // millimetres; 0 = page width / columns
    double columnGap = 0;
    std::vector<ReportObject> objects;
};

struct PageSetup {
    double width = 210, height = 297;  // millimetres, portrait
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    bool landscape = false;
    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
};

struct Variable {
    QString name;
    QString expression;   // evaluated when used; a text is written in single quotes
};

// A report template: page, bands in print order, variables. Stored as XML text (the content of
// a template file and of XTReport.Report).
class ReportTemplate {
public:
    QString name;
    PageSetup page;
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    std::vector<Band> bands;
    std::vector<Variable> variables;

    QByteArray toXml() const;
    // Throws ReportError with a readable text when the bytes are no template.
    static ReportTemplate fromXml(const QByteArray &xml);

    const Band *findBand(BandKind kind) const;
    const Band *findBand(const QString &name) const;
    QString variable(const QString &name) const;      // expression text, empty when absent
    bool hasVariable(const QString &name) const;
    void setVariable(const QString &name, const QString &expression);
};

QString bandKindName(BandKind kind);
bool bandKindFromName(const QString &name, BandKind *kind);
QString bandKindCaption(BandKind kind);   // the designer's caption
QString objectKindName(ObjectKind kind);
bool objectKindFromName(const QString &name, ObjectKind *kind);
QList<BandKind> allBandKinds();

} // namespace tavro::report
