/*
 * Builds datasets, bands and report objects for tests with one call each, and gives paths inside
 * the tests' scratch folder.
 */
#include "reportfixture.h"

#include <QDir>

namespace tavro::report::test {

// Fields are added before any row so that setValue can find them by name. Values pair up by
// position: with three fields, a row of two leaves the third unset, and a fourth value would be
// ignored.
Dataset makeDataset(const QStringList &fields, const QList<QVariantList> &rows)
{
    Dataset ds;
    for (const QString &f : fields)
        ds.addField(f);
    for (const QVariantList &row : rows) {
        ds.append();
        for (int i = 0; i < fields.size() && i < row.size(); ++i)
            ds.setValue(fields[i], row[i]);
        ds.post();
    }
    ds.mergeChanges();
    return ds;
}

ReportObject makeObject(ObjectKind kind, const QString &text, double x, double y, double width, double height)
{
    ReportObject o;
    o.kind = kind;
    o.text = text;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    return o;
}

// Places the text at the top of its band, with y fixed at 0.
ReportObject textObject(const QString &text, double x, double width, double height)
{
    return makeObject(ObjectKind::Text, text, x, 0, width, height);
}

Band band(BandKind kind, std::vector<ReportObject> objects, const QString &dataset, double height)
{
    Band b;
    b.kind = kind;
    b.objects = std::move(objects);
    b.dataset = dataset;
    b.height = height;
    return b;
}

QString scratchFile(const QString &name)
{
    return QDir(tavro::test::scratchFolder()).filePath(name);
}

} // namespace tavro::report::test
