/*
 * Runs the header and lines of a kit document, in which one kit is assembled from its components
 * or taken apart into them. Choosing a kit resets the header to one unit and replaces the lines by
 * its bill of materials; a later change of the quantity rescales those lines. After either, and
 * after a line edit, the lines' cost is summed back into the header. The steps share
 * dblMasterOldQty, the quantity the lines currently stand for, and m_filling, which keeps combo
 * boxes being filled by code from writing to the document.
 */
#include "kits.h"

#include "tavro/core/dmfm.h"
#include "tavro/database/quantity.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/services/goodsline.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace tavro::warehouse {

using namespace tavro::core;

// Both windows share this constructor; the flag picks the document kind, the captions and, later,
// the wording of the store hint.
TfrmKitBill::TfrmKitBill(const FormCreateArgs &args, bool assembly)
    : TfrmStockBill(args, assembly ? documents::assemblyKind() : documents::disassemblyKind(),
                    assembly ? QStringLiteral("组装单") : QStringLiteral("拆卸单"),
                    assembly ? QStringLiteral("组装仓库") : QStringLiteral("拆卸仓库"))
    , m_assembly(assembly)
{
    suidbGoodsName = LookupEdit("suidbGoodsName", QStringLiteral("GoodsName"), 0);
    suitbGoodsName = new QPushButton(QStringLiteral("..."), pnlMain);
    suitbGoodsName->setObjectName(QStringLiteral("suitbGoodsName"));
    suitbGoodsName->setMaximumWidth(24);
    connect(suitbGoodsName, &QPushButton::clicked, this, [this] {
        if (Editing() && !suidbGoodsName->isReadOnly())
            ChooseKitGoods();
    });
    PlaceHeaderControls(QStringLiteral("商品名称"), 1, 1, {suidbGoodsName, suitbGoodsName});
    cmbColor = new QComboBox(pnlMain);
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    PlaceHeaderControls(QStringLiteral("颜色"), 1, 2, {cmbColor});
    cmbSize = new QComboBox(pnlMain);
    cmbSize->setObjectName(QStringLiteral("cmbSize"));
    PlaceHeaderControls(QStringLiteral("尺码"), 2, 0, {cmbSize});
    // The components follow the quantity once it is typed: figures passed on the way ("0" before
    // "0.5") would scale them to nothing.
    suidbQuantity = LookupEdit("suidbQuantity", QStringLiteral("Quantity"), 0);
    PlaceHeaderControls(assembly ? QStringLiteral("组装数量") : QStringLiteral("拆卸数量"), 2, 1, {suidbQuantity});
    suidbPrice = HeaderEdit("suidbPrice", QStringLiteral("CKPrice"));
    // Price and amount are results of SumListChanged(), so the operator can't type them.
    suidbPrice->setProperty("tavroAlwaysReadOnly", true);
    suidbPrice->setReadOnly(true);
    PlaceHeaderControls(QStringLiteral("单  价"), 2, 2, {suidbPrice});
    suidbAmount = HeaderEdit("suidbAmount", QStringLiteral("CKAmount"));
    suidbAmount->setProperty("tavroAlwaysReadOnly", true);
    suidbAmount->setReadOnly(true);
    PlaceHeaderControls(assembly ? QStringLiteral("金 额") : QStringLiteral("金  额"), 3, 2, {suidbAmount});
    PlaceCommonRows(3);
    auto pick = [this](QComboBox *box, const QString &field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, field](int i) {
            // The signal also fires when code fills or resets the box, hence m_filling. An index
            // of -1 writes nothing, so emptying a box doesn't erase the stored colour or size.
            if (!m_filling && i >= 0 && Editing() && !dtsMain.isEmpty())
                dtsMain.setValue(field, box->itemData(i));
        });
    };
    pick(cmbColor, QStringLiteral("ColorNo"));
    pick(cmbSize, QStringLiteral("SizeNo"));
    connect(suidbGoodsName, &QLineEdit::returnPressed, this, [this] {
        if (Editing())
            ChooseKitGoods();
    });
}

void TfrmKitBill::dtsMainAfterOpen()
{
    TfrmStockBill::dtsMainAfterOpen();
    LoadKitColorSizeLists();
    // From here on a change of the quantity rescales the lines, unless the handlers are suspended,
    // as they are in ChooseKitGoods().
    if (dtsMain.hasField(QStringLiteral("Quantity")))
        dtsMain.setFieldHandler(QStringLiteral("Quantity"), [this](Dataset &, const QString &) { ScaleKitComponents(); });
    // The opened lines already stand for the stored quantity, so scaling has to start from it and
    // not from 1.
    dblMasterOldQty = dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("Quantity")) ? 0 : dtsMain.toDouble(QStringLiteral("Quantity"));
}

void TfrmKitBill::ChooseKitGoods()
{
    // The store comes first: without one the goods are not even looked up and the document stays
    // as it was.
    if (HeaderText(QStringLiteral("StoreNo")).isEmpty()) {
        ShowHintBox(m_assembly ? QStringLiteral("请先选择组装仓库！") : QStringLiteral("请先选择拆卸仓库！"));
        return;
    }
    const QString typed = suidbGoodsName->text().trimmed();
    // The goods of that name among those made of components, else by pinyin code, else picked.
    Dataset goods;
    // COALESCE makes a null CombineFlag count as 0, so such goods are not offered as kits.
    masterdata::LookupOrSelectGoods(QStringLiteral("GoodsName"), typed, QStringLiteral("COALESCE(a.CombineFlag,0)=1"), goods);
    // With the handlers active, setting the quantity to 1 below would rescale the previous kit's
    // lines.
    dtsMain.suspendHandlers();
    if (!goods.isEmpty()) {
        for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "BaseUnit", "Model"})
            if (dtsMain.hasField(QLatin1String(f)))
                dtsMain.setValue(QLatin1String(f), goods.value(QLatin1String(f)));
        // A first value only: once the components are filled in, SumListChanged() replaces it by
        // their cost.
        dtsMain.setValue(QStringLiteral("CKPrice"), goods.toDouble(QStringLiteral("CostPrice")));
        dtsMain.setValue(QStringLiteral("Quantity"), 1.0);
    } else {
        dtsMain.setValue(QStringLiteral("GoodsNo"), QVariant());
        for (const char *f : {"GoodsCode", "GoodsName", "BaseUnit", "Model"})
            if (dtsMain.hasField(QLatin1String(f)))
                dtsMain.setValue(QLatin1String(f), QString());
        dtsMain.setValue(QStringLiteral("CKPrice"), QVariant());
        dtsMain.setValue(QStringLiteral("Quantity"), 1.0);
    }
    dtsMain.resumeHandlers();
    // Both branches set the quantity to 1, and the bill of materials is per unit, so the next
    // change scales from 1. This field must match the header whenever the handlers were suspended.
    dblMasterOldQty = 1;
    // The left join keeps a component whose goods row is missing; its cost then reads as 0. The
    // header quantity must already be 1 here, because filling ends in SumListChanged(): components
    // worth 11 under an old quantity of 4 would give a price of 2.75.
    if (!goods.isEmpty())
        FillKitComponents(sharedConnection().query(QStringLiteral("SELECT a.*, b.GoodsCode, b.GoodsName, b.BaseUnit, b.Model, b.BarCode, b.CostPrice "
                                                    "FROM JBGoodsCombine a LEFT JOIN JBGoods b ON a.CGoodsNo=b.GoodsNo WHERE a.GoodsNo=? "
                                                    "ORDER BY a.CGoodsNo"),
                                     Params{goods.value(QStringLiteral("GoodsNo"))}));
    LoadKitColorSizeLists();
    // LoadKitColorSizeLists() leaves the flag down, so it is raised again while the first colour
    // and size are written to the header and shown in the boxes.
    m_filling = true;
    dtsMain.setValue(QStringLiteral("ColorNo"), cmbColor->count() > 0 ? cmbColor->itemData(0) : QVariant(QString()));
    dtsMain.setValue(QStringLiteral("SizeNo"), cmbSize->count() > 0 ? cmbSize->itemData(0) : QVariant(QString()));
    cmbColor->setCurrentIndex(cmbColor->count() > 0 ? 0 : -1);
    cmbSize->setCurrentIndex(cmbSize->count() > 0 ? 0 : -1);
    m_filling = false;
}

void TfrmKitBill::FillKitComponents(const Dataset &bom)
{
    // The line handlers are suspended while rows are replaced, so everything they would derive,
    // such as the amount, has to be set explicitly below.
    dtsDetail.disableControls();
    dtsDetail.suspendHandlers();
    // Deleting the first row until none is left avoids keeping an index while the rows move up.
    // The colour and size rows go the same way, since they belong to the old lines.
    while (dtsDetail.rowCount() > 0) {
        dtsDetail.moveTo(0);
        dtsDetail.deleteRow();
    }
    while (dtsDetailCS.rowCount() > 0) {
        dtsDetailCS.moveTo(0);
        dtsDetailCS.deleteRow();
    }
    for (int r = 0; r < bom.rowCount(); ++r) {
        dtsDetail.append();
        const double qty = bom.value(r, QStringLiteral("Quantity")).toDouble();
        const double cost = bom.value(r, QStringLiteral("CostPrice")).toDouble();
        dtsDetail.setValue(QStringLiteral("SerialNo"), r + 1);
        dtsDetail.setValue(QStringLiteral("GoodsNo"), bom.value(r, QStringLiteral("CGoodsNo")));
        for (const char *f : {"GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit"})
            if (dtsDetail.hasField(QLatin1String(f)))
                dtsDetail.setValue(QLatin1String(f), bom.value(r, QLatin1String(f)));
        // With 0 here colorSizeLine() is false for the component, so it is treated as a plain
        // line.
        if (dtsDetail.hasField(QStringLiteral("CSOptions")))
            dtsDetail.setValue(QStringLiteral("CSOptions"), 0);
        dtsDetail.setValue(QStringLiteral("CKPrice"), cost);
        dtsDetail.setValue(QStringLiteral("Quantity"), qty);
        // Two pieces at a cost of 3.5 give 7.
        dtsDetail.setValue(QStringLiteral("CKAmount"), qty * cost);
        services::FillBaseUnit(dtsDetail);
        dtsDetail.post();
    }
    // The serials run from 1 to the number of components, so this is the last one used.
    intSeria = bom.rowCount();
    dtsDetail.resumeHandlers();
    PadLines();
    dtsDetail.enableControls();
    SumListChanged();
}

void TfrmKitBill::ScaleKitComponents()
{
    const double qty = dtsMain.isEmpty() ? 0 : dtsMain.toDouble(QStringLiteral("Quantity"));
    if (db::QuantityIsZero(qty))
        ShowHintBox(QStringLiteral("成品数量不能为0！"));
    // The call gets the quantity the lines stand for and the new one. Going from 1 to 4 and then
    // to 6 passes (1, 4) and (4, 6), which is why the old value is updated right after and not
    // before.
    documents::ScaleMaterialLines(dtsDetail, dblMasterOldQty, qty);
    dblMasterOldQty = qty;
    SumListChanged();
}

void TfrmKitBill::SumListChanged()
{
    if (dtsMain.isEmpty())
        return;
    const double qty = dtsMain.toDouble(QStringLiteral("Quantity"));
    // The price is a division by this quantity; at zero the header keeps its last amount and
    // price.
    if (db::QuantityIsZero(qty))
        return;
    double sum = 0;
    for (int r = 0; r < dtsDetail.rowCount(); ++r)
        sum += dtsDetail.value(r, QStringLiteral("CKAmount")).toDouble();
    // Rounds to four decimals, so 12.34567 becomes 12.3457, and drops the noise that adding
    // doubles leaves.
    sum = std::round(sum * 10000.0) / 10000.0;
    dtsMain.suspendHandlers();
    dtsMain.setValue(QStringLiteral("CKAmount"), sum);
    // Taken from the rounded amount and not rounded itself: 44 for 4 kits gives 11, while 10 for 3
    // gives 3.333 and so on.
    dtsMain.setValue(QStringLiteral("CKPrice"), sum / qty);
    dtsMain.resumeHandlers();
}

void TfrmKitBill::LineAmountChange(const QString &field)
{
    // The base class handles the changed field first, so the sum is taken over the line as it
    // leaves it.
    TfrmStockBill::LineAmountChange(field);
    SumListChanged();
}

// Callers hold m_filling up, because clear() and the first addItem() both change the current
// index. The name is shown and the key kept as item data; a header value not in the list selects
// nothing, as findData() then returns -1.
void TfrmKitBill::fillCombo(QComboBox *box, const Dataset &ds, const QString &key, const QString &name, const QString &field)
{
    box->clear();
    for (int r = 0; r < ds.rowCount(); ++r)
        box->addItem(ds.value(r, name).toString(), ds.value(r, key));
    const QString current = HeaderText(field);
    box->setCurrentIndex(current.isEmpty() ? -1 : box->findData(current));
}

void TfrmKitBill::LoadKitColorSizeLists()
{
    if (dtsMain.isEmpty())
        return;
    m_filling = true;
    const Dataset groups = sharedConnection().query(QStringLiteral("SELECT CGroupNo, SGroupNo FROM JBGoods WHERE GoodsNo=?"), Params{HeaderText(QStringLiteral("GoodsNo"))});
    // Without a known goods both lists are emptied, so the boxes can't offer the previous kit's
    // colours and sizes.
    if (groups.isEmpty()) {
        dtsColor.clear();
        dtsSize.clear();
    } else {
        dtsColor = sharedConnection().query(QStringLiteral("SELECT a.ColorNo, b.ColorName FROM JBCGroupDetail a LEFT JOIN JBColor b ON a.ColorNo=b.ColorNo "
                                             "WHERE a.CGroupNo=? ORDER BY a.ColorNo"),
                              Params{groups.value(QStringLiteral("CGroupNo"))});
        dtsSize = sharedConnection().query(QStringLiteral("SELECT a.SizeNo, b.SizeName FROM JBSGroupDetail a LEFT JOIN JBSize b ON a.SizeNo=b.SizeNo "
                                            "WHERE a.SGroupNo=? ORDER BY a.SizeNo"),
                             Params{groups.value(QStringLiteral("SGroupNo"))});
    }
    fillCombo(cmbColor, dtsColor, QStringLiteral("ColorNo"), QStringLiteral("ColorName"), QStringLiteral("ColorNo"));
    fillCombo(cmbSize, dtsSize, QStringLiteral("SizeNo"), QStringLiteral("SizeName"), QStringLiteral("SizeNo"));
    m_filling = false;
}

void TfrmKitBill::PrepareSave()
{
    TfrmStockBill::PrepareSave();
    if (dtsMain.isEmpty())
        return;
    // A kit without colour or size is kept in the generic ones.
    for (const char *f : {"ColorNo", "SizeNo"})
        if (HeaderText(QLatin1String(f)).isEmpty())
            dtsMain.setValue(QLatin1String(f), QStringLiteral("001"));
    // Totals once more after the base class's preparation, so the header is saved with the cost of
    // the lines as they are now.
    SumListChanged();
}

} // namespace tavro::warehouse

#include "moc_kits.cpp"
