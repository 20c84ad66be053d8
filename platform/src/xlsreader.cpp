/*
 * Reads Excel workbooks through freexl: one function lists the sheet names, one copies a sheet
 * into rows of variants, and one turns a cell into text. The two that take a path open the file
 * anew on each call, and Workbook closes it on return or throw. What they return are copies that
 * outlive the workbook.
 */
#include "tavro/platform/xlsreader.h"

#include "tavro/platform/dberror.h"

#include <QFile>
#include <freexl.h>
#include <cmath>

namespace tavro {

namespace {

// Owns an open workbook; freexl keeps the whole file in memory until closed.
class Workbook {
public:
    explicit Workbook(const QString &path)
    {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            // A constructor that throws gets no destructor call, so a handle left by the failed
            // open is released here.
            close();
            throw DbError(QStringLiteral("无法读取Excel文件：%1").arg(path), DbError::Kind::General,
                          QStringLiteral("freexl error %1").arg(rc));
        }
    }
    ~Workbook() { close(); }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    const void *handle() const { return m_handle; }

    QStringList sheetNames() const
    {
        unsigned count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return {};
        QStringList names;
        for (unsigned i = 0; i < count; ++i) {
            const char *name = nullptr;
            // A name that cannot be read still takes its place as an empty string, so positions in
            // the list match freexl's sheet numbers.
            names << (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) == FREEXL_OK && name
                          ? QString::fromUtf8(name)
                          : QString());
        }
        return names;
    }

private:
    void close()
    {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
    }
    const void *m_handle = nullptr;
};

QVariant cellValue(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QVariant(static_cast<qint64>(v.value.int_value));
    case FREEXL_CELL_DOUBLE:
        return QVariant(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // Dates and times arrive as text and stay text. The string is copied because freexl's
        // memory goes with the workbook.
        return v.value.text_value ? QVariant(QString::fromUtf8(v.value.text_value)) : QVariant();
    default:
        return {};
    }
}

} // namespace

QStringList XlsSheetNames(const QString &path)
{
    return Workbook(path).sheetNames();
}

XlsTable ReadXlsSheet(const QString &path, int index)
{
    Workbook book(path);
    const QStringList names = book.sheetNames();
    // The index counts from 0 and the message from 1. A workbook whose sheet count cannot be read
    // gives an empty list and also ends here.
    if (index < 0 || index >= names.size())
        throw DbError(QStringLiteral("Excel文件中没有第%1个工作表：%2").arg(index + 1).arg(path));
    XlsTable table;
    table.sheetName = names.at(index);
    unsigned rows = 0;
    unsigned short cols = 0;
    // The size and cell calls work on the active sheet, so it has to be selected first.
    if (freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(book.handle(), &rows, &cols) != FREEXL_OK)
        throw DbError(QStringLiteral("无法读取Excel文件：%1").arg(path));
    table.rows.reserve(static_cast<qsizetype>(rows));
    for (unsigned r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            // An unreadable cell becomes an invalid variant, which keeps later cells in their
            // columns.
            row << (freexl_get_cell_value(book.handle(), r, c, &v) == FREEXL_OK ? cellValue(v) : QVariant());
        }
        table.rows << row;
    }
    return table;
}

QString XlsCellText(const QVariant &cell)
{
    if (cell.typeId() == QMetaType::Double) {
        const double d = cell.toDouble();
        // Whole numbers such as long barcodes stored as numbers: all digits, no exponent. The range
        // is checked first: a double beyond qint64 does not convert.
        if (qAbs(d) < 1e15 && d == std::trunc(d))
            return QString::number(static_cast<qint64>(d));
        // 15 digits hide binary rounding: the sum of 0.1 and 0.2 shows as 0.3.
        return QString::number(d, 'g', 15);
    }
    return cell.toString().trimmed();
}

} // namespace tavro
