#pragma once

// Reading a written worksheet back through freexl, for tests of the spreadsheet exports.

#include "tavro/test/datasets.h"

#include <freexl.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtEndian>

namespace tavro::test {

inline quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

inline QByteArray le16(quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char *>(&le), 2);
}

struct XlsRecord {
    quint16 type;
    QByteArray data;
    // The cell address of a cell record.
    int row() const { return u16(data, 0); }
    int col() const { return u16(data, 2); }
};

inline QList<XlsRecord> xlsRecords(const QByteArray &bytes)
{
    QList<XlsRecord> out;
    for (int at = 0; at + 4 <= bytes.size();) {
        const quint16 len = u16(bytes, at + 2);
        out.append({u16(bytes, at), bytes.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

// Cell values by row and column as freexl reads them (null where freexl has no cell).
using XlsCells = QList<QVariantList>;

// A sheet as freexl reads it: its dimensions and its cells.
struct XlsSheet {
    unsigned rows = 0;
    unsigned short cols = 0;
    XlsCells cells;
};

// The worksheet as freexl reads it: the written file itself, as the program's import reads it.
inline XlsSheet readXlsSheet(const QString &path)
{
    XlsSheet sheet;
    const QString copy = path;
    const void *handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(copy).constData(), &handle);
    if (rc != FREEXL_OK || !handle) {
        ADD_FAILURE() << "freexl_open failed: " << rc;
        if (handle)
            freexl_close(handle);
        return sheet;
    }
    EXPECT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    EXPECT_EQ(freexl_worksheet_dimensions(handle, &sheet.rows, &sheet.cols), FREEXL_OK);
    for (unsigned r = 0; r < sheet.rows; ++r) {
        QVariantList row;
        for (unsigned short c = 0; c < sheet.cols; ++c) {
            FreeXL_CellValue v;
            EXPECT_EQ(freexl_get_cell_value(handle, r, c, &v), FREEXL_OK);
            switch (v.type) {
            case FREEXL_CELL_INT:
                row << QVariant(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                row << QVariant(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                row << QVariant(QString::fromUtf8(v.value.text_value));
                break;
            default:
                row << QVariant();
            }
        }
        sheet.cells << row;
    }
    freexl_close(handle);
    return sheet;
}

inline XlsCells readXlsBack(const QString &path)
{
    return readXlsSheet(path).cells;
}

} // namespace tavro::test
