/*
 * Builds the start dashboard and fills it from the shared database connection: a daily turnover
 * chart, four message lists, two pictures and an input-method box, each in a group that can be
 * closed. The constructor creates the widgets, FormCreate prepares a query text, and FormShow sets
 * the default dates before it runs the loaders, which read their period from those inputs. The two
 * query buttons check the dates and run their own loaders again. A list row carries its target in
 * a hidden column or in its caption, and the click handlers turn that into a filter for the form
 * they open.
 */
#include "tavro/core/maindock.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/baseinfo.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/modulestore.h"
#include "tavro/widgets/guard.h"
#include "tavro/core/rights.h"
#include "tavro/core/tiles.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dateinput.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tavro::core {

namespace {

// Must stay the last of the three columns makeList creates. The loaders write the key here and the
// click handlers read it back with text(), which works although the column is hidden.
constexpr int kKeyColumn = 2;   // the hidden key of a list row

Connection &conn()
{
    return DMFM().PADOConnetion1;
}

// Gives the date as text for the Operations procedure. The other queries bind date-time values
// from periodBegin and periodEndExclusive instead.
QString dateText(const TDateInput *e)
{
    return TDateInput::format(e->date());
}

TDateInput *dateEdit(const char *name, QWidget *parent)
{
    auto *e = new TDateInput(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    return e;
}

QString amountText(double v)
{
    return QString::number(v, 'f', 2);
}

// Shows whole quantities without decimals and others with two: 3 gives "3", 2.5 gives "2.50". The
// tolerance of 1e-9 keeps a sum such as 2.9999999999 from being shown as "3.00".
QString countText(double v)
{
    return QString::number(v, 'f', std::abs(v - std::round(v)) < 1e-9 ? 0 : 2);
}

// Falls back to the current item when nothing is selected, so the result is null only if the list
// has neither. The callers test for null.
QTreeWidgetItem *selectedRow(QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> rows = list->selectedItems();
    return rows.isEmpty() ? list->currentItem() : rows.first();
}

// The input methods this desktop offers: the Qt input module and the X input method.
QStringList inputMethods()
{
    // A name is listed once even if several variables carry it: with QT_IM_MODULE=fcitx and
    // XMODIFIERS=@im=fcitx the result holds a single "fcitx". Unset variables add nothing, so the
    // list may be empty.
    QStringList names;
    for (const QByteArray &var : {QByteArrayLiteral("QT_IM_MODULE"), QByteArrayLiteral("GTK_IM_MODULE")}) {
        const QString v = qEnvironmentVariable(var.constData());
        if (!v.isEmpty() && !names.contains(v))
            names << v;
    }
    // Takes the part after "@im=". A value without that marker has no second section, so it yields
    // an empty string and is skipped.
    const QString xim = qEnvironmentVariable("XMODIFIERS").section(QStringLiteral("@im="), 1);
    if (!xim.isEmpty() && !names.contains(xim))
        names << xim;
    return names;
}

} // namespace

// ---- birthdays

QList<BirthdayRow> UpcomingBirthdays(const Dataset &cards, const QDate &today, int daysAhead)
{
    QList<BirthdayRow> out;
    // A negative number of days gives no rows at all, while 0 still gives the birthdays that fall
    // on today.
    if (!today.isValid() || daysAhead < 0)
        return out;
    for (int r = 0; r < cards.rowCount(); ++r) {
        // The column may hold a real date or only text. When the conversion to a date fails, the
        // first ten characters are read as yyyy-MM-dd, which drops a time part behind them. A row
        // that fits neither form is left out.
        QDate birth = cards.value(r, QStringLiteral("BirhtDate")).toDate();
        if (!birth.isValid())
            birth = QDateTime::fromString(cards.value(r, QStringLiteral("BirhtDate")).toString().left(10), QStringLiteral("yyyy-MM-dd")).date();
        if (!birth.isValid())
            continue;
        // The next birthday from today, in this year or the next.
        auto inYear = [&](int year) {
            // Only 29 February can be missing from a year, so the 28th stands in for it: a holder
            // born on 2000-02-29 is listed for 2025-02-28, and for 2028-02-29 in a leap year.
            QDate d(year, birth.month(), birth.day());
            return d.isValid() ? d : QDate(year, 2, 28);
        };
        // With today 2024-12-30 and a birth date of 1990-01-02, this year's date 2024-01-02 has
        // passed, so 2025-01-02 is taken and ahead becomes 3. A birthday today is not before today
        // and gives 0.
        QDate next = inYear(today.year());
        if (next < today)
            next = inYear(today.year() + 1);
        const int ahead = int(today.daysTo(next));
        if (ahead > daysAhead)
            continue;
        out.append({cards.value(r, QStringLiteral("CardsCode")).toString(), cards.value(r, QStringLiteral("HolderNAme")).toString(), birth,
                    cards.value(r, QStringLiteral("SendOperator")).toString() == QStringLiteral("微信"), ahead});
    }
    // The stable sort keeps holders with the same number of days left in the order of the rows
    // passed in.
    std::stable_sort(out.begin(), out.end(), [](const BirthdayRow &a, const BirthdayRow &b) { return a.daysAhead < b.daysAhead; });
    return out;
}

// ---- closable group

TdxLayoutGroup::TdxLayoutGroup(const QString &name, const QString &caption, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("TdxLayoutGroup#%1 { background: white; border: 1px solid #b7c9e2; border-radius: 3px; }"
                                 "QWidget#%1Title { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef4fc, stop:1 #d3e2f5);"
                                 " border-bottom: 1px solid #b7c9e2; }")
                      .arg(name));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto *title = new QWidget(this);
    title->setObjectName(name + QStringLiteral("Title"));
    auto *bar = new QHBoxLayout(title);
    bar->setContentsMargins(8, 3, 3, 3);
    auto *label = new QLabel(caption, title);
    label->setObjectName(name + QStringLiteral("Caption"));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #1d3b63;"));
    Button0 = new QToolButton(title);
    Button0->setObjectName(name + QStringLiteral("Button0"));
    Button0->setText(QStringLiteral("×"));
    Button0->setToolTip(QStringLiteral("关闭"));
    Button0->setAutoRaise(true);
    // The group only reports the click. What closing means is decided by the owner, and setUp
    // connects the signal to hide().
    connect(Button0, &QToolButton::clicked, this, &TdxLayoutGroup::closeClicked);
    bar->addWidget(label, 1);
    bar->addWidget(Button0);
    outer->addWidget(title);
    // Created without a parent because addLayout below hands it to the outer layout. Its stretch
    // of 1 lets the content take the height that the title strip leaves.
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(8, 6, 8, 8);
    outer->addLayout(m_content, 1);
}

// ---- dashboard

TfrmMainDock::TfrmMainDock(const FormCreateArgs &args) : TfrmRootMDI(args)
{
    setUp();
}

// Makes either a list with a hidden key column (3) or a plain caption and value list; any other
// number of columns is treated as 2. Only lists made with 3 can be used with kKeyColumn.
QTreeWidget *TfrmMainDock::makeList(const QString &name, const QString &caption, int columns)
{
    auto *list = new QTreeWidget(this);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setColumnCount(columns == 3 ? 3 : 2);
    list->setHeaderLabels(columns == 3 ? QStringList{caption, QString(), QString()} : QStringList{caption, QString()});
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    if (columns == 3) {
        list->header()->setSectionResizeMode(kKeyColumn, QHeaderView::Fixed);
        list->setColumnWidth(kKeyColumn, 0);
        list->setColumnHidden(kKeyColumn, true);
    } else {
        // Replaces the ResizeToContents mode set above, so the value column of a two-column list
        // keeps its 90 pixels whatever the length of the amounts.
        list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
        list->setColumnWidth(1, 90);
    }
    list->setAlternatingRowColors(true);
    list->setMinimumHeight(230);
    return list;
}

// Builds one row of begin date, end date and query button. The three widgets are returned through
// the reference parameters, which lets setUp fill the member pointers directly; the caller
// connects the button and adds the returned layout.
QHBoxLayout *TfrmMainDock::periodBar(const char *beginName, const char *endName, const char *buttonName, TDateInput *&begin,
                                      TDateInput *&end, QPushButton *&button)
{
    auto *bar = new QHBoxLayout;
    begin = dateEdit(beginName, this);
    end = dateEdit(endName, this);
    button = new QPushButton(QStringLiteral("查询"), this);
    button->setObjectName(QString::fromLatin1(buttonName));
    bar->addWidget(new QLabel(QStringLiteral("开始时间："), this));
    bar->addWidget(begin);
    bar->addWidget(new QLabel(QStringLiteral("   结束时间："), this));
    bar->addWidget(end);
    bar->addWidget(button);
    bar->addStretch(1);
    return bar;
}

// Creates each widget the loaders and click handlers use, so it has to run before any of them. It
// reads no data.
void TfrmMainDock::setUp()
{
    setWindowTitle(QStringLiteral("简易桌面"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent, because setWidget passes it to the scroll area, which then owns
    // it.
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("dxLayoutControl1"));
    canvas->setStyleSheet(QStringLiteral("QWidget#dxLayoutControl1 { background: #eef3f9; }"));
    scroll->setWidget(canvas);
    outer->addWidget(scroll);
    auto *grid = new QGridLayout(canvas);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(10);

    // Turnover chart.
    dxLayoutGroup2 = new TdxLayoutGroup(QStringLiteral("dxLayoutGroup2"), QStringLiteral("日营业额曲线图"), canvas);
    dxLayoutGroup2->content()->addLayout(periodBar("dtSBeginDate", "dtSEndDate", "cxButton4", dtSBeginDate, dtSEndDate, cxButton4));
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The chart takes ownership of this series through addSeries. The member pointer stays in use
    // for every reload, so the series is emptied and refilled, not replaced.
    LineSeries1 = new QLineSeries;
    LineSeries1->setObjectName(QStringLiteral("LineSeries1"));
    LineSeries1->setColor(Qt::red);
    LineSeries1->setPointLabelsVisible(true);
    LineSeries1->setPointLabelsFormat(QStringLiteral("@yPoint"));
    LineSeries1->setPointsVisible(true);
    chart->addSeries(LineSeries1);
    dbChartLine = new QChartView(chart, this);
    dbChartLine->setObjectName(QStringLiteral("dbChartLine"));
    dbChartLine->setRenderHint(QPainter::Antialiasing);
    dbChartLine->setMinimumHeight(240);
    dxLayoutGroup2->content()->addWidget(dbChartLine, 1);
    // The numbers in the names do not match: cxButton4 reloads the chart through cxButton1Click,
    // and cxButton5 reloads the lists through cxButton2Click.
    connect(cxButton4, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    grid->addWidget(dxLayoutGroup2, 0, 0, 1, 2);

    // Messages.
    dxLayoutGroup3 = new TdxLayoutGroup(QStringLiteral("dxLayoutGroup3"), QStringLiteral("系统消息"), canvas);
    dxLayoutGroup3->content()->addLayout(periodBar("dtBeginDate", "dtEndDate", "cxButton5", dtBeginDate, dtEndDate, cxButton5));
    auto *lists = new QHBoxLayout;
    cxListView2 = makeList(QStringLiteral("cxListView2"), QStringLiteral("公告信息"), 3);
    cxListView3 = makeList(QStringLiteral("cxListView3"), QStringLiteral("个人备忘录"), 3);
    cxListView9 = makeList(QStringLiteral("cxListView9"), QStringLiteral("待审核单据"), 3);
    // Made with two columns because its rows lead nowhere: it has no key and, unlike the other
    // three lists, no click handler.
    cxListView5 = makeList(QStringLiteral("cxListView5"), QStringLiteral("经营情况"), 2);
    for (QTreeWidget *l : {cxListView2, cxListView3, cxListView9, cxListView5})
        lists->addWidget(l, 1);
    dxLayoutGroup3->content()->addLayout(lists, 1);
    connect(cxButton5, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxListView2, &QTreeWidget::itemClicked, this, [this] { cxListView2Click(); });
    connect(cxListView3, &QTreeWidget::itemClicked, this, [this] { cxListView3Click(); });
    connect(cxListView9, &QTreeWidget::itemClicked, this, [this] { cxListView9Click(); });
    grid->addWidget(dxLayoutGroup3, 1, 0, 1, 2);

    // WeChat pictures.
    dxLayoutGroup4 = new TdxLayoutGroup(QStringLiteral("dxLayoutGroup4"), QStringLiteral("微信平台"), canvas);
    auto *pictures = new QHBoxLayout;
    const char *const captions[] = {"[欢迎关注Tavro官方微信]", "[Tavro手机终端管理系统]"};
    // Addresses of the member pointers, so that the loop can create the labels and store them in
    // Image1 and Image2. LoadWeChatQrImages later puts the pictures into these same labels.
    QLabel **images[] = {&Image1, &Image2};
    for (int i = 0; i < 2; ++i) {
        auto *column = new QVBoxLayout;
        *images[i] = new QLabel(this);
        (*images[i])->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        (*images[i])->setFixedSize(120, 120);
        (*images[i])->setScaledContents(true);
        (*images[i])->setStyleSheet(QStringLiteral("border: 1px solid #d0d8e4;"));
        column->addWidget(*images[i], 0, Qt::AlignHCenter);
        auto *caption = new QLabel(QString::fromUtf8(captions[i]), this);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption);
        pictures->addLayout(column);
    }
    pictures->addStretch(1);
    dxLayoutGroup4->content()->addLayout(pictures);
    grid->addWidget(dxLayoutGroup4, 2, 0);

    // Input method.
    dxLayoutGroup11 = new TdxLayoutGroup(QStringLiteral("dxLayoutGroup11"), QStringLiteral("中文输入法"), canvas);
    suiComboBox1 = new QComboBox(this);
    suiComboBox1->setObjectName(QStringLiteral("suiComboBox1"));
    suiComboBox1->setEditable(true);
    suiComboBox1->setMinimumWidth(220);
    dxLayoutGroup11->content()->addWidget(suiComboBox1);
    dxLayoutGroup11->content()->addStretch(1);
    connect(suiComboBox1, &QComboBox::currentTextChanged, this, [this] { suiComboBox1Change(); });
    grid->addWidget(dxLayoutGroup11, 2, 1);
    grid->setRowStretch(3, 1);

    // A closed group leaves the layout until the dashboard is opened again.
    for (TdxLayoutGroup *g : {dxLayoutGroup2, dxLayoutGroup3, dxLayoutGroup4, dxLayoutGroup11})
        connect(g, &TdxLayoutGroup::closeClicked, g, &QWidget::hide);
}

void TfrmMainDock::FormCreate()
{
    TfrmRootMDI::FormCreate();
    // The %s stands for the period condition. It is a plain text marker that LoadPendingDocuments
    // replaces before each run, since the condition depends on the columns of the view.
    strSysMsgSQL = QStringLiteral("Select OrderType,Count(OrderType) As OrderCount From V_JXCAllOrder Where COALESCE(CheckFlag,0)=0 "
                                 "And %s Group By OrderType Order By OrderCount Desc");
}

// Sets the default period first and loads afterwards, because the loaders take their dates from
// the inputs. Each kind of figure that needs its own module right is loaded only when the operator
// has it.
void TfrmMainDock::FormShow()
{
    TfrmRootMDI::FormShow();
    // Without the right to view, the panels stay as setUp built them: no dates are set and no
    // query is run here.
    if (OpNoViewRight)
        return;
    LoadWeChatQrImages();
    // The day comes from the server, so a workstation with a wrong clock still gets the right
    // period. Begin is 15 days back: on 2024-03-20 the period runs from 2024-03-05 to 2024-03-20,
    // 16 days with both ends.
    const QDate today = GetServerTime().date();
    for (TDateInput *e : {dtBeginDate, dtSBeginDate})
        e->setDate(today.addDays(-15));
    for (TDateInput *e : {dtEndDate, dtSEndDate})
        e->setDate(today);
    {
        // clear() and addItems() change the current text. Without the blocker suiComboBox1Change
        // would overwrite Login().ImeName with that text before the saved name is read back two
        // steps later.
        const QSignalBlocker block(suiComboBox1);
        suiComboBox1->clear();
        suiComboBox1->addItems(inputMethods());
        suiComboBox1->setCurrentText(Login().ImeName);
    }
    LoadMemos();
    LoadNoticesAndBirthdays();
    LoadPendingDocuments();
    if (HasModuleRight(SeeShopMoneyModule))
        LoadBusinessOverview();
    if (HasModuleRight(SeeMonthMoneyModule)) {
        // The field names have to be set before LoadTurnover, which uses them to add the date
        // field and to read the amounts.
        ChartXvalue = QStringLiteral("OrderDate");
        ChartYvalue = QStringLiteral("Amount");
        BindTurnoverChart();
        LoadTurnover();
    } else {
        // Hides the whole group, its dates and query button included, so the operator sees no
        // empty chart.
        dxLayoutGroup2->hide();
    }
}

// Not a pure test: commit() takes over what has been typed, so the dates read afterwards are the
// ones on screen. The second input is not committed if the first one fails.
bool TfrmMainDock::datesValid(TDateInput *a, TDateInput *b) const
{
    // A date still being typed counts; an empty input or one holding no date does not.
    const auto valid = [](TDateInput *e) { return e->commit() && !e->isNull(); };
    return valid(a) && valid(b);
}

QDateTime TfrmMainDock::periodBegin() const
{
    return dtBeginDate->date().startOfDay();
}

// Midnight after the end date, to be compared with "<". For an end date of 2024-03-20 this is
// 2024-03-21 00:00, so a document of 23:59 on the 20th still counts and one of the next midnight
// does not.
QDateTime TfrmMainDock::periodEndExclusive() const
{
    return dtEndDate->date().addDays(1).startOfDay();
}

// Reloads the chart alone, for its own pair of dates. The period of the message lists is left as
// it is.
void TfrmMainDock::cxButton1Click()
{
    if (!datesValid(dtSBeginDate, dtSEndDate)) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    UnbindTurnoverChart();
    BindTurnoverChart();
    LoadTurnover();
}

// Runs the same list loaders as FormShow, with the same right check before the business figures.
// Each loader empties its list first, so repeated queries do not add rows twice.
void TfrmMainDock::cxButton2Click()
{
    if (!datesValid(dtBeginDate, dtEndDate)) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    LoadMemos();
    LoadNoticesAndBirthdays();
    LoadPendingDocuments();
    if (HasModuleRight(SeeShopMoneyModule))
        LoadBusinessOverview();
}

void TfrmMainDock::BindTurnoverChart()
{
    LineSeries1->setPen(QPen(Qt::red, 2));
}

// Empties LineSeries1 but keeps it, since the member pointer is used again by BindTurnoverChart
// and LoadTurnover. Any other series is taken out; removeSeries gives its ownership back, hence
// the delete.
void TfrmMainDock::UnbindTurnoverChart()
{
    LineSeries1->clear();
    QChart *chart = dbChartLine->chart();
    for (QAbstractSeries *s : chart->series())
        if (s != LineSeries1) {
            chart->removeSeries(s);
            delete s;
        }
}

// Reads the daily totals into dtsReport, then redraws points and axes from it. The dates must be
// valid before the call: FormShow sets them, and cxButton1Click checks them.
void TfrmMainDock::LoadTurnover()
{
    // Approved deliveries by day, returns (InOutTypeNo 2) negative; the same on the first load and
    // on every "查询".
    const QDate begin = dtSBeginDate->date();
    const QDate end = dtSEndDate->date();
    dtsReport = Dataset();
    Connection &c = conn();
    // The query runs only if the four columns it names exist. Otherwise dtsReport stays empty and
    // the code below still draws a chart, without points.
    const QStringList columns = c.columnNames(QStringLiteral("CKXSCheck"));
    auto has = [&](const char *col) { return columns.contains(QString::fromLatin1(col), Qt::CaseInsensitive); };
    if (has("OrderDate") && has("Amount") && has("CheckFlag") && has("InOutTypeNo")) {
        // Days counted back from the end date group the rows the same way on both engines.
        dtsReport = c.query(QStringLiteral("SELECT DayDiff(OrderDate, :e) AS DaysBefore, "
                                           "SUM(CASE WHEN InOutTypeNo=2 THEN -Amount ELSE Amount END) AS Amount "
                                           "FROM CKXSCheck WHERE COALESCE(CheckFlag,0)=1 AND OrderDate>=:b AND OrderDate<:e1 "
                                           "GROUP BY 1 ORDER BY 1 DESC"),
                            QVariantMap{{QStringLiteral("e"), end.startOfDay()},
                                        {QStringLiteral("b"), begin.startOfDay()},
                                        {QStringLiteral("e1"), end.addDays(1).startOfDay()}});
        // The query returns a day distance, not a date, so the date field is added here and
        // computed per row: with end 2024-03-20 a DaysBefore of 3 becomes "2024-03-17". The
        // descending order puts the largest distance, the oldest day, first, so the line runs from
        // left to right in time.
        dtsReport.addField(ChartXvalue.isEmpty() ? QStringLiteral("OrderDate") : ChartXvalue);
        for (int r = 0; r < dtsReport.rowCount(); ++r)
            dtsReport.setValue(r, QStringLiteral("OrderDate"),
                               end.addDays(-dtsReport.value(r, QStringLiteral("DaysBefore")).toInt()).toString(QStringLiteral("yyyy-MM-dd")));
        dtsReport.mergeChanges();
    }
    LineSeries1->clear();
    QChart *chart = dbChartLine->chart();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    QStringList labels;
    // Holds the largest daily total. The vertical axis ends 15% above it, which leaves room for
    // the point labels: a top of 1000 gives a range up to 1150.
    double top = 0;
    const QString y = ChartYvalue.isEmpty() ? QStringLiteral("Amount") : ChartYvalue;
    // The row number is the x value, and the category axis places its labels by the same index, so
    // points and labels must be added in step. Days without approved documents have no row and
    // therefore take no place on the axis.
    for (int r = 0; r < dtsReport.rowCount(); ++r) {
        const double v = dtsReport.value(r, y).toDouble();
        LineSeries1->append(r, v);
        // Cuts off the year and its dash: "2024-03-17" is shown as "03-17".
        labels << dtsReport.value(r, QStringLiteral("OrderDate")).toString().mid(5);
        top = std::max(top, v);
    }
    auto *x = new QBarCategoryAxis;
    // An empty result still gets one blank category, so that the axis is not left without any.
    x->append(labels.isEmpty() ? QStringList{QString()} : labels);
    auto *yAxis = new QValueAxis;
    // Whole-number labels: five ticks over a range below 4 would repeat rounded values
    // ("1, 1, 1, 0, 0" on an empty chart).
    yAxis->setRange(0, std::max(top * 1.15, 4.0));
    yAxis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    LineSeries1->attachAxis(x);
    LineSeries1->attachAxis(yAxis);
}

// Shows the two stored pictures if the first settings row has GuidShow set to 1. In every other
// case the labels keep their empty frames.
void TfrmMainDock::LoadWeChatQrImages()
{
    Connection &c = conn();
    if (!c.tableExists(QStringLiteral("WXSysSet")))
        return;
    const Dataset ds = c.query(QStringLiteral("SELECT GuidShow, WXBarCode, WebBarCode FROM WXSysSet"));
    if (ds.isEmpty() || ds.value(0, QStringLiteral("GuidShow")).toInt() != 1)
        return;
    const struct {
        const char *field = nullptr;
        QLabel *image = nullptr;
    } pictures[] = {{"WXBarCode", Image1}, {"WebBarCode", Image2}};
    for (const auto &p : pictures) {
        const QByteArray bytes = ds.value(0, QString::fromLatin1(p.field)).toByteArray();
        QPixmap pixmap;
        // Empty or undecodable bytes leave that one label as it is, and the other picture is still
        // tried.
        if (!bytes.isEmpty() && pixmap.loadFromData(bytes))
            p.image->setPixmap(pixmap);
    }
}

void TfrmMainDock::LoadMemos()
{
    // Emptied before the table check, so that the early return cannot leave rows of an earlier
    // load. The other list loaders do the same.
    cxListView3->clear();
    Connection &c = conn();
    if (!c.tableExists(QStringLiteral("FZMemory")))
        return;
    // The operator's own open memos, by operator number (names need not be unique).
    const Dataset ds = c.query(QStringLiteral("SELECT ExcutDate, MemoryDate, MemoryContent, FZMemoryNo FROM FZMemory "
                                              "WHERE COALESCE(ExcuteFlag,'0')<>'1' AND OperatorNo=:op "
                                              "AND MemoryDate>=:b AND MemoryDate<:e ORDER BY ExcutDate, FZMemoryNo"),
                               QVariantMap{{QStringLiteral("op"), Login().CurrentUserNo},
                                           {QStringLiteral("b"), periodBegin()},
                                           {QStringLiteral("e"), periodEndExclusive()}});
    for (int r = 0; r < ds.rowCount(); ++r) {
        auto *item = new QTreeWidgetItem(cxListView3);
        item->setText(0, ds.value(r, QStringLiteral("ExcutDate")).toString().left(10));
        // Memo text may contain line breaks; simplified() turns each run of white space into one
        // blank and so keeps the row on one line.
        item->setText(1, ds.value(r, QStringLiteral("MemoryContent")).toString().simplified());
        item->setText(kKeyColumn, ds.value(r, QStringLiteral("FZMemoryNo")).toString());
    }
}

// Fills one list from three sources, in this order: stock alerts, notices, birthdays. The key
// tells them apart for cxListView2Click: "lack" or "Over" for alerts, "BH:" with the card code for
// birthdays, and the bare AfficheNo for notices.
void TfrmMainDock::LoadNoticesAndBirthdays()
{
    cxListView2->clear();
    // A failing alert is shown; the notices and birthdays still load.
    RunGuarded([this] { AddStockAlerts(); });
    Connection &c = conn();
    if (c.tableExists(QStringLiteral("FZAffiche"))) {
        const Dataset ds = c.query(QStringLiteral("SELECT AfficheNo, AfficheMan, AfficheSubject FROM FZAffiche "
                                                  "WHERE AfficheDate>=:b AND AfficheDate<:e ORDER BY AfficheDate DESC, AfficheNo"),
                                   QVariantMap{{QStringLiteral("b"), periodBegin()}, {QStringLiteral("e"), periodEndExclusive()}});
        for (int r = 0; r < ds.rowCount(); ++r) {
            auto *item = new QTreeWidgetItem(cxListView2);
            item->setText(0, ds.value(r, QStringLiteral("AfficheMan")).toString());
            item->setText(1, ds.value(r, QStringLiteral("AfficheSubject")).toString());
            item->setText(kKeyColumn, ds.value(r, QStringLiteral("AfficheNo")).toString());
        }
    }
    const QStringList cardColumns = c.columnNames(QStringLiteral("QTCards"));
    if (cardColumns.contains(QStringLiteral("BirhtDate"), Qt::CaseInsensitive)) {
        const Dataset cards = c.query(QStringLiteral("SELECT CardsCode, HolderNAme, BirhtDate, SendOperator FROM QTCards WHERE BirhtDate IS NOT NULL"));
        // Birthdays ignore the chosen period. They count from the server's today over the
        // AccAlarmBeforeDay days of the login state, so "查询" with other dates lists the same
        // holders.
        for (const BirthdayRow &b : UpcomingBirthdays(cards, GetServerTime().date(), Login().AccAlarmBeforeDay)) {
            auto *item = new QTreeWidgetItem(cxListView2);
            item->setText(0, (b.weChat ? QStringLiteral("微信会员生日:") : QStringLiteral("普通会员生日:")) + b.holderName);
            item->setText(1, b.birthDate.toString(QStringLiteral("yy年MM月dd日")));
            item->setText(kKeyColumn, QStringLiteral("BH:") + b.cardsCode);
        }
    }
}

// Counts the rows of a module's own query by wrapping it as a subquery. The condition 1=1
// restricts nothing, so the number covers what the module SQL selects by itself.
int TfrmMainDock::CountStockAlert(const QString &moduleNo)
{
    // A missing module SQL is a fault of the account set, not "no alert": it raises.
    const ModuleText text = ReadModuleSQL(moduleNo);
    // Module SQL: one an operator wrote or changed is read on the guarded path.
    Connection &c = conn();
    const sql::Dialect dialect = c.driver().dialect();
    const QString counted = sql::enclose(QStringLiteral("SELECT COUNT(*) AS n FROM ("), sql::withCondition(text.sql, QStringLiteral("1=1"), dialect),
                                         QStringLiteral(") t"), dialect);
    return c.queryText(text.source, counted).value(0, 0).toInt();
}

// Called under RunGuarded after the list has been emptied, which puts the alerts on top. If
// counting the first alert raises, the loop ends and the second is not tried either.
void TfrmMainDock::AddStockAlerts()
{
    const struct {
        const char *module = nullptr;
        const char *caption = nullptr;
        const char *key = nullptr;
    } alerts[] = {{"SQLQryCKGoodsLack", "短缺商品", "lack"}, {"SQLQryCKGoodsAlarm", "积压商品", "Over"}};
    for (const auto &a : alerts) {
        const int n = CountStockAlert(QString::fromLatin1(a.module));
        if (n <= 0)
            continue;
        auto *item = new QTreeWidgetItem(cxListView2);
        item->setText(0, QString::fromUtf8(a.caption));
        item->setText(1, QStringLiteral("(%1)个").arg(n));
        item->setText(kKeyColumn, QString::fromLatin1(a.key));
    }
}

// Lists how many unchecked documents there are of each type, the most frequent type first. No key
// is stored; cxListView9Click works with the type in the first column.
void TfrmMainDock::LoadPendingDocuments()
{
    cxListView9->clear();
    Connection &c = conn();
    const QStringList columns = c.columnNames(QStringLiteral("V_JXCAllOrder"));
    if (columns.isEmpty())
        return;
    // The period applies where the view carries the document date.
    const bool dated = columns.contains(QStringLiteral("OrderDate"), Qt::CaseInsensitive);
    const QString condition = dated ? QStringLiteral("OrderDate>=:b AND OrderDate<:e") : QStringLiteral("1=1");
    // Stays empty for a view without OrderDate, because the condition 1=1 then contains no
    // placeholders to bind.
    QVariantMap params;
    if (dated)
        params = {{QStringLiteral("b"), periodBegin()}, {QStringLiteral("e"), periodEndExclusive()}};
    // Works on a copy of strSysMsgSQL. Replacing in the member itself would use up the marker, and
    // the next load could not set its own condition.
    const Dataset ds = c.query(QString(strSysMsgSQL).replace(QStringLiteral("%s"), condition), params);
    for (int r = 0; r < ds.rowCount(); ++r) {
        auto *item = new QTreeWidgetItem(cxListView9);
        item->setText(0, ds.value(r, QStringLiteral("OrderType")).toString().trimmed());
        item->setText(1, QStringLiteral("(%1)张").arg(ds.value(r, QStringLiteral("OrderCount")).toInt()));
    }
}

// Checks no right itself; both callers test SeeShopMoneyModule first. The figures come from the
// first row of the result, and an empty result leaves the list empty.
void TfrmMainDock::LoadBusinessOverview()
{
    cxListView5->clear();
    // The end date is passed as chosen, without the extra day that periodEndExclusive adds for the
    // other lists.
    const Dataset ds = conn().query(QStringLiteral("Exec Operations :b,:e,''"),
                                    QVariantMap{{QStringLiteral("b"), dateText(dtBeginDate)}, {QStringLiteral("e"), dateText(dtEndDate)}});
    if (ds.isEmpty())
        return;
    auto add = [this](const char *caption, const QString &value) {
        auto *item = new QTreeWidgetItem(cxListView5);
        item->setText(0, QString::fromUtf8(caption));
        item->setText(1, value);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto v = [&](const char *field) { return ds.value(0, QString::fromLatin1(field)).toDouble(); };
    // The retail figures appear only while the menu item NQT exists and is visible. Without a main
    // window or that item, only the five sales lines below are listed.
    QWidget *main = tileMainWindow();
    QAction *front = main ? FindMenuItem(main, QStringLiteral("NQT")) : nullptr;
    if (front && front->isVisible()) {
        add("一共有零售店：", countText(v("ShopQty")) + QStringLiteral("家"));
        add("零售总件数为：", countText(v("QSaleQty")) + QStringLiteral("件"));
        add("零售总金额为：", amountText(v("QSaleAmount")));
        add("零售退货件数为：", countText(v("QSaleOutQty")) + QStringLiteral("件"));
        add("零售现金收款金额为：", amountText(v("QCashAmount")));
        add("零售储值卡收款金额为：", amountText(v("QCardAmount")));
        add("零售银行卡收款金额为：", amountText(v("QBankCardAmount")));
        add("零售其他收款金额为：", amountText(v("QOrtherAmount")));
    }
    add("销售总件数为：", countText(v("HSaleQty")) + QStringLiteral("件"));
    add("销售退货件数为：", countText(v("HSaleOutQty")) + QStringLiteral("件"));
    add("销售总金额为：", amountText(v("HSaleAmount")));
    add("销售现金收款金额为：", amountText(v("HCashAmount")));
    add("销售银行卡收款金额为：", amountText(v("HBankCardAmount")));
}

// ---- clicks

QWidget *TfrmMainDock::openSingleFromHere(const QString &className, const FormCreateArgs &given)
{
    QWidget *main = tileMainWindow();
    auto *menu = main ? main->findChild<CommandMenu *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!menu)
        return nullptr;
    MdiHost &host = menu->host();
    // A form of this class may still be open with another filter. It is closed first, so that the
    // one opened next starts from the filter of the row just clicked.
    formRegistry().closeOpenForm(className, host);
    // The form is the context object of the connection below. If the user closes and destroys it
    // earlier, the connection goes with it, and the end of the dashboard does not touch a dead
    // pointer.
    QWidget *form = formRegistry().openSingle(className, host, this, given).form;
    // Opened from the dashboard, closed with it.
    if (form)
        connect(this, &QObject::destroyed, form, [form] { CloseForm(form); });
    return form;
}

// Chooses the form by the key that AddStockAlerts and LoadNoticesAndBirthdays stored. The fixed
// keys and the "BH:" prefix are tested first, because the last branch takes any remaining key as
// an AfficheNo.
void TfrmMainDock::cxListView2Click()
{
    QTreeWidgetItem *row = selectedRow(cxListView2);
    if (!row || row->text(kKeyColumn).isEmpty())
        return;
    const QString key = row->text(kKeyColumn);
    FormCreateArgs given;
    if (key == QLatin1String("lack")) {
        openSingleFromHere(QStringLiteral("TfrmQryCKGoodsLack"), given);
    } else if (key == QLatin1String("Over")) {
        openSingleFromHere(QStringLiteral("TfrmQryCKOverTotal"), given);
    } else if (key.startsWith(QLatin1String("BH:"))) {
        // The kind of member is read back from the caption, so the birthday captions in
        // LoadNoticesAndBirthdays and this test have to change together.
        given.weChatCards = row->text(0).contains(QStringLiteral("微信"));
        // Skips the three characters of "BH:", so the key "BH:1001" filters on card 1001.
        given.filterWhere = QStringLiteral(" CardsCode= ") + sql::quote(key.mid(3));
        openSingleFromHere(QStringLiteral("TfrmCardsInfo"), given);
    } else {
        given.filterWhere = QStringLiteral(" AfficheNo=") + sql::quote(key);
        openSingleFromHere(QStringLiteral("TfrmAfficheInfo"), given);
    }
}

void TfrmMainDock::cxListView3Click()
{
    QTreeWidgetItem *row = selectedRow(cxListView3);
    if (!row || row->text(kKeyColumn).isEmpty())
        return;
    FormCreateArgs given;
    given.filterWhere = QStringLiteral(" FZMemoryNo=") + sql::quote(row->text(kKeyColumn));
    openSingleFromHere(QStringLiteral("TfrmFZMemory"), given);
}

// Opens the document report for the clicked type, restricted to unchecked documents like the count
// in the list.
void TfrmMainDock::cxListView9Click()
{
    QTreeWidgetItem *row = selectedRow(cxListView9);
    if (!row || row->text(0).isEmpty())
        return;
    const QString type = row->text(0);
    FormCreateArgs given;
    given.filterWhere = QStringLiteral(" COALESCE(CheckFlag,0)=0 And OrderType=") + sql::quote(type);
    QWidget *report = openSingleFromHere(QStringLiteral("TfrmQryAllOrderMsg"), given);
    if (!report)
        return;
    // The type must be chosen before the query button is clicked, since the click starts the
    // report's query. A report without one of these controls skips that step and is still shown.
    if (auto *types = report->findChild<QComboBox *>(QStringLiteral("suicmbOrderType")))
        types->setCurrentText(type);
    if (auto *query = report->findChild<QAbstractButton *>(QStringLiteral("suiBtQuery")))
        query->click();
    report->show();
}

// Runs on every change of the text, typing included, because the box is editable. It only updates
// the login state; FormShow reads the name from there when it fills the box.
void TfrmMainDock::suiComboBox1Change()
{
    Login().ImeName = suiComboBox1->currentText();
}

} // namespace tavro::core

#include "tavro/core/moc_maindock.cpp"
