/*
 * Turns a template, its datasets and variables into finished pages of positioned items, in
 * millimetres. The constructor sorts the sources and compiles expressions, links and totals; run()
 * then walks the bands row by row, and printBand() breaks the page, feeds the totals and places
 * the objects in that order. Expressions call back into the Renderer for names and totals, and the
 * answer depends on shared state: the band in m_band, the current row of each source and the
 * current page. The page count is filled in and long texts are shrunk once the pages exist.
 */
#include "tavro/platform/dataset.h"
#include "tavro/report/engine.h"
#include "tavro/report/expression.h"

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace tavro::report {

// Makes a quoted text literal by doubling the quotes inside: O'Neil becomes 'O''Neil'.
QString quoteText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The size is set in pixels of the caller's unit, so the same object can be measured and drawn at
// different resolutions. 10 pt at 20 units per millimetre is 3.53 mm, or 70.6, rounded to 71. The
// minimum of 1 is there because a font needs a positive pixel size.
QFont reportFont(const ReportTemplate &tmpl, const ReportObject &o, double unitsPerMm, double scale)
{
    QFont f(o.fontFamily.isEmpty() ? tmpl.fontFamily : o.fontFamily);
    f.setPixelSize(qMax(1, int(std::lround(o.fontSize * scale * 25.4 / 72.0 * unitsPerMm))));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    // Shaping substitutes digit glyphs that a PDF's text map cannot name.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

int textFlags(const RenderItem &item)
{
    const ReportObject &o = *item.object;
    // Automatic alignment is decided by the value: numbers go to the right, other texts to the
    // left. item.number must therefore be set before this is called.
    const bool right = o.hAlign == HAlign::Right || (o.hAlign == HAlign::Auto && item.number);
    int flags = o.hAlign == HAlign::Center ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
    flags |= o.vAlign == VAlign::Top ? Qt::AlignTop : o.vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
    // A figure is one word: it never breaks over lines.
    if (o.wordWrap && !item.number)
        flags |= item.breakWords ? Qt::TextWordWrap | Qt::TextWrapAnywhere : Qt::TextWordWrap;
    else
        flags |= Qt::TextSingleLine;
    return flags;
}

QRectF textBox(const QRectF &rect, double unitsPerMm)
{
    // Half a millimetre is kept free on the left and on the right. A box 30 mm wide at 20 units
    // per millimetre is 600 units, of which 580 are left for text.
    const double pad = 0.5 * unitsPerMm;
    return rect.adjusted(pad, 0, -pad, 0);
}

namespace {

// The smallest print a person reads, as a share of the object's font size.
double readableScale(const ReportObject &o)
{
    // A font of 12 pt gives 0.5, so it may shrink to half. A font of 6 pt or less gives 1 and is
    // not reduced at all by this limit.
    constexpr double kReadablePt = 6;
    return o.fontSize > kReadablePt ? kReadablePt / o.fontSize : 1;
}

// Whether texts fit their boxes whole at a scale of their fonts: as wide as the box at most, and
// no taller than the box where they wrap (a single line may stand over its box's height).
class WholeTexts {
public:
    explicit WholeTexts(const ReportTemplate &t) : m_t(t) {}

    bool fits(const RenderItem &item, double scale)
    {
        // Font sizes are whole pixels, so a fine unit keeps the rounding error small when a size
        // is scaled down.
        constexpr double unitsPerMm = 20;
        // The font depends on the object and the scale alone, so an object printed for a hundred
        // rows builds its metrics once per scale. The pointers stay valid as keys because the
        // template outlives this cache.
        const auto key = std::pair(item.object, scale);
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.insert(key, QFontMetricsF(reportFont(m_t, *item.object, unitsPerMm, scale)));
        const QFontMetricsF &fm = it.value();
        const QRectF box = textBox(QRectF(QPointF(0, 0), item.rect.size() * unitsPerMm), unitsPerMm);
        const int flags = textFlags(item);
        // A hair of room for the output device's own hinting.
        const double width = box.width() * 0.97;
        // A single line is checked by its width alone. Line breaks count as spaces here, since
        // single line drawing puts them on the same line.
        if (flags & Qt::TextSingleLine)
            return fm.horizontalAdvance(QString(item.text).replace(QLatin1Char('\n'), QLatin1Char(' '))) <= width;
        // The measuring box is practically endless in height, and vertical alignment is removed
        // because the size of the text is wanted, not its place. Half a millimetre of extra height
        // is tolerated.
        const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e9), flags & ~Qt::AlignVertical_Mask, item.text);
        return r.width() <= width && r.height() <= box.height() + 0.5 * unitsPerMm;
    }

    // The largest scale, down to floor, at which the item's text fits whole.
    double wholeScale(const RenderItem &item, double floor)
    {
        // Tries 1, 0.92, 0.846 and so on, so the result is the largest step that fits and not the
        // exact limit. With a floor of 0.5 the ninth reduction would be 0.472 and is raised to
        // 0.5. The floor is returned even if the text still does not fit, so a caller that cares
        // has to test again.
        double scale = 1;
        while (scale > floor && !fits(item, scale))
            scale = std::max(floor, scale * 0.92);
        return scale;
    }

private:
    const ReportTemplate &m_t;
    QHash<std::pair<const ReportObject *, double>, QFontMetricsF> m_metrics;
};

// Only a text that does not fit its box whole shrinks, alone, to the size at which it does: a
// figure wider than its column, a title or a word wider than its line. A text that wraps is never
// printed below a size a person reads: a word wider than its line even then breaks inside itself,
// over the lines its band grew for it.
void shrinkToFit(const ReportTemplate &t, std::vector<RenderedPage> &pages)
{
    // One instance serves the whole report, so the cached metrics are shared by its pages.
    WholeTexts whole(t);
    for (RenderedPage &page : pages)
        for (RenderItem &item : page.items) {
            const ObjectKind kind = item.object->kind;
            if ((kind != ObjectKind::Text && kind != ObjectKind::Field) || item.text.isEmpty() || whole.fits(item, 1))
                continue;
            // Texts on one line and figures cannot gain room by wrapping, so they may shrink down
            // to a tenth of their size.
            if (!item.object->wordWrap || item.number) {
                item.fontScale = whole.wholeScale(item, 0.1);
                continue;
            }
            const double readable = readableScale(*item.object);
            item.fontScale = whole.wholeScale(item, readable);
            if (!whole.fits(item, item.fontScale)) {
                // The flag changes what fits() measures, so the search starts again from full
                // size. With words allowed to break, the text may now fit at a larger scale than
                // the readable minimum.
                item.breakWords = true;
                item.fontScale = whole.wholeScale(item, readable);
            }
        }
}

// The number of pages is unknown while pages are being made, so this marker stands in for it and
// run() replaces it at the end. The character comes from Unicode's private use area, which
// ordinary text does not contain.
const QChar kMark(0xE000);
const QString kTotalPagesMark = QString(kMark) + QStringLiteral("TP") + QString(kMark);
// Tolerance in millimetres for positions that are sums of many heights, so a band that fits
// exactly is not pushed to the next page by rounding.
constexpr double kEps = 1e-6;

// Sorting changes order and leaves the dataset alone. row is -1 until a loop reaches the source
// and keeps the last printed row afterwards.
struct Source {
    QString name;
    const Dataset *ds = nullptr;
    std::vector<int> order;       // dataset rows in print order
    int row = -1;                 // current dataset row
    int line = 0;                 // 1-based position in the current loop
};

// The parsed form of one object, so that printing a row does not parse anything. obj points into
// the renderer's copy of the template.
struct CompiledObject {
    const ReportObject *obj = nullptr;
    TextTemplate text;
    std::shared_ptr<Expression> expr;   // Field and Picture field
    QImage fileImage;
};

// index is the band's position in the template as well as in m_bands, and aggregateTarget() relies
// on the two being equal. source is -1 for a band without a dataset. groupValue is the value of
// the group that is open at the moment, and linkIndex maps a link key to the matching detail rows.
struct CompiledBand {
    const Band *band = nullptr;
    int index = 0;
    int source = -1;
    std::vector<CompiledObject> objects;
    std::shared_ptr<Expression> condition;
    QVariant groupValue;
    QStringList linkDetail, linkMaster;
    QHash<QString, std::vector<int>> linkIndex;
};

// Tells when a total starts again from zero. Page is reset by startPage(), Detail by each run of
// the detail loop, Group when a group opens; Never runs through the whole report.
enum class ResetAt { Never, Page, Detail, Group };

// The running state of one aggregate call in one object. It is fed by accumulate() for rows of the
// target band and read when the band that contains the call is printed.
struct Aggregate {
    const ExprNode *call = nullptr;
    QString fn;
    int target = -1;        // index of the data band whose rows feed it
    ResetAt reset = ResetAt::Never;
    int group = -1;         // group level for ResetAt::Group
    double sum = 0, min = 0, max = 0;
    qint64 count = 0;
    bool withheld = false;  // a withheld figure fed it: its total is withheld too

    void clear() { sum = min = max = 0; count = 0; withheld = false; }
    void add(const QVariant &v)
    {
        if (isWithheld(v))
            withheld = true;
        // A count needs no value, so rows with an empty cell are counted too.
        if (fn == u"count") {
            ++count;
            return;
        }
        // Null cells are left out of minimum, maximum and average: the average of 4, null and 8 is
        // 12 / 2 = 6.
        if (v.isNull() && fn != u"sum")
            return;
        const double d = toNumber(v);
        // The first value replaces the 0 left by clear(). Without the test on count, the minimum
        // of 5 and 7 would come out as 0.
        min = count ? qMin(min, d) : d;
        max = count ? qMax(max, d) : d;
        sum += d;
        ++count;
    }
    // A count is given even when a withheld value was fed, since it shows no amount; the other
    // functions then return the withheld marker. With no rows the average is 0, which avoids
    // dividing by zero.
    QVariant value() const
    {
        if (fn == u"count")
            return double(count);
        if (withheld)
            return withheldValue();
        if (fn == u"avg")
            return count ? sum / double(count) : 0.0;
        if (fn == u"min")
            return min;
        if (fn == u"max")
            return max;
        return sum;
    }
};

// Gathers the aggregate calls of an expression tree, so sum(a) / count(b) gives two. The search
// does not go inside a call it has found, because its argument is evaluated for each data row and
// not when the band prints.
void collectCalls(const ExprNode *n, std::vector<const ExprNode *> &out)
{
    if (!n)
        return;
    if (n->kind == ExprNode::Kind::Call && isAggregateName(n->name[0])) {
        out.push_back(n);
        return;
    }
    for (const auto &a : n->args)
        collectCalls(a.get(), out);
}

// Returns the leftmost name in depth first order. For sum(Qty * Price) that is Qty, which is then
// used to guess the data band.
const ExprNode *firstName(const ExprNode *n)
{
    if (!n)
        return nullptr;
    if (n->kind == ExprNode::Kind::Name)
        return n;
    for (const auto &a : n->args)
        if (const ExprNode *f = firstName(a.get()))
            return f;
    return nullptr;
}

bool isDetailKind(BandKind k)
{
    return k == BandKind::DetailHeader || k == BandKind::DetailData || k == BandKind::DetailFooter;
}

// Nulls come before values. Two numbers are compared as numbers, so 9 comes before 10; if one side
// is not a number both are compared as text, where "10" comes before "9".
int compareCells(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return toText(a).compare(toText(b));
}

class Renderer : public EvalScope {
public:
    Renderer(const std::shared_ptr<const ReportTemplate> &t, const std::vector<DataSource> &sources,
             const QHash<QString, QString> &variables)
        : m_t(t)
    {
        // The order matters: compile() looks up dataset names and checks names against the
        // variables, so both must be loaded first. Names are stored in lower case, and variables
        // from the caller come second so that they replace template variables of the same name.
        for (const DataSource &ds : sources)
            addSource(ds);
        for (const Variable &v : m_t->variables)
            m_varText.insert(v.name.toLower(), v.expression);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            m_varText.insert(it.key().toLower(), it.value());
        compile();
    }

    RenderedReport run()
    {
        const PageSetup &p = m_t->page;
        m_left = p.leftMargin;
        m_areaWidth = p.pageWidth() - p.leftMargin - p.rightMargin;
        m_areaBottom = p.pageHeight() - p.bottomMargin;
        // Margins that leave no printable area are refused before the first page is made.
        if (m_areaWidth <= 0 || m_areaBottom <= p.topMargin)
            throw ReportError(QStringLiteral("页面边距超出了纸张大小"));

        // A page must exist before the first band, since place() writes to the last page.
        startPage();
        if (m_title)
            printBand(*m_title);
        // The master loop runs the detail loop inside itself. The detail band is run directly only
        // when there is no master.
        if (m_master)
            runMaster();
        else if (m_detail)
            runDetail();
        flushColumns();
        if (m_summary)
            printBand(*m_summary);
        endPage();

        RenderedReport out;
        // The items point to objects inside this template copy, so the result has to keep it
        // alive.
        out.tmpl = m_t;
        out.pages = std::move(m_pages);
        const QString total = QString::number(out.pageCount());
        // This must come before shrinkToFit(), so that widths are measured with the real number
        // and not with the marker.
        for (RenderedPage &page : out.pages)
            for (RenderItem &item : page.items)
                if (item.text.contains(kMark))
                    item.text.replace(kTotalPagesMark, total);
        shrinkToFit(*m_t, out.pages);
        return out;
    }

    // ---- EvalScope
    bool lookup(const QStringList &parts, QVariant *value) override
    {
        // A single name is tried as a built-in name, then as a variable, then as a field. A
        // variable or field called Date is therefore hidden by the built-in one; a hidden field
        // can still be reached as dataset.field.
        if (parts.size() == 1) {
            const QString &n = parts[0];
            if (n.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
                *value = double(m_pages.size());
                return true;
            }
            if (n.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
                *value = kTotalPagesMark;
                return true;
            }
            if (n.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
                const int s = bandSource();
                *value = double(s >= 0 ? m_sources[s].line : 0);
                return true;
            }
            if (n.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
                *value = QDate::currentDate();
                return true;
            }
            const auto var = m_varText.constFind(n.toLower());
            if (var != m_varText.cend())
                return evaluateVariable(n.toLower(), var.value(), value);
            // The first source that has the field wins, in an order that depends on the band being
            // printed.
            for (int s : searchOrder()) {
                const int f = m_sources[s].ds->fieldIndex(n);
                if (f >= 0) {
                    *value = cell(s, f);
                    return true;
                }
            }
            return false;
        }
        if (parts.size() == 2) {
            for (int s = 0; s < int(m_sources.size()); ++s) {
                if (m_sources[s].name.compare(parts[0], Qt::CaseInsensitive) != 0)
                    continue;
                // Once the dataset name matches, a missing field ends the search; no later source
                // is tried.
                const int f = m_sources[s].ds->fieldIndex(parts[1]);
                if (f < 0)
                    return false;
                *value = cell(s, f);
                return true;
            }
        }
        return false;
    }

    QVariant aggregate(const ExprNode *call) override
    {
        // Calls are recognised by their node in the expression tree. One that compileAggregates()
        // did not collect yields a null value.
        const auto it = m_aggIndex.constFind(call);
        return it == m_aggIndex.cend() ? QVariant() : m_aggs[it.value()].value();
    }

private:
    void addSource(const DataSource &ds)
    {
        // A source without a dataset is left out, so a band that names it is reported as having an
        // unknown dataset.
        if (!ds.dataset)
            return;
        Source s;
        s.name = ds.name;
        s.ds = ds.dataset;
        const int rows = ds.dataset->rowCount();
        s.order.resize(rows);
        for (int i = 0; i < rows; ++i)
            s.order[i] = i;
        if (!ds.sort.trimmed().isEmpty()) {
            std::vector<std::pair<int, bool>> keys;
            // Reads a list such as "customer, amount desc": the first word of a part is the field,
            // and desc as the second word turns the order round. Other second words leave it
            // ascending.
            for (const QString &part : ds.sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList words = part.simplified().split(QLatin1Char(' '));
                const int f = ds.dataset->fieldIndex(words.value(0));
                if (f < 0)
                    throw ReportError(QStringLiteral("排序字段“%1”不在数据集 %2 中").arg(words.value(0), ds.name));
                keys.emplace_back(f, words.value(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0);
            }
            // Rows with equal keys keep their dataset order. The comparison goes to the next key
            // only on a tie and returns false for equal rows, which the sort requires.
            std::stable_sort(s.order.begin(), s.order.end(), [&](int a, int b) {
                for (const auto &[f, desc] : keys) {
                    const int c = compareCells(ds.dataset->value(a, f), ds.dataset->value(b, f));
                    if (c)
                        return desc ? c > 0 : c < 0;
                }
                return false;
            });
        }
        m_sources.push_back(std::move(s));
    }

    int sourceByName(const QString &name) const
    {
        for (int s = 0; s < int(m_sources.size()); ++s)
            if (m_sources[s].name.compare(name, Qt::CaseInsensitive) == 0)
                return s;
        return -1;
    }

    QVariant cell(int s, int f) const
    {
        const Source &src = m_sources[s];
        if (src.row < 0) {
            // Before or without a loop (titles, headers): the first row in print order.
            return src.order.empty() ? QVariant() : src.ds->value(src.order.front(), f);
        }
        // After a loop has ended, row is still the last one printed, so footers and the summary
        // read their fields from it.
        return src.ds->value(src.row, f);
    }

    int bandSource() const { return m_band ? m_band->source : -1; }

    // Gives the sources in which a bare field name is looked for, without repeats. With orders as
    // master 0 and lines as detail 1, a detail header searches 1 and then 0, while a master footer
    // without a dataset searches 0 and then 1.
    std::vector<int> searchOrder() const
    {
        std::vector<int> order;
        const auto push = [&](int s) {
            if (s >= 0 && std::find(order.begin(), order.end(), s) == order.end())
                order.push_back(s);
        };
        if (m_band && isDetailKind(m_band->band->kind) && m_detail)
            push(m_detail->source);
        push(bandSource());
        if (m_master)
            push(m_master->source);
        if (m_detail)
            push(m_detail->source);
        for (int s = 0; s < int(m_sources.size()); ++s)
            push(s);
        return order;
    }

    bool evaluateVariable(const QString &key, const QString &text, QVariant *value)
    {
        // Variables can refer to other variables, so a circle shows as ever deeper nesting. Up to
        // 17 levels are accepted, and the next one is taken for a variable that leads back to
        // itself.
        if (m_varDepth > 16)
            throw ReportError(QStringLiteral("变量 %1 引用了自身").arg(key));
        // The expression is parsed on first use and kept, but evaluated anew each time because its
        // value can depend on the current row or page. Nested variables may add entries to this
        // hash meanwhile; the expression itself does not move, since the hash holds a shared
        // pointer to it.
        auto it = m_varExpr.find(key);
        if (it == m_varExpr.end())
            it = m_varExpr.insert(key, std::make_shared<Expression>(Expression::parse(text)));
        ++m_varDepth;
        try {
            *value = it.value()->evaluate(*this);
        } catch (...) {
            // The depth has to go back even on failure, or later variables would start with part
            // of the limit used up.
            --m_varDepth;
            throw;
        }
        --m_varDepth;
        return true;
    }

    // ---- compilation

    void compile()
    {
        m_bands.reserve(m_t->bands.size());
        for (const Band &b : m_t->bands) {
            CompiledBand cb;
            cb.band = &b;
            cb.index = int(m_bands.size());
            if (!b.dataset.isEmpty()) {
                cb.source = sourceByName(b.dataset);
                if (cb.source < 0)
                    throw ReportError(QStringLiteral("没有名为“%1”的数据集").arg(b.dataset));
            }
            for (const ReportObject &o : b.objects) {
                CompiledObject co;
                co.obj = &o;
                switch (o.kind) {
                case ObjectKind::Text:
                case ObjectKind::Barcode:
                    co.text = TextTemplate::parse(o.text);
                    break;
                case ObjectKind::Field:
                    // A field object without an expression falls back to its text as the
                    // expression.
                    co.expr = std::make_shared<Expression>(Expression::parse(o.field.isEmpty() ? o.text : o.field));
                    break;
                // An expression takes precedence over a fixed file. The fixed file is loaded once
                // here, while an expression is evaluated for each printing.
                case ObjectKind::Picture:
                    if (!o.field.isEmpty())
                        co.expr = std::make_shared<Expression>(Expression::parse(o.field));
                    else if (!o.file.isEmpty())
                        co.fileImage = QImage(o.file);
                    break;
                default:
                    break;
                }
                cb.objects.push_back(std::move(co));
            }
            if (b.kind == BandKind::GroupHeader)
                cb.condition = std::make_shared<Expression>(Expression::parse(b.condition));
            m_bands.push_back(std::move(cb));
        }
        // Pointers to the bands are taken in this second pass, when the vector has its final size.
        // Of most kinds the first band is used and later ones are ignored; group headers are
        // collected in template order, the outermost first.
        for (CompiledBand &cb : m_bands) {
            switch (cb.band->kind) {
            case BandKind::ReportTitle: if (!m_title) m_title = &cb; break;
            case BandKind::PageHeader: if (!m_pageHeader) m_pageHeader = &cb; break;
            case BandKind::PageFooter: if (!m_pageFooter) m_pageFooter = &cb; break;
            case BandKind::Summary: if (!m_summary) m_summary = &cb; break;
            case BandKind::MasterHeader: if (!m_masterHeader) m_masterHeader = &cb; break;
            case BandKind::MasterData: if (!m_master) m_master = &cb; break;
            case BandKind::MasterFooter: if (!m_masterFooter) m_masterFooter = &cb; break;
            case BandKind::DetailHeader: if (!m_detailHeader) m_detailHeader = &cb; break;
            case BandKind::DetailData: if (!m_detail) m_detail = &cb; break;
            case BandKind::DetailFooter: if (!m_detailFooter) m_detailFooter = &cb; break;
            case BandKind::GroupHeader: m_groupHeaders.push_back(&cb); break;
            case BandKind::GroupFooter: m_groupFooters.push_back(&cb); break;
            }
        }
        // Footers are written innermost first under their data: footer k closes header n-1-k.
        std::reverse(m_groupFooters.begin(), m_groupFooters.end());
        if (m_detail && m_master && !m_detail->band->link.isEmpty())
            buildLink(*m_detail);
        compileAggregates();
    }

    void buildLink(CompiledBand &detail)
    {
        // Reads pairs such as "order_id=id, branch". The left side is the detail field and the
        // right side the master field; a part without an equals sign, like branch, uses the same
        // name on both sides.
        for (const QString &pair : detail.band->link.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString d = pair.section(QLatin1Char('='), 0, 0).trimmed();
            const QString m = pair.section(QLatin1Char('='), 1).trimmed();
            detail.linkDetail << d;
            detail.linkMaster << (m.isEmpty() ? d : m);
        }
        if (detail.source < 0 || m_master->source < 0)
            throw ReportError(QStringLiteral("明细区域的关联需要主项和明细数据集"));
        const Source &src = m_sources[detail.source];
        std::vector<int> fields;
        for (const QString &f : detail.linkDetail) {
            const int i = src.ds->fieldIndex(f);
            if (i < 0)
                throw ReportError(QStringLiteral("关联字段“%1”不在数据集 %2 中").arg(f, src.name));
            fields.push_back(i);
        }
        // Checking the master fields now allows runDetail() to look them up without testing the
        // result.
        for (const QString &f : detail.linkMaster)
            if (m_sources[m_master->source].ds->fieldIndex(f) < 0)
                throw ReportError(QStringLiteral("关联字段“%1”不在数据集 %2 中").arg(f, m_sources[m_master->source].name));
        // Rows are added in print order, so each list of linked rows is already sorted. The
        // separator keeps the keys of several fields apart: "ab" with "c" and "a" with "bc" would
        // otherwise be the same. runDetail() must build its key in exactly this way.
        for (int row : src.order) {
            QString key;
            for (int f : fields)
                key += toText(src.ds->value(row, f)) + QChar(0x1F);
            detail.linkIndex[key].push_back(row);
        }
    }

    // Registers an Aggregate for each call found in the objects of a band. The kind of band that
    // shows the total decides when it is reset; the target decides which rows feed it. Titles,
    // summaries, master and detail data bands keep totals that run through the report.
    void compileAggregates()
    {
        for (CompiledBand &cb : m_bands) {
            std::vector<const ExprNode *> calls;
            for (const CompiledObject &co : cb.objects) {
                for (const ExprNode *root : co.text.roots())
                    collectCalls(root, calls);
                if (co.expr)
                    collectCalls(co.expr->root(), calls);
            }
            for (const ExprNode *call : calls) {
                Aggregate a;
                a.call = call;
                // Aggregate compares function names in lower case, so the spelling in the template
                // does not matter.
                a.fn = call->name[0].toLower();
                a.target = aggregateTarget(cb, call);
                switch (cb.band->kind) {
                case BandKind::PageHeader: case BandKind::PageFooter: a.reset = ResetAt::Page; break;
                case BandKind::DetailHeader: case BandKind::DetailFooter: a.reset = ResetAt::Detail; break;
                case BandKind::GroupHeader: case BandKind::GroupFooter: {
                    a.reset = ResetAt::Group;
                    const auto h = std::find(m_groupHeaders.begin(), m_groupHeaders.end(), &cb);
                    const auto f = std::find(m_groupFooters.begin(), m_groupFooters.end(), &cb);
                    a.group = h != m_groupHeaders.end() ? int(h - m_groupHeaders.begin())
                                                        : int(m_groupHeaders.size()) - 1 - int(f - m_groupFooters.begin());
                    break;
                }
                default:
                    break;
                }
                m_aggIndex.insert(call, int(m_aggs.size()));
                m_aggs.push_back(a);
            }
        }
    }

    // Finds the data band whose rows feed a call. A band named as second argument decides;
    // otherwise the first name in the argument is looked for in the detail source and then in the
    // master. With a master on Orders and a detail on Lines, sum(Lines.Qty) is fed by detail rows.
    // If that finds nothing, as for count(), the place of the call decides.
    int aggregateTarget(const CompiledBand &cb, const ExprNode *call) const
    {
        if (call->args.size() >= 2 && call->args[1]->kind == ExprNode::Kind::Name) {
            const Band *b = m_t->findBand(call->args[1]->name.join(u'.'));
            if (!b || (b->kind != BandKind::MasterData && b->kind != BandKind::DetailData))
                throw ReportError(QStringLiteral("合计函数的数据区域“%1”不存在").arg(call->args[1]->name.join(u'.')));
            // The offset in the template's vector is also the index of the compiled band.
            return int(b - m_t->bands.data());
        }
        const ExprNode *name = call->args.empty() ? nullptr : firstName(call->args[0].get());
        if (name) {
            if (name->name.size() == 2) {
                for (const CompiledBand *d : {m_detail, m_master})
                    if (d && d->source >= 0 && m_sources[d->source].name.compare(name->name[0], Qt::CaseInsensitive) == 0)
                        return d->index;
            } else if (!m_varText.contains(name->name[0].toLower())) {
                for (const CompiledBand *d : {m_detail, m_master})
                    if (d && d->source >= 0 && m_sources[d->source].ds->fieldIndex(name->name[0]) >= 0)
                        return d->index;
            }
        }
        if (isDetailKind(cb.band->kind) && m_detail)
            return m_detail->index;
        if (m_master)
            return m_master->index;
        // -1 matches no band, so such a total is not fed by any row.
        return m_detail ? m_detail->index : -1;
    }

    // For groups the reset covers the given level and the deeper ones: level 1 of three clears 1
    // and 2 and leaves 0 running.
    void resetAggregates(ResetAt at, int group = -1)
    {
        for (Aggregate &a : m_aggs)
            if (a.reset == at && (at != ResetAt::Group || a.group >= group))
                a.clear();
    }

    void accumulate(const CompiledBand &data)
    {
        // The argument is evaluated as if it stood in the data band, so bare field names are
        // looked up from the row just reached. A call without an argument adds a null, which
        // count() still counts.
        const CompiledBand *saved = m_band;
        m_band = &data;
        for (Aggregate &a : m_aggs)
            if (a.target == data.index)
                a.add(a.call->args.empty() ? QVariant() : evaluateNode(a.call->args[0].get(), *this));
        m_band = saved;
    }

    // ---- pages

    bool pageFooterOnThisPage() const
    {
        // The number of pages includes the current one, so this has to be asked after startPage()
        // has added it.
        return m_pageFooter && (m_pages.size() > 1 || m_pageFooter->band->printOnFirstPage);
    }

    void startPage()
    {
        m_pages.emplace_back();
        m_y = m_t->page.topMargin;
        m_column = 0;
        resetAggregates(ResetAt::Page);
        // The footer's height is reserved from the start, so bands cannot run into it. When the
        // footer is off on the first page, that space is free for bands.
        m_limit = m_areaBottom - (pageFooterOnThisPage() ? m_pageFooter->band->height : 0);
        if (m_pageHeader && (m_pages.size() > 1 || m_pageHeader->band->printOnFirstPage))
            place(*m_pageHeader, m_left, m_y, m_pageHeader->band->height), m_y += m_pageHeader->band->height;
        // Repeated headers are evaluated again for the current row. Their end is stored as the top
        // of the content, which makeRoom() uses to see whether the page is still empty.
        for (const CompiledBand *h : m_repeat) {
            const double hh = bandHeight(*h);
            place(*h, m_left, m_y, hh);
            m_y += hh;
        }
        m_contentTop = m_y;
    }

    void endPage()
    {
        // The page footer is placed here, before startPage() clears the page totals, so it shows
        // the figures of the page that ends.
        flushColumns();
        if (pageFooterOnThisPage())
            place(*m_pageFooter, m_left, m_areaBottom - m_pageFooter->band->height, m_pageFooter->band->height);
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    void flushColumns()
    {
        // Moves below an unfinished row of columns by its tallest entry. It does nothing between
        // rows, so it can be called freely.
        if (m_column > 0) {
            m_y += m_columnRowHeight;
            m_column = 0;
        }
    }

    // Computes the height a band needs for its current values, which is at least its designed
    // height. Only wrapped texts of a stretching band can increase it: a text at y = 1 mm that
    // needs 12 mm gives 1 + 12 + 0.5 = 13.5 mm.
    double bandHeight(const CompiledBand &cb)
    {
        double h = cb.band->height;
        if (!cb.band->stretch)
            return h;
        // The texts are evaluated before the band is placed, so m_band is switched to it for the
        // time of measuring to make names resolve as they will when printing.
        const CompiledBand *saved = m_band;
        m_band = &cb;
        constexpr double unitsPerMm = 10;
        for (const CompiledObject &co : cb.objects) {
            if (co.obj->kind != ObjectKind::Text || !co.obj->wordWrap)
                continue;
            const QString text = co.text.evaluate(*this, co.obj->format);
            const QFontMetricsF fm(reportFont(*m_t, *co.obj, unitsPerMm));
            const QRectF line(0, 0, co.obj->width * unitsPerMm, 1e6);
            const QRectF r = fm.boundingRect(line, Qt::TextWordWrap, text);
            double needed = r.height();
            // A word wider than the line even at the smallest readable size breaks inside
            // itself, and the line grows for it; a narrower one shrinks when printed.
            if (r.width() > line.width()
                && QFontMetricsF(reportFont(*m_t, *co.obj, unitsPerMm, readableScale(*co.obj))).boundingRect(line, Qt::TextWordWrap, text).width()
                       > line.width())
                needed = qMax(needed, fm.boundingRect(line, Qt::TextWordWrap | Qt::TextWrapAnywhere, text).height());
            h = qMax(h, co.obj->y + needed / unitsPerMm + 0.5);
        }
        m_band = saved;
        return h;
    }

    // Breaks the page when a band of height h does not fit below the current position.
    void makeRoom(double h)
    {
        // The second condition stops a band taller than the page from breaking again and again: at
        // the top of the content it is placed even though it does not fit.
        if (m_y + h > m_limit + kEps && m_y > m_contentTop + kEps)
            newPage();
    }

    // Places a band's objects with their values at (x, y); `h` is its laid-out height.
    void place(const CompiledBand &cb, double x, double y, double h)
    {
        // m_band is the context for the lookups made by the expressions below, and it is put back
        // at the end because bands are also placed from within other work, such as a page break.
        const CompiledBand *saved = m_band;
        m_band = &cb;
        // Extra height goes in full to each wrapped text, while other objects keep their size. If
        // a band of 8 mm grew to 13.5, a text of 6 mm becomes 11.5 mm high.
        const double grow = h - cb.band->height;
        std::vector<RenderItem> &items = m_pages.back().items;
        for (const CompiledObject &co : cb.objects) {
            const ReportObject &o = *co.obj;
            RenderItem item;
            item.object = &o;
            double height = o.height;
            if (grow > 0 && o.kind == ObjectKind::Text && o.wordWrap)
                height += grow;
            item.rect = QRectF(x + o.x, y + o.y, o.width, height);
            switch (o.kind) {
            case ObjectKind::Text:
                item.text = co.text.evaluate(*this, o.format, &item.number);
                break;
            case ObjectKind::Barcode:
                item.text = co.text.evaluate(*this);
                break;
            case ObjectKind::Field: {
                const QVariant v = co.expr->evaluate(*this);
                item.number = isNumeric(v);
                item.text = formatValue(v, o.format);
                break;
            }
            case ObjectKind::Picture:
                if (co.expr) {
                    // A byte array is decoded as image data, and any other value is taken as a
                    // file name. An empty value leaves the picture blank.
                    const QVariant v = co.expr->evaluate(*this);
                    if (v.typeId() == QMetaType::QByteArray)
                        item.image = QImage::fromData(v.toByteArray());
                    else if (!toText(v).isEmpty())
                        item.image = QImage(toText(v));
                } else {
                    item.image = co.fileImage;
                }
                break;
            default:
                break;
            }
            items.push_back(std::move(item));
        }
        m_band = saved;
    }

    // Prints a band at the current position, breaking the page first when needed; data bands
    // feed their aggregates after the break so page totals count the row on its own page.
    void printBand(const CompiledBand &cb, bool data = false)
    {
        const Band &b = *cb.band;
        if (data && b.columns > 1) {
            // Without a fixed width the columns share the area: 190 mm with three columns and a
            // gap of 5 gives (190 - 10) / 3 = 60, placed at 0, 65 and 130 mm from the left margin.
            const double colWidth = b.columnWidth > 0 ? b.columnWidth : (m_areaWidth - b.columnGap * (b.columns - 1)) / b.columns;
            const double h = bandHeight(cb);
            // The page can break only at the first column, so a row of columns stays together on
            // one page.
            if (m_column == 0) {
                makeRoom(h);
                m_columnRowHeight = h;
            }
            accumulate(cb);
            place(cb, m_left + m_column * (colWidth + b.columnGap), m_y, h);
            m_columnRowHeight = qMax(m_columnRowHeight, h);
            if (++m_column >= b.columns)
                flushColumns();
            return;
        }
        // Ends an open row of columns, so that this band starts below it and not beside its last
        // entry.
        flushColumns();
        const double h = bandHeight(cb);
        makeRoom(h);
        if (data)
            accumulate(cb);
        place(cb, m_left, m_y, h);
        m_y += h;
    }

    // ---- loops

    void runMaster()
    {
        const int srcIndex = m_master->source;
        Source *src = srcIndex >= 0 ? &m_sources[srcIndex] : nullptr;
        // A master band without a dataset is printed once, as if it had a single row.
        const int rows = src ? int(src->order.size()) : 1;
        if (m_masterHeader) {
            printBand(*m_masterHeader);
            // The header joins the repeat list after it has been printed. If it were there
            // earlier, a page break caused by the header itself would print it twice.
            if (m_masterHeader->band->repeatOnEveryPage)
                m_repeat.push_back(m_masterHeader);
        }
        const int levels = int(m_groupHeaders.size());
        for (int i = 0; i < rows; ++i) {
            if (src) {
                src->row = src->order[i];
                src->line = i + 1;
            }
            if (m_master->band->startNewPage && i > 0)
                newPage();
            // Holds the outermost group level whose value differs from the open group; levels
            // means no change. With region and customer, a new customer gives 1 and a new region
            // gives 0, which also reopens the customer group even if its value is the same. The
            // first row opens them all.
            int changed = levels;
            std::vector<QVariant> values(levels);
            for (int g = 0; g < levels; ++g) {
                const CompiledBand *saved = m_band;
                m_band = m_groupHeaders[g];
                values[g] = m_groupHeaders[g]->condition->evaluate(*this);
                m_band = saved;
                // Group values are compared as text, so two values that read the same belong to
                // one group.
                if (changed == levels && (i == 0 || toText(values[g]) != toText(m_groupHeaders[g]->groupValue)))
                    changed = g;
            }
            if (i > 0 && changed < levels) {
                // The footers of the groups that end, innermost first, still on the previous row.
                if (src)
                    src->row = src->order[i - 1];
                closeGroups(changed);
                if (src)
                    src->row = src->order[i];
            }
            // Groups open from the outside in, and a level's totals are cleared before its header
            // is printed.
            for (int g = changed; g < levels; ++g) {
                m_groupHeaders[g]->groupValue = values[g];
                resetAggregates(ResetAt::Group, g);
                printBand(*m_groupHeaders[g]);
                if (m_groupHeaders[g]->band->repeatOnEveryPage)
                    m_repeat.push_back(m_groupHeaders[g]);
            }
            printBand(*m_master, true);
            if (m_detail)
                runDetail();
        }
        // Closes what the last row left open. Without rows no group was opened, so there is
        // nothing to close.
        if (rows > 0)
            closeGroups(0);
        // The master header stops repeating before the footer is printed, so a footer that moves
        // to a new page does not bring the header along.
        if (!m_repeat.empty() && m_repeat.front() == m_masterHeader)
            m_repeat.clear();
        if (m_masterFooter)
            printBand(*m_masterFooter);
    }

    void closeGroups(int fromLevel)
    {
        const int levels = int(m_groupHeaders.size());
        for (int g = levels - 1; g >= fromLevel; --g) {
            // A group header leaves the repeat list before a footer is printed, so a page break at
            // that point does not repeat the header of a group that has ended.
            const auto it = std::find(m_repeat.begin(), m_repeat.end(), m_groupHeaders[g]);
            if (it != m_repeat.end())
                m_repeat.erase(it);
            const int footer = levels - 1 - g;
            if (footer >= 0 && footer < int(m_groupFooters.size()))
                printBand(*m_groupFooters[footer]);
        }
    }

    void runDetail()
    {
        Source *src = m_detail->source >= 0 ? &m_sources[m_detail->source] : nullptr;
        // Without a link the detail prints its whole dataset, again for each master row if there
        // is a master. With a link the list is replaced by the rows that match the current master
        // row.
        const std::vector<int> *rows = src ? &src->order : nullptr;
        std::vector<int> linked;
        if (src && !m_detail->linkMaster.isEmpty()) {
            QString key;
            for (const QString &f : m_detail->linkMaster) {
                const Source &m = m_sources[m_master->source];
                key += toText(m.ds->value(m.row, m.ds->fieldIndex(f))) + QChar(0x1F);
            }
            linked = m_detail->linkIndex.value(key);
            rows = &linked;
        }
        const int count = rows ? int(rows->size()) : 1;
        // Detail totals are cleared even when no rows match. In that case neither the detail
        // header nor the footer is printed.
        resetAggregates(ResetAt::Detail);
        if (count == 0)
            return;
        if (m_detailHeader) {
            printBand(*m_detailHeader);
            if (m_detailHeader->band->repeatOnEveryPage)
                m_repeat.push_back(m_detailHeader);
        }
        for (int i = 0; i < count; ++i) {
            if (src) {
                src->row = (*rows)[i];
                src->line = i + 1;
            }
            printBand(*m_detail, true);
        }
        // The detail header was added last and nothing stays behind it on the list, so it is found
        // at the end and can be popped without a search.
        if (!m_repeat.empty() && m_repeat.back() == m_detailHeader)
            m_repeat.pop_back();
        if (m_detailFooter)
            printBand(*m_detailFooter);
    }

    // Kept alive for the renderer's lifetime, because compiled bands, objects and items hold plain
    // pointers into it.
    std::shared_ptr<const ReportTemplate> m_t;
    std::vector<Source> m_sources;
    QHash<QString, QString> m_varText;
    QHash<QString, std::shared_ptr<Expression>> m_varExpr;
    int m_varDepth = 0;

    // Must not grow after compile(), since the pointers below refer to its elements.
    std::vector<CompiledBand> m_bands;
    CompiledBand *m_title = nullptr, *m_pageHeader = nullptr, *m_pageFooter = nullptr, *m_summary = nullptr;
    CompiledBand *m_masterHeader = nullptr, *m_master = nullptr, *m_masterFooter = nullptr;
    CompiledBand *m_detailHeader = nullptr, *m_detail = nullptr, *m_detailFooter = nullptr;
    std::vector<CompiledBand *> m_groupHeaders, m_groupFooters;
    // Headers to print again at the top of new pages, outermost first: master header, open groups,
    // detail header.
    std::vector<const CompiledBand *> m_repeat;
    std::vector<Aggregate> m_aggs;
    QHash<const ExprNode *, int> m_aggIndex;

    // The band being measured, placed or fed with a row, or null outside of these. Methods that
    // change it restore the previous value when they finish.
    const CompiledBand *m_band = nullptr;
    std::vector<RenderedPage> m_pages;
    double m_left = 0, m_areaWidth = 0, m_areaBottom = 0, m_limit = 0, m_y = 0, m_contentTop = 0;
    // The next free column; 0 means that no row of columns is open.
    int m_column = 0;
    double m_columnRowHeight = 0;
};

} // namespace

RenderedReport render(const ReportTemplate &tmpl, const std::vector<DataSource> &sources,
                      const QHash<QString, QString> &variables)
{
    // The copy separates the result from the caller's template, which may be edited while the
    // report is still being shown.
    auto copy = std::make_shared<const ReportTemplate>(tmpl);
    Renderer r(copy, sources, variables);
    return r.run();
}

} // namespace tavro::report
