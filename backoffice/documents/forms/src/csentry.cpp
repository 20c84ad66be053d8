/*
 * Edits the quantities of one goods item in a colour by size grid and writes them back to the rows
 * of dtsCSDetail. FormShow loads the goods' colours and sizes, InitStringGrid builds the cells
 * from them, typed figures pass QuantityDelegate and reach TotalQuantity through cellChanged, and
 * btnOKClick runs SaveToDataSet. RowCount, ColCount and the intFix margins describe the edit grid
 * and the stock grid together, so the two must keep the same shape. m_filling mutes cellChanged
 * while code writes cells. Two smaller dialogs pick a unit name and collect one quantity per
 * colour or per size.
 */
#include "tavro/documentforms/csentry.h"

#include "guard.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/widgets/messages.h"
#include "tavro/services/figures.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// Background of total cells; quantity cells keep the grid's own background.
const QColor kCream(255, 251, 240);

// A quantity as the grid writes it; zero never shows a sign.
QString numberText(double v)
{
    // Negative zero also equals 0, so it is replaced before formatting. Fifteen significant digits
    // hide binary rounding: 0.1 + 0.2 is written as 0.3.
    return QString::number(v == 0 ? 0.0 : v, 'g', 15);
}

// Cell editors of the quantity grid take a plain decimal number. Anything else is refused with a
// message when the cell is left, and the cell keeps its value: a key filter would drop letters
// silently and turn "1e20" into 120.
// A cell's editor holds the whole quantity selected whenever it takes the focus, a click into it
// included: what is typed replaces the quantity shown (a prefilled 0 too) rather than joining it.
class QuantityEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // After the click that brought the focus has placed the cursor. Otherwise at once: a key
        // that opened the editor is typed next, and a later selection would swallow it.
        if (event->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, this, &QLineEdit::selectAll);
        else
            selectAll();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A click into a quantity the editor holds whole (it opened with the focus) keeps it whole.
        const bool whole = !text().isEmpty() && selectedText() == text();
        // The base handler places the cursor and drops the selection, so whether the text was held
        // whole has to be read before this call.
        QLineEdit::mousePressEvent(event);
        // While the whole text is selected, a left click selects it again. Once part of the
        // selection is gone, clicks place the cursor as in any line edit.
        if (whole && event->button() == Qt::LeftButton)
            selectAll();
    }
};

// Stands between the typed text and the cell. An empty text clears the cell, a refused text leaves
// the model untouched and marks the editor with kCellEditRefused, and an accepted one is stored in
// the form numberText gives it.
class QuantityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editor belongs to the parent passed in. Filling it with the cell's text is left to the
    // inherited delegate, which works because QuantityEdit is a QLineEdit.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QuantityEdit(parent);
        e->setFrame(false);
        return e;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *e = qobject_cast<QLineEdit *>(editor);
        // An editor of another kind has no text to check here and takes the standard route.
        if (!e) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // Accepts "5", "5.", ".5" and "-3.25"; refuses "+5", "1e20", "1,5" and a lone "." or "-".
        // Static, so the pattern is built once.
        static const QRegularExpression plain(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        const QString text = e->text().trimmed();
        // Emptying a cell is allowed and leaves it blank rather than 0; cellNumber counts both as
        // zero.
        if (text.isEmpty()) {
            model->setData(index, QString());
            return;
        }
        if (!plain.match(text).hasMatch()) {
            // Returning without setData is what keeps the old value. The refusal is recorded on
            // the editor before the message opens.
            editor->setProperty(kCellEditRefused, true);
            ShowHintBox(QStringLiteral("“%1”不是有效的数量！").arg(text));
            return;
        }
        double typed = 0;
        // The pattern has settled the form of the text; this call checks it against
        // kQuantityRange. An empty fault means the figure is accepted, otherwise the fault is the
        // message shown.
        if (const QString fault = services::TypedFigureFault(QStringLiteral("数量"), text, typed, services::kQuantityRange); !fault.isEmpty()) {
            editor->setProperty(kCellEditRefused, true);
            ShowHintBox(fault);
            return;
        }
        // The cell shows the number as the grid writes numbers: "-0" and "00" as 0, "1.50" as 1.5.
        model->setData(index, numberText(text.toDouble()));
    }
};

// Tab and Shift+Tab, in the grid as in an open cell editor, go from quantity cell to quantity
// cell, row after row: never into a heading or a total, where a typed figure would be lost. Past
// the first or last quantity cell the keyboard leaves the grid as Tab does elsewhere.
class QuantityGrid : public QTableWidget {
public:
    // takesFigure is asked again for every cell passed, so moves follow the layout in force at
    // that moment. Its arguments are column first, then row, the reverse of Qt's index order.
    QuantityGrid(QWidget *parent, std::function<bool(int col, int row)> takesFigure)
        : QTableWidget(parent), m_takesFigure(std::move(takesFigure))
    {
    }

protected:
    // Numbers the cells row by row and steps through the numbers until one takes a figure. With 4
    // columns, the last one a total, Tab from row 1 column 2 is at 6; 7 is the total and 8 the
    // next heading, so it lands on 9, row 2 column 1.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action != MoveNext && action != MovePrevious)
            return QTableWidget::moveCursor(action, modifiers);
        const int cols = columnCount();
        const int step = action == MoveNext ? 1 : -1;
        const QModelIndex from = currentIndex();
        // Without a current cell the walk starts just outside the grid, so the first step lands on
        // the first cell for Tab and on the last one for Shift+Tab.
        int at = from.isValid() ? from.row() * cols + from.column() : (step > 0 ? -1 : rowCount() * cols);
        // The bounds are tested before the division, so a grid without columns ends the loop at
        // once instead of dividing by zero.
        for (at += step; at >= 0 && at < rowCount() * cols; at += step)
            if (m_takesFigure(at % cols, at / cols))
                return model()->index(at / cols, at % cols);
        return {};
    }

private:
    std::function<bool(int col, int row)> m_takesFigure;
};

// Every column as wide as its texts (and a quantity's room), and the grid wide enough to show them
// all: the dialog grows rather than cut off the last sizes.
void fitColumns(QTableWidget *grid)
{
    // Room for five digits and some padding, so a column of blank cells can still show a typed
    // quantity.
    const int least = grid->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8;
    // The scroll bar's width is counted even when the bar is not showing; its later appearance
    // then covers no column.
    int total = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid->columnCount(); ++c) {
        // QTableView makes sizeHintForColumn protected while the base class has it public, hence
        // the cast. The call is virtual and still measures with the table's own version.
        const int w = qMax(least, static_cast<const QAbstractItemView *>(grid)->sizeHintForColumn(c));
        grid->setColumnWidth(c, w);
        total += w;
    }
    // A long size range must not force the dialog wider than the screen; beyond this cap the grid
    // scrolls.
    if (const QScreen *screen = grid->screen())
        total = qMin(total, screen->availableGeometry().width() - 40);
    grid->setMinimumWidth(total);
}

// A cell that has no item reads as an empty text, so callers need no null check.
QString cellText(const QTableWidget *grid, int row, int col)
{
    const QTableWidgetItem *it = grid->item(row, col);
    return it ? it->text() : QString();
}

// Blank and unreadable texts count as 0, which lets totals run over cells that were never filled.
double cellNumber(const QTableWidget *grid, int row, int col)
{
    bool ok = false;
    const double v = cellText(grid, row, col).trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// The row of a colour x size dataset with that line, colour and size; -1 when none.
int findCSRow(const Dataset &ds, int serial, const QString &colorNo, const QString &sizeNo)
{
    // Datasets without SerialNo, such as the stock sums FormShow queries over all stores, are
    // matched on colour and size alone. The first matching row is the one returned.
    const bool bySerial = ds.hasField(QStringLiteral("SerialNo"));
    for (int r = 0; r < ds.rowCount(); ++r) {
        if (bySerial && ds.value(r, QStringLiteral("SerialNo")).toInt() != serial)
            continue;
        if (ds.value(r, QStringLiteral("ColorNo")).toString() == colorNo && ds.value(r, QStringLiteral("SizeNo")).toString() == sizeNo)
            return r;
    }
    return -1;
}

} // namespace

// ============================================================== TfrmCSShowForm

TfrmCSShowForm::TfrmCSShowForm(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmCSShowForm"));
    setWindowTitle(QStringLiteral("颜色尺码明细"));
    resize(500, 419);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    // The grid asks IsQuantityCell at each Tab, so swapping rows and columns needs no notice to
    // it.
    grdEditQty = new QuantityGrid(this, [this](int col, int row) { return IsQuantityCell(col, row); });
    grdEditQty->setObjectName(QStringLiteral("grdEditQty"));
    grdEditQty->horizontalHeader()->hide();
    grdEditQty->verticalHeader()->hide();
    grdEditQty->verticalHeader()->setDefaultSectionSize(22);
    // A view does not own its delegate, so the grid is given as parent to have it deleted with the
    // grid.
    grdEditQty->setItemDelegate(new QuantityDelegate(grdEditQty));
    // These triggers include a change of current cell: moving to an editable cell opens its editor
    // at once. The focus handling in focusCurrentCell and FormKeyDown exists because of this.
    grdEditQty->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The context menu is made of the actions added to the grid, here NOneQty.
    grdEditQty->setContextMenuPolicy(Qt::ActionsContextMenu);
    top->addWidget(grdEditQty, 1);
    pnlPhoto = new QWidget(this);
    pnlPhoto->setObjectName(QStringLiteral("pnlPhoto"));
    auto *photo = new QVBoxLayout(pnlPhoto);
    imgPhoto = new QLabel(pnlPhoto);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setScaledContents(true);
    imgPhoto->setFixedSize(140, 160);
    photo->addWidget(imgPhoto);
    pnlPhoto->hide();
    top->addWidget(pnlPhoto);
    layout->addLayout(top, 1);

    auto *bar = new QHBoxLayout;
    chkSizeHor = new QCheckBox(QStringLiteral("尺码横排，颜色码竖排"), this);
    chkSizeHor->setObjectName(QStringLiteral("chkSizeHor"));
    // InitStringGrid and GetColorSizeId both read this box to know which dimension runs across;
    // its state and the grid contents must change together.
    chkSizeHor->setChecked(true);
    CheckBox1 = new QCheckBox(QStringLiteral("隐藏库存明细"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Agrees with pnlStock, which starts hidden.
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("显示图片"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    lblQty = new QLabel(QStringLiteral("批量录"), this);
    lblQty->setObjectName(QStringLiteral("lblQty"));
    edtQty = new QLineEdit(this);
    edtQty->setObjectName(QStringLiteral("edtQty"));
    edtQty->setMaximumWidth(60);
    edtQty->setToolTip(QStringLiteral("使用批量录入时，请先在批量录输入数量，然后在格子中双击或按F12"));
    btnOK = new QPushButton(QStringLiteral("确定[F5]"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消[Esc]"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QWidget *w : {static_cast<QWidget *>(chkSizeHor), static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2),
                       static_cast<QWidget *>(lblQty), static_cast<QWidget *>(edtQty)})
        bar->addWidget(w);
    // The options keep their whole captions: the dialog widens rather than cut them.
    for (QWidget *w : {static_cast<QWidget *>(chkSizeHor), static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2),
                       static_cast<QWidget *>(lblQty)})
        w->setSizePolicy(QSizePolicy::Minimum, w->sizePolicy().verticalPolicy());
    // Kept for fitOptions, which measures the bar again whenever a caption changes.
    m_optionsBar = bar;
    bar->addStretch(1);
    bar->addWidget(btnOK);
    bar->addWidget(btnCancel);
    layout->addLayout(bar);
    fitOptions();

    pnlStock = new QWidget(this);
    pnlStock->setObjectName(QStringLiteral("pnlStock"));
    auto *stock = new QVBoxLayout(pnlStock);
    stock->setContentsMargins(0, 0, 0, 0);
    grdStock = new QTableWidget(pnlStock);
    grdStock->setObjectName(QStringLiteral("grdStock"));
    grdStock->horizontalHeader()->hide();
    grdStock->verticalHeader()->hide();
    grdStock->verticalHeader()->setDefaultSectionSize(22);
    grdStock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stock->addWidget(grdStock);
    pnlStock->hide();
    layout->addWidget(pnlStock, 1);

    NOneQty = new QAction(QStringLiteral("一手拿货"), this);
    NOneQty->setObjectName(QStringLiteral("NOneQty"));
    grdEditQty->addAction(NOneQty);

    // This signal also comes when code sets an item's text, so every bulk write has to raise
    // m_filling first.
    connect(grdEditQty, &QTableWidget::cellChanged, this, &TfrmCSShowForm::cellChanged);
    connect(grdEditQty, &QTableWidget::currentCellChanged, this, [this](int r, int c) { cellSelected(r, c); });
    // Keeps the same position current in both grids. Each direction compares positions first, so
    // the two handlers do not keep calling each other.
    connect(grdStock, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
        if (grdEditQty->currentRow() != r || grdEditQty->currentColumn() != c)
            grdEditQty->setCurrentCell(r, c);
    });
    connect(grdEditQty, &QTableWidget::cellDoubleClicked, this, [this] { BatchFill(); });
    // The box already holds its new state when clicked arrives; chkSizeHorClick relies on that.
    // Unlike toggled, clicked does not fire when code calls setChecked.
    connect(chkSizeHor, &QCheckBox::clicked, this, [this] { RunGuarded([this] { chkSizeHorClick(); }); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    // Running cellSelected again loads the picture of the current colour when the box is switched
    // on, and clears it when switched off.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        pnlPhoto->setVisible(on);
        cellSelected(grdEditQty->currentRow(), grdEditQty->currentColumn());
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(NOneQty, &QAction::triggered, this, [this] { RunGuarded([this] { NOneQtyClick(); }); });
    // The filter sees keys before the grids do, which lets eventFilter replace their own arrow
    // handling.
    grdEditQty->installEventFilter(this);
    grdStock->installEventFilter(this);
}

// Sets the flag without consulting any right.
void TfrmCSShowForm::ApplyUserRights()
{
    OpNoViewRight = false;
}

// The order matters: strFieldName, dtsColor and dtsSize must be ready before InitStringGrid builds
// a grid, and the current cell can be set only once cells exist.
void TfrmCSShowForm::FormShow()
{
    RunGuarded([this] {
        if (blnStockVisible) {
            // Without a store number the stock is summed over all stores, one row per colour and
            // size; with one, the rows of that store are used as they are.
            if (strStoreNo.isEmpty())
                dtsStock = db().query(QStringLiteral("select GoodsNo,ColorNo,SizeNo,sum(Quantity) as Quantity from CKCurrStoreCS "
                                                     "where GoodsNo=? group by GoodsNo,ColorNo,SizeNo"),
                                      Params{strGoodsNo});
            else
                dtsStock = db().query(QStringLiteral("select * from CKCurrStoreCS where GoodsNo=? and StoreNo=?"),
                                      Params{strGoodsNo, strStoreNo});
        } else {
            // Without stock figures the panel and its option both go, and the window shrinks to
            // the height of the edit grid.
            pnlStock->hide();
            CheckBox1->hide();
            resize(width(), 236);
        }
        if (strFieldName.isEmpty())
            strFieldName = QStringLiteral("Quantity");
        // Cleared on each showing and set again by btnOKClick, so leaving by Cancel or Esc reads
        // as not confirmed.
        blnOK = false;
        // Top and left stay 1 for the heading row and column. Right and bottom are starting values
        // that InitStringGrid sets anew from the number of sizes and colours.
        intFixTop = intFixLeft = intFixBottom = intFixRight = 1;
        // Offers the colours of the group the goods belongs to. The order of this result is the
        // order of the colour headings.
        dtsColor = db().query(QStringLiteral("select b.ColorNo,b.ColorName from JBCGroupDetail a "
                                             "join JBColor b on a.ColorNo=b.ColorNo join JBGoods c on c.CGroupNo=a.CGroupNo "
                                             "where c.GoodsNo=? order by a.ColorNo"),
                              Params{strGoodsNo});
        // Sizes are sorted by Memo before SizeNo, so Memo decides the order of the size headings.
        dtsSize = db().query(QStringLiteral("select b.SizeNo,b.SizeName from JBSGroupDetail a "
                                            "join JBSize b on a.SizeNo=b.SizeNo join JBGoods c on c.SGroupNo=a.SGroupNo "
                                            "where c.GoodsNo=? order by b.Memo,b.SizeNo"),
                             Params{strGoodsNo});
        // Without a detail dataset the edit grid is left unbuilt.
        if (dtsCSDetail)
            InitStringGrid(*dtsCSDetail, grdEditQty);
        if (blnStockVisible) {
            // Filling the stock grid sets RowCount, ColCount and the margins a second time. Both
            // grids take their headings from the same lists, so the values come out equal.
            InitStringGrid(dtsStock, grdStock);
            pnlStock->setVisible(!CheckBox1->isChecked());
        }
        const bool editable = intState == 1 || intState == 2;
        // A disabled button also stops F5, as FormKeyDown and btnOKClick both test it.
        btnOK->setEnabled(editable);
        // Hiding this box switches off BatchFill too, because BatchFill tests its visibility.
        edtQty->setVisible(editable);
        lblQty->setVisible(editable);
        NOneQty->setVisible(editable);
        // Row 1, column 1 is the first quantity cell; a grid with headings only falls back to
        // index 0.
        grdEditQty->setCurrentCell(RowCount > 1 ? 1 : 0, ColCount > 1 ? 1 : 0);
        focusCurrentCell();
    });
}

// Reads the names from the headings of a cell and looks their numbers up in dtsSize and dtsColor.
// With sizes across, the cell at row 2, column 3 takes its size from row 0, column 3 and its
// colour from row 2, column 0. A heading found in neither list, such as the total's, gives an
// empty number.
void TfrmCSShowForm::GetColorSizeId(QTableWidget *grid, int col, int row, QString &sizeName, QString &colorName, QString &sizeNo,
                                    QString &colorNo) const
{
    const bool sizesAcross = chkSizeHor->isChecked();
    sizeName = sizesAcross ? cellText(grid, 0, col) : cellText(grid, row, 0);
    colorName = sizesAcross ? cellText(grid, row, 0) : cellText(grid, 0, col);
    sizeNo.clear();
    colorNo.clear();
    for (int r = 0; r < dtsSize.rowCount(); ++r)
        if (dtsSize.value(r, QStringLiteral("SizeName")).toString() == sizeName) {
            // The first row with that name supplies the number.
            sizeNo = dtsSize.value(r, QStringLiteral("SizeNo")).toString();
            break;
        }
    for (int r = 0; r < dtsColor.rowCount(); ++r)
        if (dtsColor.value(r, QStringLiteral("ColorName")).toString() == colorName) {
            colorNo = dtsColor.value(r, QStringLiteral("ColorNo")).toString();
            break;
        }
}

// True inside the headings and totals. With 3 sizes across and 2 colours, ColCount is 5 and
// RowCount is 4, so columns 1 to 3 of rows 1 and 2 hold quantities. Column comes first here, row
// second.
bool TfrmCSShowForm::IsQuantityCell(int col, int row) const
{
    return row >= intFixTop && col >= intFixLeft && row < RowCount - intFixBottom && col < ColCount - intFixRight;
}

// Rebuilds a grid from nothing: sizes and margins, then headings, then cells, then totals. Cells
// are matched to dataset rows through the heading names, so the headings must be in place before
// the cell loop.
void TfrmCSShowForm::InitStringGrid(const Dataset &ds, QTableWidget *grid)
{
    m_filling = true;
    const bool sizesAcross = chkSizeHor->isChecked();
    const Dataset &colDim = sizesAcross ? dtsSize : dtsColor;
    const Dataset &rowDim = sizesAcross ? dtsColor : dtsSize;
    const QString colName = sizesAcross ? QStringLiteral("SizeName") : QStringLiteral("ColorName");
    const QString rowName = sizesAcross ? QStringLiteral("ColorName") : QStringLiteral("SizeName");
    // A total is added only where there is more than one figure to add up. One colour with 3 sizes
    // across gives a total column but no total row: 5 columns and 2 rows.
    intFixRight = colDim.rowCount() > 1 ? 1 : 0;
    intFixBottom = rowDim.rowCount() > 1 ? 1 : 0;
    ColCount = colDim.rowCount() + 1 + intFixRight;
    RowCount = rowDim.rowCount() + 1 + intFixBottom;
    grid->clear();
    grid->setColumnCount(ColCount);
    grid->setRowCount(RowCount);
    auto heading = [grid](int r, int c, const QString &text) {
        auto *it = new QTableWidgetItem(text);
        // Leaving out ItemIsEditable keeps an editor from opening on a heading.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setTextAlignment(Qt::AlignCenter);
        it->setBackground(grid->palette().button());
        grid->setItem(r, c, it);
    };
    heading(0, 0, QString());
    for (int i = 0; i < colDim.rowCount(); ++i)
        heading(0, i + 1, colDim.value(i, colName).toString());
    for (int i = 0; i < rowDim.rowCount(); ++i)
        heading(i + 1, 0, rowDim.value(i, rowName).toString());
    if (intFixRight)
        heading(0, ColCount - 1, QStringLiteral("合计"));
    if (intFixBottom)
        heading(RowCount - 1, 0, QStringLiteral("合计"));
    // A dataset that lacks the chosen field, as the stock may, is read by its Quantity field
    // instead.
    const QString field = ds.hasField(strFieldName) ? strFieldName : QStringLiteral("Quantity");
    // The stock grid is never editable, whatever intState says.
    const bool editable = grid == grdEditQty && (intState == 1 || intState == 2);
    for (int r = 1; r < RowCount; ++r) {
        for (int c = 1; c < ColCount; ++c) {
            auto *it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignCenter);
            if (IsQuantityCell(c, r)) {
                QString sizeName, colorName, sizeNo, colorNo;
                GetColorSizeId(grid, c, r, sizeName, colorName, sizeNo, colorNo);
                const int row = findCSRow(ds, intSerailNo, colorNo, sizeNo);
                // A missing row or a null value leaves the cell blank, while a stored 0 shows as
                // "0".
                if (row >= 0 && ds.hasField(field) && !ds.value(row, field).isNull())
                    it->setText(numberText(ds.value(row, field).toDouble()));
                it->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                      : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            } else {
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                it->setBackground(kCream);
                it->setForeground(Qt::black);
            }
            grid->setItem(r, c, it);
        }
    }
    m_filling = false;
    TotalQuantity(grid);
    fitColumns(grid);
}

// Works out every total afresh from the cell texts, so it can be called after any change. Cells 2,
// 3 over 4, 0 give column sums 6 and 3, row sums 5 and 4, and 9 in the corner.
void TfrmCSShowForm::TotalQuantity(QTableWidget *grid)
{
    // The earlier state is restored at the end, so a caller that had already muted cellChanged
    // stays muted.
    const bool was = m_filling;
    m_filling = true;
    double all = 0;
    const int lastRow = RowCount - intFixBottom, lastCol = ColCount - intFixRight;
    auto put = [grid](int r, int c, double v) {
        // A zero total is shown as a blank.
        if (QTableWidgetItem *it = grid->item(r, c))
            it->setText(v == 0 ? QString() : numberText(v));
    };
    for (int c = intFixLeft; c < lastCol; ++c) {
        double sum = 0;
        for (int r = intFixTop; r < lastRow; ++r)
            sum += cellNumber(grid, r, c);
        if (intFixBottom)
            put(RowCount - 1, c, sum);
        // The grand total grows from the column sums even when the grid has no total row to show
        // them in.
        all += sum;
    }
    if (intFixRight) {
        for (int r = intFixTop; r < lastRow; ++r) {
            double sum = 0;
            for (int c = intFixLeft; c < lastCol; ++c)
                sum += cellNumber(grid, r, c);
            put(r, ColCount - 1, sum);
        }
    }
    if (intFixBottom && intFixRight)
        put(RowCount - 1, ColCount - 1, all);
    // dblTotalQty speaks for the edited quantities; totalling the stock grid must not overwrite
    // it.
    if (grid == grdEditQty)
        dblTotalQty = all;
    m_filling = was;
}

void TfrmCSShowForm::cellChanged(int row, int col)
{
    // Ignores writes made by code, the totals among them; without the flag, writing a total would
    // come back here.
    if (m_filling || !IsQuantityCell(col, row))
        return;
    if (intFixBottom == 0 && intFixRight == 0)
        return;  // one colour and one size: the cell is its own total
    TotalQuantity(grdEditQty);
}

void TfrmCSShowForm::cellSelected(int row, int col)
{
    // Qt reports -1 when no cell is current.
    if (row < 0 || col < 0)
        return;
    // The range check covers a stock grid that is smaller than the edit grid or not yet built.
    if (grdStock->isVisible() && (grdStock->currentRow() != row || grdStock->currentColumn() != col)
        && row < grdStock->rowCount() && col < grdStock->columnCount())
        grdStock->setCurrentCell(row, col);
    QString sizeName, colorName, sizeNo, colorNo;
    // On a row or column without a colour, such as a total, colorNo comes back empty and
    // ShowColorPhoto clears the picture.
    GetColorSizeId(grdEditQty, col, row, sizeName, colorName, sizeNo, colorNo);
    RunGuarded([&] { ShowColorPhoto(strGoodsNo, colorNo); });
}

// Each way of failing, from the option being off to no picture or unreadable data, ends in
// clear(), so the picture of the previous colour never stays beside another one. The database is
// asked only when the option is on.
void TfrmCSShowForm::ShowColorPhoto(const QString &goodsNo, const QString &colorNo)
{
    if (CheckBox2->isChecked() && !goodsNo.isEmpty() && !colorNo.isEmpty()) {
        const QVariant pic = db().scalar(QStringLiteral("Select Picture From JBGoodsPhoto Where GoodsNo=? And ColorNo=?"),
                                         Params{goodsNo, colorNo});
        const QByteArray bytes = pic.toByteArray();
        QPixmap pm;
        if (!bytes.isEmpty() && pm.loadFromData(bytes, "JPG")) {
            imgPhoto->setPixmap(pm);
            return;
        }
    }
    imgPhoto->clear();
}

// Puts the figure from edtQty into the current cell, on a double click or F12. Nothing happens in
// view mode, with an empty figure, or on a heading or total.
void TfrmCSShowForm::BatchFill()
{
    const int r = grdEditQty->currentRow(), c = grdEditQty->currentColumn();
    if (!edtQty->isVisible() || edtQty->text().isEmpty() || !IsQuantityCell(c, r))
        return;
    // Muted so that the totals are worked out once, by the call below.
    m_filling = true;
    grdEditQty->item(r, c)->setText(edtQty->text());
    m_filling = false;
    TotalQuantity(grdEditQty);
}

// Turns a grid on its diagonal by moving the items themselves, so unsaved figures, flags and
// colours go with them. In a 4 by 5 grid the item at row 1, column 3 ends at row 3, column 1 of a
// 5 by 4 grid. RowCount, ColCount and the margins are left to the caller.
void TfrmCSShowForm::ExchangeRowCol(QTableWidget *grid)
{
    m_filling = true;
    const int rows = grid->rowCount(), cols = grid->columnCount();
    QVector<QVector<QTableWidgetItem *>> items(rows, QVector<QTableWidgetItem *>(cols, nullptr));
    // Every item is taken out before the resize: shrinking the table deletes the items left in the
    // rows or columns it removes.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            items[r][c] = grid->takeItem(r, c);
    grid->setRowCount(cols);
    grid->setColumnCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid->setItem(c, r, items[r][c]);
    m_filling = false;
    // Column widths belonged to the old columns and have to be measured again.
    fitColumns(grid);
}

// Turns both grids, then swaps the shared counts once for the two of them. Cells may be chosen
// only after the swaps, because IsQuantityCell and moveCell read these values. intFixTop and
// intFixLeft are both 1 and need no swap.
void TfrmCSShowForm::chkSizeHorClick()
{
    ExchangeRowCol(grdEditQty);
    ExchangeRowCol(grdStock);
    std::swap(RowCount, ColCount);
    std::swap(intFixBottom, intFixRight);
    grdEditQty->setCurrentCell(qMin(1, RowCount - 1), qMin(1, ColCount - 1));
    if (grdStock->rowCount() > 1 && grdStock->columnCount() > 1)
        grdStock->setCurrentCell(1, 1);
    focusCurrentCell();
}

void TfrmCSShowForm::focusCurrentCell()
{
    // The editor a current cell opens takes the keys; the grid behind an open editor would drop
    // them until the cell changed.
    const QModelIndex cell = grdEditQty->currentIndex();
    // No editor is found when the cell is read-only or none has been opened, and the grid itself
    // then takes the keys.
    if (QWidget *editor = cell.isValid() ? grdEditQty->indexWidget(cell) : nullptr)
        editor->setFocus();
    else
        grdEditQty->setFocus();
}

// Gives the window one height with the stock panel and a smaller one without it, keeping the
// width.
void TfrmCSShowForm::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        pnlStock->hide();
        resize(width(), 242);
        CheckBox1->setText(QStringLiteral("显示库存数量明细"));
    } else {
        pnlStock->show();
        resize(width(), 419);
        CheckBox1->setText(QStringLiteral("隐藏库存数量明细"));
    }
    // The new caption may need more room than the old one, so the minimum width is measured again.
    fitOptions();
}

// The narrowest dialog is the options bar at its minimum plus the side margins of the outer
// layout.
void TfrmCSShowForm::fitOptions()
{
    if (m_optionsBar)
        setMinimumWidth(m_optionsBar->minimumSize().width() + layout()->contentsMargins().left() + layout()->contentsMargins().right());
}

// Spreads a list of quantities per colour or per size over the grid. With the colour list, 3
// entered for one colour puts 3 into every size of that colour.
void TfrmCSShowForm::NOneQtyClick()
{
    TfrmOneQuantity dialog(this);
    ShowModalForm(&dialog);
    // A dialog left without its OK button changes nothing.
    if (!dialog.blnOneQuantity || dialog.dtsOneQuery.isEmpty())
        return;
    // OpenList marks each row of a list with the same letter, so the first row tells which list
    // was in use when the dialog closed.
    const bool byColor = dialog.dtsOneQuery.value(0, QStringLiteral("CS")).toString() == QLatin1String("C");
    m_filling = true;
    for (int r = intFixTop; r < RowCount - intFixBottom; ++r) {
        for (int c = intFixLeft; c < ColCount - intFixRight; ++c) {
            QString sizeName, colorName, sizeNo, colorNo;
            GetColorSizeId(grdEditQty, c, r, sizeName, colorName, sizeNo, colorNo);
            const QString name = byColor ? colorName : sizeName;
            for (int p = 0; p < dialog.dtsOneQuery.rowCount(); ++p) {
                if (dialog.dtsOneQuery.value(p, QStringLiteral("CSName")).toString() != name)
                    continue;
                const double q = dialog.dtsOneQuery.value(p, QStringLiteral("Quantity")).toDouble();
                // Entries left null read as 0 and are passed over, so existing figures stay where
                // nothing was entered; an entered 0 does not clear them either.
                if (q != 0)
                    grdEditQty->item(r, c)->setText(numberText(q));
                break;
            }
        }
    }
    m_filling = false;
    // One pass over the totals replaces the many that cellChanged would have started.
    TotalQuantity(grdEditQty);
}

// Brings the dataset rows of this line into step with the grid: existing rows are updated or
// deleted, missing ones appended, and rows without a cell removed. dblTotalQty is counted anew
// from what is stored.
void TfrmCSShowForm::SaveToDataSet()
{
    dblTotalQty = 0;
    if (!dtsCSDetail)
        return;
    Dataset &ds = *dtsCSDetail;
    // Posts an edit still open on the dataset before rows are searched, moved to or deleted.
    ds.post();
    const bool isQuantity = strFieldName.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0;
    QSet<QString> cells;
    for (int r = intFixTop; r < RowCount - intFixBottom; ++r) {
        for (int c = intFixLeft; c < ColCount - intFixRight; ++c) {
            QString sizeName, colorName, sizeNo, colorNo;
            GetColorSizeId(grdEditQty, c, r, sizeName, colorName, sizeNo, colorNo);
            // Without both numbers a row cannot be identified, so the cell is neither saved nor
            // recorded in cells.
            if (colorNo.isEmpty() || sizeNo.isEmpty())
                continue;
            // The separator keeps number pairs apart: "1" with "23" and "12" with "3" would
            // otherwise both become "123".
            cells.insert(colorNo + QLatin1Char('\x1f') + sizeNo);
            const double value = cellNumber(grdEditQty, r, c);
            // Looked up for each cell rather than once, as deleting and appending rows shifts row
            // numbers during the loop.
            const int row = findCSRow(ds, intSerailNo, colorNo, sizeNo);
            if (row >= 0) {
                ds.moveTo(row);
                // Only a zero in Quantity removes the row. When strFieldName names another field,
                // the row stays and stores the 0.
                if (value == 0 && isQuantity) {
                    ds.deleteRow();
                } else {
                    ds.setValue(strFieldName, value);
                    ds.post();
                    dblTotalQty += value;
                }
            } else if (value != 0) {
                ds.append();
                // Fills just the fields this dataset has, so datasets with fewer descriptive
                // columns can be used. The quantity field is written further down without that
                // check.
                auto put = [&ds](const char *f, const QVariant &v) {
                    if (ds.hasField(QLatin1String(f)))
                        ds.setValue(QLatin1String(f), v);
                };
                put("OrderNo", strOrderNo);
                put("SerialNo", intSerailNo);
                put("GoodsNo", strGoodsNo);
                put("ColorNo", colorNo);
                put("ColorName", colorName);
                put("SizeNo", sizeNo);
                put("SizeName", sizeName);
                ds.setValue(strFieldName, value);
                ds.post();
                dblTotalQty += value;
            }
        }
    }
    // Colours or sizes that left the goods' groups lose their rows.
    for (int r = ds.rowCount() - 1; r >= 0; --r) {
        // Rows of other order lines are not touched. Running from the last row to the first keeps
        // a deletion from shifting rows that are still to be checked.
        if (ds.hasField(QStringLiteral("SerialNo")) && ds.value(r, QStringLiteral("SerialNo")).toInt() != intSerailNo)
            continue;
        const QString key = ds.value(r, QStringLiteral("ColorNo")).toString() + QLatin1Char('\x1f') + ds.value(r, QStringLiteral("SizeNo")).toString();
        if (!cells.contains(key)) {
            ds.moveTo(r);
            ds.deleteRow();
        }
    }
}

void TfrmCSShowForm::btnOKClick()
{
    if (!btnOK->isEnabled())
        return;
    // Saving comes first: if it throws, blnOK stays false and the dialog remains open with the
    // figures in it.
    SaveToDataSet();
    blnOK = true;
    accept();
}

// Moves within the quantity cells and stops at their edge without wrapping. With ColCount 5 and a
// total column the range is 1 to 3, so a step right from 3 stays at 3. From a heading, the bounds
// pull the position into the quantity area.
void TfrmCSShowForm::moveCell(int dc, int dr)
{
    int r = grdEditQty->currentRow(), c = grdEditQty->currentColumn();
    // The inner qMax keeps the upper bound from falling below the lower one when there are no
    // quantity cells, which qBound does not allow.
    c = qBound(intFixLeft, c + dc, qMax(intFixLeft, ColCount - 1 - intFixRight));
    r = qBound(intFixTop, r + dr, qMax(intFixTop, RowCount - 1 - intFixBottom));
    grdEditQty->setCurrentCell(r, c);
}

bool TfrmCSShowForm::FormKeyDown(QKeyEvent *event)
{
    const int key = event->key();
    // F5 counts as handled even when OK is disabled, so it goes no further.
    if (key == Qt::Key_F5) {
        if (btnOK->isEnabled())
            RunGuarded([this] { btnOKClick(); });
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    QWidget *focus = QApplication::focusWidget();
    // The grid's open cell editor is a descendant of the grid and counts as being in it.
    const bool inGrid = focus && (focus == grdEditQty || grdEditQty->isAncestorOf(focus) || focus == grdStock);
    // Enter, the vertical arrows and F12 have a meaning only in the grids; elsewhere, and for
    // other keys, the base form decides.
    if (!inGrid || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_F12))
        return TfrmRootDialog::FormKeyDown(event);
    // An open cell editor hands its text to the cell before the key acts.
    if (focus != grdEditQty && grdEditQty->isAncestorOf(focus))
        grdEditQty->setFocus();
    // Up and Down change the row and Enter goes one column right, staying on the last quantity
    // column once there. The moves act on the edit grid even when the stock grid has the focus.
    if (key == Qt::Key_F12)
        BatchFill();
    else if (key == Qt::Key_Up || key == Qt::Key_Down)
        moveCell(0, key == Qt::Key_Up ? -1 : 1);
    else
        moveCell(1, 0);
    return true;
}

// Handles keys the grids receive themselves. An open cell editor has the focus instead, so Left
// and Right still move the cursor within its text.
bool TfrmCSShowForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == grdEditQty || watched == grdStock)) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // Both grids steer the edit grid; cellSelected then carries the new position over to the
        // stock grid.
        case Qt::Key_Right:
            moveCell(1, 0);
            return true;
        case Qt::Key_Left:
            moveCell(-1, 0);
            return true;
        default:
            break;
        }
        const QString t = key->text();
        // Keys without a printable character, such as Tab or function keys, must pass; only
        // characters that would begin a cell's text are tested.
        if (watched == grdEditQty && !t.isEmpty() && t.at(0).isPrint()) {
            static const QString allowed = QStringLiteral("0123456789-.");
            // Swallowing the key keeps a letter from starting an edit. Text typed later in the
            // editor is checked by QuantityDelegate.
            if (!allowed.contains(t.at(0)))
                return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

// ============================================================== TfrmSelectUnit

TfrmSelectUnit::TfrmSelectUnit(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectUnit"));
    setWindowTitle(QStringLiteral("单位选择"));
    resize(240, 200);
    auto *layout = new QVBoxLayout(this);
    dbgSelectUnit = new DataGrid(this);
    dbgSelectUnit->setObjectName(QStringLiteral("dbgSelectUnit"));
    layout->addWidget(dbgSelectUnit);
    // The fields are defined before the grid is attached, so the dataset has its structure even
    // while no unit has been added.
    dtsSelectUnit.addField(QStringLiteral("UnitName"));
    dtsSelectUnit.addField(QStringLiteral("InitPrice"));
    dbgSelectUnit->setDataset(&dtsSelectUnit);
    GridColumn c;
    c.fieldName = QStringLiteral("UnitName");
    c.title = QStringLiteral("单位名称");
    c.width = 180;
    c.readOnly = true;
    dbgSelectUnit->setColumns({c});
    dbgSelectUnit->setReadOnly(true);
    dbgSelectUnit->setRowSelect(true);
    connect(dbgSelectUnit, &DataGrid::cellDoubleClicked, this, [this] { dbgSelectUnitDblClick(); });
    // The filter sits on the inner view, since that is the widget FormShow gives the focus to.
    dbgSelectUnit->view()->installEventFilter(this);
}

void TfrmSelectUnit::ApplyUserRights()
{
    OpNoViewRight = false;
}

// With the first unit current and the view focused, Enter alone accepts the first unit.
void TfrmSelectUnit::FormShow()
{
    dtsSelectUnit.first();
    dbgSelectUnit->view()->setFocus();
}

// Returns to the first row after each addition, so the current unit does not depend on how many
// were added.
void TfrmSelectUnit::AddUnit(const QString &name)
{
    dtsSelectUnit.append();
    dtsSelectUnit.setValue(QStringLiteral("UnitName"), name);
    dtsSelectUnit.post();
    dtsSelectUnit.first();
}

// Also reached by Enter. An empty list neither selects nor closes; otherwise blnSelect and
// strSelectValue are set before accept() ends the dialog.
void TfrmSelectUnit::dbgSelectUnitDblClick()
{
    if (dtsSelectUnit.isEmpty())
        return;
    blnSelect = true;
    strSelectValue = dtsSelectUnit.text(QStringLiteral("UnitName"));
    accept();
}

bool TfrmSelectUnit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == dbgSelectUnit->view()) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            dbgSelectUnitDblClick();
            // Reporting the key as handled keeps the view from acting on it as well.
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

// ============================================================== TfrmOneQuantity

const QString TfrmOneQuantity::ToSizeCaption = QStringLiteral("切换到按尺码一手拿");
// The button's caption is also the dialog's state: it names the list to switch to, so this one is
// shown while sizes are listed.
const QString TfrmOneQuantity::ToColorCaption = QStringLiteral("切换到按颜色一手拿");

// The prompt for one quantity, handed out by reference so that another function can be put in its
// place; a replacement lasts until the program ends. It returns false when the user cancels and
// otherwise leaves the entry in the argument.
std::function<bool(QString &)> &TfrmOneQuantity::AskBatchQuantity()
{
    static std::function<bool(QString &)> ask = [](QString &text) {
        bool ok = false;
        text = QInputDialog::getText(nullptr, QStringLiteral("数量输入"), QStringLiteral("请输入一手拿的数量"), QLineEdit::Normal,
                                     QString(), &ok);
        return ok;
    };
    return ask;
}

TfrmOneQuantity::TfrmOneQuantity(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmOneQuantity"));
    setWindowTitle(QStringLiteral("一手拿货数量"));
    resize(260, 360);
    auto *layout = new QVBoxLayout(this);
    dbgOneQuery = new DataGrid(this);
    dbgOneQuery->setObjectName(QStringLiteral("dbgOneQuery"));
    layout->addWidget(dbgOneQuery, 1);
    auto *buttons = new QHBoxLayout;
    // Starts with the caption that goes with the colour list, the one FormShow opens.
    suichkOnequanty = new QPushButton(ToSizeCaption, this);
    suichkOnequanty->setObjectName(QStringLiteral("suichkOnequanty"));
    spbtView = new QPushButton(QStringLiteral("批量录"), this);
    spbtView->setObjectName(QStringLiteral("spbtView"));
    suiButton1 = new QPushButton(QStringLiteral("确定"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("取消"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    layout->addWidget(suichkOnequanty);
    buttons->addWidget(spbtView);
    buttons->addStretch(1);
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    layout->addLayout(buttons);
    dbgOneQuery->setDataset(&dtsOneQuery);
    connect(suichkOnequanty, &QPushButton::clicked, this, [this] { RunGuarded([this] { suichkOnequantyClick(); }); });
    connect(spbtView, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtViewClick(); }); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    connect(suiButton2, &QPushButton::clicked, this, [this] { suiButton2Click(); });
}

void TfrmOneQuantity::ApplyUserRights()
{
    OpNoViewRight = false;
}

void TfrmOneQuantity::FormShow()
{
    RunGuarded([this] {
        suichkOnequanty->setText(ToSizeCaption);
        // Set to true by the OK button alone, so closing the dialog in another way leaves it false
        // for NOneQtyClick.
        blnOneQuantity = false;
        OpenList(false);
    });
}

// Loads all sizes or all colours, not just those of one goods item; names the grid does not have
// are simply never matched by NOneQtyClick. Both queries return the same column names, so one grid
// setup serves both. Quantities entered in the list shown before are discarded with it.
void TfrmOneQuantity::OpenList(bool sizes)
{
    if (sizes)
        dtsOneQuery = db().query(QStringLiteral("select 'S' as CS,SizeNo As CSNo,SizeName As CSName,"
                                                "Cast(Null As Double Precision) As Quantity from JBSize order by Memo,SizeNo"));
    else
        dtsOneQuery = db().query(QStringLiteral("select 'C' as CS,ColorNo As CSNo,ColorName As CSName,"
                                                "Cast(Null As Double Precision) As Quantity from JBColor order by ColorNo"));
    GridColumn name;
    name.fieldName = QStringLiteral("CSName");
    name.title = QStringLiteral("名称");
    name.width = 80;
    // Names identify the rows for NOneQtyClick, so only the quantity column is left open for
    // editing.
    name.readOnly = true;
    GridColumn qty;
    qty.fieldName = QStringLiteral("Quantity");
    qty.title = QStringLiteral("数量");
    qty.width = 60;
    dbgOneQuery->setColumns({name, qty});
    dtsOneQuery.first();
}

// Compares the caption to learn which list is showing; caption and list must therefore be changed
// together.
void TfrmOneQuantity::suichkOnequantyClick()
{
    if (suichkOnequanty->text() == ToSizeCaption) {
        suichkOnequanty->setText(ToColorCaption);
        OpenList(true);
    } else {
        suichkOnequanty->setText(ToSizeCaption);
        OpenList(false);
    }
}

// Gives every row the same quantity, replacing those typed earlier. An open edit is posted before
// rows are written by number.
void TfrmOneQuantity::SetAllQuantities(double qty)
{
    dtsOneQuery.post();
    dtsOneQuery.disableControls();
    for (int r = 0; r < dtsOneQuery.rowCount(); ++r)
        dtsOneQuery.setValue(r, QStringLiteral("Quantity"), qty);
    dtsOneQuery.enableControls();
}

// Returns false, changing nothing, when the prompt is cancelled or left empty. Spaces around the
// number are ignored, so " 12 " gives 12.
bool TfrmOneQuantity::spbtViewClick()
{
    QString text;
    if (!AskBatchQuantity()(text) || text.isEmpty())
        return false;
    bool ok = false;
    const double q = text.trimmed().toDouble(&ok);
    // Thrown before a row is written, so an unreadable entry leaves the list as it was; the
    // button's handler runs this inside RunGuarded.
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    SetAllQuantities(q);
    return true;
}

void TfrmOneQuantity::suiButton1Click()
{
    // Posts the quantity still being edited, so the last one typed is among those NOneQtyClick
    // reads.
    dtsOneQuery.post();
    blnOneQuantity = true;
    accept();
}

void TfrmOneQuantity::suiButton2Click()
{
    blnOneQuantity = false;
    reject();
}

} // namespace tavro::documentforms

#include "tavro/documentforms/moc_csentry.cpp"
