// The cost recomputation and the re-costing of the sales lines.

#include "costs.h"

#include "../retailforms.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/database/quantity.h"
#include "tavro/services/retail.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::retail {

using namespace tavro::core;

// Rebuilds the average cost of the goods from their stock movements and carries it to the store
// stock, the goods and the sales lines, in one transaction. Type 1 documents and opening stock
// add, other types subtract: 10 in for 100, 2 out for 30 and an opening 2 for 20 give 90 / 10 = 9.
// A net quantity of zero gives cost 0.
void RecomputeCostPrices(Connection &conn, const std::function<void(int)> &progress)
{
    // The callback may be empty, and calling an empty std::function would throw.
    const auto step = [&](int v) {
        if (progress)
            progress(v);
    };
    // The old costs are overwritten in place, so a failure halfway must not leave some tables on
    // new costs and others on old ones.
    Transaction t(conn);
    // A table left on this connection by an earlier run would make the CREATE below fail.
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmpAvgCost"));
    // Quantities that net out to nothing (0.1 + 0.2 in, 0.3 back) sum to a binary hair: zero at the
    // quantity precision, never a divisor.
    conn.exec(QStringLiteral(
        "CREATE TEMP TABLE tmpAvgCost AS SELECT GoodsNo, CASE WHEN %1 THEN 0 ELSE SUM(Amt)/SUM(Qty) END AS Cost FROM ("
        "SELECT a.GoodsNo AS GoodsNo, CASE b.InOutTypeNo WHEN 1 THEN COALESCE(a.Quantity,0) ELSE -COALESCE(a.Quantity,0) END AS Qty, "
        "CASE b.InOutTypeNo WHEN 1 THEN COALESCE(a.BuyAmount,0) ELSE -COALESCE(a.BuyAmount,0) END AS Amt "
        "FROM CKJHCheckDetail a JOIN CKJHCheck b ON a.OrderNo=b.OrderNo "
        "UNION ALL SELECT a.GoodsNo, COALESCE(a.Quantity,0), COALESCE(a.CKAmount,0) FROM CKInitStoreDetail a JOIN CKInitStore b ON a.OrderNo=b.OrderNo"
        ") x WHERE GoodsNo IS NOT NULL GROUP BY GoodsNo").arg(db::quantityIsZeroSql(QStringLiteral("SUM(Qty)"))));
    // The updates below look up the table once or twice per row by GoodsNo, which the index keeps
    // quick.
    conn.exec(QStringLiteral("CREATE INDEX tmpAvgCost_Goods ON tmpAvgCost (GoodsNo)"));
    // Both fragments take the name of the table being updated, so one average serves CKCurrStore
    // and JBGoods alike.
    const QString avg = QStringLiteral("(SELECT t.Cost FROM tmpAvgCost t WHERE t.GoodsNo=%1.GoodsNo)");
    // Goods without movements have no row in tmpAvgCost. Without this filter the subquery would
    // yield NULL for them and wipe the cost they have.
    const QString has = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM tmpAvgCost t WHERE t.GoodsNo=%1.GoodsNo)");
    conn.exec(QStringLiteral("UPDATE CKCurrStore SET CostPrice=") + avg.arg(QStringLiteral("CKCurrStore")) + has.arg(QStringLiteral("CKCurrStore")));
    step(10);
    // Runs after the new cost is in place, since the stock value is derived from it. It covers the
    // whole table, including rows whose cost was not changed.
    conn.exec(QStringLiteral("UPDATE CKCurrStore SET Amount=COALESCE(Quantity,0)*COALESCE(CostPrice,0)"));
    step(20);
    // The goods' own cost is set before RecostSales runs, so the sales are re-costed with the new
    // figures already stored.
    conn.exec(QStringLiteral("UPDATE JBGoods SET CostPrice=") + avg.arg(QStringLiteral("JBGoods")) + has.arg(QStringLiteral("JBGoods")));
    step(30);
    int reached = 30;
    // The callback receives shares, not positions, so they are added up from 30: shares of 20 and
    // then 10 move the bar to 50 and then 60.
    services::RecostSales(conn, [&](int share) { step(reached += share); });
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS tmpAvgCost"));
    t.commit();
}

// Lists the consequences in labels and keeps the progress bar hidden until a run starts.
TfrmAdjCostPrice::TfrmAdjCostPrice(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmAdjCostPrice"));
    setWindowTitle(QStringLiteral("重算成本"));
    auto *layout = new QVBoxLayout(this);
    for (const char *text : {"注意：", " 1、重算成本之后，系统将对所有的商品的成本重新核算。所有的商品的成本将更新，请确认。",
                             "2、重算成本之后，所有销售单、零售单的商品成本将更新为最新成本价与成本金额。", "3、重算成本后，所有商品的销售毛利与利润重新核算"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), this));
    pbProgress = formbuild::named<QProgressBar>(this, "pbProgress");
    pbProgress->setRange(0, 100);
    pbProgress->hide();
    layout->addWidget(pbProgress);
    btStart = formbuild::button(this, "btStart", QStringLiteral("开始重算"), this, &TfrmAdjCostPrice::btStartClick);
    btCancel = formbuild::button(this, "btCancel", QStringLiteral("取消"), this, &TfrmAdjCostPrice::close);
    layout->addLayout(formbuild::buttonRow({btStart, btCancel}));
}

// Checks the right, asks for confirmation, then runs the recomputation on the GUI thread while the
// window waits.
void TfrmAdjCostPrice::btStartClick()
{
    // The right is tested before the question, so a user without it is not asked to confirm
    // something that will be refused.
    if (!IsAdminByCode(Login().CurrentUserCode)) {
        ShowHintBox(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
        return;
    }
    if (!AskBeforeLosing(QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    pbProgress->setValue(0);
    pbProgress->show();
    try {
        RecomputeCostPrices(DMFM().PADOConnetion1, [this](int v) {
            pbProgress->setValue(v);
            // Lets the bar repaint during the run but holds back clicks and keys, so the start
            // button cannot launch a second run inside the first.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        pbProgress->hide();
        ShowHintBox(QStringLiteral("重算完成!"));
    } catch (const std::exception &e) {
        // Whatever failed (a statement, memory, a refusal) is said, and nothing of it stays.
        pbProgress->hide();
        // A UserError carries its message as text ready to show; other exceptions offer just
        // what(), read in the local encoding.
        const auto *user = dynamic_cast<const UserError *>(&e);
        ShowMessageBox(QStringLiteral("重算失败！原因：") + (user ? user->text() : QString::fromLocal8Bit(e.what())), QStringLiteral("错误"),
                       QMessageBox::Critical);
    }
}

void RegisterCostForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmAdjCostPrice"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmAdjCostPrice(args); });
}

} // namespace tavro::retail

#include "moc_costs.cpp"
