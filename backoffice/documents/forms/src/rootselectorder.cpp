/*
 * Builds the picker dialog in which an operator finds a document and returns its number in
 * strOrderNo. FormCreate supplies the module keys, IniForm turns them into SQL text and runs the
 * first listing, and the query button and filter dialog list again through openMain. The
 * conditions they pass begin with And and are appended to strWhere, which therefore has to hold a
 * condition of its own. Moving through dtsMain reloads dtsDetail by OrderNo. Choosing accepts with
 * the number set; leaving by the exit button clears it and rejects.
 */
#include "tavro/documentforms/rootselectorder.h"

#include "guard.h"
#include "maskedexport.h"

#include "tavro/core/condition.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/documents/document.h"
#include "tavro/core/gridlayout.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/platform/sqltext.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tavro::documentforms {

using namespace tavro::core;

namespace {

// Surrounding spaces are tolerated, and the text must be a real calendar date in one of the two
// exact patterns: "2026-02-28" and "2026-02-28 10:30:00" pass, while "2026-02-30" and an empty
// text do not.
bool isDateText(const QString &text)
{
    const QString t = text.trimmed();
    return QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid()
           || QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

} // namespace

TfrmRootSelectOrder::TfrmRootSelectOrder(QWidget *parent) : TfrmRootSui(parent)
{
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    auto *filter = new QHBoxLayout;
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    dbtBeginDate = new QLineEdit(this);
    named(dbtBeginDate, "dbtBeginDate");
    dbtEndDate = new QLineEdit(this);
    named(dbtEndDate, "dbtEndDate");
    edtOrderNo = new QLineEdit(this);
    named(edtOrderNo, "edtOrderNo");
    suicmbStatus = new QComboBox(this);
    named(suicmbStatus, "suicmbStatus");
    // GetSelectStatusWhere and IniForm address these entries by index: 0 unapproved, 1 approved, 2
    // all. Reordering them changes the SQL filter.
    suicmbStatus->addItems({QStringLiteral("未审核"), QStringLiteral("已审核"), QStringLiteral("全部")});
    btQuery = new QPushButton(QStringLiteral("查找"), this);
    named(btQuery, "btQuery");
    for (auto [label, w] : {std::pair{"开始日期", static_cast<QWidget *>(dbtBeginDate)}, {"结束日期", dbtEndDate},
                            {"单号", edtOrderNo}, {"状态", suicmbStatus}}) {
        auto *caption = new QLabel(QString::fromUtf8(label), this);
        // HideStatusChoice finds the caption through this buddy link, as no member keeps the
        // label.
        caption->setBuddy(w);
        filter->addWidget(caption);
        filter->addWidget(w);
    }
    filter->addWidget(btQuery);
    filter->addStretch(1);
    layout->addLayout(filter);

    auto *split = new QSplitter(Qt::Vertical, this);
    dbgMain = new DataGrid(split);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setReadOnly(true);
    dbgMain->setRowSelect(true);
    dbgMain->setRowNumbersVisible(true);
    dbgDetail = new DataGrid(split);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    dbgDetail->setReadOnly(true);
    dbgDetail->setRowNumbersVisible(true);
    layout->addWidget(split, 1);
    // The grids are bound to the addresses of the two members, so later queries assign new
    // contents to dtsMain and dtsDetail rather than creating other dataset objects.
    dbgMain->setDataset(&dtsMain);
    dbgDetail->setDataset(&dtsDetail);

    auto *mainMenu = new QMenu(this);
    mainMenu->setObjectName(QStringLiteral("suiMainMenu"));
    MenuItem1 = mainMenu->addAction(QStringLiteral("保存界面"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem2 = mainMenu->addAction(QStringLiteral("修改模块列"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    dbgMain->setPopupMenu(mainMenu);
    // suiDetailMenu is not created in this constructor, so it has to exist before the body runs.
    N1 = suiDetailMenu->addAction(QStringLiteral("保存界面"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = suiDetailMenu->addAction(QStringLiteral("修改模块列"));
    N2->setObjectName(QStringLiteral("N2"));
    dbgDetail->setPopupMenu(suiDetailMenu);

    auto *buttons = new QHBoxLayout;
    btSelect = new QPushButton(QStringLiteral("选择"), this);
    named(btSelect, "btSelect");
    suiButton3 = new QPushButton(QStringLiteral("高级查询"), this);
    named(suiButton3, "suiButton3");
    suiButton4 = new QPushButton(QStringLiteral("打印"), this);
    named(suiButton4, "suiButton4");
    suiButton4->hide();
    suiButton5 = new QPushButton(QStringLiteral("导出"), this);
    named(suiButton5, "suiButton5");
    suiButton6 = new QPushButton(QStringLiteral("退出"), this);
    named(suiButton6, "suiButton6");
    buttons->addStretch(1);
    for (QPushButton *b : {btSelect, suiButton3, suiButton4, suiButton5, suiButton6})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Turns a member function into a slot that runs inside RunGuarded. The returned lambda takes
    // no parameters, so Qt drops the signal's arguments, such as the checked flag of clicked.
    auto guarded = [this](auto fn) { return [this, fn] { RunGuarded([this, fn] { (this->*fn)(); }); }; };
    connect(btQuery, &QPushButton::clicked, this, guarded(&TfrmRootSelectOrder::btQueryClick));
    connect(btSelect, &QPushButton::clicked, this, guarded(&TfrmRootSelectOrder::btSelectClick));
    connect(suiButton3, &QPushButton::clicked, this, guarded(&TfrmRootSelectOrder::suiButton3Click));
    connect(suiButton5, &QPushButton::clicked, this, guarded(&TfrmRootSelectOrder::suiButton5Click));
    connect(suiButton6, &QPushButton::clicked, this, guarded(&TfrmRootSelectOrder::suiButton6Click));
    connect(dbgMain, &DataGrid::cellDoubleClicked, this, guarded(&TfrmRootSelectOrder::btSelectClick));
    // A new current row and a refreshed dataset both lead to the detail reload. Several calls for
    // one row are cheap because dtsMainAfterScroll compares the order number with the last one
    // loaded.
    connect(dbgMain->model(), &DatasetModel::datasetCurrentChanged, this, [this] { RunGuarded([this] { dtsMainAfterScroll(); }); });
    connect(dbgMain->model(), &DatasetModel::datasetRefreshed, this, [this] { RunGuarded([this] { dtsMainAfterScroll(); }); });
    // strMDataSQL is read when the menu item is triggered, not now: the keys are filled in by
    // FormCreate, after construction.
    connect(MenuItem1, &QAction::triggered, this, [this] { RunGuarded([this] { SaveGridLayout(dbgMain, strMDataSQL); }); });
    connect(N1, &QAction::triggered, this, [this] { RunGuarded([this] { SaveGridLayout(dbgDetail, strDDataSQL); }); });
    auto editColumns = [this](const QString &key) { EditModuleColumns(this, key); };
    connect(MenuItem2, &QAction::triggered, this, [this, editColumns] { RunGuarded([&] { editColumns(strMDataSQL); }); });
    connect(N2, &QAction::triggered, this, [this, editColumns] { RunGuarded([&] { editColumns(strDDataSQL); }); });
}

void TfrmRootSelectOrder::ApplyUserRights()
{
    OpNoViewRight = false;
}

// Returns a condition padded with spaces, so callers can place it straight after " And ". A NULL
// CheckFlag counts as 0, that is, unapproved.
QString TfrmRootSelectOrder::GetSelectStatusWhere() const
{
    // isHidden reports the explicit hide made by HideStatusChoice. isVisible would also be false
    // while the form itself is not yet on screen, which would drop the filter from a listing made
    // before then.
    if (suicmbStatus->isHidden())
        return QStringLiteral(" 1=1 ");
    switch (suicmbStatus->currentIndex()) {
    case 0:
        return QStringLiteral(" COALESCE(CheckFlag,0)=0 ");
    case 1:
        return QStringLiteral(" COALESCE(CheckFlag,0)=1 ");
    default:
        return QStringLiteral(" 1=1 ");
    }
}

void TfrmRootSelectOrder::HideStatusChoice()
{
    suicmbStatus->hide();
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == suicmbStatus)
            l->hide();
}

// Without header SQL it stops early, leaving the date boxes unset and the grids without their
// layout.
void TfrmRootSelectOrder::IniForm()
{
    TfrmRootSui::IniForm();
    strOrderNo.clear();
    const ModuleText header = ReadModuleSQL(strMDataSQL);
    strMSQL = header.sql;
    mSqlSource = header.source;
    if (strMSQL.isEmpty())
        return;
    // Without the lines' text the picker still lists the documents; a header-only document (a
    // plan) has no lines to show.
    if (strDDataSQL.isEmpty())
        dbgDetail->hide();
    else
        RunGuarded([this] {
            // If this read throws, strDSQL keeps its former value; while that is empty,
            // dtsMainAfterScroll leaves the detail grid alone.
            const ModuleText lines = ReadModuleSQL(strDDataSQL);
            strDSQL = lines.sql;
            dSqlSource = lines.source;
        });
    const QDate today = QDate::currentDate();
    // The default range covers 16 calendar days counting both ends: on 2026-03-16 it starts at
    // 2026-03-01.
    dbtBeginDate->setText(today.addDays(-15).toString(QStringLiteral("yyyy-MM-dd")));
    dbtEndDate->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    strBeginDate = dbtBeginDate->text();
    strEndDate = dbtEndDate->text();
    // A caller that already restricts the list to approved documents gets the matching status,
    // locked, since the unapproved choice would contradict strWhere and list nothing. The test is
    // textual and ignores case but not spaces: "CheckFlag = 1" does not match.
    if (strWhere.toUpper().contains(QLatin1String("CHECKFLAG=1"))) {
        suicmbStatus->setCurrentIndex(1);
        suicmbStatus->setEnabled(false);
    } else {
        suicmbStatus->setCurrentIndex(0);
        suicmbStatus->setEnabled(true);
    }
    // openMain joins strWhere directly with a condition beginning with And, so an empty value
    // would leave that And with nothing before it.
    if (strWhere.trimmed().isEmpty())
        strWhere = QStringLiteral(" 1=1 ");
    initDbGrid(dbgMain, strMDataSQL);
    if (!strDDataSQL.isEmpty())
        initDbGrid(dbgDetail, strDDataSQL);
    openMain(QStringLiteral(" And ") + GetSelectStatusWhere()
                 + QStringLiteral(" And DayDiff(OrderDate,?)<=0 and DayDiff(OrderDate,?)>=0 "),
             Params{strBeginDate, strEndDate});
}

// Runs the header query and brings the detail grid into step. The values in params must follow the
// order of the question marks in the whole text, and condition must begin with And.
void TfrmRootSelectOrder::openMain(const QString &condition, const Params &params)
{
    try {
        dtsMain = db().queryText(mSqlSource, WithCondition(strMSQL, strWhere + condition), params);
    } catch (const DbError &e) {
        // A failed query empties the list instead of leaving rows that no longer answer the
        // filter. The steps below still run, so the detail lines are emptied too.
        dtsMain = Dataset();
        if (!PassConnectionLoss(e))
            ShowErrorBox(GuardedReadFailure(e, QStringLiteral("SQL语句存在语法错误！")));
    }
    dtsMain.first();
    dtsMainAfterOpen();
    dtsMainAfterScroll();
}

// Loads the lines of the current document, or an empty result when no document is current. The
// hasField test covers the bare Dataset that openMain leaves after a failure.
void TfrmRootSelectOrder::dtsMainAfterScroll()
{
    if (strDSQL.isEmpty())
        return;
    const QString key = dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("OrderNo")) ? QString() : dtsMain.text(QStringLiteral("OrderNo"));
    // The field count matters on the first call: with an empty list the key equals the initial
    // empty m_lastDetailKey, yet the query must still run once to give the grid its columns.
    if (key == m_lastDetailKey && dtsDetail.fieldCount() > 0)
        return;
    m_lastDetailKey = key;
    // 1=2 matches no row but still returns the column structure, so the grid shows its headings
    // with no lines.
    if (key.isEmpty())
        dtsDetail = db().queryText(dSqlSource, WithCondition(strDSQL, QStringLiteral("1=2")));
    else
        dtsDetail = db().queryText(dSqlSource, WithCondition(strDSQL, QStringLiteral("OrderNo=?")), Params{key});
    dtsDetailAfterOpen();
}

void TfrmRootSelectOrder::btQueryClick()
{
    strBeginDate = dbtBeginDate->text();
    strEndDate = dbtEndDate->text();
    if (!isDateText(strBeginDate) || !isDateText(strEndDate)) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    QString condition = QStringLiteral(" And ") + GetSelectStatusWhere()
                        + QStringLiteral(" And DayDiff(OrderDate,?)<=0 and DayDiff(OrderDate,?)>=0 ");
    // isDateText accepts surrounding spaces, so they are removed before the values are bound.
    Params params{strBeginDate.trimmed(), strEndDate.trimmed()};
    if (!edtOrderNo->text().trimmed().isEmpty()) {
        // Finds the typed text anywhere in the number. escapeLike and the ESCAPE clause work as a
        // pair, so a typed % or _ is matched as a plain character. The value is appended last
        // because its question mark comes last.
        condition += QStringLiteral(" And OrderNo Like ? ESCAPE '\\'");
        params << QStringLiteral("%") + sql::escapeLike(edtOrderNo->text()) + QStringLiteral("%");
    }
    // IniForm sets the same default, but not when it returns early for lack of header SQL.
    if (strWhere.trimmed().isEmpty())
        strWhere = QStringLiteral(" 1=1 ");
    openMain(condition, params);
}

void TfrmRootSelectOrder::suiButton3Click()
{
    QString condition, explanation;
    ShowFilterDialog(*this, condition, explanation);
    // An empty condition keeps the present listing and the filter boxes as they are.
    if (condition.trimmed().isEmpty())
        return;
    strwhereExplain = explanation;
    // The filter dialog's condition replaces the dates and number, while the status choice still
    // applies. With the dates cleared, the query button asks for them again before it lists.
    dbtBeginDate->clear();
    dbtEndDate->clear();
    edtOrderNo->clear();
    openMain(QStringLiteral("\r\n And ") + condition + QStringLiteral(" And ") + GetSelectStatusWhere(), {});
}

void TfrmRootSelectOrder::suiButton5Click()
{
    const QString name = AskXlsFileName(this, QStringLiteral("导出文件"), windowTitle());
    // An empty name ends the export quietly, and the file is shown only after the export reports
    // success. Just the header grid is written.
    if (!name.isEmpty() && ExportGridWithoutMasked(*dbgMain, name))
        ShowExportedFile(name);
}

void TfrmRootSelectOrder::btSelectClick()
{
    // An empty list still accepts the dialog, with an empty strOrderNo, so a caller has to test
    // the number as well as the dialog result.
    strOrderNo = dtsMain.isEmpty() ? QString() : dtsMain.text(QStringLiteral("OrderNo"));
    accept();
}

void TfrmRootSelectOrder::suiButton6Click()
{
    strOrderNo.clear();
    reject();
}

// Enter in a date or number box runs the query, and Enter in the header grid chooses the row.
// Other keys, and Enter elsewhere, go to the base form.
bool TfrmRootSelectOrder::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        if (focus == dbtBeginDate || focus == dbtEndDate || focus == edtOrderNo) {
            RunGuarded([this] { btQueryClick(); });
            return true;
        }
        // The focus may sit on a widget inside the DataGrid rather than on the grid itself, hence
        // the ancestor test.
        if (focus && (focus == dbgMain || dbgMain->isAncestorOf(focus))) {
            RunGuarded([this] { btSelectClick(); });
            return true;
        }
    }
    return TfrmRootSui::FormKeyDown(event);
}

// Applies the document kind's cost and purchase price fields once the base has set up the grid.
// IniForm calls it for both grids; without a picked kind the base layout stands alone.
void TfrmRootSelectOrder::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    TfrmRootSui::initDbGrid(grid, dataSql);
    if (const documents::DocumentKind *kind = PickedKind(); kind && grid)
        core::ApplyPriceViews(*grid, kind->costFields, kind->buyPriceFields);
}

TfrmSelectKindOrder::TfrmSelectKindOrder(QWidget *parent, const documents::DocumentKind &kind, const QString &caption)
    : TfrmRootSelectOrder(parent)
    , m_kind(kind)
{
    // Drops the first letter of the class name, so "TfrmPick" would give the object name
    // "frmPick".
    setObjectName(kind.pickerClass.mid(1));
    setWindowTitle(caption);
}

void TfrmSelectKindOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    // IniForm reads both keys, so they must be set before it runs. An empty pickerDetailSql makes
    // it hide the detail grid.
    strMDataSQL = m_kind.pickerSql;
    strDDataSQL = m_kind.pickerDetailSql;
}

} // namespace tavro::documentforms

#include "tavro/documentforms/moc_rootselectorder.cpp"
