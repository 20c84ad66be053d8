#pragma once

// Small builders for tests: datasets from literal rows, files read whole.

#include "tavro/platform/dataset.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QVariantList>

namespace tavro::test {

// The whole file, or empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A dataset of the given fields and rows (missing values are null), positioned on the first row.
// Merged, its rows count as read from the database rather than as pending inserts.
inline Dataset datasetOf(const QStringList &fields, const QList<QVariantList> &rows, bool merged = false)
{
    Dataset ds;
    for (const QString &f : fields)
        ds.addField(f);
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < fields.size(); ++i)
            ds.setValue(fields.at(i), r.value(i));
        ds.post();
    }
    if (merged)
        ds.mergeChanges();
    ds.first();
    return ds;
}

} // namespace tavro::test
