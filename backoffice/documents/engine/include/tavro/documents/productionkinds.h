#pragma once

#include "tavro/database/production.h"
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
// newQty x quantity / oldQty on the quantity grid; CKAmount = Quantity x CKPrice where the lines
// have it); lines without goods, and an oldQty that is zero at the quantity precision, leave the
// lines as they are.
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

// ---- bills of materials (JBGoodsCombine: GoodsNo the parent, CGoodsNo a component)

// The expansion of the stored bills of materials (database layer, shared with the printed
// expansion): roots whose code and name contain the texts, each followed depth-first by its
// components; a goods met again on its own path is marked and not followed.
using BomNode = db::BomNode;
using db::ExpandBom;
// The expansion into AA (GoodsNo, L), a scratch table of the connection's own.
void FillBomScratch(Connection &conn, const QList<BomNode> &nodes);

struct BomLine {
    QString componentNo;
    double quantity = 1;
    QVariant loseRate;
};
// The first component that is the parent itself or contains it at any depth; empty when none.
QString BomCycleComponent(Connection &conn, const QString &parentNo, const QStringList &components);
// Replaces the components of parentNo in one transaction and marks the parent as made of
// components. A component that would make the goods contain itself is refused with
// "商品“<name>”已包含本商品，不能作为它的物料！"; a component listed twice with "商品<name> 已存在！".
void SaveBom(Connection &conn, const QString &parentNo, const QList<BomLine> &lines);

// ---- plan generation, requirement consolidation and the MRP run. Lists of lines carry btSelect
// (1 ticked) as the dialogs edit them in memory.

// Open sales-order lines to plan (P_AutoCreatePlan): btSelect, OrderDate, DeliveryDate, OrderNo,
// SerialNo, GoodsNo, GoodsCode, GoodsName, Model, BaseUnit, Quantity, PQuantity, FinishDate.
Dataset OpenSalesOrderLines(Connection &conn, const QDate &begin, const QDate &end, const QString &orderNo = {},
                            const QString &goodsCode = {});
// One unapproved plan per ticked line (PQuantity by FinishDate, the sales order and its quantity
// named), the line marked planned; all lines in one transaction, so a failure creates none.
// Returns the plans' numbers.
QStringList CreatePlansFromSalesLines(const Session &s, const Dataset &lines);

// A dated flow of a goods' projection (SCMrpPlanBala).
struct PlanFlow {
    QDateTime workDate;
    QString orderName, orderNo;
    int inOutFlag = 0;   // 0 in, 1 out
    double quantity = 0;
};
// The projection of one goods from its opening stock, less the safety stock: each flow applied
// in order; where the balance would fall below zero a suggestion ("建议生产") of what brings it
// back to zero is dated the day before that flow and put before it.
QList<PlanFlow> ProjectBalance(double opening, double safety, const QList<PlanFlow> &flows);
// The wizard's run, in one transaction: the ticked lines' goods (each once) into the connection's
// TempMRPGoods, the unticked orders into its SCMrpOrder_Temp, each goods' working projection
// (IsZhengHe 0) written anew. Returns the suggestions: GoodsNo, GoodsCode, GoodsName, BaseUnit,
// Model, WorkDate, Quantity.
Dataset RunRequirementConsolidation(const Session &s, const Dataset &lines, bool safetyStock);
// The confirmation, in one transaction: a plan per suggestion of the last run, the ticked lines'
// goods marked planned on their orders, the run's projection replacing the confirmed one of its
// goods. Returns the plans' numbers.
QStringList ConfirmRequirementConsolidation(const Session &s, const Dataset &lines);

// The sums of one period of a goods' projection (P_GetTSStoreQty) for a generation (IsZhengHe 0
// the working run, 1 the confirmed one): sales-order needs, other needs, planned receipts and
// suggested production.
struct ProjectionSums {
    double orderNeed = 0, otherNeed = 0, planReceive = 0, suggested = 0;
};
ProjectionSums ProjectionPeriodSums(Connection &conn, const QString &goodsNo, const QDate &begin, const QDate &end, int isZhengHe);

// Planned production an MRP run proposes (P_MrpPlanORder): btSelect, PlanDate, FinishDate,
// OrderNo, GoodsNo, GoodsCode, GoodsName, Model, BaseUnit, Quantity.
Dataset MrpPlannedLines(Connection &conn);
// What an MRP run considers besides the planned lines ("考虑安全库存", "考虑损耗率").
struct MrpOptions {
    // Per goods planned, its shortfall below its safety stock (MinStorage against the stock of the
    // planning stores) as a line "安全库存需求" at its earliest need.
    bool safetyStock = false;
    // The materials each planned line needs, one level of its bill with the loss rate added, as
    // lines "物料需求" (InOutFlag 1) at the plan's need.
    bool lossRate = false;
};
// A numbered run (counter "MrpCal") with one requirement line per ticked planned line ("计划生产
// 需求") and what the options add, in one transaction; nothing for an empty list. Returns the
// run's number (empty when nothing ran).
QString RecordMrpRun(const Session &s, const Dataset &lines, const MrpOptions &options = {});

} // namespace tavro::documents
