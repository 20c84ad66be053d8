/*
 * Builds cross-tab reports whose columns come from data: each size or store becomes one or two SUM
 * columns. One window class serves them all, and a SizeMatrixSettings entry decides source, boxes
 * and layout. A query runs BuildStatement first, since the sizes depend on the goods boxes; then
 * the base class opens the text, and dtsReportAfterOpen dresses the grid. BuildStatement leaves
 * the titles of renamed columns in m_titles for that last step, which also relies on the column
 * order by position, so the two must change together.
 */
#include "matrix/sizematrix.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/database/quantity.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"

#include <QBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QSet>
#include <QToolButton>

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Client;
using core::PickerCode::Goods;
using core::PickerCode::GoodsType;
using core::PickerCode::Store;
using core::PickerCode::Supplier;

// A column title as an identifier: size names are the users' own texts, and a double quote in one
// would end the identifier, so it is left out of the title.
QString title(const QString &text) { return QLatin1Char('"') + QString(text).remove(QLatin1Char('"')) + QLatin1Char('"'); }

// The fields of a cross-tab's columns: a title met before (two sizes or stores of one name, in
// any case, as fields are found) gets a field of its own, its title shown over it.
class ColumnFields {
public:
    // Returns the quoted identifier to put after AS. Two sizes called M give the fields M and M#2,
    // the second shown as M; a third gives M#3. Case is ignored, so m after M becomes m#2. One
    // object must serve a whole statement, or repeated titles go unnoticed.
    QString operator()(const QString &text)
    {
        const QString shown = QString(text).remove(QLatin1Char('"'));
        QString field = shown;
        for (int n = 2; m_used.contains(field.toLower()); ++n)
            field = shown + QLatin1Char('#') + QString::number(n);
        m_used.insert(field.toLower());
        // Just the renamed fields are kept, so an empty map means that no title is repeated.
        if (field != shown)
            m_titles.insert(field, shown);
        return title(field);
    }
    QHash<QString, QString> titles() const { return m_titles; }

private:
    // Starts with the fixed column names, in lower case to match the lookup. A size named 合计
    // becomes 合计#2 rather than clashing with the total.
    QSet<QString> m_used{QStringLiteral("goodsno"), QStringLiteral("colorno"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                         QStringLiteral("单位"), QStringLiteral("仓库名称"), QStringLiteral("颜色"), QStringLiteral("合计"),
                         QStringLiteral("合计|数量"), QStringLiteral("合计|金额")};
    QHash<QString, QString> m_titles;
};

// Gives an empty text when the form has no such box, so callers need no check of their own.
QString text(QWidget *form, const char *box)
{
    auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(box));
    return edit ? edit->text().trimmed() : QString();
}

} // namespace

const QList<SizeMatrixSettings> &SizeMatrices()
{
    static const QList<SizeMatrixSettings> all = [] {
        const ReportBox goodsName = Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods);
        const ReportBox store = Box("suiStore", "StoreName", TextEqual, "仓库名称", Store);
        const ReportBox goodsCode = Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号");
        SizeMatrixSettings stock;
        stock.className = QStringLiteral("TfrmQryCKCurrStoreCS");
        stock.caption = QStringLiteral("库存数量明细表(颜色尺码)");
        stock.printTitle = QStringLiteral("库存数量明细表(分颜色/尺码)");
        stock.moduleKey = QStringLiteral("SQLsQryCKCurrStoreCS");
        stock.stock = true;
        stock.datePair = false;
        stock.boxes = {Box("suiGoodsName", "GoodsName", TextContains, "商品名称", Goods), Box("suiStore", "StoreName", TextEqual, "调入仓库名称", Store),
                       goodsCode, Box("suiEdtGoodsType", "f.AutoCode", TextEqual, "商品类别", GoodsType), Box("suiEdtSeason", "Season", TextContains, "季节"),
                       Box("suiEdtYearBy", "YearBy", TextContains, "年份")};
        SizeMatrixSettings sales;
        sales.className = QStringLiteral("TfrmQryGoodsSaleCS");
        sales.caption = QStringLiteral("商品销售汇总表(颜色尺码)");
        sales.printTitle = QStringLiteral("商品销售汇总表(分颜色/尺码)");
        sales.moduleKey = QStringLiteral("SQLQryGoodsSaleCS");
        sales.source = QStringLiteral("v_CKXSDetailCS");
        sales.boxes = {Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client), store, goodsName, goodsCode,
                       Box("suiEdtGoodsType", "GoodsTypeAutoCode", TextEqual, "商品类别", GoodsType), Box("suiEdtColor", "ColorName", TextContains, "颜色名称")};
        // Starts as a copy of sales, as orders does below: a setting changed in sales reaches both
        // unless they override it.
        SizeMatrixSettings purchase = sales;
        purchase.className = QStringLiteral("TfrmQryGoodsJHCS");
        purchase.caption = QStringLiteral("商品采购汇总表(颜色尺码)");
        purchase.printTitle = QStringLiteral("商品采购汇总表(分颜色/尺码)");
        purchase.moduleKey.clear();
        purchase.source = QStringLiteral("v_CKJHDetailCS");
        purchase.nonZero = false;
        purchase.boxes = {Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier), store, goodsName, goodsCode};
        SizeMatrixSettings orders = sales;
        orders.className = QStringLiteral("TfrmQryGoodsSaleOrderCS");
        orders.caption = QStringLiteral("商品销售订单汇总表（颜色尺码）");
        orders.moduleKey = QStringLiteral("SQLQryGoodsSaleOrderCS");
        orders.source = QStringLiteral("v_CKXSOrderDetailCS");
        orders.totals = false;
        orders.boxes = {Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client), goodsName, store, goodsCode};
        SizeMatrixSettings stores;
        stores.className = QStringLiteral("TfrmQryCKSalesHP");
        stores.caption = QStringLiteral("仓库销售汇总(仓库横排)");
        stores.printTitle = stores.caption;
        stores.moduleKey = QStringLiteral("SQLQryCKSalesHP");
        stores.byStore = true;
        stores.source = QStringLiteral("v_CKXSDetail");
        stores.boxes = {goodsCode, goodsName};
        return QList<SizeMatrixSettings>{stock, sales, purchase, orders, stores};
    }();
    return all;
}

TfrmQrySizeMatrix::TfrmQrySizeMatrix(const core::FormCreateArgs &args, const SizeMatrixSettings &settings)
    : TfrmGridListReport(args, settings.printTitle), m_settings(settings)
{
    setWindowTitle(settings.caption);
    if (settings.datePair)
        AddDatePair(QStringLiteral("OrderDate"));
    for (const ReportBox &b : settings.boxes)
        AddEditBox(b.name, b.column, b.tag, b.caption, b.picker);
    if (!settings.moduleKey.isEmpty())
        setMDataSQL(settings.moduleKey);
    m_labelColumns = settings.stock || settings.byStore ? 5 : 4;
    // The photo widgets are made for the stock report alone; the photo methods test the pointers
    // and do nothing in the others.
    if (settings.stock) {
        pnlPhoto = new QWidget(pnlReport);
        pnlPhoto->setObjectName(QStringLiteral("pnlPhoto"));
        auto *photoLayout = new QVBoxLayout(pnlPhoto);
        imgPhoto = new QLabel(pnlPhoto);
        imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
        imgPhoto->setFixedSize(240, 320);
        imgPhoto->setAlignment(Qt::AlignCenter);
        photoLayout->addWidget(imgPhoto);
        photoLayout->addStretch();
        pnlPhoto->hide();
        // The grid and the photo side by side.
        auto *report = static_cast<QBoxLayout *>(pnlReport->layout());
        // The grid leaves its old layout before it joins the row with the photo. Stretch 1 gives
        // it the spare width.
        report->removeWidget(dbgReport);
        auto *row = new QHBoxLayout;
        row->addWidget(dbgReport, 1);
        row->addWidget(pnlPhoto);
        report->addLayout(row);
        tbPhoto = new QToolButton(suitbHead);
        tbPhoto->setObjectName(QStringLiteral("tbPhoto"));
        tbPhoto->setText(QStringLiteral("显示图片"));
        auto *head = static_cast<QBoxLayout *>(suitbHead->layout());
        // Goes just before the quit button; if that is not in this layout, indexOf gives -1 and
        // the new button lands at the end.
        head->insertWidget(head->indexOf(suitbQuit), tbPhoto);
        connect(tbPhoto, &QToolButton::clicked, this, [this] { dbgReportDblClick(); });
        connect(dbgReport->model(), &DatasetModel::datasetCurrentChanged, this, [this] { LoadPhoto(); });
    }
}

// Serves the photo button too, whose caption then names the next action. isHidden tells whether
// the panel itself was hidden, even while its window is not on screen, which isVisible could not.
void TfrmQrySizeMatrix::dbgReportDblClick()
{
    if (!pnlPhoto)
        return;
    pnlPhoto->setVisible(pnlPhoto->isHidden());
    tbPhoto->setText(pnlPhoto->isHidden() ? QStringLiteral("显示图片") : QStringLiteral("隐藏图片"));
}

// Without a row, a stored picture or readable data the image stays null and the label is cleared,
// so the photo of the former row does not linger. It loads for a hidden panel too, so the photo is
// there when the panel opens.
void TfrmQrySizeMatrix::LoadPhoto()
{
    // blnShow is up while a query reloads the rows; without this test, row changes meanwhile would
    // cost a database read each.
    if (!imgPhoto || blnShow)
        return;
    QImage image;
    if (dtsReport.recNo() >= 0) {
        const QByteArray picture = core::DMFM()
                                       .PADOConnetion1
                                       .scalar(QStringLiteral("SELECT Picture FROM JBGoodsPhoto WHERE GoodsNo=? AND ColorNo=?"),
                                               Params{dtsReport.value(QStringLiteral("GoodsNo")), dtsReport.value(QStringLiteral("ColorNo"))})
                                       .toByteArray();
        if (!picture.isEmpty())
            image = QImage::fromData(picture, "JPEG");
    }
    // The picture keeps its proportions inside the 240 x 320 label: one of 800 x 600 is drawn at
    // 240 x 180.
    if (image.isNull())
        imgPhoto->clear();
    else
        imgPhoto->setPixmap(QPixmap::fromImage(image).scaled(imgPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmQrySizeMatrix::IniForm()
{
    // The statement is built here from the sizes; no module SQL text is read.
    TfrmRootMDI::IniForm();
    strFixQueryStr = QStringLiteral(" 1=1 ");
    strQuerystr.clear();
    strQueryExplain.clear();
    lblExplain->clear();
    strReportSQL = BuildStatement();
    reportSqlSource = SqlSource::Program;
    // The columns without rows.
    OpenReport(QStringLiteral("1=2"));
}

// Makes the SELECT for the settings and the goods boxes. As side effects it fills m_titles and,
// for the size reports, dtsSize. The %s left in the text is the place for the report's condition;
// it sits in the inner SELECT, so rows are filtered before they are spread into columns.
QString TfrmQrySizeMatrix::BuildStatement()
{
    Connection &conn = core::DMFM().PADOConnetion1;
    if (m_settings.byStore) {
        // Store keys reach the statement as quoted literals, their names as titles.
        const Dataset stores = conn.query(QStringLiteral("SELECT StoreNo, StoreName FROM JBStore ORDER BY StoreCode, StoreNo"));
        QString columns;
        ColumnFields fields;
        // Store S1 named East gives SUM(CASE WHEN StoreNo='S1' THEN Quantity ELSE 0 END) AS
        // "East". ELSE 0 shows a zero for a store without sales, unlike the size columns below.
        // arg with both values fills them in one pass, so a percent sign in a key or name is not
        // taken for a place marker.
        for (int i = 0; i < stores.rowCount(); ++i)
            columns += QStringLiteral("SUM(CASE WHEN StoreNo=%1 THEN Quantity ELSE 0 END) AS %2, ")
                           .arg(sql::quote(stores.value(i, QStringLiteral("StoreNo")).toString()),
                                fields(stores.value(i, QStringLiteral("StoreName")).toString()));
        m_titles = fields.titles();
        return QStringLiteral("SELECT GoodsCode AS \"商品编号\", GoodsName AS \"商品名称\", %1SUM(Quantity) AS \"合计\" FROM ("
                              "SELECT StoreNo, GoodsNo, GoodsCode, GoodsName, SUM(COALESCE(Quantity, 0)) AS Quantity FROM %2 WHERE %s "
                              "GROUP BY StoreNo, GoodsNo, GoodsCode, GoodsName) a GROUP BY GoodsCode, GoodsName ORDER BY GoodsCode")
            .arg(columns, m_settings.source);
    }
    const QString code = text(this, "suiEdtGoodsCode");
    const QString name = text(this, "suiGoodsName");
    // With a goods box filled, just the sizes in the size groups of matching goods become columns.
    // An empty box gives %%, which matches any non-null text. escapeLike and the ESCAPE clause let
    // a typed % or _ stand for itself.
    if (!code.isEmpty() || !name.isEmpty())
        dtsSize = conn.query(QStringLiteral("SELECT SizeNo, SizeName FROM JBSize WHERE SizeNo IN (SELECT DISTINCT b.SizeNo FROM JBGoods a "
                                            "LEFT JOIN JBSGroupDetail b ON a.SGroupNo = b.SGroupNo "
                                            "WHERE a.GoodsCode LIKE ? ESCAPE '\\' AND a.GoodsName LIKE ? ESCAPE '\\') ORDER BY Memo, SizeCode"),
                             Params{QLatin1Char('%') + sql::escapeLike(code) + QLatin1Char('%'), QLatin1Char('%') + sql::escapeLike(name) + QLatin1Char('%')});
    // No goods text, or none that leads to a size, falls back to the full size list.
    if ((code.isEmpty() && name.isEmpty()) || dtsSize.isEmpty())
        dtsSize = conn.query(QStringLiteral("SELECT SizeNo, SizeName FROM JBSize ORDER BY Memo, SizeCode"));
    dtsSize.setReadOnly(true);

    // Size keys are texts: each reaches the statement as a quoted literal.
    QStringList columns;
    ColumnFields fields;
    // Size M adds the column M for stock, and M|数量 and M|金额 otherwise. ELSE NULL leaves a cell
    // empty when the row has nothing in that size, since SUM over nulls alone is null.
    for (int i = 0; i < dtsSize.rowCount(); ++i) {
        const QString key = sql::quote(dtsSize.value(i, QStringLiteral("SizeNo")).toString());
        const QString size = dtsSize.value(i, QStringLiteral("SizeName")).toString();
        if (m_settings.stock) {
            columns << QStringLiteral("SUM(CASE WHEN SizeNo=%1 THEN Quantity ELSE NULL END) AS %2").arg(key, fields(size));
        } else {
            columns << QStringLiteral("SUM(CASE WHEN SizeNo=%1 THEN Quantity ELSE NULL END) AS %2").arg(key, fields(size + QStringLiteral("|数量")));
            columns << QStringLiteral("SUM(CASE WHEN SizeNo=%1 THEN Amount ELSE NULL END) AS %2").arg(key, fields(size + QStringLiteral("|金额")));
        }
    }
    m_titles = fields.titles();
    // Without sizes this is empty, as a lone comma would break the statement.
    const QString sizeColumns = columns.isEmpty() ? QString() : columns.join(QStringLiteral(", ")) + QStringLiteral(", ");
    // GoodsNo and ColorNo lead the list for LoadPhoto, and the grid hides them. The alias f has to
    // stay, as the goods type box filters on f.AutoCode. Stock rows of zero drop out before the
    // sums.
    if (m_settings.stock)
        return QStringLiteral(
                   "SELECT GoodsNo, ColorNo, GoodsCode AS \"商品编号\", GoodsName AS \"商品名称\", BaseUnit AS \"单位\", StoreName AS \"仓库名称\", "
                   "ColorName AS \"颜色\", %1SUM(Quantity) AS \"合计\" FROM ("
                   "SELECT a.GoodsNo, b.GoodsCode, b.GoodsName, b.BaseUnit, c.StoreName, a.ColorNo, d.ColorName, a.SizeNo, SUM(a.Quantity) AS Quantity "
                   "FROM CKCurrStoreCS a LEFT JOIN JBGoods b ON a.GoodsNo = b.GoodsNo LEFT JOIN JBStore c ON a.StoreNo = c.StoreNo "
                   "LEFT JOIN JBColor d ON a.ColorNo = d.ColorNo LEFT JOIN JBSize e ON a.SizeNo = e.SizeNo "
                   "LEFT JOIN JBGoodsType f ON b.GoodsTypeNo = f.GoodsTypeNo WHERE NOT (%2) AND %s "
                   "GROUP BY a.GoodsNo, b.GoodsCode, b.GoodsName, b.BaseUnit, c.StoreName, a.ColorNo, d.ColorName, a.SizeNo) a "
                   "GROUP BY GoodsNo, ColorNo, GoodsCode, GoodsName, BaseUnit, StoreName, ColorName "
                   "ORDER BY GoodsCode, StoreName, ColorName")
            .arg(sizeColumns, db::quantityIsZeroSql(QStringLiteral("a.Quantity")));
    QString statement = QStringLiteral("SELECT GoodsCode AS \"商品编号\", GoodsName AS \"商品名称\", BaseUnit AS \"单位\", ColorName AS \"颜色\", ") + sizeColumns;
    // Without totals the last comma and blank have to go. chop(2) suits an empty size list as
    // well, as the text then ends in the colour column's comma and blank.
    if (m_settings.totals)
        statement += QStringLiteral("SUM(COALESCE(Quantity, 0)) AS \"合计|数量\", SUM(COALESCE(Amount, 0)) AS \"合计|金额\" ");
    else
        statement.chop(2);
    // arg works on this literal alone, so percent signs in the size names added above are not
    // touched.
    statement += QStringLiteral(" FROM (SELECT GoodsNo, GoodsCode, GoodsName, BaseUnit, ColorName, SizeNo, SUM(Quantity) AS Quantity, "
                                "SUM(Amount) AS Amount FROM %1 WHERE %s GROUP BY GoodsNo, GoodsCode, GoodsName, BaseUnit, ColorName, SizeNo) a "
                                "GROUP BY GoodsCode, GoodsName, BaseUnit, ColorName")
                     .arg(m_settings.source);
    // Sales and returns that add up to nothing at the quantity precision (0.1 + 0.2 - 0.3 is a
    // binary hair) make no row.
    if (m_settings.nonZero)
        statement += QStringLiteral(" HAVING NOT (%1)").arg(db::quantityIsZeroSql(QStringLiteral("SUM(Quantity)")));
    return statement + QStringLiteral(" ORDER BY GoodsCode, ColorName");
}

void TfrmQrySizeMatrix::suiBtQueryClick()
{
    // The size list may have changed with the goods boxes.
    blnShow = true;
    strReportSQL = BuildStatement();
    reportSqlSource = SqlSource::Program;
    // The base opens the text just built, so it has to come after BuildStatement. Once the flag
    // falls, a single read fetches the photo for the row that is then current.
    TfrmRootReport::suiBtQueryClick();
    blnShow = false;
    LoadPhoto();
}

void TfrmQrySizeMatrix::dtsReportAfterOpen()
{
    TfrmRootReport::dtsReportAfterOpen();
    // Paired with enableControls at the end; a return in between would leave the controls
    // disabled.
    dtsReport.disableControls();
    // A column whose title another column has shows that title over a field of its own.
    if (!m_titles.isEmpty()) {
        // Explicit columns replace the automatic set, so the list takes in each field, not just
        // the renamed ones; the others keep their field name as title.
        QVector<GridColumn> columns;
        for (int c = 0; c < dtsReport.fieldCount(); ++c) {
            GridColumn column;
            column.fieldName = dtsReport.fieldName(c);
            column.title = m_titles.value(column.fieldName, column.fieldName);
            columns << column;
        }
        dbgReport->setColumns(columns);
    } else if (!dbgReport->model()->autoColumns()) {
        // An earlier query may have set explicit columns; with no repeated title left, the grid
        // goes back to automatic ones.
        dbgReport->clearColumns();
    }
    // Back to 0 first, so a narrower result does not keep the former freeze.
    dbgReport->setFrozenColumns(0);
    if (dbgReport->columnCount() > m_labelColumns)
        dbgReport->setFrozenColumns(m_labelColumns);
    // Figure columns are narrow, yet never narrower than their titles (a store's name is long).
    const QHeaderView *titles = dbgReport->view()->horizontalHeader();
    QStringList footer{QStringLiteral("商品编号")};
    // Index of the first figure column, from the order in BuildStatement: two keys and five labels
    // for stock; code and name by store; code, name, unit and colour otherwise.
    const int first = m_settings.stock ? 7 : m_settings.byStore ? 2 : 4;
    for (int c = 0; c < dtsReport.fieldCount(); ++c) {
        const QString field = dtsReport.fieldName(c);
        if (m_settings.stock && (field.compare(QStringLiteral("GoodsNo"), Qt::CaseInsensitive) == 0 ||
                                 field.compare(QStringLiteral("ColorNo"), Qt::CaseInsensitive) == 0))
            dbgReport->setColumnVisible(c, false);
        if (c >= first) {
            // A size or store column is a sum, whatever its first rows hold.
            dtsReport.declareFieldType(c, QMetaType::fromType<double>());
            footer << field;
            // A title that needs 30 pixels gets a column of 40, one that needs 90 gets 90.
            dbgReport->setColumnWidth(c, qMax(40, titles->sectionSizeHint(c)));
        }
    }
    dbgReport->setFooterSums(footer);
    dtsReport.enableControls();
}

void registerSizeMatrices(core::FormRegistry &registry)
{
    for (const SizeMatrixSettings &s : SizeMatrices()) {
        const QString className = s.className;
        // The factory holds its own copy of the class name and looks up the entry when a window is
        // made. The list is static, so the entry handed to the window outlives it.
        registry.registerForm(className, [className](const core::FormCreateArgs &args) -> QWidget * {
            for (const SizeMatrixSettings &m : SizeMatrices())
                if (m.className == className)
                    return new TfrmQrySizeMatrix(args, m);
            return nullptr;
        });
    }
}

} // namespace tavro::reports

#include "moc_sizematrix.cpp"
