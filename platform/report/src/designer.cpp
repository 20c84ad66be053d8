/*
 * Lets the user lay out a report template on a canvas and edit its bands and objects in a side
 * panel. The dialog works on its own copy, m_t, and hands it out through the save callback.
 * Actions and property editors change m_t first and the scene is then rebuilt from it, while a
 * mouse drag writes from the scene item back into m_t. Items and editors address bands and objects
 * by index, so a change that shifts indices has to rebuild both scene and property form.
 * m_rebuilding mutes the scene's signals while its items are replaced.
 */
#include "tavro/platform/dataset.h"
#include "tavro/report/barcode.h"
#include "tavro/report/designer.h"
#include "tavro/report/preview.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::report {

namespace {
// The template stores millimetres and the scene uses pixels at 96 per inch, so 10 mm become about
// 37.8 pixels. Values are multiplied by this on the way into the scene and divided by it when a
// drag is written back.
constexpr double kScale = 96.0 / 25.4;   // scene pixels per millimetre
// bandTop() adds this strip before each band, and both drawing and drag conversion go through
// bandTop(), so they stay in step if the value changes.
constexpr double kCaption = 5;          // millimetres of caption strip above each band

// Builds the expression text for a dataset field. A field name that is not a plain identifier is
// put in double quotes: dataset Orders with field Qty gives Orders.Qty, while the field "Unit
// price" gives Orders."Unit price". Without a dataset the field part stands alone.
QString fieldReference(const QString &dataset, const QString &field)
{
    // The first character has its own test because a digit is accepted further on but not at the
    // start: A1 stays bare and 1A gets quotes. An empty name counts as not plain.
    bool plain = !field.isEmpty() && (field[0].isLetter() || field[0] == u'_');
    for (QChar c : field)
        plain = plain && (c.isLetterOrNumber() || c == u'_');
    const QString f = plain ? field : QLatin1Char('"') + field + QLatin1Char('"');
    return dataset.isEmpty() ? f : dataset + QLatin1Char('.') + f;
}

// Gives the text painted inside an object on the design page: the raw template text or expression,
// not a value from the data. Lines and rectangles have no caption.
QString objectCaption(const ReportObject &o)
{
    switch (o.kind) {
    case ObjectKind::Text: return o.text;
    case ObjectKind::Field: return QLatin1Char('[') + o.field + QLatin1Char(']');
    case ObjectKind::Barcode: return QStringLiteral("条码 %1: %2").arg(o.symbology, o.text);
    case ObjectKind::Picture: return QStringLiteral("图片 ") + (o.field.isEmpty() ? o.file : o.field);
    default: return {};
    }
}
} // namespace

// One object on the design page; moving it writes the new position back.
class DesignerItem : public QGraphicsRectItem {
public:
    // The local rectangle starts at (0, 0) and the place on the page is held in pos(), so the
    // position reported by a drag is directly the object's top left corner in the scene. The top
    // and bottom limits are the band's edges in scene pixels.
    DesignerItem(ReportDesigner *d, int band, int object, const QRectF &r, double top, double bottom)
        : QGraphicsRectItem(0, 0, r.width(), r.height()), m_d(d), m_band(band), m_object(object), m_top(top), m_bottom(bottom)
    {
        // The position is set before ItemSendsGeometryChanges is switched on. The other way round,
        // this first placement would go through itemChange() and be clamped, and an object stored
        // outside its band would be shown somewhere else than the template says.
        setPos(r.topLeft());
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    }
    int band() const { return m_band; }
    int object() const { return m_object; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // Qt asks before moving and uses the returned point instead of the proposed one. For a
        // band from 18.9 to 49.1 pixels and an object 22.7 pixels high, y is kept between 18.9 and
        // about 26.5. The inner qMax pins an object taller than its band to the band's top, since
        // qBound needs a lower limit that is not above the upper one. There is no limit to the
        // right.
        if (change == ItemPositionChange) {
            QPointF p = value.toPointF();
            p.setY(qBound(m_top, p.y(), qMax(m_top, m_bottom - rect().height())));
            p.setX(qMax(0.0, p.x()));
            return p;
        }
        // The move has already happened here, with the clamped position, so this is the point to
        // write it into the template.
        if (change == ItemPositionHasChanged && !m_d->m_rebuilding)
            m_d->objectMovedByMouse(m_band, m_object, value.toPointF());
        return QGraphicsRectItem::itemChange(change, value);
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        // The object is looked up by index at each paint instead of keeping a pointer, because the
        // vector that holds it can reallocate when objects are added. If the indices no longer
        // match anything, nothing is drawn.
        const ReportObject *o = m_d->object(m_band, m_object);
        if (!o)
            return;
        const QRectF r = rect();
        // A pen of width 0 is cosmetic in Qt: it stays one pixel wide whatever the view's zoom.
        p->setPen(QPen(isSelected() ? Qt::blue : QColor(170, 170, 170), 0, isSelected() ? Qt::SolidLine : Qt::DotLine));
        if (o->kind == ObjectKind::Line) {
            p->setPen(QPen(Qt::black, qMax(1.0, o->lineWidth * kScale)));
            // The direction comes from the stored size, not from the item's rectangle, which
            // rebuildScene() widens to at least 3 pixels. A height below 0.01 mm draws a
            // horizontal line, a width below 0.01 mm a vertical one, and anything else the falling
            // diagonal.
            if (o->height < 0.01)
                p->drawLine(r.topLeft(), r.topRight());
            else if (o->width < 0.01)
                p->drawLine(r.topLeft(), r.bottomLeft());
            else
                p->drawLine(r.topLeft(), r.bottomRight());
            // A line keeps its black pen when selected, so the selection is shown by a frame
            // around it.
            if (isSelected())
                p->drawRect(r.adjusted(-2, -2, 2, 2));
            return;
        }
        if (o->kind == ObjectKind::Rect)
            p->setPen(QPen(isSelected() ? Qt::blue : Qt::black, 1));
        p->drawRect(r);
        QFont f(o->fontFamily.isEmpty() ? m_d->reportTemplate().fontFamily : o->fontFamily);
        // Points become millimetres and then pixels: 10 pt is 3.53 mm, or 13.3 pixels, cut to 13.
        // The lower limit of 6 keeps tiny fonts visible on the page.
        f.setPixelSize(qMax(6, int(o->fontSize * 25.4 / 72 * kScale)));
        f.setBold(o->bold);
        p->setFont(f);
        p->setPen(o->kind == ObjectKind::Field ? QColor(0, 0, 160) : Qt::black);
        // Automatic alignment depends on whether the printed value is a number, which is not known
        // while designing, so it is shown like left alignment. Text is centred vertically here
        // whatever the object's own vertical setting is.
        const int align = (o->hAlign == HAlign::Center ? Qt::AlignHCenter : o->hAlign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft)
            | Qt::AlignVCenter;
        p->drawText(r.adjusted(2, 0, -2, 0), align | (o->wordWrap ? Qt::TextWordWrap : 0), objectCaption(*o));
        Q_UNUSED(option);
    }

private:
    ReportDesigner *m_d = nullptr;
    int m_band, m_object;
    double m_top, m_bottom;
};

namespace {

// The white area of a band. It reports a press through a callback, so it needs no knowledge of the
// dialog or of band indices; objects lie above it and receive their own presses first.
class BandItem : public QGraphicsRectItem {
public:
    BandItem(std::function<void()> onClick, const QRectF &r) : QGraphicsRectItem(r), m_click(std::move(onClick)) {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        m_click();
        e->accept();
    }

private:
    std::function<void()> m_click;
};

} // namespace

// The order of the last three calls matters: buildUi() creates the scene and the form that the two
// rebuild methods fill. Template, sources and variables are kept in the dialog, so edits do not
// reach the caller's template before a save.
ReportDesigner::ReportDesigner(const ReportTemplate &tmpl, std::vector<DataSource> sources,
                               QHash<QString, QString> variables, QWidget *parent)
    : QDialog(parent), m_t(tmpl), m_sources(std::move(sources)), m_variables(std::move(variables))
{
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计器 - ") + m_t.name);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 720);
    buildUi();
    rebuildScene();
    rebuildProperties();
}

ReportDesigner::~ReportDesigner()
{
    // The scene and the widgets are children and are destroyed by the base class after this body
    // has run. With the flag up, the selection handler returns at once instead of rebuilding the
    // form during the teardown.
    m_rebuilding = true;
}

void ReportDesigner::buildUi()
{
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("tbDesigner"));
    // Adds a toolbar action with an object name and a slot, and returns it so that the caller can
    // add a shortcut. The slots capture this and read m_band and m_object when they run, so they
    // act on the selection at the time of the click.
    const auto add = [this](const char *name, const QString &text, auto slot) {
        QAction *a = m_bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("actSave", QStringLiteral("保存"), [this] { save(); })->setShortcut(QKeySequence::Save);
    add("actPreview", QStringLiteral("预览"), [this] { preview(); });
    add("actPage", QStringLiteral("页面设置"), [this] { editPage(); });
    add("actVariables", QStringLiteral("变量"), [this] { editVariables(); });
    m_bar->addSeparator();
    QAction *bandAction = m_bar->addAction(QStringLiteral("添加区域"));
    bandAction->setObjectName(QStringLiteral("actAddBand"));
    auto *bandMenu = new QMenu(this);
    // The band kind is captured by value because the loop variable is gone by the time the menu
    // entry is used.
    for (BandKind k : allBandKinds()) {
        QAction *a = bandMenu->addAction(bandKindCaption(k));
        connect(a, &QAction::triggered, this, [this, k] { addBand(k); });
    }
    bandAction->setMenu(bandMenu);
    add("actRemoveBand", QStringLiteral("删除区域"), [this] { removeBand(m_band); });
    add("actBandUp", QStringLiteral("区域上移"), [this] { moveBand(m_band, -1); });
    add("actBandDown", QStringLiteral("区域下移"), [this] { moveBand(m_band, 1); });
    m_bar->addSeparator();
    const struct { const char *name; const char *caption; ObjectKind kind; } objects[] = {
        {"actText", "文本", ObjectKind::Text},   {"actLine", "线条", ObjectKind::Line},
        {"actRect", "矩形", ObjectKind::Rect},   {"actPicture", "图片", ObjectKind::Picture},
        {"actBarcode", "条码", ObjectKind::Barcode},
    };
    for (const auto &o : objects) {
        // The table of objects is local to this function, so the slot takes a copy of the kind and
        // not a reference to the entry.
        const ObjectKind kind = o.kind;
        add(o.name, QString::fromUtf8(o.caption), [this, kind] {
            if (m_band >= 0)
                addObject(m_band, kind);
            else
                showReportError(this, QStringLiteral("请先选择一个区域"));
        });
    }
    add("actRemoveObject", QStringLiteral("删除对象"), [this] { removeObject(m_band, m_object); });
    m_bar->addSeparator();
    add("actClose", QStringLiteral("关闭"), [this] { close(); });

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("gvPage"));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setBackgroundBrush(QColor(220, 220, 220));
    // A click on an object makes it the current one and refreshes the form. The scene is left as
    // it is, because rebuilding it would delete the item the user is just pressing or dragging. An
    // empty selection keeps the current band and object.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_rebuilding)
            return;
        const QList<QGraphicsItem *> sel = m_scene->selectedItems();
        if (!sel.isEmpty())
            if (auto *item = dynamic_cast<DesignerItem *>(sel.first())) {
                m_band = item->band();
                m_object = item->object();
                rebuildProperties();
            }
    });

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabSide"));
    m_props = new QWidget;
    m_props->setObjectName(QStringLiteral("pnlProperties"));
    auto *propsLayout = new QVBoxLayout(m_props);
    m_form = new QFormLayout;
    propsLayout->addLayout(m_form);
    propsLayout->addStretch(1);
    tabs->addTab(m_props, QStringLiteral("属性"));
    m_fields = new QTreeWidget;
    m_fields->setObjectName(QStringLiteral("tvFields"));
    m_fields->setHeaderLabel(QStringLiteral("数据字段（双击加入选中区域）"));
    // Top level entries are datasets or the variables group and are ignored. The target for a
    // field is the current band, otherwise the first master or detail data band, otherwise a new
    // master data band, so a double click works even on an empty template.
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item->parent())
            return;
        int target = m_band;
        if (target < 0)
            for (int i = 0; i < int(m_t.bands.size()) && target < 0; ++i)
                if (m_t.bands[i].kind == BandKind::MasterData || m_t.bands[i].kind == BandKind::DetailData)
                    target = i;
        if (target < 0)
            target = addBand(BandKind::MasterData);
        addField(target, item->parent()->text(0), item->text(0));
    });
    tabs->addTab(m_fields, QStringLiteral("数据字段"));
    fillFieldList();

    auto *split = new QSplitter(this);
    split->addWidget(m_view);
    split->addWidget(tabs);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    layout->addWidget(split, 1);
}

// Rebuilds the tree from scratch and can be called again whenever the variables change. A source
// without a dataset still gets its heading, but no fields below it.
void ReportDesigner::fillFieldList()
{
    m_fields->clear();
    for (const DataSource &s : m_sources) {
        auto *top = new QTreeWidgetItem(m_fields, {s.name});
        if (s.dataset)
            for (const QString &f : s.dataset->fieldNames())
                new QTreeWidgetItem(top, {f});
        top->setExpanded(true);
    }
    if (!m_t.variables.empty() || !m_variables.isEmpty()) {
        // addField() recognises variables by this heading text, so the two literals must stay
        // equal.
        auto *vars = new QTreeWidgetItem(m_fields, {QStringLiteral("变量")});
        QStringList names;
        for (const Variable &v : m_t.variables)
            names << v.name;
        // Variables handed in by the caller are listed after the template's own, leaving out names
        // that are already there.
        for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
            if (!names.contains(it.key()))
                names << it.key();
        for (const QString &n : names)
            new QTreeWidgetItem(vars, {n});
    }
}

// Returns a band's top edge in millimetres below the scene's origin. With bands 15 and 8 mm high
// the tops are 5 and 25, and bandTop(2) gives 38; passing the number of bands is allowed and
// yields the lower end of the whole layout. A larger index would read past the vector.
double ReportDesigner::bandTop(int band) const
{
    double y = kCaption;
    for (int i = 0; i < band; ++i)
        y += m_t.bands[i].height + kCaption;
    return y;
}

void ReportDesigner::rebuildScene()
{
    // Clearing the scene and selecting the current item again both change the selection. Without
    // the flag those signals would run the selection handler, which rebuilds the property form.
    m_rebuilding = true;
    m_scene->clear();
    // Bands are drawn as wide as the printable area, so an object that reaches beyond the white
    // strip also reaches into the right margin.
    const double width = m_t.page.pageWidth() - m_t.page.leftMargin - m_t.page.rightMargin;
    QFont caption;
    caption.setPixelSize(11);
    for (int i = 0; i < int(m_t.bands.size()); ++i) {
        const Band &b = m_t.bands[i];
        const double top = bandTop(i);
        QString title = bandKindCaption(b.kind);
        if (!b.dataset.isEmpty())
            title += QStringLiteral("：") + b.dataset;
        auto *label = m_scene->addSimpleText(title, caption);
        label->setPos(2, (top - kCaption) * kScale + 2);
        label->setBrush(i == m_band ? QColor(0, 0, 200) : QColor(60, 60, 60));
        // Clicking the strip selects the band with object -1, which means the band itself is being
        // edited.
        auto *bandItem = new BandItem([this, i] { select(i, -1); }, QRectF(0, top * kScale, width * kScale, b.height * kScale));
        bandItem->setBrush(Qt::white);
        bandItem->setPen(QPen(i == m_band ? QColor(0, 0, 200) : QColor(150, 150, 150), 0));
        m_scene->addItem(bandItem);
        for (int j = 0; j < int(b.objects.size()); ++j) {
            const ReportObject &o = b.objects[j];
            // Three pixels are the smallest size in either direction, so a line with a height of 0
            // can still be hit with the mouse. The item is added after its band's strip and
            // therefore lies on top of it.
            auto *item = new DesignerItem(this, i, j,
                                          QRectF(o.x * kScale, (top + o.y) * kScale, qMax(o.width * kScale, 3.0), qMax(o.height * kScale, 3.0)),
                                          top * kScale, (top + b.height) * kScale);
            m_scene->addItem(item);
            if (i == m_band && j == m_object)
                item->setSelected(true);
        }
    }
    m_scene->setSceneRect(QRectF(0, 0, width * kScale + 20, (bandTop(int(m_t.bands.size()))) * kScale + 40));
    m_rebuilding = false;
}

// Marks the template as modified and redraws the page. It leaves the property form alone on
// purpose: the editors call it from their own signals, and rebuilding the form there would delete
// the field the user is typing in.
void ReportDesigner::changed()
{
    m_modified = true;
    rebuildScene();
}

// Checks both indices and returns null when one does not fit, so -1 can be passed for "nothing
// selected". The pointer holds until objects or bands are added, removed or swapped.
ReportObject *ReportDesigner::object(int b, int o)
{
    if (b < 0 || b >= int(m_t.bands.size()) || o < 0 || o >= int(m_t.bands[b].objects.size()))
        return nullptr;
    return &m_t.bands[b].objects[o];
}

Band *ReportDesigner::band(int b)
{
    return b >= 0 && b < int(m_t.bands.size()) ? &m_t.bands[b] : nullptr;
}

// Makes a band or object current. Indices that do not exist become -1, so a wrong object index
// still selects the band, and a wrong band clears the selection altogether.
void ReportDesigner::select(int b, int o)
{
    m_band = band(b) ? b : -1;
    m_object = object(b, o) ? o : -1;
    rebuildScene();
    rebuildProperties();
}

int ReportDesigner::addBand(BandKind kind)
{
    Band b;
    b.kind = kind;
    b.height = kind == BandKind::ReportTitle ? 15 : 8;
    // A master band takes the first source. A detail band takes the second one, or the first when
    // there is just one; without sources the dataset stays empty.
    if ((kind == BandKind::MasterData || kind == BandKind::DetailData) && !m_sources.empty())
        b.dataset = m_sources[kind == BandKind::DetailData && m_sources.size() > 1 ? 1 : 0].name;
    // Bands sit in print order, so a new band goes after the last one of an earlier kind.
    int at = int(m_t.bands.size());
    // The numeric order of the enum is used as the print order. With existing kinds 0, 3, 3, 5 a
    // new band of kind 3 is inserted at index 3, before the 5; if no later kind is found it goes
    // to the end.
    for (int i = 0; i < int(m_t.bands.size()); ++i)
        if (int(m_t.bands[i].kind) > int(kind)) {
            at = i;
            break;
        }
    m_t.bands.insert(m_t.bands.begin() + at, b);
    m_band = at;
    m_object = -1;
    changed();
    rebuildProperties();
    return at;
}

void ReportDesigner::removeBand(int b)
{
    if (!band(b))
        return;
    m_t.bands.erase(m_t.bands.begin() + b);
    // The selection is dropped because the bands after the removed one have moved up by one index.
    m_band = -1;
    m_object = -1;
    changed();
    rebuildProperties();
}

void ReportDesigner::moveBand(int b, int delta)
{
    // Both positions are checked, so moving the first band up or the last one down does nothing.
    // The selection follows the band to its new place.
    const int to = b + delta;
    if (!band(b) || !band(to))
        return;
    std::swap(m_t.bands[b], m_t.bands[to]);
    m_band = to;
    m_object = -1;
    changed();
    rebuildProperties();
}

int ReportDesigner::addObject(int b, ObjectKind kind)
{
    Band *bd = band(b);
    if (!bd)
        return -1;
    ReportObject o;
    o.kind = kind;
    // Starting sizes in millimetres. A line gets height 0, which paints as horizontal.
    switch (kind) {
    case ObjectKind::Text: o.text = QStringLiteral("文本"); o.width = 30; o.height = 6; break;
    case ObjectKind::Line: o.width = 50; o.height = 0; break;
    case ObjectKind::Rect: o.width = 30; o.height = qMin(10.0, bd->height); break;
    case ObjectKind::Picture: o.width = 20; o.height = qMin(20.0, bd->height); break;
    case ObjectKind::Barcode: o.symbology = QStringLiteral("Code128"); o.text = QStringLiteral("123456"); o.width = 40; o.height = qMin(12.0, bd->height); break;
    case ObjectKind::Field: o.width = 30; o.height = 6; break;
    }
    // No new object is taller than its band: a text of 6 mm in a band of 4 mm starts with 4.
    o.height = qMin(o.height, bd->height);
    // New objects go right of the band's last one, so they do not hide each other.
    for (const ReportObject &other : bd->objects)
        o.x = qMax(o.x, other.x + other.width);
    // bd points into the vector of bands, which does not change here, so it stays valid while an
    // object is appended to that band.
    bd->objects.push_back(o);
    m_band = b;
    m_object = int(bd->objects.size()) - 1;
    changed();
    rebuildProperties();
    return m_object;
}

// addObject() has already drawn the field without an expression, so after the expression is filled
// in, the page and the form are refreshed a second time. A variable is referred to by its bare
// name, a dataset field together with its dataset.
int ReportDesigner::addField(int b, const QString &dataset, const QString &field)
{
    const int o = addObject(b, ObjectKind::Field);
    if (o < 0)
        return -1;
    object(b, o)->field = dataset == QStringLiteral("变量") ? field : fieldReference(dataset, field);
    changed();
    rebuildProperties();
    return o;
}

void ReportDesigner::removeObject(int b, int o)
{
    if (!object(b, o))
        return;
    m_t.bands[b].objects.erase(m_t.bands[b].objects.begin() + o);
    // The band remains current, so the form now shows the band's properties.
    m_object = -1;
    changed();
    rebuildProperties();
}

void ReportDesigner::moveObject(int b, int o, double x, double y)
{
    ReportObject *obj = object(b, o);
    if (!obj)
        return;
    obj->x = qMax(0.0, x);
    // y is kept so that the object ends inside its band: height 6 in a band of 8 mm turns y = 5
    // into 2. An object taller than the band goes to 0.
    obj->y = qBound(0.0, y, qMax(0.0, m_t.bands[b].height - obj->height));
    m_modified = true;
    rebuildScene();
}

// The reverse of the placing in rebuildScene(). Scene y 110 is 29.1 mm; in a second band whose top
// is at 25 mm that gives 4.1. The scene must not be rebuilt here, because the item that reports
// the move is still being dragged.
void ReportDesigner::objectMovedByMouse(int b, int o, const QPointF &scenePos)
{
    ReportObject *obj = object(b, o);
    if (!obj)
        return;
    // Snap to tenths of a millimetre so saved templates stay readable.
    obj->x = std::round(scenePos.x() / kScale * 10) / 10;
    obj->y = std::round((scenePos.y() / kScale - bandTop(b)) * 10) / 10;
    m_modified = true;
}

void ReportDesigner::rebuildProperties()
{
    // removeRow() also deletes the widgets of the row, so the old editors and their connections go
    // with it.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    // These three helpers create an editor, fill it and only then connect it, so showing a value
    // does not count as an edit. An edit stores the value through the setter first and calls
    // changed() afterwards, which redraws from the new value.
    const auto number = [this](const char *name, double value, double max, std::function<void(double)> set) {
        auto *spin = new QDoubleSpinBox;
        spin->setObjectName(QLatin1String(name));
        spin->setRange(0, max);
        spin->setDecimals(1);
        spin->setValue(value);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, set](double v) { set(v); changed(); });
        return spin;
    };
    const auto line = [this](const char *name, const QString &value, std::function<void(const QString &)> set) {
        auto *edit = new QLineEdit(value);
        edit->setObjectName(QLatin1String(name));
        connect(edit, &QLineEdit::textEdited, this, [this, set](const QString &v) { set(v); changed(); });
        return edit;
    };
    const auto check = [this](const char *name, const QString &text, bool value, std::function<void(bool)> set) {
        auto *box = new QCheckBox(text);
        box->setObjectName(QLatin1String(name));
        box->setChecked(value);
        connect(box, &QCheckBox::toggled, this, [this, set](bool v) { set(v); changed(); });
        return box;
    };

    ReportObject *o = object(m_band, m_object);
    if (o) {
        // The editors keep the indices they were built for and look the object up again at every
        // edit. They use the result without a null check, which holds as long as each method that
        // adds, removes or moves bands or objects rebuilds this form.
        const int bi = m_band, oi = m_object;
        const auto obj = [this, bi, oi] { return object(bi, oi); };
        m_form->addRow(QStringLiteral("对象"), new QLabel(objectKindName(o->kind)));
        m_form->addRow(QStringLiteral("X"), number("spnX", o->x, 2000, [obj](double v) { obj()->x = v; }));
        m_form->addRow(QStringLiteral("Y"), number("spnY", o->y, 2000, [obj](double v) { obj()->y = v; }));
        m_form->addRow(QStringLiteral("宽"), number("spnWidth", o->width, 2000, [obj](double v) { obj()->width = v; }));
        m_form->addRow(QStringLiteral("高"), number("spnHeight", o->height, 2000, [obj](double v) { obj()->height = v; }));
        if (o->kind == ObjectKind::Text || o->kind == ObjectKind::Barcode) {
            auto *text = new QPlainTextEdit(o->text);
            text->setObjectName(QStringLiteral("edtText"));
            text->setMaximumHeight(80);
            connect(text, &QPlainTextEdit::textChanged, this, [this, text, obj] { obj()->text = text->toPlainText(); changed(); });
            m_form->addRow(o->kind == ObjectKind::Text ? QStringLiteral("内容") : QStringLiteral("条码内容"), text);
        }
        // A picture can come from an expression or from a file; when rendering, a non-empty
        // expression wins over the file.
        if (o->kind == ObjectKind::Field || o->kind == ObjectKind::Picture)
            m_form->addRow(QStringLiteral("表达式"), line("edtField", o->field, [obj](const QString &v) { obj()->field = v; }));
        if (o->kind == ObjectKind::Picture)
            m_form->addRow(QStringLiteral("图片文件"), line("edtFile", o->file, [obj](const QString &v) { obj()->file = v; }));
        if (o->kind == ObjectKind::Text || o->kind == ObjectKind::Field) {
            m_form->addRow(QStringLiteral("格式"), line("edtFormat", o->format, [obj](const QString &v) { obj()->format = v; }));
            // The box can be turned down to 0, but the stored size does not go below 1 pt.
            m_form->addRow(QStringLiteral("字号"), number("spnFontSize", o->fontSize, 200, [obj](double v) { obj()->fontSize = qMax(1.0, v); }));
            m_form->addRow(QString(), check("chkBold", QStringLiteral("粗体"), o->bold, [obj](bool v) { obj()->bold = v; }));
            m_form->addRow(QString(), check("chkWrap", QStringLiteral("自动换行"), o->wordWrap, [obj](bool v) { obj()->wordWrap = v; }));
            auto *align = new QComboBox;
            align->setObjectName(QStringLiteral("cmbAlign"));
            // The entry's index is cast to HAlign and back, so the entries must stay in the order
            // of that enum.
            align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"), QStringLiteral("数值右对齐")});
            align->setCurrentIndex(int(o->hAlign));
            connect(align, &QComboBox::activated, this, [this, obj](int i) { obj()->hAlign = HAlign(i); changed(); });
            m_form->addRow(QStringLiteral("对齐"), align);
            auto *frame = new QComboBox;
            frame->setObjectName(QStringLiteral("cmbFrame"));
            frame->addItems({QStringLiteral("无边框"), QStringLiteral("四边"), QStringLiteral("下边"), QStringLiteral("上下边")});
            // Value stored for each entry of the list above, in the same order; the line below is
            // its inverse. A stored value that is not in the list shows as the first entry and
            // stays unchanged until the user picks something. The slot captures a copy of the
            // array.
            const int frames[] = {0, 15, 8, 10};
            frame->setCurrentIndex(o->frame == 15 ? 1 : o->frame == 8 ? 2 : o->frame == 10 ? 3 : 0);
            connect(frame, &QComboBox::activated, this, [this, obj, frames](int i) { obj()->frame = frames[i]; changed(); });
            m_form->addRow(QStringLiteral("边框"), frame);
        }
        if (o->kind == ObjectKind::Barcode) {
            auto *kind = new QComboBox;
            kind->setObjectName(QStringLiteral("cmbSymbology"));
            kind->addItems(barcodeKinds());
            kind->setCurrentText(o->symbology);
            connect(kind, &QComboBox::textActivated, this, [this, obj](const QString &t) { obj()->symbology = t; changed(); });
            m_form->addRow(QStringLiteral("条码类型"), kind);
            m_form->addRow(QString(), check("chkShowText", QStringLiteral("显示文字"), o->showText, [obj](bool v) { obj()->showText = v; }));
        }
        if (o->kind == ObjectKind::Line || o->kind == ObjectKind::Rect)
            m_form->addRow(QStringLiteral("线宽"), number("spnLineWidth", o->lineWidth, 10, [obj](double v) { obj()->lineWidth = v; }));
        return;
    }
    Band *b = band(m_band);
    if (!b) {
        m_form->addRow(new QLabel(QStringLiteral("选择一个区域或对象以编辑其属性")));
        return;
    }
    const int bi = m_band;
    const auto bd = [this, bi] { return band(bi); };
    m_form->addRow(QStringLiteral("区域"), new QLabel(bandKindCaption(b->kind)));
    m_form->addRow(QStringLiteral("名称"), line("edtBandName", b->name, [bd](const QString &v) { bd()->name = v; }));
    m_form->addRow(QStringLiteral("高"), number("spnBandHeight", b->height, 1000, [bd](double v) { bd()->height = v; }));
    if (b->kind == BandKind::MasterData || b->kind == BandKind::DetailData) {
        auto *ds = new QComboBox;
        ds->setObjectName(QStringLiteral("cmbDataset"));
        // The empty entry lets a band have no dataset; as master or detail data it then prints
        // once instead of once per row.
        ds->addItem(QString());
        for (const DataSource &s : m_sources)
            ds->addItem(s.name);
        // A dataset named by the template but not among the sources is added to the list.
        // Otherwise the box could not show it and would appear to say that the band has none.
        if (ds->findText(b->dataset) < 0)
            ds->addItem(b->dataset);
        ds->setCurrentText(b->dataset);
        connect(ds, &QComboBox::textActivated, this, [this, bd](const QString &t) { bd()->dataset = t; changed(); });
        m_form->addRow(QStringLiteral("数据集"), ds);
        m_form->addRow(QString(), check("chkNewPage", QStringLiteral("每行新页"), b->startNewPage, [bd](bool v) { bd()->startNewPage = v; }));
        auto *cols = new QSpinBox;
        cols->setObjectName(QStringLiteral("spnColumns"));
        cols->setRange(1, 20);
        cols->setValue(b->columns);
        connect(cols, &QSpinBox::valueChanged, this, [this, bd](int v) { bd()->columns = v; changed(); });
        m_form->addRow(QStringLiteral("分栏数"), cols);
        // A column width of 0 makes the renderer divide the printable width evenly among the
        // columns.
        m_form->addRow(QStringLiteral("栏宽"), number("spnColumnWidth", b->columnWidth, 1000, [bd](double v) { bd()->columnWidth = v; }));
        m_form->addRow(QStringLiteral("栏间距"), number("spnColumnGap", b->columnGap, 1000, [bd](double v) { bd()->columnGap = v; }));
    }
    if (b->kind == BandKind::DetailData)
        m_form->addRow(QStringLiteral("关联(明细=主项)"), line("edtLink", b->link, [bd](const QString &v) { bd()->link = v; }));
    if (b->kind == BandKind::GroupHeader)
        m_form->addRow(QStringLiteral("分组条件"), line("edtCondition", b->condition, [bd](const QString &v) { bd()->condition = v; }));
    if (b->kind == BandKind::MasterHeader || b->kind == BandKind::DetailHeader || b->kind == BandKind::GroupHeader)
        m_form->addRow(QString(), check("chkRepeat", QStringLiteral("每页重复"), b->repeatOnEveryPage, [bd](bool v) { bd()->repeatOnEveryPage = v; }));
    if (b->kind == BandKind::PageHeader || b->kind == BandKind::PageFooter)
        m_form->addRow(QString(), check("chkFirstPage", QStringLiteral("首页打印"), b->printOnFirstPage, [bd](bool v) { bd()->printOnFirstPage = v; }));
    m_form->addRow(QString(), check("chkStretch", QStringLiteral("自动伸展"), b->stretch, [bd](bool v) { bd()->stretch = v; }));
}

// Returns true only when the callback has accepted the template. After a ReportError the message
// is shown and the modified flag stays set, so closing will ask again; without a callback nothing
// is saved. The signal goes out last, when the state is already up to date.
bool ReportDesigner::save()
{
    if (!m_save)
        return false;
    try {
        m_save(m_t);
    } catch (const ReportError &e) {
        showReportError(this, e.text());
        return false;
    }
    m_modified = false;
    emit saved();
    return true;
}

void ReportDesigner::preview()
{
    // Renders the template as it is in the editor, including unsaved changes. Errors in
    // expressions, datasets or margins arrive here as ReportError and leave the designer open.
    try {
        ReportPreview p(report::render(m_t, m_sources, m_variables), this);
        p.exec();
    } catch (const ReportError &e) {
        showReportError(this, QStringLiteral("模板“%1”无法预览：%2").arg(m_t.name, e.text()));
    }
}

void ReportDesigner::editVariables()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmReportVariables"));
    dlg.setWindowTitle(QStringLiteral("变量"));
    auto *table = new QTableWidget(int(m_t.variables.size()), 2, &dlg);
    table->setObjectName(QStringLiteral("tblVariables"));
    table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("值（表达式，文字加单引号）")});
    table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(m_t.variables.size()); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(m_t.variables[i].name));
        table->setItem(i, 1, new QTableWidgetItem(m_t.variables[i].expression));
    }
    auto *addRow = new QPushButton(QStringLiteral("增加"), &dlg);
    auto *delRow = new QPushButton(QStringLiteral("删除"), &dlg);
    // A new row has no cell items until something is typed, which is why the reading loop below
    // tests each item for null.
    connect(addRow, &QPushButton::clicked, table, [table] { table->insertRow(table->rowCount()); });
    connect(delRow, &QPushButton::clicked, table, [table] { table->removeRow(table->currentRow()); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(table);
    auto *row = new QHBoxLayout;
    row->addWidget(addRow);
    row->addWidget(delRow);
    row->addStretch();
    row->addWidget(buttons);
    layout->addLayout(row);
    dlg.resize(520, 320);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The list is replaced as a whole once the dialog is accepted. Names are trimmed and rows
    // without a name dropped; a missing value becomes an empty expression.
    m_t.variables.clear();
    for (int i = 0; i < table->rowCount(); ++i) {
        const QString name = table->item(i, 0) ? table->item(i, 0)->text().trimmed() : QString();
        if (!name.isEmpty())
            m_t.variables.push_back({name, table->item(i, 1) ? table->item(i, 1)->text() : QString()});
    }
    // Variables are not drawn on the page, so setting the flag and refilling the field list is
    // enough and no redraw is needed.
    m_modified = true;
    fillFieldList();
}

void ReportDesigner::editPage()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmReportPage"));
    dlg.setWindowTitle(QStringLiteral("页面设置"));
    auto *form = new QFormLayout(&dlg);
    // The editors start from this copy, and m_t.page is assigned in one step after OK, so Cancel
    // leaves the page untouched.
    PageSetup p = m_t.page;
    const auto spin = [&](const char *name, double v) {
        auto *s = new QDoubleSpinBox(&dlg);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 2000);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(v);
        return s;
    };
    auto *paper = new QComboBox(&dlg);
    paper->addItems({QStringLiteral("自定义"), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5")});
    auto *w = spin("spnPageWidth", p.width), *h = spin("spnPageHeight", p.height);
    // Picking a paper fills in its portrait size, for example 148 by 210 for A5; the first entry
    // keeps the numbers as they are. Orientation is a separate flag and does not swap them here.
    connect(paper, &QComboBox::activated, &dlg, [w, h](int i) {
        const double sizes[][2] = {{0, 0}, {210, 297}, {148, 210}, {176, 250}};
        if (i > 0)
            w->setValue(sizes[i][0]), h->setValue(sizes[i][1]);
    });
    auto *l = spin("spnLeft", p.leftMargin), *t = spin("spnTop", p.topMargin), *r = spin("spnRight", p.rightMargin),
         *b = spin("spnBottom", p.bottomMargin);
    auto *landscape = new QCheckBox(QStringLiteral("横向"), &dlg);
    landscape->setChecked(p.landscape);
    form->addRow(QStringLiteral("纸张"), paper);
    form->addRow(QStringLiteral("宽"), w);
    form->addRow(QStringLiteral("高"), h);
    form->addRow(QStringLiteral("左边距"), l);
    form->addRow(QStringLiteral("上边距"), t);
    form->addRow(QStringLiteral("右边距"), r);
    form->addRow(QStringLiteral("下边距"), b);
    form->addRow(QString(), landscape);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return;
    p.width = w->value();
    p.height = h->value();
    p.leftMargin = l->value();
    p.topMargin = t->value();
    p.rightMargin = r->value();
    p.bottomMargin = b->value();
    p.landscape = landscape->isChecked();
    m_t.page = p;
    changed();
}

void ReportDesigner::closeEvent(QCloseEvent *event)
{
    // The question comes up only if there is something to save and a way to save it. Cancel keeps
    // the window open, and so does Yes when save() fails, so a failed save does not lose the work;
    // No closes and drops the changes.
    if (m_modified && m_save) {
        const auto answer = QMessageBox::question(this, QStringLiteral("提示！"), QStringLiteral("模板已修改，是否保存？"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save())) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

} // namespace tavro::report

#include "tavro/report/moc_designer.cpp"
