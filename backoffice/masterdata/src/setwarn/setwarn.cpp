/*
 * Keeps the minimum and maximum stock for combinations of goods, store, colour and size, and lets
 * the user edit them in a report grid. Before a query the table is brought in line with the master
 * data, so newly possible combinations appear with the limits of their goods. Edits stay in the
 * report's dataset until the save button writes them to JBWarnQty.
 */
#include "setwarn/setwarn.h"

#include "tavro/platform/connection.h"

namespace tavro::masterdata {

// Removes rows whose references are gone, then adds the missing combinations. Goods with 2 colours
// and 3 sizes get 24 rows across 4 active stores; those already present are skipped and keep their
// limits. A null StopFlag counts as active. The result is what the insert's exec returns.
int CompleteWarnQty(Connection &conn)
{
    Transaction t(conn);
    // One missing reference of the four is enough to drop a row.
    conn.exec(QStringLiteral(
        "DELETE FROM JBWarnQty WHERE "
        "NOT EXISTS (SELECT 1 FROM JBGoods g WHERE g.GoodsNo = JBWarnQty.GoodsNo) "
        "OR NOT EXISTS (SELECT 1 FROM JBStore s WHERE s.StoreNo = JBWarnQty.StoreNo) "
        "OR NOT EXISTS (SELECT 1 FROM JBColor c WHERE c.ColorNo = JBWarnQty.ColorNo) "
        "OR NOT EXISTS (SELECT 1 FROM JBSize z WHERE z.SizeNo = JBWarnQty.SizeNo)"));
    // Every active store at once; a goods whose groups have no members has no variant.
    const int added = conn.exec(QStringLiteral(
        "INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage) "
        "SELECT a.GoodsNo, s.StoreNo, c.ColorNo, e.SizeNo, a.MinStorage, a.MaxStorage FROM JBGoods a "
        "JOIN JBCGroupDetail b ON a.CGroupNo = b.CGroupNo "
        "JOIN JBColor c ON b.ColorNo = c.ColorNo "
        "JOIN JBSGroupDetail d ON a.SGroupNo = d.SGroupNo "
        "JOIN JBSize e ON d.SizeNo = e.SizeNo "
        "CROSS JOIN JBStore s "
        "WHERE COALESCE(s.StopFlag, 0) <> 1 AND NOT EXISTS (SELECT 1 FROM JBWarnQty w WHERE w.GoodsNo = a.GoodsNo "
        "AND w.StoreNo = s.StoreNo AND w.ColorNo = c.ColorNo AND w.SizeNo = e.SizeNo)"));
    t.commit();
    return added;
}

} // namespace tavro::masterdata

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/recovery.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/messages.h"

#include <QToolButton>

namespace tavro::masterdata {

TfrmSetWarn::TfrmSetWarn(const core::FormCreateArgs &args) : TfrmRootReport(args)
{
    setWindowTitle(QStringLiteral("库存上下限设置"));
    setMDataSQL(QStringLiteral("SqlSetWarn"));
    // Opens on an empty grid; the first query lists rows.
    setQuerystr(QStringLiteral(" 1=2 "));
    using namespace core::ConditionTag;
    AddEditBox(QStringLiteral("suiEdtGoodsCode"), QStringLiteral("GoodsCode"), TextContains, QStringLiteral("商品编号"));
    AddEditBox(QStringLiteral("suiEdtGoodsName"), QStringLiteral("GoodsName"), TextContains, QStringLiteral("商品名称"));
    AddEditBox(QStringLiteral("suiEdtStore"), QStringLiteral("StoreName"), TextEqual, QStringLiteral("仓库名称 "), core::PickerCode::Store);
    AddEditBox(QStringLiteral("suiEdtGoodsType"), QStringLiteral("AutoCode"), TextEqual, QStringLiteral("商品类别"), core::PickerCode::GoodsType);

    // The base's document button serves as "保存" here; its drill-down does nothing in this window.
    tbCSave = UseSaveButton(tbC, bSave, QStringLiteral("保存"));
    OnAction(bSave, this, [this] { tbCClick(); });
}

void TfrmSetWarn::IniForm()
{
    TfrmRootReport::IniForm();
    // The report grid is made editable after the base has set itself up.
    dbgReport->setReadOnly(false);
    tbC->setVisible(true);
}

void TfrmSetWarn::suiBtQueryClick()
{
    // The table is completed before the base runs the query, so the added rows are in its result.
    if (!ReportSQL().isEmpty())
        CompleteWarnQty(core::DMFM().PADOConnetion1);
    TfrmRootReport::suiBtQueryClick();
}

void TfrmSetWarn::tbCClick()
{
    dtsReport.setFilter(QStringLiteral("GoodsNo<>Null And GoodsCode<>Null "));
    dtsReport.setFiltered(true);
    try {
        // The four columns together identify a row of JBWarnQty.
        dtsReport.applyChanges(core::DMFM().PADOConnetion1, QStringLiteral("JBWarnQty"),
                               {QStringLiteral("GoodsNo"), QStringLiteral("StoreNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo")});
    } catch (const DbError &e) {
        // A lost connection is handed to core, which answers whether it took the error; other
        // failures get the hint.
        if (!core::PassConnectionLoss(e))
            ShowHintBox(QStringLiteral("保存失败！"));
        // Leaving here keeps the success message from following a failed save.
        return;
    }
    ShowHintBox(QStringLiteral("保存成功！"));
}

} // namespace tavro::masterdata

#include "moc_setwarn.cpp"
