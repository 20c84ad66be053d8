#pragma once

#include "tavro/platform/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class QAbstractItemDelegate;
class QMenu;
class QScrollBar;
class QTableView;

namespace tavro {

class GridView;
class GridFooter;
class GridHeader;

// What a column shows in the footer row.
enum class FooterKind {
    None,
    Text,   // a fixed text ("合计")
    Sum,    // sum of the column's values over the visible rows
    Count,  // number of visible rows
    Avg,    // sum divided by the number of non-null values
};

// One grid column. Columns come from the module's column settings (XTSqlField) or from the
// form's code; a grid without columns shows every field of its dataset.
struct GridColumn {
    QString fieldName;
    QString title;               // "|" or line breaks start a new title line
    int width = 90;
    bool visible = true;
    bool readOnly = false;
    int tag = 0;                 // SerialNo of the XTSqlField row the column was built from; 0 none
    bool fixed = false;          // FixFlag: not offered in the column editor
    bool key = false;            // KeyFlag: the key field of the module's main table
    QString displayFormat;       // numbers: "0.###", "#,##0.00"; a format without 0 or # shows as it is
    Qt::Alignment alignment;     // empty: numbers right, everything else left
    bool whole = false;          // fitted to the grid's width: never narrower than its longest text
};

struct GridSortMarker {
    QString field;
    bool descending = false;
    bool operator==(const GridSortMarker &o) const = default;
};

// Text of a number by a format picture: 0 a digit always shown, # a digit shown when there is
// one, "," groups thousands, "." the decimal point, other characters as they stand; sections
// "positive;negative;zero". A picture without 0 or # is shown as it is (the masked "******").
QString formatNumber(double value, const QString &format);
// The most decimals the picture's first section shows; -1 when it shows no number (empty, or a
// text such as the masked "******").
int formatDecimals(const QString &format);
// Cell text of a value: dates as yyyy-MM-dd[ HH:mm:ss], numbers without trailing zeros or by format.
QString displayText(const QVariant &value, const QString &format = {});

// Adapts a Dataset to Qt's item views. Rows are never copied: data() reads the dataset's visible
// rows directly, so any dataset size costs the view nothing until rows are painted. Edits go
// through Dataset::setValue on the dataset's current row (field handlers fire); the row is posted
// when the dataset moves to another row.
class DatasetModel : public QAbstractTableModel, public DatasetObserver {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset *dataset);  // not owned; nullptr detaches
    Dataset *dataset() const { return m_dataset; }

    // Empty: one column per dataset field, titled with the field name.
    void setColumns(const QVector<GridColumn> &columns);
    // Longest text a cell shows (more than its widest column holds); the tooltip has the whole.
    static constexpr int kShownTextLength = 500;
    const QVector<GridColumn> &columns() const { return m_columns; }
    bool autoColumns() const { return m_auto; }
    int fieldOf(int column) const;                 // dataset field of a column, -1 when absent
    int columnOfField(const QString &field) const; // -1 when no column shows the field
    void setColumnReadOnly(int column, bool on);
    void setColumnFormat(int column, const QString &format);

    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    // Background of a row by its dataset row (an invalid colour: the view's own); empty: none.
    // Coloured rows are written in black.
    using RowColor = std::function<QColor(const Dataset &dataset, int row)>;
    void setRowColor(RowColor color);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // A number typed into a column is also refused when this says why (empty: accepted); typed is
    // the text as typed (its places), or the number's own text when a number was set.
    using ValueCheck = std::function<QString(const GridColumn &column, double value, const QString &typed)>;
    void setValueCheck(ValueCheck check) { m_valueCheck = std::move(check); }

    // While held, an edit is kept instead of written: an editor's commit must not open a message
    // box or a picker (the editor would be closed and deleted under its own feet). The view writes
    // the kept edit once the editor has closed; false when it was refused.
    void holdEdits(bool on) { m_holding = on; }
    bool hasHeldEdit() const { return m_held.index.isValid(); }
    bool applyHeldEdit();

    // The value as the dataset holds it and the editor text of a cell.
    QVariant rawValue(int row, int column) const;
    QString editText(int row, int column) const;

signals:
    void datasetCurrentChanged(int row);
    // The dataset was reset (filter, sort, rows, structure), after the model has followed.
    void datasetRefreshed();

protected:
    void datasetReset() override;
    void rowChanged(int row) override;
    void currentChanged(int row) override;
    void datasetDestroyed() override;

private:
    void resolveFields();
    bool sameAutoColumns() const;
    bool numericColumn(int column, const QVariant &v) const;

    Dataset *m_dataset = nullptr;
    int m_rows = 0;               // rows the views know of
    QVector<GridColumn> m_columns;
    QVector<int> m_fields;        // column -> dataset field
    QVector<bool> m_numeric;      // column's field declared numeric
    bool m_auto = true;
    bool m_readOnly = false;
    RowColor m_rowColor;
    ValueCheck m_valueCheck;
    bool m_holding = false;
    struct HeldEdit {
        QPersistentModelIndex index;
        QVariant value;
    } m_held;
};

// The back office's data grid over a Dataset: a table view with a row-number column ("序号"),
// column titles of several lines, sort markers on several columns (click a title to sort by it,
// Ctrl+click to add a column or turn its direction; Ctrl+click on a descending marker removes it),
// fixed columns on the left that stay while the rest scrolls, and a footer row with a text, sum,
// count or average per column. A column is at least as wide as the texts of its cells (of the first
// rows) each time the rows are read. The dataset is not owned and may be replaced at any time.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;
    DatasetModel *model() const { return m_model; }
    QTableView *view() const;        // the main view
    bool isEditing() const;  // a cell editor is open (in the main or the fixed view)
    // Ends the open cell edit now, as leaving the cell does: the editor's text is written into the
    // dataset (its field handlers run) and the editor closes; an edit kept from an editor that has
    // already closed is written too. False when the text was refused: its message has been shown
    // and the cell keeps its value.
    bool endEdit();
    QTableView *frozenView() const;  // the view of the fixed columns, laid over the main view

    // ---- columns (indexes are the order given to setColumns; the user may move them)
    void setColumns(const QVector<GridColumn> &columns);
    void clearColumns();             // back to one column per dataset field
    // Columns with their current width and visibility, in the given order / in display order.
    QVector<GridColumn> columns() const;
    QVector<GridColumn> columnsInDisplayOrder() const;
    int columnCount() const;
    int columnIndex(const QString &field) const;   // -1 when absent
    int displayPosition(int column) const;
    void moveColumn(int column, int toPosition);
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // Columns narrowed, none below its title, while the grid has not the room for their widths,
    // so every column shows without a scroll (a till's lines on a small screen); their own
    // widths again when it has. A cell's text longer than its column is elided. Off by default.
    void setFitColumnsToWidth(bool on);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnReadOnly(const QString &field, bool readOnly);
    void setColumnFormat(const QString &field, const QString &format);
    // Delegate for a column in both views (edit buttons, pickers); not owned.
    void setColumnDelegate(int column, QAbstractItemDelegate *delegate);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // The widest a column grows to its cells' texts: a share of the grid, never below the minimum.
    int widestContentColumn() const;
    static constexpr int kMinWidestColumn = 240;
    // Background of every row by its dataset row; see DatasetModel::setRowColor.
    void setRowColor(DatasetModel::RowColor color);
    void setRowSelect(bool on);      // whole rows are selected and highlighted
    void setRowNumbersVisible(bool on);
    bool rowNumbersVisible() const;
    static QString rowNumberTitle();  // "序号"
    // Colour of the title row, the row numbers and the corner (the forms' header colour).
    void setTitleColor(const QColor &color);

    // ---- fixed columns: the first n visible columns in display order
    void setFrozenColumns(int n);
    int frozenColumns() const { return m_frozen; }

    // ---- footer
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setFooter(const QString &field, FooterKind kind, const QString &text = {});
    void clearFooters();
    // The forms' footer list: the first field shows "合计", every further one its sum. An empty
    // list hides the footer row.
    void setFooterSums(const QStringList &fields);
    // The footer value of a field: a double for sums and averages, an int for counts, the text
    // for texts; invalid when the field has no footer.
    QVariant footerValue(const QString &field) const;
    QString footerText(int column) const;  // as shown

    // ---- sort markers
    QVector<GridSortMarker> sortMarkers() const { return m_markers; }
    void setSortMarkers(const QVector<GridSortMarker> &markers);
    // "Field1 ASC,Field2 DESC" in marking order; empty without markers.
    QString sortText() const;
    int sortMarkerIndex(int column) const;  // position among the markers, -1 when unmarked
    // When on (the default) a change of the markers sorts the dataset with sortText(), and the
    // markers follow the dataset's sort. Forms with their own sorting switch it off and handle
    // sortMarkingChanged().
    void setAutoSort(bool on);
    bool autoSort() const { return m_autoSort; }
    // What a click on a column title does (Ctrl adds or turns a marker).
    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Shown on a right click anywhere in the grid; not owned.
    void setPopupMenu(QMenu *menu);

signals:
    void sortMarkingChanged();
    void titleClicked(int column, Qt::KeyboardModifiers modifiers);
    void cellDoubleClicked(int row, int column);
    // A cell editor has closed and its edit (if any) has been written or refused; the editor is
    // gone, so a handler may move the current cell.
    void editFinished(bool accepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class GridView;
    friend class GridFooter;
    friend class GridHeader;

    void viewGeometryChanged();
    void updateFrozen();
    void syncFrozenOrder();
    void syncScrollBar();
    void applyColumnState();
    // Widens every shown column that its cells' texts need more room than it has, up to
    // widestContentColumn(); a longer text is cut in its cell and shown whole in its tooltip.
    void widenColumnsToContent();
    void fitColumns();
    void followDataset(int row);
    void syncMarkersFromDataset();
    void markersChanged();
    void invalidateFooter();
    void widenColumnsToFooter();
    void finishEditLater();
    void computeFooter() const;
    int frozenRight() const;  // x of the right edge of the fixed columns in viewport coordinates
    bool isFrozenColumn(int column) const;

    struct FooterSpec {
        FooterKind kind = FooterKind::None;
        QString text;
    };

    DatasetModel *m_model = nullptr;
    GridView *m_view = nullptr;
    GridView *m_frozenView = nullptr;
    GridFooter *m_footer = nullptr;
    QScrollBar *m_hbar = nullptr;
    bool m_ready = false;  // every part built (views call back while being set up)
    QWidget *m_corner = nullptr;
    QPointer<QMenu> m_popup;
    int m_frozen = 0;
    bool m_autoSort = true;
    bool m_syncing = false;
    bool m_fitColumns = false;  // setFitColumnsToWidth
    bool m_fitting = false;     // fitColumns is sizing the columns
    bool m_finishPosted = false;
    bool m_finishedNow = false;  // endEdit wrote what the posted finish would have written
    QPointer<QWidget> m_heldEditor;
    QVector<GridSortMarker> m_markers;
    QVector<int> m_widths;      // last width of each column (kept while hidden)
    QHash<QString, FooterSpec> m_footers;  // by lower-case field name
    mutable bool m_footerDirty = true;
    mutable QHash<QString, QVariant> m_footerValues;
};

// An editor whose text its delegate refused to write (the delegate showed why) carries this
// property set to true.
inline constexpr char kCellEditRefused[] = "cellEditRefused";

// Ends the open cell edit of every item view under scope (data grids and string grids) before
// something reads their data, so that what is being typed counts. False when a text was refused
// (its message has been shown).
bool EndCellEdits(QWidget *scope);

// A column whose editor has a "..." button beside its text (a picker column). The button ends
// the edit without writing the typed text and reports the cell, so that the picker it opens
// owns the cell's value.
class EllipsisDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit EllipsisDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void buttonClicked(const QModelIndex &index);
};

} // namespace tavro
