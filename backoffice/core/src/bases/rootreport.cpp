// The report form base: condition panel, simple and advanced queries, date ranges, grid, footer,
// export and print.

#include "tavro/core/rootreport.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/condition.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/core/select.h"
#include "tavro/core/textdate.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QStackedWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::core {

namespace {

// The one registry behind setReportPicker and RunReportPicker. As a function-local static it is
// built on first use, so a picker may be registered before main runs. The hash has no lock of its
// own, so registering and running belong on the same thread.
QHash<int, ReportPicker> &reportPickers()
{
    static QHash<int, ReportPicker> pickers;
    return pickers;
}

// Names of the dynamic properties a box carries. SetConditionBox writes the first four and the Box
// readers below read them, so a name changed in one place only would read back as empty or 0.
const char *const kHint = "Hint";
const char *const kTag = "Tag";
const char *const kKeyword = "HelpKeyword";
const char *const kHelpContext = "HelpContext";
const char *const kPickerWired = "PickerWired";

// Tells a picker box from any other widget. A widget without the HelpContext property reads as 0,
// which is not in the list, so it is passed over.
bool isPickerCode(int code)
{
    static const QList<int> codes{1, 2, 3, 31, 32, 4, 5, 6, 60, 7, 8, 9, 10, 11, 12, 13};
    return codes.contains(code);
}

// The text form of a date in conditions and typed date boxes: four-digit year, two-digit month and
// day. An invalid date gives an empty string.
QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The period term of a date column, both days included; plain bounds, so the date index serves it.
QString periodTerm(const QString &column, const QDate &begin, const QDate &end)
{
    // The leading space lets the term follow other condition text directly.
    return QLatin1Char(' ') + DateRangeTerm(column, begin, end);
}

// Restores a dataset's controls when printing ends, also by an error.
struct ControlsOff {
    explicit ControlsOff(Dataset &d) : ds(d) { ds.disableControls(); }
    ~ControlsOff() { ds.enableControls(); }
    Dataset &ds;
};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setText(caption);
    return b;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// ---- pickers

ReportPicker setReportPicker(int code, ReportPicker picker)
{
    // The earlier picker is returned so that a caller can put it back later; with none registered
    // it is an empty one. Passing an empty picker removes the code's entry.
    ReportPicker previous = reportPickers().value(code);
    if (picker)
        reportPickers().insert(code, std::move(picker));
    else
        reportPickers().remove(code);
    return previous;
}

std::optional<ReportPick> RunReportPicker(int code, QWidget *owner)
{
    // A copy is held for the call, so a picker that registers or removes pickers while it runs
    // does not destroy itself. No registered picker gives nullopt, which RunPicker treats as no
    // choice made.
    const ReportPicker picker = reportPickers().value(code);
    if (!picker)
        return std::nullopt;
    return picker(owner);
}

// ---- condition boxes

void SetConditionBox(QWidget *box, const QString &hint, int tag, const QString &keyword, int helpContext)
{
    // The four properties turn a plain widget into a condition: hint is the field name, tag picks
    // data type and operator, keyword is the caption written to CFieldName, and helpContext is the
    // picker code. BuildFilterRows reads them back.
    box->setProperty(kHint, hint);
    box->setProperty(kTag, tag);
    box->setProperty(kKeyword, keyword);
    box->setProperty(kHelpContext, helpContext);
}

QString BoxHint(const QObject *box)
{
    // A widget never given to SetConditionBox has no such property and yields an empty hint, or 0
    // from the number readers. BuildFilterRows relies on that to leave it out.
    return box->property(kHint).toString();
}

int BoxTag(const QObject *box)
{
    return box->property(kTag).toInt();
}

QString BoxKeyword(const QObject *box)
{
    return box->property(kKeyword).toString();
}

int BoxHelpContext(const QObject *box)
{
    return box->property(kHelpContext).toInt();
}

DateTextEdit::DateTextEdit(QWidget *parent) : QLineEdit(parent) {}

// ---- the form

namespace {

// Keeps a panel of filters at its full width inside a strip that scrolls sideways when the window
// is narrower, so that no caption is drawn over its box; the strip is as high as the panel (and
// its scroll bar when shown) and goes with the panel when it is hidden.
class SideScroll : public QScrollArea {
public:
    explicit SideScroll(QWidget *panel)
    {
        // The name is derived from the panel's, so each strip can be found by its panel. setWidget
        // then makes the panel a child of the scroll area's viewport, which owns it from there on.
        setObjectName(panel->objectName() + QStringLiteral("Scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setWidget(panel);
        panel->installEventFilter(this);
        // The bar is watched too, since its appearing or going changes the height that fit() must
        // give.
        horizontalScrollBar()->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A LayoutRequest comes when boxes are added to the panel or change their size, so the
        // strip's fixed height follows the filters without anyone calling fit().
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // ShowToParent and HideToParent come when the panel itself is shown or hidden. Plain
            // Hide also comes when the whole window is hidden; acting on it would mark the strip
            // hidden, and it would stay away when the window returned.
            if (watched == widget() && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
                setVisible(event->type() == QEvent::ShowToParent);
            fit();
            break;
        default:
            break;
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const QScrollBar *bar = horizontalScrollBar();
        // With a panel hint of 30 and a bar of 12, the strip is 42 high while the bar shows and 30
        // otherwise. Without the extra the bar would cover the lower part of the boxes.
        setFixedHeight(widget()->sizeHint().height() + (bar->isVisible() ? bar->sizeHint().height() : 0));
    }
};

// The filters' strip with the query button beside it, outside what scrolls: however many filters a
// report has, its query is in view. The button goes with the panel when the panel is hidden.
class FilterStrip : public QWidget {
public:
    // The panel ends up inside the inner SideScroll, so the plain pointer kept here owns nothing
    // and serves only to recognise the panel's events.
    explicit FilterStrip(QWidget *panel) : m_panel(panel)
    {
        setObjectName(panel->objectName() + QStringLiteral("Strip"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(new SideScroll(panel), 1);
        // A second filter beside SideScroll's own: that one hides only the scrolling part, and the
        // query button would be left standing alone.
        panel->installEventFilter(this);
    }

    // The constructor always installs a QHBoxLayout, which is what makes the static_cast valid.
    // Stretch 0 leaves all spare width to the scrolling part.
    void addButton(QWidget *button) { static_cast<QHBoxLayout *>(layout())->addWidget(button, 0, Qt::AlignVCenter); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            setVisible(event->type() == QEvent::ShowToParent);
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget *m_panel = nullptr;
};

} // namespace

TfrmRootReport::TfrmRootReport(const FormCreateArgs &args) : TfrmRootMDI(args)
{
    createComponents();
}

TfrmRootReport::~TfrmRootReport() = default;

template <class Fn> void TfrmRootReport::guarded(Fn &&fn)
{
    // Commands reached from signals go through here when they may throw, such as a DbError from a
    // read, because an exception must not travel out through Qt's signal delivery.
    RunGuarded(std::forward<Fn>(fn));
}

// The operator's command reads the rows again, which drops what was typed into them: asked first.
template <class Fn> void TfrmRootReport::readAgain(Fn &&fn)
{
    // The question is asked inside the guard, so a failure while asking is handled like one in the
    // command itself. On a refusal fn does not run and the rows stay as they are.
    guarded([&] {
        if (ConfirmReadAgain())
            fn();
    });
}

void TfrmRootReport::createComponents()
{
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    suitbHead = new QFrame(this);
    suitbHead->setObjectName(QStringLiteral("suitbHead"));
    auto *head = new QHBoxLayout(suitbHead);
    head->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(suitbHead);

    suiQaueryType = new QMenu(this);
    suiQaueryType->setObjectName(QStringLiteral("suiQaueryType"));
    N8 = menuItem(suiQaueryType, "N8", QStringLiteral("简单查询"));
    N9 = menuItem(suiQaueryType, "N9", QStringLiteral("高级查询"));
    // The caption is also the state: suitbAddClick compares this text to choose a mode. A click
    // therefore repeats the mode last chosen from the menu, and before any choice it opens the
    // advanced query.
    suitbAdd = toolButton(suitbHead, "suitbAdd", QStringLiteral("高级查询"));
    suitbAdd->setMenu(suiQaueryType);
    suitbAdd->setPopupMode(QToolButton::MenuButtonPopup);

    suipopDateTime = new QMenu(this);
    suipopDateTime->setObjectName(QStringLiteral("suipopDateTime"));
    N1 = menuItem(suipopDateTime, "N1", QStringLiteral("今   天"));
    N2 = menuItem(suipopDateTime, "N2", QStringLiteral("本   周"));
    N3 = menuItem(suipopDateTime, "N3", QStringLiteral("上   周"));
    N6 = menuItem(suipopDateTime, "N6", QStringLiteral("本   月"));
    N7 = menuItem(suipopDateTime, "N7", QStringLiteral("上   月"));
    N4 = menuItem(suipopDateTime, "N4", QStringLiteral("本   年"));
    N5 = menuItem(suipopDateTime, "N5", QStringLiteral("上   年"));
    bbtCC = toolButton(suitbHead, "bbtCC", QStringLiteral("时间段"));
    bbtCC->setMenu(suipopDateTime);
    bbtCC->setPopupMode(QToolButton::InstantPopup);

    bbtBB = toolButton(suitbHead, "bbtBB", QStringLiteral("刷新"));
    bbtAA = toolButton(suitbHead, "bbtAA", QStringLiteral("隐藏说明框"));
    // bPrint, bExcel, bQuit, suiPrintMenu and suiDetailMenu are used in this function but not made
    // in it, so they must exist before it runs.
    suitbPrint = ActionButton(suitbHead, "suitbPrint", bPrint, QStringLiteral("打   印"));
    suitbPrint->setMenu(suiPrintMenu);
    suitbPrint->setPopupMode(QToolButton::InstantPopup);
    suitbExcel = ActionButton(suitbHead, "suitbExcel", bExcel, QStringLiteral("导    出"));
    ToolButton2 = toolButton(suitbHead, "ToolButton2", QStringLiteral("颜色尺码"));
    suipopChart = new QMenu(this);
    suipopChart->setObjectName(QStringLiteral("suipopChart"));
    NChartShow = menuItem(suipopChart, "NChartShow", QStringLiteral("图形统计"));
    NRPTShow = menuItem(suipopChart, "NRPTShow", QStringLiteral("报表统计"));
    tbWord = toolButton(suitbHead, "tbWord", QStringLiteral("图形统计"));
    tbWord->setMenu(suipopChart);
    tbWord->setPopupMode(QToolButton::InstantPopup);
    tbB = toolButton(suitbHead, "tbB", QStringLiteral("明  细"));
    tbC = toolButton(suitbHead, "tbC", QStringLiteral("单据"));
    suitbQuit = ActionButton(suitbHead, "suitbQuit", bQuit, QStringLiteral("退 出"));
    for (QToolButton *b : {suitbAdd, bbtCC, bbtBB, bbtAA, suitbPrint, suitbExcel, ToolButton2, tbWord, tbB, tbC, suitbQuit})
        head->addWidget(b);
    head->addStretch();
    // These start hidden. IniForm shows tbWord when both chart fields are named, tbB for
    // intViewFormType 1 and tbC for 2.
    for (QToolButton *b : {ToolButton2, tbWord, tbB, tbC})
        b->hide();

    pnlSimpleQuery = new QFrame(this);
    pnlSimpleQuery->setObjectName(QStringLiteral("pnlSimpleQuery"));
    pnlSimpleQuery->setFrameShape(QFrame::StyledPanel);
    auto *panel = new QHBoxLayout(pnlSimpleQuery);
    panel->setContentsMargins(4, 2, 4, 2);
    // This stretch must stay the panel's last layout item: insertIntoPanel puts each new box just
    // before it, which keeps the boxes packed to the left.
    panel->addStretch();
    // The strip, not the panel, goes into the form's layout. Later code still shows and hides
    // pnlSimpleQuery itself, and the strip follows through its event filter.
    auto *strip = new FilterStrip(pnlSimpleQuery);
    auto *query = new QPushButton(QStringLiteral("查 询"), strip);
    query->setObjectName(QStringLiteral("suiBtQuery"));
    query->setAutoDefault(false);
    suiBtQuery = query;
    strip->addButton(query);
    layout->addWidget(strip);

    pnlQueryExplain = new QFrame(this);
    pnlQueryExplain->setObjectName(QStringLiteral("pnlQueryExplain"));
    auto *explain = new QHBoxLayout(pnlQueryExplain);
    explain->setContentsMargins(4, 0, 4, 0);
    auto *explainCaption = new QLabel(QStringLiteral("查询条件："), pnlQueryExplain);
    explainCaption->setObjectName(QStringLiteral("Label1"));
    lblExplain = new QLabel(pnlQueryExplain);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    lblExplain->setTextInteractionFlags(Qt::TextSelectableByMouse);
    explain->addWidget(explainCaption);
    explain->addWidget(lblExplain, 1);
    layout->addWidget(pnlQueryExplain);

    pnlReport = new QWidget(this);
    pnlReport->setObjectName(QStringLiteral("pnlReport"));
    auto *reportLayout = new QVBoxLayout(pnlReport);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    dbgReport = new DataGrid(pnlReport);
    dbgReport->setObjectName(QStringLiteral("dbgReport"));
    dbgReport->setReadOnly(true);
    dbgReport->setRowSelect(true);
    dbgReport->setRowNumbersVisible(true);
    // The grid keeps the address of the member dataset. OpenReport assigns new rows into that same
    // object, so the grid stays bound across queries.
    dbgReport->setDataset(&dtsReport);
    dbgReport->setPopupMenu(suiDetailMenu);
    // A click on a header reaches dbgReportSortMarkingChanged, which sorts the dataset; the grid
    // must not sort by itself as well.
    dbgReport->setAutoSort(false);
    reportLayout->addWidget(dbgReport);
    layout->addWidget(pnlReport, 1);

    N10 = menuItem(suiDetailMenu, "N10", QStringLiteral("保存列界面"));
    NEdtColumn = menuItem(suiDetailMenu, "NEdtColumn", QStringLiteral("修改模块列"));

    createChartArea();
    layout->addWidget(pnlFooter, 1);

    // Commands.
    connect(query, &QPushButton::clicked, this, [this] { readAgain([this] { suiBtQueryClick(); }); });
    // N8 and N9 are guarded but not wrapped in readAgain: N8Click reads no rows, and N9Click asks
    // its own question before it hides the panel. Wrapping N9 would ask twice.
    connect(N8, &QAction::triggered, this, [this] { guarded([this] { N8Click(); }); });
    connect(N9, &QAction::triggered, this, [this] { guarded([this] { N9Click(); }); });
    connect(suitbAdd, &QToolButton::clicked, this, [this] { guarded([this] { suitbAddClick(); }); });
    connect(bbtAA, &QToolButton::clicked, this, [this] { bbtAAClick(); });
    connect(bbtBB, &QToolButton::clicked, this, [this] { readAgain([this] { bbtBBClick(); }); });
    // One entry for each menu item; offset counts in units of kind. N7 with kind 2 and offset -1
    // stands for last month: clicked in March it asks for February's first to last day.
    const struct {
        QAction *item = nullptr;
        const char *explain = nullptr;
        int kind;   // 0 day, 1 week, 2 month, 3 year
        int offset;
    } ranges[] = {
        {N1, "【时间段：今天】", 0, 0}, {N2, "【时间段：本周】", 1, 0}, {N3, "【时间段：上周】", 1, -1},
        {N6, "【时间段：本月】", 2, 0}, {N7, "【时间段：上月】", 2, -1}, {N4, "【时间段：本年】", 3, 0},
        {N5, "【时间段：上年】", 3, -1},
    };
    for (const auto &r : ranges) {
        const QString text = QString::fromUtf8(r.explain);
        const int kind = r.kind, offset = r.offset;
        // The values are captured by copy because the table and the loop variables are gone when
        // the menu is used.
        connect(r.item, &QAction::triggered, this, [this, text, kind, offset] {
            readAgain([&] {
                // The clock is read on each click, not when the form is made, so a window left
                // open overnight still gets the right day. One reading serves both ends of the
                // period.
                const QDateTime now = GetServerTime();
                QDate begin, end;
                switch (kind) {
                case 0: begin = end = now.date(); break;
                case 1: begin = FirstDayOfWeekOffset(offset, now).date(); end = LastDayOfWeekOffset(offset, now).date(); break;
                case 2: begin = FirstDayOfMonthOffset(offset, now).date(); end = LastDayOfMonthOffset(offset, now).date(); break;
                default: begin = FirstDayOfYearOffset(offset, now).date(); end = LastDayOfYearOffset(offset, now).date(); break;
                }
                // isHidden tells whether the panel itself was put away. isVisible would also be
                // false while a parent is hidden, and the range would then take the advanced path.
                ApplyDateRange(!pnlSimpleQuery->isHidden(), text, begin, end);
            });
        });
    }
    OnAction(bExcel, this, [this] { bExcelExecute(); });
    OnAction(bQuit, this, [this] { bQuitExecute(); });
    OnAction(N10, this, [this] { N10Click(); });
    OnAction(NEdtColumn, this, [this] { NEdtColumnClick(); });
    // A double click, tbB and tbC all end in dbgReportDblClick; which document opens is decided by
    // intViewFormType, not by the button pressed.
    connect(dbgReport, &DataGrid::cellDoubleClicked, this, [this] { guarded([this] { dbgReportDblClick(); }); });
    connect(tbB, &QToolButton::clicked, this, [this] { guarded([this] { dbgReportDblClick(); }); });
    connect(tbC, &QToolButton::clicked, this, [this] { guarded([this] { dbgReportDblClick(); }); });
    connect(dbgReport, &DataGrid::sortMarkingChanged, this, [this] { guarded([this] { dbgReportSortMarkingChanged(); }); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { guarded([this] { ToolButton2Click(); }); });
    connect(NChartShow, &QAction::triggered, this, [this] { guarded([this] { NChartShowClick(); }); });
    connect(NRPTShow, &QAction::triggered, this, [this] { guarded([this] { NRPTShowClick(); }); });
}

// ---- panel boxes

namespace {

void insertIntoPanel(QFrame *panel, QWidget *w)
{
    // With only the stretch present count() is 1, so the first widget goes to index 0; the next
    // goes to index 1. Boxes thus stand from left to right in the order they are added.
    auto *layout = static_cast<QHBoxLayout *>(panel->layout());
    // Before the stretch.
    layout->insertWidget(layout->count() - 1, w);
}

QLabel *caption(QFrame *panel, const QString &text)
{
    auto *label = new QLabel(text, panel);
    insertIntoPanel(panel, label);
    return label;
}

} // namespace

QLineEdit *TfrmRootReport::AddEditBox(const QString &name, const QString &hint, int tag, const QString &keyword, int helpContext)
{
    // Adds a caption, the box and, for a picker code, a button sharing that code, so either one
    // opens the same picker. All of them belong to the panel; the returned pointer is for the
    // caller's use, not for deleting.
    caption(pnlSimpleQuery, keyword);
    auto *edit = new QLineEdit(pnlSimpleQuery);
    edit->setObjectName(name);
    edit->setMinimumWidth(90);
    SetConditionBox(edit, hint, tag, keyword, helpContext);
    insertIntoPanel(pnlSimpleQuery, edit);
    if (isPickerCode(helpContext)) {
        QAbstractButton *button = AddPickerButton(name + QStringLiteral("Button"), helpContext, pnlSimpleQuery);
        insertIntoPanel(pnlSimpleQuery, button);
    }
    // AddPickerButton may already have wired the edit; the PickerWired mark makes this second call
    // harmless. It is needed when no button was added.
    wirePickers();
    return edit;
}

QComboBox *TfrmRootReport::AddComboBox(const QString &name, const QString &hint, int tag, const QString &keyword,
                                       const QStringList &items, bool dropDownList)
{
    caption(pnlSimpleQuery, keyword);
    auto *combo = new QComboBox(pnlSimpleQuery);
    combo->setObjectName(name);
    combo->setEditable(!dropDownList);
    // The empty first entry is the state without a condition: BuildFilterRows skips a box whose
    // value is empty.
    combo->addItem(QString());
    combo->addItems(items);
    combo->setMinimumWidth(110);
    SetConditionBox(combo, hint, tag, keyword);
    insertIntoPanel(pnlSimpleQuery, combo);
    return combo;
}

void TfrmRootReport::AddDatePair(const QString &hint)
{
    // Both boxes get the same hint, which is how BuildFilterRows merges them into one row; the tag
    // alone tells start from end. They start at the server's today, so an untouched pair limits
    // the query to that day.
    const auto make = [&](const char *name, int tag, const QString &keyword) {
        caption(pnlSimpleQuery, keyword);
        auto *d = new TDateInput(pnlSimpleQuery);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDate(GetServerTime().date());
        SetConditionBox(d, hint, tag, keyword);
        insertIntoPanel(pnlSimpleQuery, d);
        return d;
    };
    dtBeginDate = make("dtBeginDate", ConditionTag::RangeStart, QStringLiteral("开始日期"));
    dtEndDate = make("dtEndDate", ConditionTag::RangeEnd, QStringLiteral("结束日期"));
}

void TfrmRootReport::AddPanelWidget(QWidget *widget, const QString &keyword)
{
    if (!keyword.isEmpty())
        caption(pnlSimpleQuery, keyword);
    // BuildFilterRows and ApplyDateRange look only at direct children of the panel, so the widget
    // must be parented to it. It becomes a condition only if the caller also gave it its
    // properties with SetConditionBox.
    widget->setParent(pnlSimpleQuery);
    insertIntoPanel(pnlSimpleQuery, widget);
}

QAbstractButton *TfrmRootReport::AddPickerButton(const QString &name, int helpContext, QWidget *parent)
{
    // Without a parent the button belongs to the form. Any other parent must lie within the form,
    // as wirePickers searches only the form's descendants.
    auto *button = new QPushButton(QStringLiteral("......."), parent ? parent : this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMaximumWidth(40);
    // Only the picker code is set, not a hint or tag, so the button opens a picker but never
    // counts as a condition.
    button->setProperty(kHelpContext, helpContext);
    wirePickers();
    return button;
}

void TfrmRootReport::wirePickers()
{
    // Searches the whole form and may be called any number of times: PickerWired marks what is
    // done, so no button gets a second connection and opens its picker twice.
    for (QWidget *w : findChildren<QWidget *>()) {
        const int code = BoxHelpContext(w);
        if (!isPickerCode(code) || w->property(kPickerWired).toBool())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // The code is fixed for a button when it is wired. A line edit's code is read anew in
            // eventFilter on each event.
            connect(button, &QAbstractButton::clicked, this, [this, code] { guarded([&] { RunPicker(code); }); });
        } else if (qobject_cast<QLineEdit *>(w)) {
            w->installEventFilter(this);
        } else {
            continue;
        }
        w->setProperty(kPickerWired, true);
    }
}

bool TfrmRootReport::eventFilter(QObject *watched, QEvent *event)
{
    // Only edits marked by wirePickers are handled; everything else goes on to the base.
    if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && edit->property(kPickerWired).toBool()) {
        const int code = BoxHelpContext(edit);
        if (event->type() == QEvent::MouseButtonDblClick) {
            guarded([&] { RunPicker(code); });
            // Returning true keeps the double click from the edit, which would otherwise select a
            // word behind the picker. The Enter branch likewise stops the key there.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                guarded([&] { RunPicker(code); });
                return true;
            }
        }
    }
    return TfrmRootMDI::eventFilter(watched, event);
}

void TfrmRootReport::RunPicker(int helpContext)
{
    // Runs the picker and writes its result into every line edit of the form with the same code.
    // For the three type pickers the shown text and the stored code differ, so the code is kept in
    // a member of its own.
    const std::optional<ReportPick> pick = RunReportPicker(helpContext, this);
    QString *typeCode = helpContext == PickerCode::SupplierType ? &strSupplierTypeNo
                        : helpContext == PickerCode::ClientType ? &strClientTypeNo
                        : helpContext == PickerCode::GoodsType  ? &strGoodsTypeNo
                                                                : nullptr;
    // No choice empties both the boxes and the stored type code, so the two never disagree after
    // this call.
    const QString text = pick ? pick->text : QString();
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        // The line edit inside an editable combo box is left alone, as its text belongs to the
        // combo.
        if (BoxHelpContext(edit) == helpContext && !qobject_cast<QComboBox *>(edit->parentWidget()))
            edit->setText(text);
    }
    if (typeCode)
        *typeCode = pick ? pick->autoCode : QString();
}

void TfrmRootReport::ReportClientButtonClick(QObject *)
{
    RunPicker(PickerCode::Client);
}

// ---- contract helpers

void TfrmRootReport::ApplyDefaultMonth(const QString &dateColumn)
{
    // Sets the date boxes and strQuerystr to the same month, so the first rows match what the
    // boxes show. It must run before IniForm, which reads strQuerystr for the first query. Either
    // box may be missing.
    const QDateTime now = GetServerTime();
    const QDate d1 = FirstDayOfMonthOffset(0, now).date();
    const QDate d2 = LastDayOfMonthOffset(0, now).date();
    if (dtBeginDate)
        dtBeginDate->setDate(d1);
    if (dtEndDate)
        dtEndDate->setDate(d2);
    strQuerystr = periodTerm(dateColumn, d1, d2);
    strQueryExplain = QStringLiteral("【 时间段:本月 】");
}

// ---- creation and opening

void TfrmRootReport::FormCreate()
{
    TfrmRootMDI::FormCreate();
    // Catches picker boxes that were created without the Add helpers; those already wired are
    // skipped.
    wirePickers();
}

void TfrmRootReport::IniForm()
{
    TfrmRootMDI::IniForm();
    pgChart->setCurrentIndex(0);
    if (!ChartXvalue.isEmpty() && !ChartYvalue.isEmpty()) {
        BindCharts();
        tbWord->show();
    }
    tbB->setVisible(intViewFormType == 1);
    tbC->setVisible(intViewFormType == 2);
    // A blank part becomes a condition that is true for every row, so joining with And always
    // gives valid SQL: two blank parts yield 1=1 And 1=1. The fixed part stays in force for later
    // queries.
    if (strFixQueryStr.trimmed().isEmpty())
        strFixQueryStr = QStringLiteral(" 1=1 ");
    if (strQuerystr.trimmed().isEmpty())
        strQuerystr = QStringLiteral(" 1=1 ");
    const QString condition = strFixQueryStr + QStringLiteral(" And ") + strQuerystr;

    strReportSQL.clear();
    strMTableName.clear();
    const ModuleText text = ReadModuleSQL(strMDataSQL);
    strReportSQL = text.sql;
    // The source is kept beside the text because QueryReport passes both on; the two must come
    // from the same read of the module.
    reportSqlSource = text.source;
    strMTableName = TableNameFromSQL(strReportSQL);
    // Without module SQL the form stays open but empty. The query, refresh and sort commands test
    // the same string and then do nothing.
    if (strReportSQL.isEmpty())
        return;
    OpenReport(condition);
    // Which columns exist is known only after the read, so this has to follow OpenReport.
    if (!ChartXvalue.isEmpty() && !ChartYvalue.isEmpty())
        suiChkQty->setVisible(dtsReport.hasField(QStringLiteral("Quantity")) && dtsReport.hasField(QStringLiteral("Amount")));
    lblExplain->setText(strQueryExplain);
    initDbGrid(dbgReport, strMDataSQL);
    BuildPrintMenu();
    if (!slstSumFields.isEmpty())
        SetupFooterSums();
    else
        dbgReport->setFooterVisible(false);
    // OpenReport has masked already, but initDbGrid and the footer have set up the grid since
    // then, so the price views are applied to it once more.
    applyMasking();
}

QString TfrmRootReport::ReportSQLWith(const QString &condition) const
{
    // strReportSQL itself is never changed here, so each query starts from the module's own text
    // and conditions do not pile up from one query to the next.
    return sql::withCondition(strReportSQL, condition, DMFM().PADOConnetion1.driver().dialect());
}

void TfrmRootReport::OpenReport(const QString &condition)
{
    // Remembered before the read, so that a refresh repeats the last condition asked for even if
    // that read failed.
    m_condition = condition;
    // The assignment below replaces the whole dataset, its sort included, so the sort is saved
    // first and set again on the new rows.
    const QString sort = dtsReport.sort();
    try {
        dtsReport = QueryReport(ReportSQLWith(condition));
    } catch (const DbError &) {
        // A refused or stopped read has no answer: the earlier rows, sums and chart would pass for one.
        DropRows();
        // Passes on the original error: DropRows swallows its own, so this still refers to the one
        // caught here.
        throw;
    }
    // A summed or figure column of the module holds figures even where no row told its kind.
    for (int f = 0; f < dtsReport.fieldCount(); ++f) {
        const QString name = dtsReport.fieldName(f);
        // A column with nothing but nulls shows no type, and its sum would have none to work with.
        // mid(1) leaves the first entry of slstSumFields out of the comparison, and gives an empty
        // list when there is none.
        if (!FigureFormat(name).isEmpty() || slstSumFields.mid(1).contains(name, Qt::CaseInsensitive))
            dtsReport.declareFieldType(f, QMetaType::fromType<double>());
    }
    if (!sort.isEmpty()) {
        try {
            dtsReport.setSort(sort);
        } catch (const DbError &) {
            // The new rows may lack a sorted column; they stay in the query's order.
        }
    }
    dtsReport.first();
    dtsReportAfterOpen();
}

void TfrmRootReport::DropRows()
{
    // Clears the rows and runs the same steps as after a successful read, so the masking and any
    // bound charts are brought in line with the now empty set.
    dtsReport.clear();
    dtsReport.first();
    try {
        dtsReportAfterOpen();
    } catch (const DbError &) {
        // The read's own refusal is the one the operator is told.
    }
}

// A report's text is the set's module SQL: one an operator wrote or changed runs on the
// connection's guarded path, which can only read.
Dataset TfrmRootReport::QueryReport(const QString &sql)
{
    return DMFM().PADOConnetion1.queryText(reportSqlSource, sql);
}

void TfrmRootReport::dtsReportAfterOpen()
{
    // Masking comes first: charts bound before it would be drawn from the price columns that are
    // about to be withheld.
    applyMasking();
    if (m_chartsBound)
        BindCharts();
}

void TfrmRootReport::applyMasking()
{
    // The module's own cost and purchase-price columns beside the ones the report names.
    const db::PriceColumns module = db::shippedPriceColumns(strMDataSQL);
    const QStringList cost = CostPriceFields + module.cost, buy = BuyPriceFields + module.buyPrice;
    // The list is replaced on each call, not extended, so it reflects the rights and column lists
    // as they stand now. IsMaskedField answers from it.
    m_maskedFields = HiddenPriceFields(cost, buy);
    // Withheld from the rows themselves: the grid, its footer, the charts, the export and the
    // print built on them show the mask.
    dtsReport.withhold(m_maskedFields);
    ApplyPriceViews(*dbgReport, cost, buy);
}

bool TfrmRootReport::IsMaskedField(const QString &field) const
{
    // Case is ignored because SQL text may spell a column differently from the list: costprice
    // matches CostPrice.
    for (const QString &f : m_maskedFields)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}


// ---- grid

void TfrmRootReport::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    if (!grid)
        return;
    // Freezing is lifted while the base sets up the columns. Afterwards two are frozen only if
    // there are more than two: with three columns one still scrolls, with two none would.
    grid->setFrozenColumns(0);
    TfrmRootMDI::initDbGrid(grid, dataSql);
    if (grid->columnCount() > 2)
        grid->setFrozenColumns(2);
}

void TfrmRootReport::SetupFooterSums()
{
    dbgReport->setFooterSums(slstSumFields);
}

void TfrmRootReport::dbgReportSortMarkingChanged()
{
    if (strReportSQL.isEmpty())
        return;
    // The sort lives in the dataset, so OpenReport can carry it over to the next read and
    // PrintSources can hand it on to the print.
    dtsReport.setSort(dbgReport->sortText());
}

void TfrmRootReport::N10Click()
{
    SaveGridLayout(dbgReport, strMDataSQL);
}

void TfrmRootReport::NEdtColumnClick()
{
    if (strMDataSQL.isEmpty())
        return;
    EditModuleColumns(this, strMDataSQL);
}

// ---- condition rows and queries

void TfrmRootReport::BuildFilterRows(Dataset &rows)
{
    // The condition 1=2 returns no row but all columns of XTFilterTemp. The table thus serves as
    // the pattern for rows filled in memory below and then turned into SQL text by
    // FilterRowsToWhereHinted.
    rows = DMFM().PADOConnetion1.query(QStringLiteral("select * from XTFilterTemp where 1=2"));
    // Leaves the row for this field ready for writing: the existing one in edit, or a new one. The
    // caller must post it. This is how the two boxes of a date pair meet in a single row.
    const auto rangeRow = [&rows](const QString &field) {
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (rows.value(r, QStringLiteral("FieldsName")).toString() == field) {
                rows.moveTo(r);
                rows.edit();
                return;
            }
        }
        rows.append();
    };
    // The order is tied to the tags: the operator is at tag minus 11. Tag 15 gives index 4, 大于等于.
    // In textOps the base is 21, so tag 23 gives index 2, 包含. Reordering either list would change
    // what existing boxes ask for.
    static const QStringList numOps{QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("大于"),
                                    QStringLiteral("小于"), QStringLiteral("大于等于"), QStringLiteral("小于等于")};
    static const QStringList textOps{QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("包含"),
                                     QStringLiteral("不包含"), QStringLiteral("左包含"), QStringLiteral("右包含")};
    for (QObject *child : pnlSimpleQuery->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w)
            continue;
        const QString hint = BoxHint(w);
        int tag = BoxTag(w);
        QString value;
        // DateTextEdit is itself a QLineEdit, so it has to be tested first; otherwise it would be
        // taken as plain text and lose the date check.
        if (auto *typed = qobject_cast<DateTextEdit *>(w)) {
            // Single-digit months and days are accepted. Text that is no date, an empty box
            // included, gives no condition at all, unlike a TDateInput, whose bad text is passed
            // on to be refused.
            const QDate d = QDate::fromString(typed->text().trimmed(), QStringLiteral("yyyy-M-d"));
            if (!d.isValid())
                continue;
            value = typed->text().trimmed();
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            value = edit->text();
            const int code = BoxHelpContext(w);
            if (code == PickerCode::SupplierType || code == PickerCode::ClientType || code == PickerCode::GoodsType) {
                const QString &stored = code == PickerCode::SupplierType ? strSupplierTypeNo
                                        : code == PickerCode::ClientType ? strClientTypeNo
                                                                         : strGoodsTypeNo;
                // The shown text only tells whether a type is chosen; the condition uses the code
                // RunPicker stored. With a name in the box and code 0102 stored, the value is
                // 0102. The tag set on the box is overridden.
                value = edit->text().isEmpty() ? QString() : stored;
                tag = ConditionTag::TypeTree;
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            value = combo->currentText();
        } else if (auto *date = qobject_cast<TDateInput *>(w)) {
            if (!date->commit()) {
                // Not a date: the condition builder refuses it, naming the box.
                value = date->text().trimmed();
            } else {
                // A period bound always has a day: an emptied input takes the day it starts with.
                if (date->isNull())
                    date->setDate(GetServerTime().date());
                value = dateText(date->date());
            }
        } else {
            continue;
        }
        // An empty box is no condition rather than a search for empty values, and a box without a
        // field name has nothing to compare with.
        if (hint.isEmpty() || value.isEmpty())
            continue;
        if (tag >= 11 && tag <= 16) {
            rows.append();
            rows.setValue(QStringLiteral("DataType"), 2);
            rows.setValue(QStringLiteral("Operator"), numOps.at(tag - 11));
        } else if (tag >= 21 && tag <= 26) {
            rows.append();
            rows.setValue(QStringLiteral("DataType"), 1);
            rows.setValue(QStringLiteral("Operator"), textOps.at(tag - 21));
        } else if (tag == ConditionTag::TypeTree) {
            rows.append();
            rows.setValue(QStringLiteral("DataType"), 4);
            rows.setValue(QStringLiteral("Operator"), QStringLiteral("右包含"));
        } else if (tag == ConditionTag::RangeStart || tag == ConditionTag::RangeEnd || tag == ConditionTag::RangeEndEqual) {
            // The start box writes CValue1 and the end box CValue2 of the same row. CValue is
            // rebuilt each time: after the start box it reads A至, after the end box A至B. The
            // caption left in CFieldName is that of the later box.
            rangeRow(hint);
            rows.setValue(QStringLiteral("DataType"), 3);
            rows.setValue(QStringLiteral("Operator"), tag == ConditionTag::RangeEndEqual ? QStringLiteral("等于") : QStringLiteral("属于"));
            rows.setValue(tag == ConditionTag::RangeStart ? QStringLiteral("CValue1") : QStringLiteral("CValue2"), value);
            rows.setValue(QStringLiteral("FieldsName"), hint);
            rows.setValue(QStringLiteral("CFieldName"), BoxKeyword(w));
            rows.setValue(QStringLiteral("CValue"), rows.text(QStringLiteral("CValue1")) + QStringLiteral("至") + rows.text(QStringLiteral("CValue2")));
            rows.post();
            // The common lines below must not run for a range, as they would overwrite CValue1 and
            // CValue with this one box's value.
            continue;
        } else {
            continue;
        }
        rows.setValue(QStringLiteral("FieldsName"), hint);
        rows.setValue(QStringLiteral("CFieldName"), BoxKeyword(w));
        rows.setValue(QStringLiteral("CValue1"), value);
        rows.setValue(QStringLiteral("CValue"), value);
        rows.post();
    }
}

void TfrmRootReport::suiBtQueryClick()
{
    if (!ChartXvalue.isEmpty() && !ChartYvalue.isEmpty()) {
        UnbindCharts();
        BindCharts();
    }
    // A handed filter serves exactly this one query, whatever happens to it.
    QString pendingExplain;
    bool narrows = false;
    // Taken before the check for missing SQL, so it is used up even when no query follows and
    // cannot turn up in a later one.
    const QString pendingWhere = TakeHandedFilter(&pendingExplain, &narrows);
    if (strReportSQL.isEmpty())
        return;
    QString finalCondition;
    // Three cases follow: handed filter together with the boxes, handed filter alone, and boxes
    // alone. In each the report's fixed part comes first.
    if (!pendingWhere.trimmed().isEmpty() && narrows) {
        // The rows the boxes show (their dates) of those the opener names.
        BuildFilterRows(dtsQuery);
        QString condition, explanation;
        // A refused box value stops here: the rows shown, the condition and the explanation stay
        // as they were.
        if (!FilterRowsToWhereHinted(dtsQuery, condition, explanation))
            return;
        // The condition built from the rows is appended without an And, so it has to bring its
        // own. The brackets keep an Or inside the handed filter from escaping the other terms:
        // fixed And (a Or b).
        strQuerystr = QStringLiteral(" 1=1 ") + condition + QStringLiteral(" And (") + pendingWhere + QStringLiteral(") ");
        finalCondition = strFixQueryStr + condition + QStringLiteral(" And (") + pendingWhere + QStringLiteral(") ");
        strQueryExplain = pendingExplain.isEmpty() ? explanation : explanation + pendingExplain;
    } else if (!pendingWhere.trimmed().isEmpty()) {
        // The opener's condition narrows the report; the report's own fixed part still holds.
        finalCondition = strFixQueryStr + QStringLiteral(" And (") + pendingWhere + QStringLiteral(") ");
        strQueryExplain = pendingExplain;
    } else {
        BuildFilterRows(dtsQuery);
        QString condition, explanation;
        if (!FilterRowsToWhereHinted(dtsQuery, condition, explanation))
            return;
        if (!condition.trimmed().isEmpty()) {
            strQuerystr = QStringLiteral(" 1=1 ") + condition;
            finalCondition = strFixQueryStr + condition;
            strQueryExplain = explanation;
        } else {
            // No box filled means every row the fixed part allows, and the old condition and
            // explanation are cleared so that they do not describe this result.
            finalCondition = strFixQueryStr + QStringLiteral(" And 1=1 ");
            strQuerystr.clear();
            strQueryExplain.clear();
        }
    }
    lblExplain->setText(strQueryExplain);
    OpenReport(finalCondition);
}

void TfrmRootReport::RequeryWithAdvancedCondition()
{
    if (strReportSQL.isEmpty())
        return;
    // The dialog's condition is joined below with an And, so unlike the one from the boxes it must
    // not start with one. An empty condition reads nothing and leaves rows and explanation alone.
    QString condition, explanation;
    ShowFilterDialog(*this, condition, explanation);
    if (condition.trimmed().isEmpty())
        return;
    strQuerystr = condition;
    strQueryExplain = explanation;
    lblExplain->setText(strQueryExplain);
    OpenReport(strFixQueryStr + QStringLiteral(" And ") + condition);
}

void TfrmRootReport::N9Click()
{
    // Asked before the panel goes, so that 否 leaves the window as it was.
    if (!ConfirmReadAgain())
        return;
    suitbAdd->setText(QStringLiteral("高级查询"));
    pnlSimpleQuery->hide();
    ClearInputControls();
    RequeryWithAdvancedCondition();
}

void TfrmRootReport::N8Click()
{
    // Only brings the panel back; the rows of the last query stay until the operator queries
    // again.
    suitbAdd->setText(QStringLiteral("简单查询"));
    pnlSimpleQuery->show();
    lblExplain->setText(strQueryExplain);
}

void TfrmRootReport::suitbAddClick()
{
    // The caption decides, so these texts must match those set in N8Click, N9Click and
    // createComponents exactly. bbtAAClick works in the same way with its own two captions.
    if (suitbAdd->text() == QStringLiteral("高级查询"))
        N9Click();
    else
        N8Click();
}

void TfrmRootReport::bbtAAClick()
{
    if (bbtAA->text() == QStringLiteral("隐藏说明框")) {
        pnlQueryExplain->hide();
        bbtAA->setText(QStringLiteral("显示说明框"));
    } else {
        pnlQueryExplain->show();
        bbtAA->setText(QStringLiteral("隐藏说明框"));
    }
}

void TfrmRootReport::bbtBBClick()
{
    if (strReportSQL.isEmpty())
        return;
    // Repeats the last condition word for word, including a handed filter. Changes made to the
    // boxes since then count only after the query button.
    OpenReport(m_condition);
}

void TfrmRootReport::ApplyDateRange(bool simpleMode, const QString &explain, const QDate &begin, const QDate &end)
{
    // In simple mode the period goes into the date boxes and the normal query runs, so the other
    // boxes still apply and the explanation comes from the boxes, not from explain. Otherwise the
    // period is put on the module's configured date fields.
    if (simpleMode) {
        for (QObject *child : pnlSimpleQuery->children()) {
            const int tag = BoxTag(child);
            // Only the two ends of a range are filled; a box tagged RangeEndEqual keeps its date.
            if (tag != ConditionTag::RangeStart && tag != ConditionTag::RangeEnd)
                continue;
            const QDate d = tag == ConditionTag::RangeStart ? begin : end;
            if (auto *date = qobject_cast<TDateInput *>(child))
                date->setDate(d);
            else if (auto *text = qobject_cast<DateTextEdit *>(child))
                text->setText(dateText(d));
        }
        suiBtQueryClick();
        return;
    }
    if (strReportSQL.isEmpty())
        return;
    // Fetches the date fields configured for this module. Each adds its own term and all must
    // hold: fields A and B give the fixed part And A's period And B's period. This replaces the
    // earlier advanced condition instead of narrowing it.
    const Dataset fields = DMFM().PADOConnetion1.query(
        QStringLiteral("Select * From XTFCondition Where DataType=3 And TypeValue=2 And ModuleNo=?"), Params{strModuleNo});
    QString appended;
    for (int r = 0; r < fields.rowCount(); ++r) {
        const QString field = fields.value(r, QStringLiteral("FieldsName")).toString().trimmed();
        if (field.isEmpty())
            continue;
        // The field is a configured column name, never typed by the user.
        appended += QStringLiteral(" And ") + periodTerm(requireColumnName(field), begin, end);
    }
    // A module without a configured date field has nothing to apply the period to, so the rows and
    // the explanation stay unchanged.
    if (appended.isEmpty())
        return;
    strQueryExplain = explain;
    lblExplain->setText(strQueryExplain);
    OpenReport(strFixQueryStr + appended);
}

// ---- export, print, close

void TfrmRootReport::bExcelExecute()
{
    // An empty name ends the command without a message. When the export returns false, the error
    // is shown only if the report has rows.
    const QString fileName = AskXlsFileName(this, QStringLiteral("导出文件"), windowTitle());
    if (fileName.isEmpty())
        return;
    // The operator is told where the file went, or that it could not be written.
    if (ExportGridToXls(*dbgReport, fileName))
        ShowExportedFile(fileName);
    else if (!dtsReport.isEmpty())
        ShowErrorBox(QStringLiteral("导出失败，无法写入文件：") + QDir::toNativeSeparators(fileName));
}

bool TfrmRootReport::CanPrint()
{
    if (dtsReport.isEmpty()) {
        ShowHintBox(QStringLiteral("没有可打印的数据！"));
        return false;
    }
    return true;
}

void TfrmRootReport::SetReportOperatorVariable(QHash<QString, QString> &variables)
{
    // The base fills its variables first; insert replaces an entry of the same name, so the two
    // set here win.
    TfrmRootMDI::SetReportOperatorVariable(variables);
    variables.insert(QStringLiteral("查询条件"), report::quoteText(strQueryExplain));
    variables.insert(QStringLiteral("打印员"), report::quoteText(Login().CurrentUserName));
}

void TfrmRootReport::PrintMenuClick(QAction *item)
{
    // A named object lives until the base call has returned. An unnamed temporary would switch the
    // controls back on before printing began.
    ControlsOff off(dtsReport);
    TfrmRootMDI::PrintMenuClick(item);
}

std::vector<report::DataSource> TfrmRootReport::PrintSources()
{
    // Hands out the address of the live dataset, not a copy, so it is good only while this form
    // exists. The sort goes with it, so the print can follow the order on screen.
    return {{QStringLiteral("Master"), &dtsReport, dtsReport.sort()}};
}

void TfrmRootReport::bQuitExecute()
{
    // The sum list goes off with the closing itself (DropUnsavedWork), not before a question
    // whose 否 keeps the window.
    RequestClose();
}

// ---- the list's own save

QToolButton *TfrmRootReport::UseSaveButton(QToolButton *button, QAction *command, const QString &caption)
{
    // The text is set first because setDefaultAction takes the button's caption from the action.
    // From then on the button's enabled state follows the command, which HasUnsavedGridEdits
    // relies on.
    command->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setDefaultAction(command);
    m_saveButton = button;
    return button;
}

QToolButton *TfrmRootReport::SaveButton() const
{
    // Null until UseSaveButton has been called; such a list never reports unsaved edits.
    return m_saveButton;
}

namespace {

bool isBlank(const QVariant &v)
{
    // Null and text of nothing but spaces count as blank. A number 0 does not: it is a value
    // somebody gave.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Whether cancelling the rows' changes would lose a value the operator gave: a changed or deleted
// row, a new row with any value (the blank lines a list offers to type into are no work), the
// row in edit with a value it was not read with.
bool holdsTypedValues(const Dataset &rows)
{
    if (rows.pendingUpdates() > 0 || rows.pendingDeletes() > 0)
        return true;
    const int fields = rows.fieldCount();
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Only new rows are examined: those marked Inserted, and the current row while it is still
        // being inserted and so may not carry that mark yet.
        if (rows.rowStatus(r) != Dataset::RowStatus::Inserted && !(rows.state() == Dataset::State::Insert && r == rows.recNo()))
            continue;
        for (int f = 0; f < fields; ++f)
            if (!isBlank(rows.value(r, f)))
                return true;
    }
    if (rows.state() == Dataset::State::Edit)
        for (int f = 0; f < fields; ++f) {
            const QString name = rows.fieldName(f);
            // Going from null to an empty string is no change, since both are blank, but emptying
            // a field that held 5 is. Only the row in edit is compared, by its old values.
            const QVariant now = rows.value(name), before = rows.oldValue(name);
            if (!(isBlank(now) && isBlank(before)) && now != before)
                return true;
        }
    return false;
}

} // namespace

bool TfrmRootReport::HasUnsavedGridEdits() const
{
    // Only what the list itself can save is work that closing would drop: a save command the
    // operator may use, over a grid he may type into.
    return m_saveButton && !m_saveButton->isHidden() && m_saveButton->isEnabled() && !dbgReport->isReadOnly()
           && holdsTypedValues(dtsReport);
}

QString TfrmRootReport::UnsavedQuestion() const
{
    return HasUnsavedGridEdits() ? QStringLiteral("数据没有保存，确实要退出吗？") : QString();
}

void TfrmRootReport::DropUnsavedWork()
{
    // The footer goes first, so that it shows no sums over rows being taken back. cancel() then
    // ends the row in edit before cancelChanges() undoes the changes already posted to the
    // dataset.
    dbgReport->setFooterVisible(false);
    dtsReport.cancel();
    dtsReport.cancelChanges();
}

// ---- drill-down

void TfrmRootReport::dbgReportDblClick()
{
    OpenDrillDown(intViewFormType);
}

// Does nothing here, so without a drill-down of its own a report ignores the double click. The
// argument passed is intViewFormType.
void TfrmRootReport::OpenDrillDown(int) {}

QString TfrmRootReport::CurrentValue(const QString &field) const
{
    // No rows or an unknown field gives an empty string, the same as an empty value, so a caller
    // cannot tell these cases apart by the result.
    if (dtsReport.isEmpty() || !dtsReport.hasField(field))
        return {};
    return dtsReport.text(field);
}

} // namespace tavro::core

#include "tavro/core/moc_rootreport.cpp"
