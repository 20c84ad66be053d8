/*
 * Converts a report template to XML and back, and looks up its bands and variables. toXml and
 * fromXml mirror each other, with writeObject and readObject doing the same for single objects:
 * several attributes are left out at their default value and filled in again on reading, so such a
 * default must change on both sides together. The tables at the top hold the names used in the XML
 * and are indexed by enum value. Broken XML, values that are not numbers and unknown band or
 * object types raise ReportError; unknown elements directly under Report or Variables are skipped.
 */
#include "tavro/report/template.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tavro::report {

namespace {

// Links a band kind to the name stored in the XML and to the caption meant for people. Changing a
// name makes existing templates unreadable, while a caption can change freely.
struct BandName {
    BandKind kind;
    const char *name = nullptr;
    const char *caption = nullptr;
};

// The rows must follow the numeric order of BandKind, because bandKindName and bandKindCaption use
// the kind as an index. allBandKinds returns this order as well.
const BandName kBandNames[] = {
    {BandKind::ReportTitle, "ReportTitle", "报表标题"},
    {BandKind::PageHeader, "PageHeader", "页眉"},
    {BandKind::MasterHeader, "MasterHeader", "主项表头"},
    {BandKind::GroupHeader, "GroupHeader", "分组头"},
    {BandKind::MasterData, "MasterData", "主项数据"},
    {BandKind::DetailHeader, "DetailHeader", "明细表头"},
    {BandKind::DetailData, "DetailData", "明细数据"},
    {BandKind::DetailFooter, "DetailFooter", "明细表尾"},
    {BandKind::GroupFooter, "GroupFooter", "分组尾"},
    {BandKind::MasterFooter, "MasterFooter", "主项表尾"},
    {BandKind::PageFooter, "PageFooter", "页脚"},
    {BandKind::Summary, "Summary", "报表合计"},
};

// Indexed by ObjectKind, and searched the other way by objectKindFromName, so a new kind needs its
// name at the matching position. The names are also the XML element names.
const char *kObjectNames[] = {"Text", "Field", "Line", "Rect", "Picture", "Barcode"};

// Values not tested for become "left", which is also what readObject assumes for a missing or
// unknown word.
const char *hAlignName(HAlign a)
{
    return a == HAlign::Center ? "center" : a == HAlign::Right ? "right" : a == HAlign::Auto ? "auto" : "left";
}
const char *vAlignName(VAlign a) { return a == VAlign::Top ? "top" : a == VAlign::Bottom ? "bottom" : "middle"; }

// Ten significant digits hide binary rounding, so 0.1 + 0.2 is written as 0.3 and 297.0 as 297.
// The decimal sign is a point in any locale, as attrDouble expects.
QString num(double v) { return QString::number(v, 'g', 10); }

// A missing attribute and an empty one both give the default. Text that does not parse, such as
// "1,5" with a comma, throws an error naming the attribute, so a typing mistake is not silently
// replaced by the default.
double attrDouble(const QXmlStreamAttributes &a, const char *name, double def)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return def;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("模板属性 %1 的值“%2”不是数字").arg(QLatin1String(name), v.toString()));
    return d;
}

// The default applies only when the value is missing or empty. Otherwise just "1" and "true" count
// as true, so "True" or "yes" reads as false even where the default is true.
bool attrBool(const QXmlStreamAttributes &a, const char *name, bool def)
{
    const QStringView v = a.value(QLatin1String(name));
    return v.isEmpty() ? def : (v == u"1" || v == u"true");
}

// Missing and empty attributes look the same here; where the difference matters, callers test
// hasAttribute first.
QString attr(const QXmlStreamAttributes &a, const char *name) { return a.value(QLatin1String(name)).toString(); }

// Writes one object as an element named after its kind. All attributes must be written before the
// text, since the writer closes the start tag once characters follow.
void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    w.writeStartElement(QLatin1String(kObjectNames[int(o.kind)]));
    if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), num(o.x));
    w.writeAttribute(QStringLiteral("y"), num(o.y));
    w.writeAttribute(QStringLiteral("w"), num(o.width));
    w.writeAttribute(QStringLiteral("h"), num(o.height));
    // Empty strings are left out because readObject turns a missing attribute into an empty string
    // again.
    if (!o.field.isEmpty())
        w.writeAttribute(QStringLiteral("field"), o.field);
    if (!o.file.isEmpty())
        w.writeAttribute(QStringLiteral("file"), o.file);
    if (!o.format.isEmpty())
        w.writeAttribute(QStringLiteral("format"), o.format);
    if (!o.fontFamily.isEmpty())
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
    // Size, position, alignment and line width are written even at their usual values, so reading
    // them back does not depend on readObject's defaults.
    w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
    if (o.bold)
        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
    if (o.italic)
        w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
    if (o.underline)
        w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
    if (o.wordWrap)
        w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("align"), QLatin1String(hAlignName(o.hAlign)));
    w.writeAttribute(QStringLiteral("valign"), QLatin1String(vAlignName(o.vAlign)));
    if (o.frame)
        w.writeAttribute(QStringLiteral("frame"), QString::number(o.frame));
    w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
    // Black is left out, and readObject then keeps the colour that a new ReportObject starts with.
    if (o.color != QColor(Qt::black))
        w.writeAttribute(QStringLiteral("color"), o.color.name());
    // An invalid colour means no fill, and leaving the attribute out is how that is stored.
    if (o.fill.isValid())
        w.writeAttribute(QStringLiteral("fill"), o.fill.name());
    if (o.kind == ObjectKind::Barcode) {
        w.writeAttribute(QStringLiteral("symbology"), o.symbology);
        // Written for both states, unlike the flags above that appear only when set, because a
        // missing showText reads as true.
        w.writeAttribute(QStringLiteral("showText"), o.showText ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Keeping the aspect ratio is the default on reading, so only the opposite needs storing.
    if (o.kind == ObjectKind::Picture && !o.keepAspect)
        w.writeAttribute(QStringLiteral("keepAspect"), QStringLiteral("0"));
    if (!o.text.isEmpty())
        w.writeCharacters(o.text);
    w.writeEndElement();
}

// Expects the reader on the object's start tag and leaves it on the matching end tag, so the
// caller's loop goes on to the next sibling. Defaults given here apply to files that omit the
// attribute, for example a box of 30 x 5.
ReportObject readObject(QXmlStreamReader &r, ObjectKind kind)
{
    const QXmlStreamAttributes a = r.attributes();
    ReportObject o;
    o.kind = kind;
    o.name = attr(a, "name");
    o.x = attrDouble(a, "x", 0);
    o.y = attrDouble(a, "y", 0);
    o.width = attrDouble(a, "w", 30);
    o.height = attrDouble(a, "h", 5);
    o.field = attr(a, "field");
    o.file = attr(a, "file");
    o.format = attr(a, "format");
    o.fontFamily = attr(a, "font");
    o.fontSize = attrDouble(a, "size", 10);
    o.bold = attrBool(a, "bold", false);
    o.italic = attrBool(a, "italic", false);
    o.underline = attrBool(a, "underline", false);
    o.wordWrap = attrBool(a, "wrap", false);
    const QString align = attr(a, "align");
    // Unknown words are not errors: a horizontal alignment falls back to left and a vertical one
    // to middle.
    o.hAlign = align == u"center" ? HAlign::Center : align == u"right" ? HAlign::Right : align == u"auto" ? HAlign::Auto : HAlign::Left;
    const QString valign = attr(a, "valign");
    o.vAlign = valign == u"top" ? VAlign::Top : valign == u"bottom" ? VAlign::Bottom : VAlign::Middle;
    // Read as a number and cut to an integer that holds one bit per side, so "15" asks for all
    // four.
    o.frame = int(attrDouble(a, "frame", 0));
    o.lineWidth = attrDouble(a, "lineWidth", 0.2);
    // Tested for presence so that a missing attribute leaves the object's initial colour alone;
    // building a QColor from an empty string would replace it with an invalid one.
    if (a.hasAttribute(QLatin1String("color")))
        o.color = QColor(attr(a, "color"));
    if (a.hasAttribute(QLatin1String("fill")))
        o.fill = QColor(attr(a, "fill"));
    o.symbology = attr(a, "symbology");
    o.showText = attrBool(a, "showText", true);
    o.keepAspect = attrBool(a, "keepAspect", true);
    // Must follow the attribute reads because it moves the reader to the end tag. Nested elements
    // are passed over and only the object's own text is kept.
    o.text = r.readElementText(QXmlStreamReader::SkipChildElements);
    return o;
}

} // namespace

QList<BandKind> allBandKinds()
{
    QList<BandKind> kinds;
    for (const BandName &b : kBandNames)
        kinds << b.kind;
    return kinds;
}

QString bandKindName(BandKind kind) { return QLatin1String(kBandNames[int(kind)].name); }
// Captions are not ASCII and need UTF-8 decoding, whereas the names above are plain ASCII and can
// be taken as Latin-1.
QString bandKindCaption(BandKind kind) { return QString::fromUtf8(kBandNames[int(kind)].caption); }

// Ignores case, so "pageheader" finds PageHeader. On failure *kind is left untouched and only the
// result tells the caller.
bool bandKindFromName(const QString &name, BandKind *kind)
{
    for (const BandName &b : kBandNames)
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            *kind = b.kind;
            return true;
        }
    return false;
}

QString objectKindName(ObjectKind kind) { return QLatin1String(kObjectNames[int(kind)]); }

// Case matters here, unlike for bands: "text" is not accepted for "Text". On failure *kind is not
// written.
bool objectKindFromName(const QString &name, ObjectKind *kind)
{
    for (int i = 0; i < int(std::size(kObjectNames)); ++i)
        if (name == QLatin1String(kObjectNames[i])) {
            *kind = ObjectKind(i);
            return true;
        }
    return false;
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("name"), name);
    // Written even when empty, because fromXml keeps a new template's own font if the attribute is
    // missing; an empty font would otherwise not survive saving.
    w.writeAttribute(QStringLiteral("font"), fontFamily);

    w.writeStartElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("width"), num(page.width));
    w.writeAttribute(QStringLiteral("height"), num(page.height));
    w.writeAttribute(QStringLiteral("left"), num(page.leftMargin));
    w.writeAttribute(QStringLiteral("top"), num(page.topMargin));
    w.writeAttribute(QStringLiteral("right"), num(page.rightMargin));
    w.writeAttribute(QStringLiteral("bottom"), num(page.bottomMargin));
    if (page.landscape)
        w.writeAttribute(QStringLiteral("landscape"), QStringLiteral("1"));
    w.writeEndElement();

    if (!variables.empty()) {
        w.writeStartElement(QStringLiteral("Variables"));
        for (const Variable &v : variables) {
            w.writeStartElement(QStringLiteral("Variable"));
            w.writeAttribute(QStringLiteral("name"), v.name);
            w.writeCharacters(v.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("Band"));
        w.writeAttribute(QStringLiteral("type"), bandKindName(b.kind));
        if (!b.name.isEmpty())
            w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataset.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.link.isEmpty())
            w.writeAttribute(QStringLiteral("link"), b.link);
        if (!b.condition.isEmpty())
            w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (b.repeatOnEveryPage)
            w.writeAttribute(QStringLiteral("repeat"), QStringLiteral("1"));
        // This flag is on by default, so it is stored only when off, the reverse of the flags
        // around it.
        if (!b.printOnFirstPage)
            w.writeAttribute(QStringLiteral("onFirstPage"), QStringLiteral("0"));
        if (b.stretch)
            w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
        if (b.startNewPage)
            w.writeAttribute(QStringLiteral("newPage"), QStringLiteral("1"));
        // Column width and gap are meaningful only with several columns. For a single column they
        // are not stored and read back as 0.
        if (b.columns > 1) {
            w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
            w.writeAttribute(QStringLiteral("columnWidth"), num(b.columnWidth));
            w.writeAttribute(QStringLiteral("columnGap"), num(b.columnGap));
        }
        for (const ReportObject &o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Builds the template in one pass over the elements under Report, in any order. Any failure
// throws, so a caller never receives a half-read template.
ReportTemplate ReportTemplate::fromXml(const QByteArray &xml)
{
    // Checked first so that an empty file gets its own message instead of the one about not being
    // a template.
    if (xml.trimmed().isEmpty())
        throw ReportError(QStringLiteral("模板内容为空"));
    ReportTemplate t;
    // The bands must come from the file alone; any that a new template starts with would otherwise
    // be mixed in with them.
    t.bands.clear();
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != u"Report")
        throw ReportError(QStringLiteral("不是打印模板文件"));
    t.name = attr(r.attributes(), "name");
    if (r.attributes().hasAttribute(QLatin1String("font")))
        t.fontFamily = attr(r.attributes(), "font");
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"Page") {
            // These defaults, A4 with margins of 10, cover attributes missing from a Page element.
            // With no Page element at all, the values of a new template remain.
            t.page.width = attrDouble(a, "width", 210);
            t.page.height = attrDouble(a, "height", 297);
            t.page.leftMargin = attrDouble(a, "left", 10);
            t.page.topMargin = attrDouble(a, "top", 10);
            t.page.rightMargin = attrDouble(a, "right", 10);
            t.page.bottomMargin = attrDouble(a, "bottom", 10);
            t.page.landscape = attrBool(a, "landscape", false);
            // Moves past the end of Page. Without it the next readNextStartElement would meet
            // Page's own end tag, return false and stop the loop before the bands are read.
            r.skipCurrentElement();
        } else if (r.name() == u"Variables") {
            while (r.readNextStartElement()) {
                if (r.name() != u"Variable") {
                    r.skipCurrentElement();
                    continue;
                }
                Variable v;
                v.name = attr(r.attributes(), "name");
                // A nested element inside a Variable is an error for this call; it stops the
                // reading and is reported by the hasError check at the end.
                v.expression = r.readElementText();
                // Repeated names are all kept, and variable() then returns the first.
                t.variables.push_back(v);
            }
        } else if (r.name() == u"Band") {
            Band b;
            // A missing type ends up here too, since an empty name matches no band.
            if (!bandKindFromName(attr(a, "type"), &b.kind))
                throw ReportError(QStringLiteral("未知的区域类型“%1”").arg(attr(a, "type")));
            b.name = attr(a, "name");
            b.height = attrDouble(a, "height", 8);
            b.dataset = attr(a, "dataset");
            b.link = attr(a, "link");
            b.condition = attr(a, "condition");
            b.repeatOnEveryPage = attrBool(a, "repeat", false);
            b.printOnFirstPage = attrBool(a, "onFirstPage", true);
            b.stretch = attrBool(a, "stretch", false);
            b.startNewPage = attrBool(a, "newPage", false);
            // Fractions are cut and the result is at least 1, so "2.9" gives 2 while "0" and "-2"
            // give 1.
            b.columns = qMax(1, int(attrDouble(a, "columns", 1)));
            b.columnWidth = attrDouble(a, "columnWidth", 0);
            b.columnGap = attrDouble(a, "columnGap", 0);
            while (r.readNextStartElement()) {
                ObjectKind kind;
                // Everything inside a band has to be a known object. Skipping an unknown one would
                // silently lose part of the printout, so it throws instead.
                if (!objectKindFromName(r.name().toString(), &kind))
                    throw ReportError(QStringLiteral("未知的对象类型“%1”").arg(r.name().toString()));
                b.objects.push_back(readObject(r, kind));
            }
            t.bands.push_back(std::move(b));
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false both at the end of Report and on an XML error, so the
    // loops above cannot tell the two apart. A file cut off in the middle is detected only here.
    if (r.hasError())
        throw ReportError(QStringLiteral("模板格式错误（第%1行）：%2").arg(r.lineNumber()).arg(r.errorString()));
    return t;
}

// Returns the first band of that kind in template order, or null. The pointer goes into the bands
// vector and is invalid once bands are added or removed.
const Band *ReportTemplate::findBand(BandKind kind) const
{
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Ignores case and returns the first match. Unnamed bands are passed over, so searching for an
// empty name gives null instead of some unnamed band.
const Band *ReportTemplate::findBand(const QString &bandName) const
{
    for (const Band &b : bands)
        if (!b.name.isEmpty() && b.name.compare(bandName, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// An unknown variable and one with an empty expression both give an empty string; hasVariable
// tells them apart.
QString ReportTemplate::variable(const QString &varName) const
{
    for (const Variable &v : variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0)
            return v.expression;
    return {};
}

bool ReportTemplate::hasVariable(const QString &varName) const
{
    for (const Variable &v : variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Replaces the expression of the first match, ignoring case, and otherwise appends. Setting
// "TOTAL" when "Total" exists changes that entry, which keeps its spelling and its place in the
// saved file.
void ReportTemplate::setVariable(const QString &varName, const QString &expression)
{
    for (Variable &v : variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0) {
            v.expression = expression;
            return;
        }
    variables.push_back({varName, expression});
}

} // namespace tavro::report
