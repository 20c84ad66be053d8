/*
 * Shows bills of materials as a tree, edits the components of one node and offers a where-used
 * report. The browser expands the bills through the documents module, keeps each node's goods
 * number on its tree item, and uses that key for the details and for opening the editor. The
 * editor works on an in-memory copy of the component rows and writes them back as a whole on
 * confirmation, after which the browser rebuilds its tree. Both windows use the shared connection,
 * and the printed expansion is fetched separately from the tree.
 */
#include "bom.h"

#include "productionui.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/rights.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/platform/procedures.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::production {

using namespace tavro::core;

namespace {

// The goods number and the quantity travel on the item itself, so handlers never have to parse the
// displayed text. The quantity is set only below the top level, because a top node is not part of
// anything.
constexpr int kGoodsRole = Qt::UserRole;
constexpr int kQuantityRole = Qt::UserRole + 1;

} // namespace

// ============================================================== TfrmSCBom

TfrmSCBom::TfrmSCBom(const FormCreateArgs &args) : TfrmRootReport(args)
{
    // The two boxes are kept in members because the tree query and the print procedure read their
    // text directly.
    setWindowTitle(QStringLiteral("物料清单"));
    edtGoodsCode = AddEditBox(QStringLiteral("edtGoodsCode"), QStringLiteral("GoodsCode"), ConditionTag::TextContains, QStringLiteral("成品编号"));
    edtGoodsName = AddEditBox(QStringLiteral("edtGoodsName"), QStringLiteral("GoodsName"), ConditionTag::TextContains, QStringLiteral("成品名称"));
    setMDataSQL(QStringLiteral("SQLQrySCBOM"));

    // The tree takes the grid's place; the node's details beside it.
    auto *layout = static_cast<QVBoxLayout *>(pnlReport->layout());
    // The grid is only hidden, not deleted, since it belongs to the base report. The cast above
    // relies on the base having given pnlReport a QVBoxLayout.
    dbgReport->hide();
    auto *row = new QHBoxLayout;
    suitreeBase = new QTreeWidget(pnlReport);
    suitreeBase->setObjectName(QStringLiteral("suitreeBase"));
    suitreeBase->setHeaderHidden(true);
    row->addWidget(suitreeBase, 2);
    auto *details = new QWidget(pnlReport);
    auto *grid = new QVBoxLayout(details);
    // Each label gets an object name and is stacked in creation order, so the order of the calls
    // below is the order on screen.
    auto label = [&](const char *name) {
        auto *l = new QLabel(details);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l);
        return l;
    };
    lblCode = label("lblCode");
    lblName = label("lblName");
    lblType = label("lblType");
    lblModel = label("lblModel");
    lblUnit = label("lblUnit");
    lblCostPrice = label("lblCostPrice");
    lblStock = label("lblStock");
    lblCQuantity = label("lblCQuantity");
    suiButton1 = new QPushButton(QStringLiteral("物料清单维护"), details);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    grid->addWidget(suiButton1);
    grid->addStretch();
    row->addWidget(details, 1);
    layout->addLayout(row, 1);

    connect(suiBtQuery, &QAbstractButton::clicked, this, [this] { RunGuarded([this] { QueryTree(); }); });
    connect(suitreeBase, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { RunGuarded([&] { suitreeBaseClick(item); }); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
}

void TfrmSCBom::FormShow()
{
    TfrmRootReport::FormShow();
    // The right is read at each showing and starts as false, so the cost price stays masked until
    // it has been granted.
    blnCostPriceRight = HasModuleRight(QStringLiteral("CostPriceView"));
    RunGuarded([this] { QueryTree(); });
}

void TfrmSCBom::QueryTree()
{
    // Clearing deletes every item, so no item pointer taken before this call may be used after it.
    suitreeBase->clear();
    Connection &conn = sharedConnection();
    const QList<documents::BomNode> nodes =
        documents::ExpandBom(conn, edtGoodsCode->text().trimmed(), edtGoodsName->text().trimmed());
    // The scratch rows are filled from the same node list as the tree, on the same connection, so
    // the two describe one expansion.
    documents::FillBomScratch(conn, nodes);
    // path holds the chain of items from the top node down to the latest one, with the item of
    // depth d at index d. This works only if each parent comes before its children and no level is
    // skipped.
    QList<QTreeWidgetItem *> path;
    for (const documents::BomNode &n : nodes) {
        QTreeWidgetItem *item = nullptr;
        if (n.depth == 0) {
            item = new QTreeWidgetItem(suitreeBase, {n.goodsName + QStringLiteral("  ") + n.model});
            path = {item};
        } else {
            // Cutting the path to n.depth leaves the parent last. After A (0), B (1), C (2), a
            // node D of depth 1 cuts the path to A alone, so D becomes a sibling of B.
            path.resize(n.depth);
            item = new QTreeWidgetItem(path.last(), {n.goodsName + QLatin1Char(' ') + n.model + QStringLiteral("  ") + QuantityText(n.quantity)
                                                     + QLatin1Char(' ') + n.baseUnit});
            item->setData(0, kQuantityRole, QuantityText(n.quantity));
            path << item;
        }
        item->setData(0, kGoodsRole, n.goodsNo);
    }
    suitreeBase->expandAll();
}

void TfrmSCBom::suitreeBaseClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The left joins keep goods that have no stock row or no type, so their code and name can
    // still be shown.
    const Dataset d = sharedConnection().query(
        QStringLiteral("SELECT GoodsCode, GoodsName, Model, BaseUnit, GoodsTypeName, b.CostPrice, SUM(b.Quantity) AS STQty FROM JBGoods a "
                       "LEFT JOIN CKCurrStore b ON a.GoodsNo=b.GoodsNo LEFT JOIN JBGoodsType c ON a.GoodsTypeNo=c.GoodsTypeNo "
                       "WHERE a.GoodsNo=? GROUP BY GoodsCode, GoodsName, Model, BaseUnit, GoodsTypeName, b.CostPrice"),
        Params{item->data(0, kGoodsRole).toString()});
    // If the goods row is gone, the labels keep the details of the node clicked before.
    if (d.isEmpty())
        return;
    lblCode->setText(QStringLiteral("编号：") + d.text(QStringLiteral("GoodsCode")));
    lblName->setText(QStringLiteral("名称：") + d.text(QStringLiteral("GoodsName")));
    lblType->setText(QStringLiteral("类别：") + d.text(QStringLiteral("GoodsTypeName")));
    lblModel->setText(QStringLiteral("规格：") + d.text(QStringLiteral("Model")));
    lblUnit->setText(QStringLiteral("单位：") + d.text(QStringLiteral("BaseUnit")));
    // The price is masked here at display time; the query fetches it whether or not the user has
    // the right.
    lblCostPrice->setText(QStringLiteral("成本价：")
                          + (blnCostPriceRight ? QuantityText(d.toDouble(QStringLiteral("CostPrice"))) : QStringLiteral("******")));
    lblStock->setText(QStringLiteral("库存数：") + QuantityText(d.toDouble(QStringLiteral("STQty"))));
    // A top node carries no quantity, so only the caption appears for it.
    lblCQuantity->setText(QStringLiteral("组成数：") + item->data(0, kQuantityRole).toString());
}

void TfrmSCBom::suiButton1Click()
{
    QTreeWidgetItem *item = suitreeBase->currentItem();
    if (!item)
        return;
    // A leaf has no bill to maintain. The test looks at the tree as last built, not at the
    // database.
    if (item->childCount() == 0) {
        ShowHintBox(QStringLiteral("该商品不包含物料，不能进行物料清单维护"));
        return;
    }
    // The key is copied out of the item, because the rebuild at the end destroys the item.
    const QString goodsNo = item->data(0, kGoodsRole).toString();
    const Dataset g = sharedConnection().query(QStringLiteral("SELECT GoodsCode, GoodsName, Model FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo});
    bool saved = false;
    formRegistry().runModal(
        QStringLiteral("TfrmSetBom"), this,
        [&](QWidget *w) {
            // The editor's FormShow loads its rows by strGoodsNo, so these fields have to be
            // filled before it is shown. If the goods row is not found, the heading texts are
            // empty but the key is still passed.
            if (auto *e = qobject_cast<TfrmSetBom *>(w)) {
                e->strGoodsNo = goodsNo;
                e->strGoodsCode = g.isEmpty() ? QString() : g.text(QStringLiteral("GoodsCode"));
                e->strGoodsName = g.isEmpty() ? QString() : g.text(QStringLiteral("GoodsName"));
                e->strGoodsModel = g.isEmpty() ? QString() : g.text(QStringLiteral("Model"));
            }
        },
        [&](QWidget *w, int) {
            // The result is copied out here, while the editor still exists. A cancelled editor
            // leaves saved false, and the tree keeps its state and selection.
            if (auto *e = qobject_cast<TfrmSetBom *>(w))
                saved = e->blnSaved;
        });
    if (saved)
        QueryTree();
}

void TfrmSCBom::OpenPrintBom()
{
    const ProcedureCall call = sharedConnection().call(QStringLiteral("Expand"), Params{edtGoodsCode->text(), edtGoodsName->text()});
    // A call that returns no row set gives an empty Dataset without fields, so the print source is
    // never left on rows of an earlier run.
    dtsPrintBom = call.rows ? *call.rows : Dataset();
    dtsPrintBom.first();
}

void TfrmSCBom::SetReportOperatorVariable(QHash<QString, QString> &variables)
{
    // The expansion is reopened before the base fills its variables, so a print follows the
    // condition boxes as they stand now.
    OpenPrintBom();
    TfrmRootReport::SetReportOperatorVariable(variables);
}

std::vector<report::DataSource> TfrmSCBom::PrintSources()
{
    // The designer binds the sources without printing first.
    if (dtsPrintBom.fieldNames().isEmpty())
        OpenPrintBom();
    std::vector<report::DataSource> sources = TfrmRootReport::PrintSources();
    // The source holds the address of the member, not a copy. OpenPrintBom assigns into that same
    // object, so a later reopening is seen through the pointer, which is valid as long as the form
    // lives.
    sources.push_back({QStringLiteral("dtsPrintBom"), &dtsPrintBom, QString()});
    return sources;
}

// ============================================================== TfrmSetBom

TfrmSetBom::TfrmSetBom(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmSetBom"));
    setWindowTitle(QStringLiteral("物料维护"));
    auto *layout = new QVBoxLayout(this);
    lblGoods = new QLabel(this);
    lblGoods->setObjectName(QStringLiteral("lblGoods"));
    layout->addWidget(lblGoods);
    dbgGoodsCombine = new DataGrid(this);
    dbgGoodsCombine->setObjectName(QStringLiteral("dbgGoodsCombine"));
    // The grid is bound to the member by address, so FormShow can assign a new query result to it
    // without binding again.
    dbgGoodsCombine->setDataset(&dtsCombine);
    layout->addWidget(dbgGoodsCombine, 1);
    N1 = new QAction(QStringLiteral("删除行"), this);
    N1->setObjectName(QStringLiteral("N1"));
    dbgGoodsCombine->addAction(N1);
    // With this policy Qt builds the context menu from the grid's actions, so N1 needs no menu of
    // its own.
    dbgGoodsCombine->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    suiButton1 = new QPushButton(QStringLiteral("确定"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("取消"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    layout->addLayout(buttons);
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(dbgGoodsCombine, &DataGrid::cellDoubleClicked, this,
            [this](int row, int column) { RunGuarded([&] { dbgGoodsCombineDblClick(row, column); }); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
    connect(suiButton2, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmSetBom::FormShow()
{
    TfrmRootDialog::FormShow();
    // Reset at every showing, so a caller cannot take an earlier save for this one.
    blnSaved = false;
    lblGoods->setText(strGoodsCode + QStringLiteral("  ") + strGoodsName + QStringLiteral("  ") + strGoodsModel);
    dtsCombine = sharedConnection().query(QStringLiteral("SELECT a.*, c.GoodsCode, c.GoodsName, c.BaseUnit, c.Model FROM JBGoodsCombine a "
                                                         "LEFT JOIN JBGoods c ON a.CGoodsNo=c.GoodsNo WHERE a.GoodsNo=? ORDER BY a.CGoodsNo"),
                                          Params{strGoodsNo});
    // A row to type the first component into; rows without a goods are not saved.
    dtsCombine.append();
    dtsCombine.post();
    dbgGoodsCombine->setColumns({{QStringLiteral("GoodsCode"), QStringLiteral("商品代码"), 100},
                                 {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 150, true, true},
                                 {QStringLiteral("Model"), QStringLiteral("规格"), 80, true, true},
                                 {QStringLiteral("BaseUnit"), QStringLiteral("基本单位"), 70, true, true},
                                 {QStringLiteral("Quantity"), QStringLiteral("数量"), 70},
                                 {QStringLiteral("LoseRate"), QStringLiteral("损耗率(%)"), 80}});
    // Typing a code starts the look-up. The handler is set only once the rows and the blank line
    // are in, and m_filling keeps it quiet when the form writes the code itself.
    dtsCombine.setFieldHandler(QStringLiteral("GoodsCode"), [this](Dataset &, const QString &) {
        if (!m_filling)
            RunGuarded([this] { ComponentLookup(dtsCombine.text(QStringLiteral("GoodsCode")).trimmed()); });
    });
}

void TfrmSetBom::ComponentLookup(const QString &text)
{
    Connection &conn = sharedConnection();
    if (!text.isEmpty()) {
        // The name is tried before the code: if a text is the name of one goods and the code of
        // another, the named goods wins. Only the two literal field names are put into the
        // statement; the typed text is bound.
        for (const char *field : {"GoodsName", "GoodsCode"}) {
            const QVariant found = conn.scalar(
                QStringLiteral("SELECT GoodsNo FROM JBGoods WHERE StopFlag=0 AND CombineFlag=1 AND %1=?").arg(QLatin1String(field)), Params{text});
            if (!found.isNull()) {
                FillComponentLine(found.toString());
                return;
            }
        }
    }
    // Otherwise the goods picker: every goods picked there becomes a component of its own row.
    bool picked = false;
    masterdata::PickGoods(this, text, QStringLiteral(" COALESCE(a.StopFlag,0)=0 AND COALESCE(a.CombineFlag,0)=1"),
                          [this, &picked](const QString &goodsNo, int last) {
                              picked = true;
                              ComponentPicked(goodsNo, last);
                          });
    // Nothing was picked and the row has no component yet, so the unmatched text is cleared; it
    // would otherwise look like a component although the row would not be saved.
    if (!picked && !dtsCombine.isEmpty() && dtsCombine.isNull(QStringLiteral("CGoodsNo")) && !text.isEmpty()) {
        // Without the flag the cleared code would fire the field handler, whose look-up with an
        // empty text opens the picker again.
        m_filling = true;
        dtsCombine.setValue(QStringLiteral("GoodsCode"), QString());
        m_filling = false;
    }
}

void TfrmSetBom::ComponentPicked(const QString &goodsNo, int last)
{
    if (dtsCombine.isEmpty()) {
        dtsCombine.append();
        dtsCombine.post();
    }
    // The look-up can start while the code cell is still being edited, so that edit is finished
    // before the row is filled.
    dtsCombine.post();
    FillComponentLine(goodsNo);
    // recNo counts from 0. With a single row, recNo 0 and rowCount 1 give 0 >= 0, so the row is
    // the last.
    const bool atEnd = dtsCombine.recNo() >= dtsCombine.rowCount() - 1;
    if (last == 1) {
        // on to the next row, a blank one past the end
        if (atEnd) {
            dtsCombine.append();
            dtsCombine.post();
        } else {
            dtsCombine.next();
        }
        return;
    }
    // the last of the pick: a blank row at the end to go on with, the filled row current
    const int filled = dtsCombine.recNo();
    dtsCombine.append();
    dtsCombine.post();
    dtsCombine.moveTo(filled);
}

void TfrmSetBom::dbgGoodsCombineDblClick(int row, int column)
{
    if (dbgGoodsCombine->isReadOnly() || column != dbgGoodsCombine->columnIndex(QStringLiteral("GoodsCode")))
        return;
    // A negative row leaves the current row as the target.
    if (row >= 0)
        dtsCombine.moveTo(row);
    ComponentLookup(QString());
}

void TfrmSetBom::FillComponentLine(const QString &goodsNo)
{
    const Dataset g = sharedConnection().query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo});
    if (g.isEmpty())
        return;
    // The current row is left out of the comparison, so choosing its own goods again is no
    // duplicate. With X, Y and a blank row, choosing X on the blank row matches row 0, and the
    // blank row is removed while the first X stays.
    for (int r = 0; r < dtsCombine.rowCount(); ++r) {
        if (r != dtsCombine.recNo() && dtsCombine.value(r, QStringLiteral("CGoodsNo")).toString() == goodsNo) {
            ShowHintBox(QStringLiteral("商品") + g.text(QStringLiteral("GoodsName")) + QStringLiteral(" 已存在！"));
            dtsCombine.deleteRow();
            return;
        }
    }
    // Writing GoodsCode below would otherwise call the field handler and start a second look-up.
    m_filling = true;
    dtsCombine.setValue(QStringLiteral("CGoodsNo"), goodsNo);
    for (const char *f : {"GoodsCode", "GoodsName", "Model", "BaseUnit"})
        dtsCombine.setValue(QLatin1String(f), g.value(QLatin1String(f)));
    // Changing the goods of a filled row also resets its quantity to 1, while its loss rate is
    // left as it was.
    dtsCombine.setValue(QStringLiteral("Quantity"), 1.0);
    dtsCombine.post();
    m_filling = false;
}

void TfrmSetBom::N1Click()
{
    if (!dtsCombine.isEmpty())
        dtsCombine.deleteRow();
}

void TfrmSetBom::suiButton1Click()
{
    // A cell still being edited is posted first, or its last value would be missing from the lines
    // collected below.
    if (dtsCombine.state() != Dataset::State::Browse)
        dtsCombine.post();
    QList<documents::BomLine> lines;
    for (int r = 0; r < dtsCombine.rowCount(); ++r) {
        const QString component = dtsCombine.value(r, QStringLiteral("CGoodsNo")).toString();
        // Rows without a component, such as the blank one at the end, are passed over. A missing
        // quantity becomes 0, whereas the loss rate goes on as a variant and can stay null.
        if (!component.isEmpty())
            lines << documents::BomLine{component, dtsCombine.value(r, QStringLiteral("Quantity")).toDouble(),
                                        dtsCombine.value(r, QStringLiteral("LoseRate"))};
    }
    // A refusal keeps the dialog open with what was entered.
    documents::SaveBom(sharedConnection(), strGoodsNo, lines);
    // Reached only if SaveBom returned normally; an exception skips both this and the closing.
    blnSaved = true;
    close();
}

// ============================================================== TfrmSCCBOM

TfrmSCCBOM::TfrmSCCBOM(const FormCreateArgs &args) : TfrmRootReport(args)
{
    setWindowTitle(QStringLiteral("产品结构逆向展开"));
    AddEditBox(QStringLiteral("edtGoodsCode"), QStringLiteral("GoodsCode"), ConditionTag::TextContains, QStringLiteral("半成品编号"));
    AddEditBox(QStringLiteral("edtGoodsName"), QStringLiteral("GoodsName"), ConditionTag::TextContains, QStringLiteral("半成品名称"));
    // The base report does the rest: this window supplies just the two conditions and the name of
    // its statement.
    setMDataSQL(QStringLiteral("SQLQryCSCBOM"));
}

} // namespace tavro::production

#include "moc_bom.cpp"
