/*
 * Shows a Dataset as an editable table with fixed left columns, sort arrows in the titles and a
 * footer row of totals. Two GridView tables share one DatasetModel and one selection model, the
 * second lying over the left edge of the first to hold the fixed columns in place. The model's
 * signals drive the display: a reset reapplies the column state, a refresh rereads the sort and
 * widens columns, and a change of current row moves the current cell, while the user's own row
 * change goes back through Dataset::moveTo(). The flags m_syncing and m_fitting keep these two-way
 * links from answering themselves. A cell edit is held in the model while its editor commits and
 * is written later from the event loop, or at once through endEdit() and EndCellEdits().
 */
#include "tavro/widgets/datagrid.h"

#include "tavro/platform/dberror.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <utility>

namespace tavro {

namespace {

const char *const kTotalText = "合计";

// Footer specs and values are keyed by this lower-case form, so "Qty" and "QTY" name the same
// footer. Code that reads or writes m_footers or m_footerValues has to use it too, or the lookup
// misses.
QString lowerName(const QString &field)
{
    return field.toLower();
}

// Ends the cell editor being typed into in a view (the focus is in it) as the delegate does when
// the editor loses the focus: commit, then close (the view keeps a persistent editor open). An
// editor without the focus has been ended so already. False when the delegate refused the text.
bool endViewEdit(QAbstractItemView *view)
{
    QWidget *viewport = view->viewport();
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == viewport || !viewport->isAncestorOf(editor))
        return true;
    // The focus may sit in a part of the editor, such as the line edit inside EllipsisDelegate's
    // box. The view knows the editor as the direct child of its viewport, so the climb stops
    // there.
    while (editor->parentWidget() != viewport)
        editor = editor->parentWidget();
    // The delegate is looked up through the current cell, which is taken to be the one being
    // edited.
    const QModelIndex cell = view->currentIndex();
    QAbstractItemDelegate *delegate = cell.isValid() ? view->itemDelegateForIndex(cell) : nullptr;
    if (!delegate)
        return true;
    // Reset first, so that a refusal left from an earlier commit of the same editor is not read as
    // the answer to this one.
    editor->setProperty(kCellEditRefused, false);
    emit delegate->commitData(editor);
    const bool refused = editor->property(kCellEditRefused).toBool();
    // Sent after a refusal as well; the caller learns of the refusal from the return value.
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

// Tells whether a DataGrid lies between w and scope, both ends left out. EndCellEdits() uses it to
// pass over the inner views of grids it has already ended through endEdit().
bool insideDataGrid(const QWidget *w, const QWidget *scope)
{
    for (const QWidget *p = w->parentWidget(); p && p != scope; p = p->parentWidget())
        if (qobject_cast<const DataGrid *>(p))
            return true;
    return false;
}

} // namespace

// ============================================================================ internal widgets

// Column titles with the grid's sort markers: an arrow per marked column, and its place in the
// sort order when several columns are marked.
class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        // A header made by hand is not clickable by default, and without this sectionClicked is
        // not emitted and no title click reaches the grid.
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    // sectionClicked carries no modifier keys, so the grid asks for those of the mouse release
    // that raised it.
    Qt::KeyboardModifiers lastModifiers() const { return m_modifiers; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override
    {
        // Section and title drawn apart, so that a marked title moves clear of its marker.
        const int k = m_grid->sortMarkerIndex(logical);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logical);
        opt.rect = rect;
        // The style's own indicator stays off because the arrow is drawn by hand below, which
        // allows one on several columns at once.
        opt.sortIndicator = QStyleOptionHeader::None;
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        // The title gives up 14 pixels at its right for an arrow alone, 22 for an arrow with its
        // place number.
        if (k >= 0)
            opt.rect.adjust(0, 0, m_grid->m_markers.size() > 1 ? -22 : -14, 0);
        style()->drawControl(QStyle::CE_HeaderLabel, &opt, painter, this);
        painter->restore();
        if (k < 0)
            return;
        const bool desc = m_grid->m_markers.at(k).descending;
        // With rect.right() at 100 the arrow is centred on 92 and spans 88 to 96; the place
        // number's box runs from 76 to 85, to the left of it.
        const int s = 4;
        const int cx = rect.right() - 8;
        const int cy = rect.center().y();
        QPainterPath arrow;
        // Descending points down and ascending points up, as y grows downwards.
        if (desc) {
            arrow.moveTo(cx - s, cy - s / 2);
            arrow.lineTo(cx + s, cy - s / 2);
            arrow.lineTo(cx, cy + s / 2 + 1);
        } else {
            arrow.moveTo(cx - s, cy + s / 2 + 1);
            arrow.lineTo(cx + s, cy + s / 2 + 1);
            arrow.lineTo(cx, cy - s / 2);
        }
        arrow.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, palette().color(QPalette::ButtonText));

        if (m_grid->m_markers.size() > 1) {
            QFont f = painter->font();
            // A font sized in pixels reports a point size of -1, so the lower bound of 6 also
            // covers that case.
            f.setPointSizeF(qMax(6.0, f.pointSizeF() * 0.75));
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(QRect(cx - s - 12, rect.top(), 10, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                              QString::number(k + 1));
        }
    }

    // fitColumns() takes a column's least width from sectionSizeHint(), which comes through here,
    // so the marker's room is kept when columns are squeezed.
    QSize sectionSizeFromContents(int logical) const override
    {
        QSize s = QHeaderView::sectionSizeFromContents(logical);
        s.rwidth() += 16;  // room for a marker
        return s;
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Stored before the base handler runs, because that handler emits sectionClicked and the
        // connected slot reads lastModifiers() at once.
        m_modifiers = e->modifiers();
        QHeaderView::mouseReleaseEvent(e);
    }

private:
    DataGrid *m_grid = nullptr;
    Qt::KeyboardModifiers m_modifiers;
};

// The main view, and the view of the fixed columns laid over its left edge (the usual frozen
// column technique: same model, same selection, vertical scroll kept equal).
class GridView : public QTableView {
public:
    GridView(DataGrid *grid, bool frozen, QWidget *parent) : QTableView(parent), m_grid(grid), m_frozen(frozen) {}

    bool editing() const { return state() == EditingState; }

    // Opens the editor in this very view, going past the redirection in edit(). The main view
    // calls it on the fixed view.
    bool editHere(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return QTableView::edit(index, trigger, event);
    }

protected:
    void updateGeometries() override
    {
        // The base call settles header sizes and scroll ranges, from which the grid then places
        // the fixed view, the outer scroll bar and the footer. The fixed view does not report its
        // own changes, since the grid's answer would be to set its geometry again.
        QTableView::updateGeometries();
        if (!m_frozen)
            m_grid->viewGeometryChanged();
    }

    void resizeEvent(QResizeEvent *e) override
    {
        QTableView::resizeEvent(e);
        if (!m_frozen) {
            // Columns are fitted after the base call, when the viewport has its new width, and
            // before the fixed view is placed, whose width is the sum of the fixed columns.
            m_grid->fitColumns();
            m_grid->viewGeometryChanged();
        }
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = QTableView::moveCursor(action, modifiers);
        // The base class does not know that the fixed view covers the left of the viewport, so the
        // cell the cursor goes to is scrolled out from under it.
        if (!m_frozen)
            keepClearOfFrozen(current);
        return current;
    }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        if (m_frozen || m_grid->isFrozenColumn(index.column())) {
            // A fixed column never needs a horizontal scroll; only the row is brought into view.
            const int h = horizontalScrollBar()->value();
            // The base call may scroll sideways to reach the column, so the horizontal position is
            // saved before it and put back after it.
            QTableView::scrollTo(index, hint);
            horizontalScrollBar()->setValue(h);
            return;
        }
        QTableView::scrollTo(index, hint);
        // To the base class a cell under the fixed view counts as visible, so it needs this second
        // step.
        keepClearOfFrozen(index);
    }

    // A cell whose text does not fit shows the whole text as its tooltip.
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QTableView::viewportEvent(event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString full = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        const QString shown = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        const QRect cell = visualRect(index);
        // Approximates the space the style leaves around a cell's text. With a frame margin of 2
        // it is 2 * (2 + 1) + 2 = 8, so in a column of 100 pixels a text wider than 92 gets the
        // tooltip.
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
        // No tooltip when there is no full text, or when the cell shows that same text and it
        // fits. A full text that differs from the displayed one is shown even in a wide column.
        if (full.isEmpty() || (shown == full && fontMetrics().horizontalAdvance(shown) + margins <= cell.width())) {
            QToolTip::hideText();
            return true;
        }
        // Rich text, so that a long text wraps instead of running off the screen.
        QToolTip::showText(help->globalPos(), QStringLiteral("<qt>") + full.toHtmlEscaped() + QStringLiteral("</qt>"), viewport(), cell);
        return true;
    }

    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        // A fixed column's cell lies under the fixed view: its editor opens there.
        if (!m_frozen && index.isValid() && m_grid->isFrozenColumn(index.column()) && m_grid->m_frozenView->isVisible())
            return m_grid->m_frozenView->editHere(index, trigger, event);
        return QTableView::edit(index, trigger, event);
    }

    // An editor's commit is kept and written only once the editor has closed: writing may show a
    // message or open a picker, and a modal loop while the editor is open lets Qt close and delete
    // it in the middle of its own commit.
    void commitData(QWidget *editor) override
    {
        // Both views share the column delegates, whose editors signal every view: each view
        // commits and closes only the editors it opened.
        if (!ownsEditor(editor))
            return;
        // While edits are held, the setData() call made by the delegate leaves its value in the
        // model as a held edit; finishEditLater() or DataGrid::endEdit() applies it.
        m_grid->m_model->holdEdits(true);
        QTableView::commitData(editor);
        m_grid->m_model->holdEdits(false);
        // The editor is remembered when the commit really left a value, so that the posted finish
        // can tell whether it is still open.
        if (m_grid->m_model->hasHeldEdit())
            m_grid->m_heldEditor = editor;
        // Posted even when nothing was held, so editFinished still follows.
        m_grid->finishEditLater();
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (!ownsEditor(editor))
            return;
        QTableView::closeEditor(editor, hint);
        // If the finish posted by the commit ran while the editor was still open, it wrote
        // nothing, and this one does the writing. An edit closed without a commit also reaches
        // editFinished this way.
        m_grid->finishEditLater();
    }

private:
    // Editors are created as children of the viewport of the view that opened them, which tells
    // the two views' editors apart.
    bool ownsEditor(const QWidget *editor) const { return editor && editor->parentWidget() == viewport(); }

    void keepClearOfFrozen(const QModelIndex &index)
    {
        if (!index.isValid() || m_grid->m_frozen <= 0 || m_grid->isFrozenColumn(index.column()))
            return;
        // Both values are measured from the left of the viewport. With the fixed columns ending at
        // 120 and the cell starting at 70, the scroll value drops by 50 and the cell moves right
        // to 120.
        const int x = visualRect(index).left();
        const int right = m_grid->frozenRight();
        if (x < right)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - right);
    }

    DataGrid *m_grid = nullptr;
    // True for the view laid over the left edge. The grid's member of the same name is a number:
    // how many columns are fixed.
    bool m_frozen;
};

// The footer row under the rows: one cell per visible column, aligned with the columns and
// scrolled with them; the fixed columns' cells stay in place.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // One line of text and 8 pixels of air. The height is binding through the Fixed policy, while
    // the width is just a hint.
    QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 8); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QTableView *view = m_grid->m_view;
        const QHeaderView *header = view->horizontalHeader();
        // The left edge of the view's viewport in the footer's own coordinates. It takes in the
        // frame and the row numbers, so the cells line up with the columns above.
        const int left = view->viewport()->mapTo(this->parentWidget(), QPoint(0, 0)).x() - x();
        const int viewportWidth = view->viewport()->width();
        const int fixedRight = m_grid->frozenRight();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);

        p.save();
        // Scrolling cells are clipped to the part right of the fixed columns, so they slide under
        // them. qMax() keeps the width from going negative when the fixed columns fill the whole
        // viewport.
        p.setClipRect(QRect(left + fixedRight, 0, qMax(0, viewportWidth - fixedRight), height()));
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (header->isSectionHidden(c) || m_grid->isFrozenColumn(c))
                continue;
            const int cx = left + header->sectionViewportPosition(c);
            // Columns are visited in display order, so positions grow and everything after this
            // one lies beyond the right edge too.
            if (cx > left + viewportWidth)
                break;
            drawCell(p, QRect(cx, 0, header->sectionSize(c), height()), c);
        }
        p.restore();

        // Fixed cells are placed by adding up widths from the left edge, not by the header's
        // viewport positions, which move with the horizontal scroll.
        p.setClipRect(QRect(left, 0, qMin(fixedRight, viewportWidth), height()));
        int cx = left;
        for (int v = 0; v < header->count(); ++v) {
            const int c = header->logicalIndex(v);
            if (!m_grid->isFrozenColumn(c))
                continue;
            drawCell(p, QRect(cx, 0, header->sectionSize(c), height()), c);
            cx += header->sectionSize(c);
        }
    }

private:
    void drawCell(QPainter &p, const QRect &r, int column)
    {
        p.setPen(palette().color(QPalette::Mid));
        // The separator is drawn before the text is looked at, so cells without a footer have it
        // as well.
        p.drawLine(r.topRight(), r.bottomRight());
        const QString text = m_grid->footerText(column);
        if (text.isEmpty())
            return;
        const auto fspec = m_grid->m_footers.value(lowerName(m_grid->m_model->columns().at(column).fieldName));
        const Qt::Alignment a = fspec.kind == FooterKind::Text ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter);
        p.setPen(palette().color(QPalette::ButtonText));
        // 3 pixels are kept free on the left and 4 on the right. widenColumnsToFooter() allows 9
        // for them, so a change here has to be matched there.
        const QRect box = r.adjusted(3, 0, -4, 0);
        // A total wider than its column is shown whole in a smaller font, never cut at its left.
        p.save();
        p.setFont(footerFont(text, box.width()));
        p.drawText(box, int(a), text);
        p.restore();
    }

public:
    // The footer's font, made smaller until the text fits the width.
    QFont footerFont(const QString &text, int width) const
    {
        QFont f = font();
        // Each step takes off a tenth, so 9 points become 8.1, then 7.29. It ends when the text
        // fits, when the size is down to 3, or after 20 steps, and a text may then still be too
        // wide.
        for (int i = 0; i < 20 && QFontMetricsF(f).horizontalAdvance(text) > width; ++i) {
            // A font set in pixels has no point size, so its pixel size is read and reduced
            // instead.
            const qreal size = f.pointSizeF() > 0 ? f.pointSizeF() : qreal(f.pixelSize());
            if (size <= 3)
                break;
            if (f.pointSizeF() > 0)
                f.setPointSizeF(size * 0.9);
            else
                f.setPixelSize(qMax(1, int(size * 0.9)));
        }
        return f;
    }

private:

    DataGrid *m_grid = nullptr;
};

// ============================================================================ DataGrid

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new DatasetModel(this);
    m_view = new GridView(this, false, this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setHorizontalHeader(new GridHeader(this, m_view));
    m_view->setModel(m_model);
    // A child of the main view, not of its viewport, so it can cover the titles as well as the
    // cells and is deleted together with that view.
    m_frozenView = new GridView(this, true, m_view);
    m_frozenView->setObjectName(QStringLiteral("frozenView"));
    m_frozenView->setHorizontalHeader(new GridHeader(this, m_frozenView));
    m_frozenView->setModel(m_model);
    // setModel() gave the fixed view a selection model of its own. setSelectionModel() does not
    // delete the one it replaces, so it is kept here and deleted by hand.
    QItemSelectionModel *own = m_frozenView->selectionModel();
    m_frozenView->setSelectionModel(m_view->selectionModel());
    delete own;

    const int rowHeight = fontMetrics().height() + 6;
    for (GridView *v : {m_view, m_frozenView}) {
        v->setWordWrap(false);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        // keepClearOfFrozen() adds a distance in pixels to the scroll value, which is right only
        // while the bar counts in pixels.
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both views need the same unchangeable row height; otherwise equal scroll positions would
        // show different rows side by side.
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(rowHeight);
        v->setCornerButtonEnabled(false);
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex &i) { emit cellDoubleClicked(i.row(), i.column()); });
        auto *h = static_cast<GridHeader *>(v->horizontalHeader());
        // The header is captured as well, because the modifiers must come from the one that was
        // clicked.
        connect(h, &QHeaderView::sectionClicked, this, [this, h](int c) { clickTitle(c, h->lastModifiers()); });
    }
    // Titles are dragged on the main header alone; syncFrozenOrder() copies its order to the fixed
    // one.
    m_view->horizontalHeader()->setSectionsMovable(true);
    // Cell texts are measured over this many rows at most when columns widen to them.
    m_view->horizontalHeader()->setResizeContentsPrecision(60);
    m_view->verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(rowNumberTitle()) + 12);
    m_frozenView->verticalHeader()->hide();
    m_frozenView->setFrameShape(QFrame::NoFrame);
    // The keyboard stays with the main view, which moves the current cell for both through the
    // shared selection model.
    m_frozenView->setFocusPolicy(Qt::NoFocus);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->horizontalHeader()->setSectionsMovable(false);
    // Puts the fixed view above the viewport that paints the scrolling cells.
    m_view->viewport()->stackUnder(m_frozenView);
    m_frozenView->hide();

    // The corner above the row numbers carries the title of the row-number column.
    for (QAbstractButton *b : m_view->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        // Qt offers no accessor for the corner button; it is found as the button that is a direct
        // child of the table view. eventFilter() paints it.
        m_corner = b;
        b->installEventFilter(this);
    }

    m_footer = new GridFooter(this);
    m_footer->hide();
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);
    setFocusProxy(m_view);

    // Scrolling: one vertical position for both views; the horizontal bar below the footer
    // drives the main view's hidden one.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(), &QScrollBar::setValue);
    // The pair does not run in circles, because a scroll bar emits valueChanged only when its
    // value really changes.
    connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_view->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        m_hbar->setValue(v);
        m_footer->update();
    });
    connect(m_hbar, &QScrollBar::valueChanged, m_view->horizontalScrollBar(), &QScrollBar::setValue);

    // Column sizes and order: the user works on the main titles or on the fixed ones.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // m_widths holds the width each column is meant to have. Size 0, sent when a column is
        // hidden, and the squeezed sizes set by fitColumns() are kept out, so the real width can
        // be restored later.
        if (size > 0 && c < m_widths.size() && !m_fitting)
            m_widths[c] = size;
        // Resizing the fixed header emits its own sectionResized, which would resize this one
        // again without the flag.
        if (!m_syncing) {
            m_syncing = true;
            m_frozenView->horizontalHeader()->resizeSection(c, size);
            m_syncing = false;
        }
        viewGeometryChanged();
    });
    connect(m_frozenView->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // Hiding a section in the fixed header reports size 0; passed on, it would collapse the
        // column in the main view.
        if (!m_syncing && size > 0) {
            m_syncing = true;
            m_view->horizontalHeader()->resizeSection(c, size);
            m_syncing = false;
        }
    });
    // A moved title may push another column into or out of the first few that are fixed.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { updateFrozen(); });

    // Current row: the dataset's and the views' stay the same.
    connect(m_model, &DatasetModel::datasetCurrentChanged, this, [this](int row) { followDataset(row); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        Dataset *ds = m_model->dataset();
        // m_syncing is set while followDataset() moves the cell, so a move that came from the
        // dataset is not sent back to it.
        if (m_syncing || !ds || !cur.isValid() || cur.row() == ds->recNo())
            return;
        m_syncing = true;
        ds->moveTo(cur.row());  // posts the row being left
        m_syncing = false;
        // The dataset may end on another row than the one asked for. The views then follow it,
        // after m_syncing is cleared, since followDataset() does nothing while it is set.
        if (ds->recNo() != cur.row())
            followDataset(ds->recNo());
    });

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnState();
        invalidateFooter();
    });
    connect(m_model, &DatasetModel::datasetRefreshed, this, [this] {
        syncMarkersFromDataset();
        // Just one of these two calls changes widths: the first returns in fit mode and the second
        // outside it.
        widenColumnsToContent();
        fitColumns();
        invalidateFooter();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { invalidateFooter(); });
    // Until here updateFrozen() and viewGeometryChanged() return at once. The signals and
    // overrides above can call them while the footer or the scroll bar does not exist yet.
    m_ready = true;
}

DataGrid::~DataGrid()
{
    // The model lets go of the dataset while the views it notifies still exist.
    m_model->setDataset(nullptr);
    // The views call back into the grid (geometry, edits, the current row): they go while it is
    // whole, and take the fixed view, the header and any open editor with them.
    delete m_view;
    m_view = nullptr;
    m_frozenView = nullptr;
}

QString DataGrid::rowNumberTitle()
{
    return QStringLiteral("序号");
}

void DataGrid::setDataset(Dataset *dataset)
{
    m_model->setDataset(dataset);
}

Dataset *DataGrid::dataset() const
{
    return m_model->dataset();
}

QTableView *DataGrid::view() const
{
    return m_view;
}

QTableView *DataGrid::frozenView() const
{
    return m_frozenView;
}

// ---- columns

void DataGrid::setColumns(const QVector<GridColumn> &columns)
{
    m_model->setColumns(columns);
}

void DataGrid::clearColumns()
{
    m_model->setColumns({});
}

void DataGrid::applyColumnState()
{
    // Keeps the two headers from resizing each other while both are being set.
    m_syncing = true;
    const QVector<GridColumn> &cols = m_model->columns();
    m_widths.resize(cols.size());
    for (int i = 0; i < cols.size(); ++i) {
        // A column defined without a width gets 90 pixels.
        const int w = cols.at(i).width > 0 ? cols.at(i).width : 90;
        m_widths[i] = w;
        // Shown first so that the resize acts on a live section, then hidden if its definition
        // says so.
        m_view->setColumnHidden(i, false);
        m_view->horizontalHeader()->resizeSection(i, w);
        m_frozenView->horizontalHeader()->resizeSection(i, w);
        m_view->setColumnHidden(i, !cols.at(i).visible);
    }
    m_syncing = false;
    // The order matters: the widening runs with m_syncing cleared, so the new sizes reach m_widths
    // and the fixed header, and updateFrozen() comes last because it works from the final sizes.
    widenColumnsToContent();
    fitColumns();
    updateFrozen();
}

// The upper limit for widening a column to its cell texts. Until the grid is visible the viewport
// may not be laid out, so the grid's own width is used. A width of 1000 gives 400, unless
// kMinWidestColumn is larger.
int DataGrid::widestContentColumn() const
{
    // A share of the grid, so that one long text (a memo, a pasted paragraph) leaves the other
    // columns in sight; never below what a short text needs.
    const int shown = m_view->viewport()->width() > 0 && isVisible() ? m_view->viewport()->width() : width();
    return qMax(kMinWidestColumn, shown * 2 / 5);
}

void DataGrid::widenColumnsToContent()
{
    // Without rows the footer is not looked at either, and in fit mode fitColumns() decides the
    // widths.
    if (m_model->rowCount() == 0 || m_fitColumns)
        return;
    // Columns only grow here, and each new width lands in m_widths through sectionResized. The
    // cast below is needed because sizeHintForColumn() is public in QAbstractItemView but
    // protected in QTableView.
    const int widest = widestContentColumn();
    for (int c = 0; c < columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        // The view measures the rows it shows, or the first rows up to the header's precision.
        const int needed = qMin(static_cast<const QAbstractItemView *>(m_view)->sizeHintForColumn(c), widest);
        if (needed > m_view->horizontalHeader()->sectionSize(c))
            m_view->horizontalHeader()->resizeSection(c, needed);
    }
    widenColumnsToFooter();
}

void DataGrid::widenColumnsToFooter()
{
    if (m_fitColumns || m_footer->isHidden())
        return;
    // A total is shown whole: its column is at least as wide as the total's text and the
    // footer cell's margins (a column narrowed by hand shows it in a smaller font).
    const QFontMetrics fm(m_footer->font());
    for (int c = 0; c < columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const QString text = footerText(c);
        // The 9 pixels are the 7 that drawCell() keeps free beside the text and 2 to spare. The
        // limit for cell texts does not apply to totals.
        const int needed = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 9;
        if (needed > m_view->horizontalHeader()->sectionSize(c))
            m_view->horizontalHeader()->resizeSection(c, needed);
    }
}

QVector<GridColumn> DataGrid::columns() const
{
    QVector<GridColumn> out = m_model->columns();
    for (int i = 0; i < out.size(); ++i) {
        // Taken from m_widths, not from the header, so columns squeezed by fitColumns() report the
        // width they were meant to have, and hidden ones keep theirs.
        out[i].width = m_widths.value(i, out.at(i).width);
        out[i].visible = !m_view->isColumnHidden(i);
    }
    return out;
}

// The same columns as columns(), hidden ones included, in the order in which the titles stand.
QVector<GridColumn> DataGrid::columnsInDisplayOrder() const
{
    const QVector<GridColumn> all = columns();
    const QHeaderView *h = m_view->horizontalHeader();
    QVector<GridColumn> out;
    out.reserve(all.size());
    for (int v = 0; v < h->count(); ++v)
        out.append(all.at(h->logicalIndex(v)));
    return out;
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

int DataGrid::columnIndex(const QString &field) const
{
    return m_model->columnOfField(field);
}

int DataGrid::displayPosition(int column) const
{
    return m_view->horizontalHeader()->visualIndex(column);
}

// toPosition counts hidden columns too, as displayPosition() does. Out-of-range values are
// ignored, and the header's sectionMoved signal then brings the fixed columns up to date.
void DataGrid::moveColumn(int column, int toPosition)
{
    QHeaderView *h = m_view->horizontalHeader();
    if (column < 0 || column >= h->count() || toPosition < 0 || toPosition >= h->count())
        return;
    h->moveSection(h->visualIndex(column), toPosition);
}

void DataGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_widths.size() || width <= 0)
        return;
    // Recorded directly, because resizing a hidden column does not emit sectionResized.
    // setColumnVisible() uses the value when the column is shown.
    m_widths[column] = width;
    m_view->horizontalHeader()->resizeSection(column, width);
}

// Switching off goes back to the widths and visibility in the model's column definitions,
// replacing what m_widths held.
void DataGrid::setFitColumnsToWidth(bool on)
{
    m_fitColumns = on;
    if (on)
        fitColumns();
    else
        applyColumnState();
}

// Squeezes the visible columns into the viewport. Each starts from its width in m_widths and gives
// up part of what it has above its least width. Columns that fit already are not stretched, and
// when even the least widths are too wide, the scroll bar remains.
void DataGrid::fitColumns()
{
    if (!m_fitColumns || m_fitting)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    struct Shown {
        int column, width, least;
    };
    QVector<Shown> shown;
    int total = 0, spare = 0;
    const QVector<GridColumn> &cols = m_model->columns();
    for (int c = 0; c < columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        int width = m_widths.value(c, 90);
        // A column set narrower than its title stays that narrow and gives up nothing.
        int least = qMin(width, header->sectionSizeHint(c));
        if (cols.value(c).whole) {
            // Never below its longest text, which tells its rows apart.
            least = qMax(header->sectionSizeHint(c), static_cast<const QAbstractItemView *>(m_view)->sizeHintForColumn(c));
            width = qMax(width, least);
        }
        shown.append({c, width, least});
        total += width;
        spare += width - least;
    }
    // What the columns give up, shared by the room each has above its title.
    const int cut = qBound(0, total - m_view->viewport()->width(), spare);
    // Besides stopping re-entry, the flag keeps sectionResized from recording the squeezed sizes,
    // so a grid made wider later gets its columns back.
    m_fitting = true;
    // Shares come from running totals, so rounding loses no pixel. Three columns with 10 to spare
    // each and a cut of 20 reach totals of 6, 13 and 20, and so give 6, 7 and 7.
    int given = 0, room = 0;
    for (const Shown &s : shown) {
        room += s.width - s.least;
        const int upTo = spare > 0 ? int(qint64(cut) * room / spare) : 0;
        header->resizeSection(s.column, s.width - (upTo - given));
        given = upTo;
    }
    m_fitting = false;
}

// The width the column is meant to have, also while it is hidden or squeezed; 0 for an index that
// does not exist.
int DataGrid::columnWidth(int column) const
{
    return m_widths.value(column, 0);
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount())
        return;
    m_view->setColumnHidden(column, !visible);
    // The width may have been changed while the column was hidden, so it is applied again.
    if (visible)
        m_view->horizontalHeader()->resizeSection(column, m_widths.value(column, 90));
    // Showing or hiding a column changes which ones are the first visible ones.
    updateFrozen();
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !m_view->isColumnHidden(column);
}

void DataGrid::setColumnReadOnly(const QString &field, bool readOnly)
{
    m_model->setColumnReadOnly(columnIndex(field), readOnly);
}

void DataGrid::setColumnFormat(const QString &field, const QString &format)
{
    m_model->setColumnFormat(columnIndex(field), format);
    invalidateFooter();
}

bool DataGrid::isEditing() const
{
    return m_view->editing() || m_frozenView->editing();
}

// Commits and writes an open edit now instead of from the event loop, for callers about to use the
// data. False when the delegate refused the text or the model did not accept the value.
bool DataGrid::endEdit()
{
    bool ended = true;
    // The call stands before "&& ended", so the second view is ended even after a refusal in the
    // first.
    for (GridView *v : {m_view, m_frozenView})
        ended = endViewEdit(v) && ended;
    if (!m_model->hasHeldEdit())
        return ended;
    // The finish already posted for this edit then has nothing left to write.
    m_heldEditor = nullptr;
    // commitData() has posted a finish for this edit already; the flag makes that run return
    // without a second editFinished.
    m_finishedNow = true;
    const bool accepted = m_model->applyHeldEdit();
    emit editFinished(accepted);
    return accepted && ended;
}

// Ends the edits in grids and other item views below scope, not in scope itself. It stops at the
// first refusal, so views after that one are left as they are. A null scope has nothing to end and
// gives true.
bool EndCellEdits(QWidget *scope)
{
    if (!scope)
        return true;
    for (DataGrid *grid : scope->findChildren<DataGrid *>())
        if (!grid->endEdit())
            return false;
    // The grids' own views are passed over: endEdit() has ended them and applied what the model
    // held.
    for (QAbstractItemView *view : scope->findChildren<QAbstractItemView *>())
        if (!insideDataGrid(view, scope) && !endViewEdit(view))
            return false;
    return true;
}

void DataGrid::finishEditLater()
{
    // An edit usually asks twice, at its commit and at its close, and one queued run serves both.
    if (m_finishPosted)
        return;
    m_finishPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the write, which may run a modal loop: an edit committed in the
            // meantime can then post a finish of its own.
            m_finishPosted = false;
            // The flag is used up in either case. When a newer edit has been held since endEdit(),
            // the run goes on and writes it.
            if (std::exchange(m_finishedNow, false) && !m_model->hasHeldEdit())
                return;
            // A commit whose editor stays open (closed editors are hidden): its close posts again.
            if (m_heldEditor && m_heldEditor->isVisible())
                return;
            m_heldEditor = nullptr;
            const bool accepted = m_model->applyHeldEdit();
            emit editFinished(accepted);
        },
        Qt::QueuedConnection);
}

// Set on both views, since the column may become fixed or stop being so later. Views do not own
// their delegates, so the caller keeps it alive for as long as the grid uses it.
void DataGrid::setColumnDelegate(int column, QAbstractItemDelegate *delegate)
{
    m_view->setItemDelegateForColumn(column, delegate);
    m_frozenView->setItemDelegateForColumn(column, delegate);
}

// Tab walks the cells of a grid that takes typing; from one that does not it goes on to the next
// control, so that the row chosen stays chosen on the way to the window's buttons.
void DataGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    m_view->setTabKeyNavigation(!readOnly);
    m_frozenView->setTabKeyNavigation(!readOnly);
}

bool DataGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}

void DataGrid::setRowColor(DatasetModel::RowColor color)
{
    m_model->setRowColor(std::move(color));
}

void DataGrid::setRowSelect(bool on)
{
    const auto b = on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    m_view->setSelectionBehavior(b);
    m_frozenView->setSelectionBehavior(b);
}

void DataGrid::setRowNumbersVisible(bool on)
{
    m_view->verticalHeader()->setVisible(on);
}

bool DataGrid::rowNumbersVisible() const
{
    // Asks isHidden(), not isVisible(), so the answer is right before the window has been shown.
    return !m_view->verticalHeader()->isHidden();
}

void DataGrid::setTitleColor(const QColor &color)
{
    // The corner button is painted from its own palette, so it needs the colour like the headers.
    // It is null when the constructor found none.
    const QList<QWidget *> parts{m_view->horizontalHeader(), m_view->verticalHeader(), m_frozenView->horizontalHeader(), m_corner};
    for (QWidget *w : parts) {
        if (!w)
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Button, color);
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
    }
}

// ---- fixed columns

void DataGrid::setFrozenColumns(int n)
{
    m_frozen = qMax(0, n);
    updateFrozen();
}

// A column is fixed when it is visible and fewer than m_frozen visible columns stand before it in
// display order. With two fixed and the second title hidden, the first and third are fixed and the
// fourth is not.
bool DataGrid::isFrozenColumn(int column) const
{
    if (m_frozen <= 0 || column < 0 || column >= columnCount() || m_view->isColumnHidden(column))
        return false;
    const QHeaderView *h = m_view->horizontalHeader();
    const int pos = h->visualIndex(column);
    int visibleBefore = 0;
    for (int v = 0; v < pos; ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            ++visibleBefore;
    return visibleBefore < m_frozen;
}

// The right edge of the fixed columns, measured from the left of the viewport: the widths of the
// first m_frozen visible columns added up. It has to count as isFrozenColumn() does, or cells and
// clipping drift apart.
int DataGrid::frozenRight() const
{
    if (m_frozen <= 0)
        return 0;
    const QHeaderView *h = m_view->horizontalHeader();
    int w = 0, n = 0;
    for (int v = 0; v < h->count() && n < m_frozen; ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        w += h->sectionSize(c);
        ++n;
    }
    return w;
}

void DataGrid::syncFrozenOrder()
{
    const QHeaderView *main = m_view->horizontalHeader();
    QHeaderView *fixed = m_frozenView->horizontalHeader();
    // Positions are filled from the left. A column still to be placed stands at v or to the right
    // of it, so a move does not disturb those already set.
    for (int v = 0; v < main->count(); ++v) {
        const int c = main->logicalIndex(v);
        const int at = fixed->visualIndex(c);
        if (at != v)
            fixed->moveSection(at, v);
    }
}

void DataGrid::updateFrozen()
{
    if (!m_ready)
        return;
    bool any = false;
    // Hiding and resizing sections of the fixed header must not resize the main one.
    m_syncing = true;
    syncFrozenOrder();
    for (int c = 0; c < columnCount(); ++c) {
        const bool fixed = isFrozenColumn(c);
        any = any || fixed;
        m_frozenView->setColumnHidden(c, !fixed);
        if (fixed)
            m_frozenView->horizontalHeader()->resizeSection(c, m_view->horizontalHeader()->sectionSize(c));
    }
    m_syncing = false;
    // Set before viewGeometryChanged(), which places the fixed view only when it is to be shown.
    m_frozenView->setVisible(any);
    viewGeometryChanged();
}

void DataGrid::viewGeometryChanged()
{
    if (!m_ready)
        return;
    // isVisibleTo() is true before the window itself is on screen, so the fixed view is already in
    // place at the first paint.
    if (m_frozenView->isVisibleTo(this)) {
        const int frame = m_view->frameWidth();
        // The fixed view starts right of the frame and the row numbers, and takes in the titles'
        // height so that its own titles cover the main ones.
        const int x = frame + (m_view->verticalHeader()->isHidden() ? 0 : m_view->verticalHeader()->width());
        const int headerHeight = m_view->horizontalHeader()->isHidden() ? 0 : m_view->horizontalHeader()->height();
        m_frozenView->horizontalHeader()->setFixedHeight(headerHeight);
        m_frozenView->setGeometry(x, frame, qMin(frozenRight(), m_view->viewport()->width()),
                                  m_view->viewport()->height() + headerHeight);
        m_frozenView->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    }
    syncScrollBar();
    m_footer->update();
}

void DataGrid::syncScrollBar()
{
    const QScrollBar *in = m_view->horizontalScrollBar();
    // The range goes in before the value, which would otherwise be clamped to the old range.
    m_hbar->setRange(in->minimum(), in->maximum());
    m_hbar->setPageStep(in->pageStep());
    m_hbar->setSingleStep(in->singleStep());
    m_hbar->setValue(in->value());
    m_hbar->setVisible(in->maximum() > in->minimum());
}

// ---- current row

void DataGrid::followDataset(int row)
{
    // Set while the grid itself moves the dataset or the cell, when there is nothing left to
    // follow.
    if (m_syncing)
        return;
    QItemSelectionModel *sm = m_view->selectionModel();
    // No current row, as in an empty dataset, leaves no current cell either.
    if (row < 0 || row >= m_model->rowCount()) {
        if (sm->currentIndex().isValid()) {
            m_syncing = true;
            sm->clearCurrentIndex();
            m_syncing = false;
        }
        return;
    }
    // Already there, so the user's column and selection are left alone.
    if (sm->currentIndex().row() == row)
        return;
    // The column is kept when the row changes; without a current cell the first visible column in
    // display order is taken.
    int column = sm->currentIndex().isValid() ? sm->currentIndex().column() : -1;
    if (column < 0) {
        const QHeaderView *h = m_view->horizontalHeader();
        for (int v = 0; v < h->count() && column < 0; ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                column = h->logicalIndex(v);
    }
    if (column < 0)
        return;
    // Keeps the currentRowChanged handler from calling moveTo() for a row the dataset is on
    // already.
    m_syncing = true;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // The selection model knows nothing of the view's selection behaviour, so whole rows have to
    // be asked for.
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    sm->setCurrentIndex(m_model->index(row, column), flags);
    m_syncing = false;
}

// ---- footer

void DataGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool DataGrid::footerVisible() const
{
    return !m_footer->isHidden();
}

// FooterKind::None takes the field's footer away, and another kind replaces the one it had.
void DataGrid::setFooter(const QString &field, FooterKind kind, const QString &text)
{
    if (kind == FooterKind::None)
        m_footers.remove(lowerName(field));
    else
        m_footers.insert(lowerName(field), FooterSpec{kind, text});
    invalidateFooter();
}

void DataGrid::clearFooters()
{
    m_footers.clear();
    invalidateFooter();
}

// Replaces all footers. The first field only carries the caption, so for "name", "qty", "amount"
// the caption stands under name and the other two are summed. An empty list hides the footer.
void DataGrid::setFooterSums(const QStringList &fields)
{
    clearFooters();
    for (int i = 0; i < fields.size(); ++i)
        setFooter(fields.at(i), i == 0 ? FooterKind::Text : FooterKind::Sum, i == 0 ? QString::fromUtf8(kTotalText) : QString());
    setFooterVisible(!fields.isEmpty());
    // Comes after the footer is shown, because a hidden footer widens nothing.
    widenColumnsToFooter();
}

void DataGrid::invalidateFooter()
{
    // Just marks the values as stale; they are worked out when next asked for, so a run of data
    // changes costs one calculation.
    m_footerDirty = true;
    m_footer->update();
}

// Refills the cached values when they are stale. A field without a value here, because there is no
// dataset or it lacks the field, gets an empty footer text.
void DataGrid::computeFooter() const
{
    if (!m_footerDirty)
        return;
    m_footerDirty = false;
    m_footerValues.clear();
    const Dataset *ds = m_model->dataset();
    for (auto it = m_footers.cbegin(); it != m_footers.cend(); ++it) {
        const FooterSpec &fspec = it.value();
        if (fspec.kind == FooterKind::Text) {
            m_footerValues.insert(it.key(), fspec.text);
            continue;
        }
        const int f = ds ? ds->fieldIndex(it.key()) : -1;
        if (f < 0)
            continue;
        const int rows = ds->rowCount();
        if (fspec.kind == FooterKind::Count) {
            // Counts every row, including those where the field is null.
            m_footerValues.insert(it.key(), rows);
            continue;
        }
        // For a withheld field the total is replaced by withheldValue(), and the rows are not
        // added up.
        if (ds->isWithheld(f)) {
            m_footerValues.insert(it.key(), withheldValue());
            continue;
        }
        // Nulls and values that are not numbers are left out of both sum and count, so the average
        // of 10, null and 20 is 15, not 10. With nothing to count both results are 0.
        double sum = 0;
        int n = 0;
        for (int r = 0; r < rows; ++r) {
            const QVariant v = ds->value(r, f);
            if (v.isNull())
                continue;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                sum += d;
                ++n;
            }
        }
        m_footerValues.insert(it.key(), fspec.kind == FooterKind::Sum ? sum : (n ? sum / n : 0.0));
    }
}

QVariant DataGrid::footerValue(const QString &field) const
{
    computeFooter();
    return m_footerValues.value(lowerName(field));
}

QString DataGrid::footerText(int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    const GridColumn &c = m_model->columns().at(column);
    const QString key = lowerName(c.fieldName);
    const auto fspec = m_footers.constFind(key);
    if (fspec == m_footers.cend())
        return QString();
    const QVariant v = footerValue(c.fieldName);
    if (!v.isValid())
        return QString();
    // Captions, counts and the withheld mark are shown as they are; sums and averages take the
    // column's display format.
    if (fspec->kind == FooterKind::Text || fspec->kind == FooterKind::Count || isWithheld(v))
        return v.toString();
    return formatNumber(v.toDouble(), c.displayFormat);
}

// ---- sort markers

QString DataGrid::sortText() const
{
    // Gives for example "qty DESC,name ASC", the form handed to Dataset::setSort() and read back
    // by syncMarkersFromDataset().
    QStringList parts;
    for (const GridSortMarker &m : m_markers)
        parts << m.field + (m.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return parts.join(QLatin1Char(','));
}

// The place of the column in the sort order, 0 being the first key, or -1 when it is not marked.
int DataGrid::sortMarkerIndex(int column) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    const QString &field = m_model->columns().at(column).fieldName;
    for (int i = 0; i < m_markers.size(); ++i)
        if (m_markers.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGrid::setSortMarkers(const QVector<GridSortMarker> &markers)
{
    m_markers = markers;
    markersChanged();
}

void DataGrid::setAutoSort(bool on)
{
    m_autoSort = on;
}

void DataGrid::clickTitle(int column, Qt::KeyboardModifiers modifiers)
{
    // Emitted for each clicked title, before the markers change and even when the column has no
    // field.
    emit titleClicked(column, modifiers);
    if (m_model->fieldOf(column) < 0)
        return;  // a column without a field has nothing to sort by
    const QString field = m_model->columns().at(column).fieldName;
    const int k = sortMarkerIndex(column);
    // With Ctrl a title goes from unmarked to ascending, then descending, then unmarked again, and
    // the other columns keep their markers.
    if (modifiers & Qt::ControlModifier) {
        if (k < 0)
            m_markers.append({field, false});
        else if (!m_markers.at(k).descending)
            m_markers[k].descending = true;
        else
            m_markers.remove(k);
    } else {
        // A plain click drops the other markers. The column becomes ascending, or descending if it
        // was ascending.
        const bool desc = k >= 0 && !m_markers.at(k).descending;
        m_markers = {{field, desc}};
    }
    markersChanged();
}

void DataGrid::markersChanged()
{
    m_view->horizontalHeader()->viewport()->update();
    m_frozenView->horizontalHeader()->viewport()->update();
    Dataset *ds = m_model->dataset();
    if (m_autoSort && ds) {
        // This runs inside a title click, so a refused sort is shown here instead of escaping into
        // Qt's event handling. sortMarkingChanged follows either way.
        try {
            ds->setSort(sortText());
        } catch (const DbError &e) {
            ShowErrorBox(e.text());
        }
    }
    emit sortMarkingChanged();
}

// Sets the markers from the dataset's own sort text, so a sort set elsewhere shows its arrows too.
// Without auto sort the markers belong to the grid's user and are left alone.
void DataGrid::syncMarkersFromDataset()
{
    const Dataset *ds = m_model->dataset();
    if (!m_autoSort || !ds)
        return;
    QVector<GridSortMarker> markers;
    const QStringList parts = ds->sort().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString item = part.trimmed();
        bool desc = false;
        // Only a last word of asc or desc is split off. "[Unit Price] desc" gives the field Unit
        // Price, descending; in an unbracketed Unit Price the last word is no direction and stays
        // in the name.
        const qsizetype space = item.lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            const QString dir = item.mid(space + 1);
            if (dir.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0 || dir.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0) {
                desc = dir.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
                item = item.left(space).trimmed();
            }
        }
        if (item.size() >= 2 && ((item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
                                 || (item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))))
            item = item.mid(1, item.size() - 2);
        // The grid's spelling of the field is preferred. A field without a column is kept as well,
        // so the place numbers of the others stay right.
        const int c = m_model->columnOfField(item);
        markers.append({c >= 0 ? m_model->columns().at(c).fieldName : item, desc});
    }
    bool same = markers.size() == m_markers.size();
    for (int i = 0; same && i < markers.size(); ++i)
        same = markers.at(i).descending == m_markers.at(i).descending
               && markers.at(i).field.compare(m_markers.at(i).field, Qt::CaseInsensitive) == 0;
    if (same)
        return;
    // Assigned and repainted directly, not through markersChanged(), which would set the dataset's
    // sort again from within its own refresh.
    m_markers = markers;
    m_view->horizontalHeader()->viewport()->update();
    m_frozenView->horizontalHeader()->viewport()->update();
}

// ---- events

void DataGrid::setPopupMenu(QMenu *menu)
{
    m_popup = menu;
}

void DataGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a menu the event is ignored, so that a parent widget can answer it.
    if (m_popup)
        m_popup->popup(event->globalPos());
    else
        event->ignore();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter p(m_corner);
        QStyleOptionHeader opt;
        opt.initFrom(m_corner);
        opt.rect = m_corner->rect();
        opt.text = rowNumberTitle();
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.orientation = Qt::Horizontal;
        opt.state |= QStyle::State_Enabled;  // the corner is disabled (no select-all), its title is not
        // initFrom() took over the button's disabled look; the active colours make the title match
        // the other headers.
        opt.palette.setCurrentColorGroup(QPalette::Active);
        m_corner->style()->drawControl(QStyle::CE_Header, &opt, &p, m_corner);
        // The button must not paint itself afterwards, or it would cover the title.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- EllipsisDelegate

QWidget *EllipsisDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *box = new QWidget(parent);
    // Without its own background the cell's text would show through behind the editor.
    box->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *edit = new QLineEdit(box);
    // setEditorData() and setModelData() find the edit by this name.
    edit->setObjectName(QStringLiteral("edtCell"));
    edit->setFrame(false);
    auto *button = new QToolButton(box);
    button->setObjectName(QStringLiteral("btEllipsis"));
    button->setText(QStringLiteral("..."));
    // A click on the button must not take the focus out of the edit, which would end the editing
    // before the click is handled.
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    box->setFocusProxy(edit);
    // A persistent index follows its cell when rows are inserted or removed, and turns invalid
    // when the cell goes.
    const QPersistentModelIndex cell(index);
    connect(button, &QToolButton::clicked, this, [this, box, cell] {
        auto *self = const_cast<EllipsisDelegate *>(this);
        // The editor is closed first, with no commit sent from here, so a slot of buttonClicked
        // that opens a window does not run over an open editor. The cast is needed because
        // createEditor() is const and the signals are not.
        emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
        if (cell.isValid())
            emit self->buttonClicked(cell);
    });
    return box;
}

void EllipsisDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("edtCell")))
        edit->setText(index.data(Qt::EditRole).toString());
}

void EllipsisDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // When the commit comes through GridView::commitData() the model holds this value and applies
    // it after the editor has closed.
    if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("edtCell")))
        model->setData(index, edit->text(), Qt::EditRole);
}

} // namespace tavro

#include "tavro/widgets/moc_datagrid.cpp"
