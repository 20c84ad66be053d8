// The report form base beside the grid: charts, drill-down to details and documents, the colour ×
// size view of a row, and the chart report base.

#include "tavro/core/rootreport.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/condition.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/core/tiles.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace tavro::core {

namespace {

// Returns the slot by reference, so setDrillDownHost can assign through it and drillDownHost can
// read it. It stays null until a host is set. The pointer is only borrowed: nothing here deletes
// it.
MdiHost *&hostSlot()
{
    static MdiHost *host = nullptr;
    return host;
}

// Same pattern as hostSlot, but holding a callable. It is empty until setColourSizeViewer fills
// it, so ShowColourSizeDetail tests it before calling.
ColourSizeViewer &colourSizeViewer()
{
    static ColourSizeViewer viewer;
    return viewer;
}

// One row of the table below. Captions are unique but class names are not: both 采购收货入库单 and
// 采购退货出库单 open TfrmCKJHOrder. Lookups therefore run from caption to class and cannot be reversed.
struct DocumentType {
    const char *caption = nullptr;
    const char *className = nullptr;
};

// The document-type names of the all-documents view and the windows they open.
const DocumentType kDocumentTypes[] = {
    {"进货订单", "TfrmBuyOrder"},
    {"进货退回单", "TfrmBuyReturnOrder"},
    {"销售订单", "TfrmSaleOrder"},
    {"销售退回单", "TfrmSaleReturnOrder"},
    {"采购收货入库单", "TfrmCKJHOrder"},
    {"采购退货出库单", "TfrmCKJHOrder"},
    {"销售发货出库单", "TfrmCKXSOrder"},
    {"销售退货入库单", "TfrmCKXSOrder"},
    {"采购费用单", "TfrmJHExpense"},
    {"采购付款单", "TfrmJHPay"},
    {"销售费用单", "TfrmXSExpense"},
    {"销售收款单", "TfrmXSPay"},
    {"期初库存录入单", "TfrmInitStoreGoods"},
    {"调拨单", "TfrmCKMove"},
    {"其他收发货单", "TfrmCKOtherInOut"},
    {"组装单", "TfrmCKCombine"},
    {"拆卸单", "TfrmCKDepart"},
    {"报损单", "TfrmCKLose"},
    {"盘点单(方法一)", "TfrmCKCheck"},
    {"盘点单(方法二)", "TfrmCKAllCheck"},
    {"盘点数录入单(方法二)", "TfrmCKInputCheck"},
    {"其他费用单", "TfrmCWExpense"},
    {"其他收入单", "TfrmCWIncome"},
    {"银行存取款单", "TfrmCWBank"},
    {"主生产计划单", "TfrmSCMPlan"},
    {"生产单", "TfrmSCManuOrder"},
    {"领料单", "TfrmSCTakeMaterial"},
    {"退料单", "TfrmReturnMaterial"},
    {"生产验收入库单", "TfrmSCInStoreOrder"},
};

// The view takes ownership of the chart passed to its constructor, so deleting the view deletes
// both. The object name makes the view reachable through findChild.
QChartView *chartView(QWidget *parent, const char *name)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The range of 0 to 100 is what the slider handlers compute with: the divisors 100 and 200 and the
// factor 3.6 all assume it. Changing it here means changing those formulas too.
QSlider *trackBar(QWidget *parent, const char *name, int position)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 100);
    s->setValue(position);
    return s;
}

// Empties a chart so that it can be filled again. Series go first, and removeAllSeries deletes
// them itself.
void clearChart(QChartView *view)
{
    QChart *chart = view->chart();
    chart->removeAllSeries();
    // removeAxis hands ownership back to the caller, so each axis has to be deleted here or every
    // rebuild would leak the old ones. The loop runs over the list that axes() returned, so
    // removing from the chart does not disturb it.
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis), delete axis;
}

// The chart's values: label and value per row of the dataset.
struct Points {
    QStringList labels;
    QList<double> values;
};

// Copies two columns into parallel lists that have the same length, which lets the chart builders
// index both with one counter. If either field is missing the result is empty rather than an
// error, and the charts are then drawn without data.
Points pointsOf(const Dataset &rows, const QString &x, const QString &y)
{
    Points p;
    if (!rows.hasField(x) || !rows.hasField(y))
        return p;
    for (int r = 0; r < rows.rowCount(); ++r) {
        p.labels << rows.value(r, x).toString();
        p.values << rows.value(r, y).toDouble();
    }
    return p;
}

// A picture file: the format its suffix names, else defaultSuffix appended. The pixmap is written
// in that format whatever the name says elsewhere.
bool savePicture(QWidget *view, const QString &fileName, const QString &defaultSuffix)
{
    QString name = fileName;
    QString suffix = QFileInfo(name).suffix().toLower();
    // With the default "bmp", "sales.png" is kept and written as PNG, while "sales.txt" becomes
    // "sales.txt.bmp", because txt is not a format Qt can write. Which suffixes are kept depends
    // on the image plugins available at run time.
    if (suffix.isEmpty() || !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
        name += QLatin1Char('.') + defaultSuffix;
        suffix = defaultSuffix;
    }
    const char *format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG" : nullptr;
    const QByteArray fmt = format ? QByteArray(format) : suffix.toUpper().toLatin1();
    return view->grab().save(name, fmt.constData());
}

} // namespace

// Hands back the viewer that was installed before, so a caller can put it back later. The old one
// must be moved out before the slot is overwritten.
ColourSizeViewer setColourSizeViewer(ColourSizeViewer viewer)
{
    ColourSizeViewer previous = std::move(colourSizeViewer());
    colourSizeViewer() = std::move(viewer);
    return previous;
}

// ---- chart area of the report base

void TfrmRootReport::createChartArea()
{
    // Builds the chart panel, its controls and their connections. The panel starts hidden, and no
    // series exist until BindCharts runs.
    pnlFooter = new QWidget(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    auto *layout = new QHBoxLayout(pnlFooter);
    layout->setContentsMargins(0, 0, 0, 0);
    pgChart = new QStackedWidget(pnlFooter);
    pgChart->setObjectName(QStringLiteral("pgChart"));
    dbChartLine = chartView(pgChart, "dbChartLine");
    dbChartBar = chartView(pgChart, "dbChartBar");
    dbCharPie = chartView(pgChart, "dbCharPie");
    // The page order must match the order of the entries in cmbRChartType, because
    // cmbRChartTypeChange uses the combo index directly as the page index.
    pgChart->addWidget(dbChartLine);
    pgChart->addWidget(dbChartBar);
    pgChart->addWidget(dbCharPie);
    layout->addWidget(pgChart, 1);

    auto *side = new QWidget(pnlFooter);
    auto *controls = new QVBoxLayout(side);
    cmbRChartType = new QComboBox(side);
    cmbRChartType->setObjectName(QStringLiteral("cmbRChartType"));
    cmbRChartType->addItems({QStringLiteral("线状图"), QStringLiteral("柱状图"), QStringLiteral("饼状图")});
    suichk3D = new QCheckBox(QStringLiteral("3D立体"), side);
    suichk3D->setObjectName(QStringLiteral("suichk3D"));
    suichk3D->setChecked(true);
    suichkZero = new QCheckBox(QStringLiteral("不显示0值"), side);
    suichkZero->setObjectName(QStringLiteral("suichkZero"));
    suichkZero->setChecked(true);
    suiChkQty = new QCheckBox(QStringLiteral("数量汇总"), side);
    suiChkQty->setObjectName(QStringLiteral("suiChkQty"));
    suiChkQty->hide();
    suiRkRight = trackBar(side, "suiRkRight", 100);
    suiRkRLeft = trackBar(side, "suiRkRLeft", 0);
    suiRkRRoall = trackBar(side, "suiRkRRoall", 0);
    auto *save = new QPushButton(QStringLiteral("保存图形"), side);
    save->setObjectName(QStringLiteral("spkSaveChart"));
    save->setAutoDefault(false);
    spkSaveChart = save;
    controls->addWidget(cmbRChartType);
    controls->addWidget(suichk3D);
    controls->addWidget(suichkZero);
    controls->addWidget(suiChkQty);
    controls->addWidget(new QLabel(QStringLiteral("缩放"), side));
    controls->addWidget(suiRkRight);
    controls->addWidget(new QLabel(QStringLiteral("左右旋转"), side));
    controls->addWidget(suiRkRLeft);
    controls->addWidget(new QLabel(QStringLiteral("上下旋转"), side));
    controls->addWidget(suiRkRRoall);
    controls->addWidget(save);
    controls->addStretch();
    layout->addWidget(side);
    pnlFooter->hide();

    // Connecting comes after the initial values are set, so none of the handlers run during
    // construction. That is why suichk3DClick is called explicitly at the end. The check boxes use
    // clicked, which a setChecked call in code does not emit.
    connect(cmbRChartType, &QComboBox::currentIndexChanged, this, [this] { cmbRChartTypeChange(); });
    connect(suichk3D, &QCheckBox::clicked, this, [this] { suichk3DClick(); });
    // Changing the zero option redraws only charts that are currently bound. Otherwise the click
    // would fill charts that nobody has asked for yet.
    connect(suichkZero, &QCheckBox::clicked, this, [this] { if (m_chartsBound) BindCharts(); });
    connect(suiChkQty, &QCheckBox::clicked, this, [this] { RunGuarded([this] { suiChkQtyClick(); }); });
    connect(suiRkRight, &QSlider::valueChanged, this, [this] { suiRkRightChange(); });
    connect(suiRkRLeft, &QSlider::valueChanged, this, [this] { suiRkRLeftChange(); });
    connect(suiRkRRoall, &QSlider::valueChanged, this, [this] { suiRkRRoallChange(); });
    connect(save, &QPushButton::clicked, this, [this] { RunGuarded([this] { spkSaveChartClick(); }); });
    suichk3DClick();
}

QString TfrmRootReport::MarkText(double value) const
{
    // The test is made on the displayed text, not on the number, so whatever displayText renders
    // as "0" counts as zero. An empty result tells BindCharts to hide the mark.
    const QString text = displayText(value);
    if (suichkZero->isChecked() && text == QLatin1String("0"))
        return {};
    return text;
}

void TfrmRootReport::BindCharts()
{
    // Rebuilds all three charts from the current rows of dtsReport. UnbindCharts clears
    // m_chartsBound, so the flag has to be set after it. It is set before the masked-field exit as
    // well, so a later click on the zero option runs through here again.
    UnbindCharts();
    m_chartsBound = true;
    // Masked columns are charted as nothing, as they are printed.
    if (IsMaskedField(ChartYvalue) || IsMaskedField(ChartXvalue))
        return;
    const Points p = pointsOf(dtsReport, ChartXvalue, ChartYvalue);

    auto *line = new QLineSeries;
    line->setObjectName(QStringLiteral("LineSeries1"));
    line->setName(ChartYvalue);
    QPen pen(Qt::red);
    pen.setWidth(2);
    line->setPen(pen);
    auto *bars = new QBarSet(ChartYvalue);
    bars->setObjectName(QStringLiteral("Barseris"));
    auto *pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("Pieseris"));
    // The total is needed before the main loop, because each slice label shows a share of it.
    double total = 0;
    for (double v : p.values)
        total += v;
    for (int i = 0; i < p.values.size(); ++i) {
        const double v = p.values.at(i);
        line->append(i, v);
        *bars << v;
        QPieSlice *slice = pie->append(p.labels.at(i), v);
        const QString mark = MarkText(v);
        // The slice shows its label and share, not the value: "A" with 30 out of a total of 40
        // reads "A 75.0%". A total of 0 gives 0.0% instead of a division by zero. MarkText only
        // decides whether the label appears at all.
        slice->setLabel(mark.isEmpty() ? QString() : p.labels.at(i) + QStringLiteral(" ") +
                                                          QString::number(total ? v * 100 / total : 0, 'f', 1) + QLatin1Char('%'));
        slice->setLabelVisible(!mark.isEmpty());
        // The visibility is set point by point, so a hidden zero loses its own label while the
        // other points keep theirs when labels are switched on for the series below.
        line->setPointConfiguration(i, QXYSeries::PointConfiguration::LabelVisibility, !mark.isEmpty());
    }
    line->setPointLabelsVisible(true);
    line->setPointLabelsFormat(QStringLiteral("@yPoint"));

    // Each chart needs its own axis object, since a chart owns the axes added to it and clearChart
    // deletes them. One axis shared by the line and bar charts would be deleted twice.
    const auto categories = [&p] {
        auto *axis = new QBarCategoryAxis;
        axis->append(p.labels.isEmpty() ? QStringList{QString()} : p.labels);
        return axis;
    };
    QChart *lineChart = dbChartLine->chart();
    // Series and axis must both belong to the chart before attachAxis can link them, hence the
    // order: add series, add axis, attach. The bar chart below follows the same order.
    lineChart->addSeries(line);
    QBarCategoryAxis *lineX = categories();
    lineChart->addAxis(lineX, Qt::AlignBottom);
    line->attachAxis(lineX);
    auto *lineY = new QValueAxis;
    lineChart->addAxis(lineY, Qt::AlignLeft);
    line->attachAxis(lineY);

    auto *barSeries = new QBarSeries;
    barSeries->append(bars);
    // Bar labels are switched for the whole series here, not bar by bar. With zeros hidden, the
    // values 5, 0, 3 therefore show no bar labels at all, whereas the line and the pie drop only
    // the mark of the zero.
    barSeries->setLabelsVisible(!suichkZero->isChecked() || !p.values.contains(0.0));
    QChart *barChart = dbChartBar->chart();
    barChart->addSeries(barSeries);
    QBarCategoryAxis *barX = categories();
    barChart->addAxis(barX, Qt::AlignBottom);
    barSeries->attachAxis(barX);
    auto *barY = new QValueAxis;
    barChart->addAxis(barY, Qt::AlignLeft);
    barSeries->attachAxis(barY);

    dbCharPie->chart()->addSeries(pie);
    // The pie is a new object with default angles, so the rotation slider's current position has
    // to be applied again.
    suiRkRLeftChange();
}

void TfrmRootReport::UnbindCharts()
{
    // Once the flag is false, the zero option no longer triggers a redraw until BindCharts is
    // called again.
    m_chartsBound = false;
    for (QChartView *v : {dbChartLine, dbChartBar, dbCharPie})
        clearChart(v);
}

void TfrmRootReport::NChartShowClick()
{
    // Rebuilds the charts on each showing, so they reflect the rows the dataset holds now. The
    // chart panel and the grid panel replace each other.
    BindCharts();
    pnlReport->hide();
    pnlFooter->show();
}

void TfrmRootReport::NRPTShowClick()
{
    // Only visibility changes. The charts keep their series and stay bound while the grid is
    // shown.
    pnlFooter->hide();
    pnlReport->show();
}

void TfrmRootReport::cmbRChartTypeChange()
{
    // A combo box without a selection reports -1, which falls back to the first page.
    pgChart->setCurrentIndex(qMax(0, cmbRChartType->currentIndex()));
}

// Charts here are flat: "3D" gives them depth by a shadow, and the track bars act on the flat
// picture (zoom scales it, rotation turns the pie and moves the line, elevation tilts the view).
void TfrmRootReport::suichk3DClick()
{
    // Switching this off disables the sliders but does not reset them, so a zoom or rotation
    // already set stays in effect.
    const bool on = suichk3D->isChecked();
    for (QChartView *v : {dbChartLine, dbChartBar, dbCharPie})
        v->chart()->setDropShadowEnabled(on);
    for (QSlider *s : {suiRkRight, suiRkRLeft, suiRkRRoall})
        s->setEnabled(on);
}

namespace {

void applyViewTransform(QChartView *view, int zoom, int elevation)
{
    // Zoom 100 with elevation 0 leaves the picture unscaled. Zoom 50 with elevation 100 gives 0.5
    // across and 0.5 × 0.5 = 0.25 down. The floor of 0.1 keeps zoom 0 from collapsing the view to
    // nothing. The transform is built anew each time and replaces the old one, so slider moves do
    // not accumulate.
    const double scale = qMax(0.1, zoom / 100.0);
    QTransform t;
    t.scale(scale, scale * (1.0 - elevation / 200.0));
    view->setTransform(t);
}

} // namespace

void TfrmRootReport::suiRkRightChange()
{
    // Zoom and elevation share one transform, so both sliders are read whichever one moved. The
    // line chart gets elevation 0 because suiRkRRoallChange shifts it by a margin instead of
    // tilting it.
    for (QChartView *v : {dbChartBar, dbCharPie})
        applyViewTransform(v, suiRkRight->value(), suiRkRRoall->value());
    applyViewTransform(dbChartLine, suiRkRight->value(), 0);
}

void TfrmRootReport::suiRkRLeftChange()
{
    const int position = suiRkRLeft->value();
    for (QAbstractSeries *s : dbCharPie->chart()->series()) {
        if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            // The slider covers a full turn: position 25 starts the pie at 90 degrees and ends it
            // at 450. Moving both angles together keeps the span at 360, so the pie stays
            // complete.
            pie->setPieStartAngle(position * 3.6);
            pie->setPieEndAngle(position * 3.6 + 360);
        }
    }
    dbChartLine->chart()->setContentsMargins(position, 0, 0, 0);
}

void TfrmRootReport::suiRkRRoallChange()
{
    // The bar and pie charts are tilted through the shared transform, then the line chart is moved
    // down by its top margin. The left margin is passed again because setContentsMargins replaces
    // all four values.
    suiRkRightChange();
    dbChartLine->chart()->setContentsMargins(suiRkRLeft->value(), suiRkRRoall->value(), 0, 0);
}

void TfrmRootReport::suiChkQtyClick()
{
    // The field name must change before the click, so that whatever the query triggers already
    // finds the new ChartYvalue.
    ChartYvalue = suiChkQty->isChecked() ? QStringLiteral("Quantity") : QStringLiteral("Amount");
    suiBtQuery->click();
}

bool TfrmRootReport::SaveChartPicture(const QString &fileName)
{
    // The chart is picked by the caption in the combo box, so these texts must stay identical to
    // the ones added in createChartArea. Any other text selects the pie.
    const QString type = cmbRChartType->currentText();
    QChartView *view = type == QStringLiteral("线状图")   ? dbChartLine
                       : type == QStringLiteral("柱状图") ? dbChartBar
                                                         : dbCharPie;
    // The picture is a JPEG file named so: ".jpg" is appended unless the name already ends so.
    QString name = fileName;
    // The suffix is added rather than replaced: "sales.png" is saved as "sales.png.jpg", while
    // "sales.JPG" is left alone.
    if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        name += QStringLiteral(".jpg");
    if (!view->isVisible() && !pnlFooter->isVisible()) {
        // A hidden chart has no size of its own yet.
        view->resize(640, 400);
    }
    return view->grab().save(name, "JPG");
}

void TfrmRootReport::spkSaveChartClick()
{
    const QString name = AskSaveFileName(this, QStringLiteral("保存图形"), QStringLiteral("JPEG (*.jpg)"));
    // An empty name ends the action without a message. Only a failed write is reported.
    if (name.isEmpty())
        return;
    if (!SaveChartPicture(name))
        ShowErrorBox(QStringLiteral("图形保存失败！"));
}

// ---- colour × size view

void TfrmRootReport::ToolButton2Click()
{
    // Without a statement or without result rows nothing opens. The query has to supply GoodsNo
    // and GoodsName. They are read from the first row only, while the viewer receives the whole
    // result.
    if (CSShowSQL.isEmpty())
        return;
    Dataset rows = DMFM().PADOConnetion1.query(CSShowSQL);
    if (rows.isEmpty())
        return;
    rows.first();
    ShowColourSizeDetail(rows.text(QStringLiteral("GoodsNo")), rows.text(QStringLiteral("GoodsName")), CSShowFieldName, rows);
}

void TfrmRootReport::ShowColourSizeDetail(const QString &goodsNo, const QString &goodsName, const QString &fieldName,
                                          Dataset &rows)
{
    if (goodsNo.isEmpty() || rows.isEmpty() || !colourSizeViewer())
        return;
    // The viewer gets the address of the caller's dataset. In ToolButton2Click that is a local
    // variable, so a viewer must not keep the pointer after it returns.
    colourSizeViewer()(this, ColourSizeView{goodsNo, goodsName, fieldName, &rows});
}

// ---- drill-down

void TfrmRootReport::setDrillDownHost(MdiHost *host)
{
    hostSlot() = host;
}

MdiHost *TfrmRootReport::drillDownHost()
{
    // A host set explicitly wins. Otherwise it is taken from the command menu that is a direct
    // child of the main window; menus nested deeper are not considered. The result can be null,
    // and the methods that open windows check for that.
    if (hostSlot())
        return hostSlot();
    QWidget *main = tileMainWindow();
    auto *menu = main ? main->findChild<CommandMenu *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return menu ? &menu->host() : nullptr;
}

namespace {

// A window opened from a report closes with it.
void closeWithOwner(QWidget *owner, QWidget *form)
{
    // The opened form is the context object of the connection, so Qt drops the connection if the
    // form is destroyed before its owner. The QPointer guards the call as well, since it turns
    // null once the form is gone.
    QPointer<QWidget> guard(form);
    QObject::connect(owner, &QObject::destroyed, form, [guard] {
        if (guard)
            CloseForm(guard);
    });
}

} // namespace

const QStringList &TfrmRootReport::DocumentTypeCaptions()
{
    // Built on the first call and then shared. The captions keep the order of the table.
    static const QStringList captions = [] {
        QStringList list;
        for (const DocumentType &t : kDocumentTypes)
            list << QString::fromUtf8(t.caption);
        return list;
    }();
    return captions;
}

QString TfrmRootReport::DocumentClassOfType(const QString &caption)
{
    // The match is exact. An unknown caption yields an empty string, which OpenDocumentByType
    // treats as nothing to open.
    for (const DocumentType &t : kDocumentTypes)
        if (caption == QString::fromUtf8(t.caption))
            return QString::fromLatin1(t.className);
    return {};
}

void TfrmRootReport::OpenDocumentByType(const QString &caption, const QString &documentNo)
{
    // An unknown caption or a missing host ends here silently. The opened window is tied to this
    // report, so it closes when the report is destroyed.
    const QString className = DocumentClassOfType(caption);
    MdiHost *host = drillDownHost();
    QWidget *form = className.isEmpty() || !host ? nullptr : formRegistry().reopen(className, *host, this, documentNo);
    if (form)
        closeWithOwner(this, form);
}

QWidget *TfrmRootReport::OpenDocumentForm(const QString &className)
{
    // Unlike OpenDocumentByType, the caller names the class and the document number comes from
    // OrderNo in the current row. Null is returned when that number is empty or there is no host,
    // so callers must expect it.
    const QString orderNo = CurrentValue(QStringLiteral("OrderNo"));
    MdiHost *host = drillDownHost();
    if (orderNo.isEmpty() || !host)
        return nullptr;
    QWidget *form = formRegistry().reopen(className, *host, this, orderNo);
    if (form)
        closeWithOwner(this, form);
    return form;
}

QWidget *TfrmRootReport::OpenDetailReport(const QString &className, const QString &keyFragment,
                                          const QList<QPair<QString, QString>> &carriedBoxes, const QString &keyField)
{
    // Opens a narrower report for the current row. The condition goes in when the form is created,
    // then the input boxes and type codes are copied, and only then is the query started.
    MdiHost *host = drillDownHost();
    if (!host)
        return nullptr;
    // The total's condition and the row's key narrow the detail's first query; a total whose last
    // query had an empty panel has no condition of its own, and the fragment, which starts with
    // " And", still needs a term in front of it.
    FormCreateArgs given;
    // With an empty strQuerystr and the fragment " And GoodsNo='A1'" the condition becomes " 1=1
    // And GoodsNo='A1'". With a condition present, the fragment is simply appended to it.
    given.filterWhere = (strQuerystr.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : strQuerystr) + keyFragment;
    given.filterExplain = strQueryExplain;
    // The detail says which row it shows, under the title the row's column has here.
    if (!keyField.isEmpty()) {
        // If the grid has no such column, the field name itself serves as the title. Bars are
        // removed from the title, so "Stock|Qty" reads "StockQty" in the explanation.
        const int column = dbgReport->columnIndex(keyField);
        QString title = column >= 0 ? dbgReport->columns().at(column).title : keyField;
        title.remove(QLatin1Char('|'));
        given.filterExplain = ExplanationAndEqual(strQueryExplain, title, CurrentValue(keyField));
    }
    QWidget *form = formRegistry().reopen(className, *host, this, given);
    auto *detail = qobject_cast<TfrmRootReport *>(form);
    // Null and forms that are not reports leave here. They get no copied boxes, no query and no
    // close link to this window.
    if (!detail)
        return form;
    closeWithOwner(this, detail);
    // The date pair always, then the listed boxes.
    QList<QPair<QString, QString>> boxes{{QStringLiteral("dtBeginDate"), QStringLiteral("dtBeginDate")},
                                         {QStringLiteral("dtEndDate"), QStringLiteral("dtEndDate")}};
    boxes << carriedBoxes;
    // Each pair names the box here and the box in the detail. A value is copied only when both
    // exist and are of the same kind; other pairs are skipped without notice. The listed boxes
    // come after the dates, so an entry for a date box overrides the default copy.
    for (const auto &[from, to] : boxes) {
        QWidget *source = findChild<QWidget *>(from);
        QWidget *target = detail->findChild<QWidget *>(to);
        if (!source || !target)
            continue;
        if (auto *d = qobject_cast<TDateInput *>(source); d && qobject_cast<TDateInput *>(target))
            static_cast<TDateInput *>(target)->setDate(d->date());
        else if (auto *e = qobject_cast<QLineEdit *>(source); e && qobject_cast<QLineEdit *>(target))
            static_cast<QLineEdit *>(target)->setText(e->text());
        else if (auto *c = qobject_cast<QComboBox *>(source); c && qobject_cast<QComboBox *>(target))
            static_cast<QComboBox *>(target)->setCurrentText(c->currentText());
    }
    // Type-tree codes travel with their boxes.
    detail->strSupplierTypeNo = strSupplierTypeNo;
    detail->strClientTypeNo = strClientTypeNo;
    detail->strGoodsTypeNo = strGoodsTypeNo;
    // The query starts only after the boxes and type codes are in place, so it can already see the
    // carried values.
    detail->suiBtQuery->click();
    detail->show();
    return detail;
}

// ---- the chart report base

TfrmRootQryChart::TfrmRootQryChart(const FormCreateArgs &args) : TfrmRootReport(args)
{
    // By now the base constructor has finished, so the layout, pnlReport and tbB that setUp relies
    // on are available.
    setUp();
}

void TfrmRootQryChart::setUp()
{
    pnlChart = new QWidget(this);
    pnlChart->setObjectName(QStringLiteral("pnlChart"));
    auto *layout = new QHBoxLayout(pnlChart);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QStackedWidget(pnlChart);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBChart2 = chartView(PageControl1, "DBChart2");
    DBChart1 = chartView(PageControl1, "DBChart1");
    // Bars come first and the pie second, matching the entries of cmbChartType, because the combo
    // index is used as the page index.
    PageControl1->addWidget(DBChart2);
    PageControl1->addWidget(DBChart1);
    // With this policy Qt builds the context menu from the widget's own actions, so N11 appears on
    // a right click over either chart. It runs the same handler as the save button.
    PageControl1->setContextMenuPolicy(Qt::ActionsContextMenu);
    N11 = new QAction(QStringLiteral("保存图形"), PageControl1);
    N11->setObjectName(QStringLiteral("N11"));
    PageControl1->addAction(N11);
    layout->addWidget(PageControl1, 1);

    auto *side = new QWidget(pnlChart);
    side->setObjectName(QStringLiteral("Panel1"));
    auto *controls = new QVBoxLayout(side);
    cmbChartType = new QComboBox(side);
    cmbChartType->setObjectName(QStringLiteral("cmbChartType"));
    cmbChartType->addItems({QStringLiteral("柱状图"), QStringLiteral("饼状图")});
    suiCheckBox1 = new QCheckBox(QStringLiteral("三维立体图"), side);
    suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
    suiCheckBox1->setChecked(true);
    suiTrackBar1 = trackBar(side, "suiTrackBar1", 100);
    suiTrackBar2 = trackBar(side, "suiTrackBar2", 0);
    suiTrackBar3 = trackBar(side, "suiTrackBar3", 0);
    auto *save = new QPushButton(QStringLiteral("保存图形"), side);
    save->setObjectName(QStringLiteral("SpeedButton1"));
    save->setAutoDefault(false);
    SpeedButton1 = save;
    controls->addWidget(cmbChartType);
    controls->addWidget(suiCheckBox1);
    controls->addWidget(new QLabel(QStringLiteral("缩放"), side));
    controls->addWidget(suiTrackBar1);
    controls->addWidget(new QLabel(QStringLiteral("左右旋转"), side));
    controls->addWidget(suiTrackBar2);
    controls->addWidget(new QLabel(QStringLiteral("上下旋转"), side));
    controls->addWidget(suiTrackBar3);
    controls->addWidget(save);
    controls->addStretch();
    layout->addWidget(side);

    // Above the grid panel.
    auto *form = static_cast<QVBoxLayout *>(this->layout());
    // Inserting at the position of pnlReport pushes the grid down and puts the charts directly
    // above it. The static_cast relies on the form's layout being a QVBoxLayout.
    form->insertWidget(form->indexOf(pnlReport), pnlChart, 1);
    // This caption also serves as the state of the toggle: dbgReportDblClick compares it to decide
    // whether the grid is to be hidden. The text must stay the same in both places.
    tbB->setText(QStringLiteral("隐藏网格"));
    tbB->show();

    connect(cmbChartType, &QComboBox::currentIndexChanged, this, [this] { cmbChartTypeChange(); });
    connect(suiCheckBox1, &QCheckBox::clicked, this, [this] { suiCheckBox1Click(); });
    connect(suiTrackBar1, &QSlider::valueChanged, this, [this] { suiTrackBar1Change(); });
    connect(suiTrackBar2, &QSlider::valueChanged, this, [this] { suiTrackBar2Change(); });
    connect(suiTrackBar3, &QSlider::valueChanged, this, [this] { suiTrackBar3Change(); });
    connect(save, &QPushButton::clicked, this, [this] { RunGuarded([this] { N11Click(); }); });
    connect(N11, &QAction::triggered, this, [this] { RunGuarded([this] { N11Click(); }); });
    suiCheckBox1Click();
}

void TfrmRootQryChart::IniForm()
{
    TfrmRootReport::IniForm();
    PageControl1->setCurrentIndex(0);
    // The title is taken after the base has initialised the form and before the charts are bound,
    // as BindCharts prints it. Once it is non-empty, dtsReportAfterOpen also starts to redraw the
    // charts.
    strTitle = windowTitle();
    BindCharts();
    // The base shows its own buttons by view type; here tbB toggles the grid.
    tbB->show();
}

void TfrmRootQryChart::BindCharts()
{
    // Builds the bar and pie charts from strXvalue and strYvalue. Clearing first makes repeated
    // calls harmless, since otherwise each call would add another series to the same chart.
    UnbindCharts();
    const Points p = pointsOf(dtsReport, strXvalue, strYvalue);
    auto *bars = new QBarSet(strYvalue);
    bars->setColor(Qt::red);
    auto *pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("Series1"));
    double total = 0;
    for (double v : p.values)
        total += v;
    for (int i = 0; i < p.values.size(); ++i) {
        *bars << p.values.at(i);
        QPieSlice *slice = pie->append(p.labels.at(i), p.values.at(i));
        // Slices carry only their share: values 1 and 3 are labelled 25.0% and 75.0%. As in the
        // base, a total of 0 gives 0.0%.
        slice->setLabel(QString::number(total ? p.values.at(i) * 100 / total : 0, 'f', 1) + QLatin1Char('%'));
        slice->setLabelVisible(true);
    }
    auto *barSeries = new QBarSeries;
    barSeries->setObjectName(QStringLiteral("Series2"));
    barSeries->append(bars);
    barSeries->setLabelsVisible(true);
    QChart *barChart = DBChart2->chart();
    barChart->addSeries(barSeries);
    auto *axis = new QBarCategoryAxis;
    axis->append(p.labels.isEmpty() ? QStringList{QString()} : p.labels);
    barChart->addAxis(axis, Qt::AlignBottom);
    barSeries->attachAxis(axis);
    auto *values = new QValueAxis;
    barChart->addAxis(values, Qt::AlignLeft);
    barSeries->attachAxis(values);
    DBChart1->chart()->addSeries(pie);
    for (QChartView *v : {DBChart2, DBChart1})
        v->chart()->setTitle(strTitle);
    // Gives the newly created pie the angle the rotation slider already shows.
    suiTrackBar2Change();
}

void TfrmRootQryChart::dtsReportAfterOpen()
{
    // The charts hold copies of the values, so they do not follow the dataset by themselves and
    // must be rebuilt after each opening.
    TfrmRootReport::dtsReportAfterOpen();
    // Before the first opening the window's title is not yet the chart title.
    if (!strTitle.isEmpty())
        BindCharts();
}

void TfrmRootQryChart::UnbindCharts()
{
    for (QChartView *v : {DBChart2, DBChart1})
        clearChart(v);
}

void TfrmRootQryChart::dbgReportDblClick()
{
    // The caption tells what the next double click will do. Only the grid panel is switched; the
    // charts stay visible either way.
    if (tbB->text() == QStringLiteral("隐藏网格")) {
        pnlReport->hide();
        tbB->setText(QStringLiteral("显示网格"));
    } else {
        pnlReport->show();
        tbB->setText(QStringLiteral("隐藏网格"));
    }
}

void TfrmRootQryChart::cmbChartTypeChange()
{
    PageControl1->setCurrentIndex(qMax(0, cmbChartType->currentIndex()));
}

void TfrmRootQryChart::suiCheckBox1Click()
{
    // Only the shadow changes here. Unlike in the base report, the sliders stay enabled when the
    // box is cleared.
    for (QChartView *v : {DBChart2, DBChart1})
        v->chart()->setDropShadowEnabled(suiCheckBox1->isChecked());
}

void TfrmRootQryChart::suiTrackBar1Change()
{
    // Both charts take zoom and elevation together: zoom 80 with elevation 50 scales by 0.8 across
    // and 0.8 × 0.75 = 0.6 down. suiTrackBar3Change simply calls this method, as both sliders feed
    // the same transform.
    for (QChartView *v : {DBChart2, DBChart1})
        applyViewTransform(v, suiTrackBar1->value(), suiTrackBar3->value());
}

void TfrmRootQryChart::suiTrackBar2Change()
{
    // Rotation affects only the pie; the bar chart ignores this slider. Position 50 runs from 180
    // to 540 degrees, still a full circle.
    for (QAbstractSeries *s : DBChart1->chart()->series()) {
        if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            pie->setPieStartAngle(suiTrackBar2->value() * 3.6);
            pie->setPieEndAngle(suiTrackBar2->value() * 3.6 + 360);
        }
    }
}

void TfrmRootQryChart::suiTrackBar3Change()
{
    suiTrackBar1Change();
}

bool TfrmRootQryChart::SaveChartPicture(const QString &fileName)
{
    // Any selection other than the pie saves the bar chart. Unlike the base, which writes JPEG
    // whatever the name, this keeps a supported suffix the user typed and falls back to bmp.
    QChartView *view = cmbChartType->currentText() == QStringLiteral("饼状图") ? DBChart1 : DBChart2;
    return savePicture(view, fileName, QStringLiteral("bmp"));
}

void TfrmRootQryChart::N11Click()
{
    const QString name = AskSaveFileName(this, QStringLiteral("保存图形"), QStringLiteral("Bitmaps (*.bmp)"));
    // As in the base, an empty name ends quietly and only a failed save shows a message.
    if (name.isEmpty())
        return;
    if (!SaveChartPicture(name))
        ShowErrorBox(QStringLiteral("图形保存失败！"));
}

} // namespace tavro::core
