#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// The production documents.
const DocumentKind &masterPlanKind();     // 主生产计划单, SCMPlan: header only; ManuQuantity raised by processing orders
const DocumentKind &manuOrderKind();      // 生产单, SCManuOrder: the goods to make, its materials in the lines
const DocumentKind &takeMaterialKind();   // 领料单, SCTakeMaterial: materials out of the store to a workshop
const DocumentKind &returnMaterialKind(); // 退料单, SCReturnMaterial: materials back into the store
const DocumentKind &inStoreKind();        // 生产验收入库单, SCInStoreOrder: finished goods into the store

// "完工": marks an approved, unfinished processing order finished, in one transaction with the
// status test under the order's lock. Refuses "该单未审核，不能完工！" and "该单已完工，不需再完工！".
void FinishManuOrder(const Session &s, const QString &orderNo);

// The materials of one unit of goods by its bill of materials, in component order: GoodsNo
// (the component), GoodsCode, GoodsName, BarCode, Model, BaseUnit, CostPrice, Quantity.
Dataset BomComponents(Connection &conn, const QString &goodsNo);

// The lines' Quantity follow the header quantity from oldQty to newQty (each line
// newQty x quantity / oldQty; CKAmount = Quantity x CKPrice where the lines have it); lines
// without goods and oldQty 0 leave the lines as they are.
void ScaleMaterialLines(Dataset &lines, double oldQty, double newQty);

// What a processing order cut from an approved plan proposes: the plan's goods, its finish date
// and the quantity still to put into processing (Quantity - ManuQuantity). Empty when no plan.
struct PlanProposal {
    QString goodsNo, goodsName;
    QVariant finishDate;
    double quantity = 0;
};
PlanProposal ProposeFromPlan(Connection &conn, const QString &planNo);

// The processing-order lines a material document proposes: for a take the quantity still to take
// (Quantity - TakeQuantity), for a return the quantity taken so far. Columns OrderNo, SerialNo,
// GoodsNo, Quantity, BarCode, GoodsCode, GoodsName, Model, CostPrice, BaseUnit.
Dataset ManuOrderMaterialLines(Connection &conn, const QString &manuOrderNo, bool forReturn);

} // namespace tavro::documents
