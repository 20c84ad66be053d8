/*
 * Presents a Dataset to Qt views as a table and carries their edits back into it. Drawing runs
 * from data() through rawValue, which maps a grid column to a dataset field, to displayText and
 * formatNumber. An edit runs the other way: setData converts the editor's text by the field's
 * type, moves the dataset to the row and writes. Row count and field numbers are cached by
 * resolveFields, so a change in rows or columns has to reach it between the matching begin and end
 * calls of the Qt model. The dataset's notices arrive in observer methods, which turn them into
 * model signals.
 */
#include "tavro/widgets/datagrid.h"

#include "tavro/platform/dberror.h"
#include "tavro/platform/numbertext.h"
#include "tavro/widgets/messages.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace tavro {

namespace {

bool isNumericType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(int id)
{
    return isNumericType(id) && id != QMetaType::Double && id != QMetaType::Float;
}

bool isDateType(int id)
{
    return id == QMetaType::QDateTime || id == QMetaType::QDate;
}

QString numberText(double v)
{
    return numberToText(v);
}

// Typed numbers in the C notation or the system's own.
bool parseNumber(const QString &text, double *out)
{
    const std::optional<double> n = numberFromText(text, {.systemLocale = true});
    if (n)
        *out = *n;
    return n.has_value();
}

QString dateTimeText(const QDateTime &dt)
{
    // Midnight counts as "no time given": 2024-03-05 00:00:00 shows as 2024-03-05, while one
    // second later shows in full.
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Converts an editor's text to what the field holds. False when the text is no value of the
// field's type (the edit is refused and the cell keeps its value).
bool convertForField(const QVariant &in, int typeId, QVariant *out)
{
    // Values that are not text pass through as they come, without a check against typeId.
    if (in.typeId() != QMetaType::QString) {
        *out = in;
        return true;
    }
    // Text fields receive this untrimmed text; the trimmed copy serves numbers, dates and
    // booleans.
    const QString text = in.toString();
    const QString t = text.trimmed();
    if (isNumericType(typeId)) {
        // An emptied cell means null, not zero.
        if (t.isEmpty()) {
            *out = QVariant();
            return true;
        }
        double d = 0;
        // "NaN", "inf" and overflowing texts are no figure any column can hold.
        if (!parseNumber(t, &d) || !std::isfinite(d))
            return false;
        if (isIntegerType(typeId)) {
            // "3.0" is taken as 3, "3.5" is refused. The bound 9.0e15 lies just below 2^53 (about
            // 9.007e15), so the double still holds the whole number exactly and the cast to
            // qlonglong cannot overflow.
            if (d != std::floor(d) || std::fabs(d) > 9.0e15)
                return false;
            *out = QVariant(qlonglong(d));
        } else {
            *out = QVariant(d);
        }
        return true;
    }
    if (isDateType(typeId)) {
        if (t.isEmpty()) {
            *out = QVariant();
            return true;
        }
        // A format has to match the whole text, so "2024-03-05 10:30" fails the first and is read
        // by the second. For a QDate field its time is then dropped.
        for (const char *fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
            if (dt.isValid()) {
                *out = typeId == QMetaType::QDate ? QVariant(dt.date()) : QVariant(dt);
                return true;
            }
        }
        return false;
    }
    if (typeId == QMetaType::Bool) {
        if (t.isEmpty()) {
            *out = QVariant();
            return true;
        }
        // Case does not matter, but words outside these two lists, such as "yes", are refused.
        const QString l = t.toLower();
        if (l == QLatin1String("1") || l == QLatin1String("true") || l == QLatin1String("t") || l == QLatin1String("y"))
            *out = true;
        else if (l == QLatin1String("0") || l == QLatin1String("false") || l == QLatin1String("f") || l == QLatin1String("n"))
            *out = false;
        else
            return false;
        return true;
    }
    *out = text;
    return true;
}

} // namespace

// Cuts the chosen section into prefix, digit pattern and suffix, rounds the absolute value to the
// pattern's decimals and puts the pieces together again. With "#,##0.00", -1234.5 gives the digits
// 1234.50, then 1,234.50 and finally -1,234.50.
QString formatNumber(double value, const QString &format)
{
    if (format.isEmpty())
        return numberText(value);
    // Sections: positive;negative;zero.
    const QStringList sections = format.split(QLatin1Char(';'));
    QString f = sections.at(0);
    bool sign = value < 0;
    // A negative section brings its own sign or brackets, so the automatic minus is switched off.
    // With "0.0;(0.0)", -2.5 becomes (2.5).
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        f = sections.at(1);
        sign = false;
    }
    // A section without 0 or # is literal text and replaces the number altogether.
    if (!f.contains(QLatin1Char('0')) && !f.contains(QLatin1Char('#')))
        return f;
    qsizetype start = -1, end = -1;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        // The pattern starts at the first 0, #, point or comma and ends at the last 0 or #. What
        // lies outside is copied unchanged: "0.0 kg" has the suffix " kg".
        if (start < 0 && (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')))
            start = i;
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            end = i;
    }
    const QString prefix = f.left(start);
    const QString suffix = f.mid(end + 1);
    const QString core = f.mid(start, end - start + 1);
    const qsizetype dot = core.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString decPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool grouping = intPart.contains(QLatin1Char(','));
    // Zeros after the point are decimals that must show, # marks ones that may. "0.0##" means at
    // least one and at most three.
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPart.count(QLatin1Char('#')));

    const QString digits = roundedNumberText(std::fabs(value), maxDec);
    const qsizetype p = digits.indexOf(QLatin1Char('.'));
    QString ip = p < 0 ? digits : digits.left(p);
    QString dp = p < 0 ? QString() : digits.mid(p + 1);
    // Drops optional decimals that are zero: with "0.0##", 2.500 becomes 2.5, and 2.000 stops at
    // 2.0.
    while (dp.size() > minDec && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    // Zero is judged on the rounded digits, so 0.001 under a two-decimal format also takes the
    // third section. The nested call passes that section alone, which has no third section of its
    // own, so it goes no deeper.
    if (sections.size() > 2 && !sections.at(2).isEmpty() && (ip + dp).count(QLatin1Char('0')) == (ip + dp).size())
        return sections.at(2).contains(QLatin1Char('0')) || sections.at(2).contains(QLatin1Char('#')) ? formatNumber(0, sections.at(2))
                                                                                                      : sections.at(2);
    // Without a 0 before the point the leading zero is left out: 0.5 with "#.##" shows as .5.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    // Works from the right so that earlier insertions do not shift later positions: 1234567
    // becomes 1234,567 and then 1,234,567. It must follow the zero padding, or padded digits would
    // go ungrouped.
    if (grouping)
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString result = ip;
    if (!dp.isEmpty())
        result += QLatin1Char('.') + dp;
    // A value that rounds to zero loses its minus, so -0.001 with "0.00" shows 0.00. Commas are
    // counted too, because a padded zero such as 0,000 contains them.
    const bool zero = (ip + dp).count(QLatin1Char('0')) + (ip.count(QLatin1Char(','))) == (ip + dp).size();
    return (sign && !zero ? QStringLiteral("-") : QString()) + prefix + result + suffix;
}

// Counts the 0 and # marks that directly follow the point in the first section: "#,##0.0#" gives 2
// and "0" gives 0. The result -1 means the section is literal text without digits.
int formatDecimals(const QString &format)
{
    const QString f = format.section(QLatin1Char(';'), 0, 0);
    if (!f.contains(QLatin1Char('0')) && !f.contains(QLatin1Char('#')))
        return -1;
    const qsizetype dot = f.indexOf(QLatin1Char('.'));
    int decimals = 0;
    for (qsizetype i = dot + 1; dot >= 0 && i < f.size() && (f.at(i) == QLatin1Char('0') || f.at(i) == QLatin1Char('#')); ++i)
        ++decimals;
    return decimals;
}

QString displayText(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Tested before the type, so a withheld value reaches neither the number formats nor the plain
    // text below.
    if (isWithheld(value))
        return withheldText();
    const int id = value.typeId();
    if (id == QMetaType::QDateTime)
        return dateTimeText(value.toDateTime());
    if (id == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (id == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (isNumericType(id)) {
        // Whole numbers without a format skip the conversion to double, which would lose digits
        // above 2^53: 9007199254740993 would end in 992.
        if (format.isEmpty() && isIntegerType(id))
            return value.toString();
        return formatNumber(value.toDouble(), format);
    }
    if (id == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    // Numbers stored as text follow the column's format too: "12.5" with "0.00" shows 12.50. Text
    // that is no number is shown unchanged.
    if (!format.isEmpty()) {
        double d = 0;
        if (parseNumber(value.toString(), &d))
            return formatNumber(d, format);
    }
    return value.toString();
}

// ============================================================================ DatasetModel

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

DatasetModel::~DatasetModel()
{
    // The dataset keeps a pointer to this observer, so it has to be withdrawn before the model
    // goes. After datasetDestroyed the pointer is null and nothing is left to withdraw.
    if (m_dataset)
        m_dataset->removeObserver(this);
}

void DatasetModel::setDataset(Dataset *dataset)
{
    if (dataset == m_dataset)
        return;
    beginResetModel();
    if (m_dataset)
        m_dataset->removeObserver(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->addObserver(this);
    // Done inside the reset because it replaces the cached row count and may rebuild the columns.
    // The signals follow endResetModel, so their handlers see the finished model.
    resolveFields();
    endResetModel();
    emit datasetRefreshed();
    emit datasetCurrentChanged(m_dataset ? m_dataset->recNo() : -1);
}

void DatasetModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list turns on automatic columns, built from the dataset's fields. A list with
    // entries turns them off.
    m_auto = columns.isEmpty();
    resolveFields();
    endResetModel();
}

// Compares number, names and order of the fields with the present columns. Without a dataset this
// holds just when there are no columns.
bool DatasetModel::sameAutoColumns() const
{
    const int n = m_dataset ? m_dataset->fieldCount() : 0;
    if (n != m_columns.size())
        return false;
    for (int i = 0; i < n; ++i)
        if (m_columns.at(i).fieldName != m_dataset->fieldName(i))
            return false;
    return true;
}

void DatasetModel::resolveFields()
{
    // The one place where m_rows, m_fields and m_numeric are set, so they stay in step with
    // m_columns and the dataset.
    m_rows = m_dataset ? m_dataset->rowCount() : 0;
    // Automatic columns that still match are left alone, so formats and read-only marks set on
    // them survive a refresh.
    if (m_auto && !sameAutoColumns()) {
        m_columns.clear();
        const int n = m_dataset ? m_dataset->fieldCount() : 0;
        for (int i = 0; i < n; ++i) {
            GridColumn c;
            c.fieldName = c.title = m_dataset->fieldName(i);
            m_columns.append(c);
        }
    }
    m_fields.resize(m_columns.size());
    m_numeric.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        // A column whose field is not found gets -1: it stays in the grid but shows no values and
        // cannot be edited.
        const int f = m_dataset ? m_dataset->fieldIndex(m_columns.at(i).fieldName) : -1;
        m_fields[i] = f;
        m_numeric[i] = f >= 0 && isNumericType(m_dataset->fieldType(f).id());
    }
}

int DatasetModel::fieldOf(int column) const
{
    // A column out of range gives -1 as well, so callers have a single "no field" case to test.
    return m_fields.value(column, -1);
}

int DatasetModel::columnOfField(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DatasetModel::setColumnReadOnly(int column, bool on)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].readOnly = on;
}

void DatasetModel::setColumnFormat(int column, const QString &format)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].displayFormat = format;
    // With no rows, m_rows - 1 would give an invalid index, so nothing is announced.
    if (m_rows > 0)
        emit dataChanged(index(0, column), index(m_rows - 1, column), {Qt::DisplayRole});
}

void DatasetModel::setReadOnly(bool on)
{
    m_readOnly = on;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // Answers from the cache, not from the dataset, so that views see the count change just
    // between the begin and end calls. A valid parent has no children, since this is a table and
    // not a tree.
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool DatasetModel::numericColumn(int column, const QVariant &v) const
{
    // Fields without a declared numeric type can still hold numbers, so the value's own type
    // counts too.
    return m_numeric.value(column) || isNumericType(v.typeId());
}

QVariant DatasetModel::rawValue(int row, int column) const
{
    const int f = fieldOf(column);
    if (!m_dataset || f < 0 || row < 0 || row >= m_rows)
        return QVariant();
    return m_dataset->value(row, f);
}

// setData compares the editor's text with this result to recognise an unchanged cell, so a change
// here also changes what counts as an edit.
QString DatasetModel::editText(int row, int column) const
{
    // The value without the column's display format, so that editing keeps every digit; a
    // format that is a literal text (a masked price) hides the value from the editor as well.
    const QString &format = column >= 0 && column < m_columns.size() ? m_columns.at(column).displayFormat : QString();
    if (!format.isEmpty() && !format.contains(QLatin1Char('0')) && !format.contains(QLatin1Char('#')))
        return format;
    return displayText(rawValue(row, column));
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset)
        return QVariant();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // A cell shows at most a column's share of the grid: a longer text is measured and drawn
        // only so far (a 100,000-character value would cost seconds at every paint).
        QString text = displayText(rawValue(index.row(), col), m_columns.at(col).displayFormat);
        if (text.size() > kShownTextLength)
            text = text.left(kShownTextLength) + QChar(0x2026);
        return text;
    }
    // The tooltip carries the whole text, including what the cell cuts off.
    case Qt::ToolTipRole:
        return displayText(rawValue(index.row(), col), m_columns.at(col).displayFormat);
    case Qt::EditRole:
        return editText(index.row(), col);
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_columns.at(col).alignment;
        // An alignment set on the column wins; a zero value means none was set, and then numbers
        // go right and the rest left.
        if (a)
            return QVariant::fromValue(a);
        const bool right = numericColumn(col, rawValue(index.row(), col));
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (!m_rowColor)
            return QVariant();
        // The callback runs for background and foreground separately, cell by cell while painting,
        // so it should be cheap. An invalid colour leaves the view's own colours in place.
        const QColor c = m_rowColor(*m_dataset, index.row());
        if (!c.isValid())
            return QVariant();
        // Black text goes with a coloured row whatever the palette's text colour is.
        return role == Qt::BackgroundRole ? c : QColor(Qt::black);
    }
    default:
        return QVariant();
    }
}

void DatasetModel::setRowColor(RowColor color)
{
    m_rowColor = std::move(color);
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString::number(section + 1);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant();
    }
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole) {
        QString t = m_columns.at(section).title;
        // Line ends are unified first; then "|" in a title also breaks the line, so "Weight|kg"
        // takes two.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('|'), QLatin1Char('\n'));
        return t;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Grid, column and field must all permit editing. setData asks these same flags, so the rule
    // also holds for calls that do not come from an editor.
    if (!m_readOnly && !m_columns.at(index.column()).readOnly && fieldOf(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// Returns true when the value was written, held back, or unchanged, and false when it was refused
// or writing failed.
bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !m_dataset || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (m_holding) {
        // There is room for one held edit, and a later one replaces it. The persistent index
        // follows its row if rows are inserted or removed before applyHeldEdit runs.
        m_held = {QPersistentModelIndex(index), value};
        return true;
    }
    const int row = index.row();
    const int f = fieldOf(index.column());
    if (value.typeId() == QMetaType::QString && value.toString() == editText(row, index.column()))
        return true;  // editor closed without a change: no edit, no handler
    QVariant v;
    int type = m_dataset->fieldType(f).id();
    // Numeric, date and boolean fields go by their declared type. For others an existing number or
    // date decides, so a cell holding 5 refuses "abc", while an empty one takes it as text.
    if (!isNumericType(type) && !isDateType(type) && type != QMetaType::Bool) {
        // Fields without a declared type take the type of the value they hold.
        const int held = m_dataset->value(row, f).typeId();
        if (isNumericType(held) || isDateType(held))
            type = held;
    }
    if (!convertForField(value, type, &v)) {
        // Refused, not turned into something else: the cell keeps its value and the user is told.
        const QString title = index.column() < m_columns.size() && !m_columns.at(index.column()).title.isEmpty()
                                  ? m_columns.at(index.column()).title
                                  : m_dataset->fieldName(f);
        ShowHintBox(QStringLiteral("%1：“%2”不是有效的%3！")
                        .arg(title, value.toString().trimmed(),
                             isDateType(type) ? QStringLiteral("日期") : QStringLiteral("数值")));
        return false;
    }
    // Runs on the converted value, so the check sees a real number beside the text as typed. An
    // emptied cell is null, not numeric, and skips it. A non-empty answer is the reason shown to
    // the user.
    if (m_valueCheck && isNumericType(v.typeId()) && index.column() < m_columns.size()) {
        const QString typed = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString::number(v.toDouble(), 'g', 15);
        const QString refused = m_valueCheck(m_columns.at(index.column()), v.toDouble(), typed);
        if (!refused.isEmpty()) {
            ShowHintBox(refused);
            return false;
        }
    }
    try {
        // setValue takes no row and writes to the current record, so the dataset has to stand on
        // the edited row first.
        if (m_dataset->recNo() != row && !m_dataset->moveTo(row))
            return false;
        m_dataset->setValue(m_dataset->fieldName(f), v);
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
        return false;
    }
    return true;
}

bool DatasetModel::applyHeldEdit()
{
    // The held edit is taken out before it is applied, so a nested call finds nothing to do.
    // m_holding has to be off by now, or setData would merely hold the edit again.
    const HeldEdit held = std::exchange(m_held, {});
    // The index turns invalid when its row has been removed; the edit is then dropped and counts
    // as done.
    if (!held.index.isValid() || !m_dataset)
        return true;
    // The edit belongs to its own row: when the user has moved on meanwhile, the dataset goes
    // back to where the user went once the edit is written.
    const int now = m_dataset->recNo();
    const bool ok = setData(held.index, held.value, Qt::EditRole);
    // With the edit in row 2 and the user in row 5, setData moves to 2 and this goes back to 5.
    // Writing can run handlers that drop the dataset or shorten it, hence the renewed checks.
    if (m_dataset && now >= 0 && now != held.index.row() && now < m_dataset->rowCount() && m_dataset->recNo() != now) {
        try {
            m_dataset->moveTo(now);
        } catch (const DbError &e) {
            ShowErrorBox(e.text());
        }
    }
    return ok;
}

// ---- dataset notices

void DatasetModel::datasetReset()
{
    // Automatic columns whose fields have changed need a full reset, since the column structure
    // itself is different.
    if (m_auto && !sameAutoColumns()) {
        beginResetModel();
        resolveFields();
        endResetModel();
    } else {
        // Columns stay, so the views keep their widths, order and markers; only the rows follow.
        const int before = m_rows;
        const int after = m_dataset ? m_dataset->rowCount() : 0;
        if (after < before) {
            // Rows are taken off or added at the end, whichever records really changed: from 10 to
            // 7, rows 7 to 9 go. resolveFields sits between the two calls because it changes what
            // rowCount returns.
            beginRemoveRows(QModelIndex(), after, before - 1);
            resolveFields();
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows(QModelIndex(), before, after - 1);
            resolveFields();
            endInsertRows();
        } else {
            resolveFields();
        }
        // Since the row changes above are counted and not matched to records, the cells that
        // remain may hold other values and are all announced as changed.
        if (m_rows > 0 && !m_columns.isEmpty())
            emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    }
    emit datasetRefreshed();
    emit datasetCurrentChanged(m_dataset ? m_dataset->recNo() : -1);
}

void DatasetModel::rowChanged(int row)
{
    // Rows beyond the cached count are unknown to the views and are ignored.
    if (row >= 0 && row < m_rows && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DatasetModel::currentChanged(int row)
{
    emit datasetCurrentChanged(row);
}

// The view empties, and nothing else is told: handlers of the dataset's signals belong to its
// owner, which is being destroyed when its members go (a form's members die before its child
// grids), so they would read members already gone.
void DatasetModel::datasetDestroyed()
{
    beginResetModel();
    m_dataset = nullptr;
    // Without a dataset, automatic columns vanish and fixed ones stay with no field behind them.
    resolveFields();
    endResetModel();
}

} // namespace tavro
