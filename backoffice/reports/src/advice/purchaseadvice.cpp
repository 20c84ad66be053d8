/*
 * Shows sales order lines against stock in a report window and turns the ticked ones into a
 * purchase order. The window collects the ticks and a supplier, copies each ticked row into an
 * AdviceLine and hands the list to CreateAdvicePurchaseOrder, which works on the database alone
 * and knows nothing of the window. The supplier's key travels in strSupplierNo, while the edit box
 * shows just the name. After a success the query runs again, so the grid is read afresh.
 */
#include "advice/purchaseadvice.h"

#include "standard/standardreport.h"

#include "tavro/core/billno.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/database/quantity.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/widgets/datagrid.h"

#include <QHash>
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QToolButton>
#include <tuple>

namespace tavro::reports {

namespace {

using Cell = std::tuple<QString, QString, QString>;  // goods, colour, size

} // namespace

// The shortages are summed in memory, per connection: two workstations converting at once never
// share a scratch table.
QString CreateAdvicePurchaseOrder(Connection &conn, const QList<AdviceLine> &lines, const QString &supplierNo,
                                  const QString &operatorName, bool skipZero)
{
    // Several sales lines can ask for the same goods, colour and size. With G1/red/M short by 3 on
    // one order and by 2 on another, their cell ends at 5 and gives one detail row. The map sorts
    // its keys, so the rows of one goods come out in a fixed order.
    QMap<Cell, double> cells;
    QStringList goodsOrder;
    Transaction t(conn);
    // Prepared once and run per line taken. The key is the full sales row, so other sizes of the
    // same sales line keep their flag.
    Connection::Statement mark(conn, QStringLiteral("UPDATE XSOrderDetailCS SET SendFlag=1 WHERE OrderNo=? AND SerialNo=? AND ColorNo=? AND SizeNo=?"));
    for (const AdviceLine &l : lines) {
        // A shortage (ordered less sent less stock) of a hair is none.
        if (skipZero && db::QuantityIsZero(l.quantity))
            continue;
        cells[{l.goodsNo, l.colorNo, l.sizeNo}] += l.quantity;
        if (!goodsOrder.contains(l.goodsNo))
            goodsOrder << l.goodsNo;
        // Marks per sales line, not per cell: two lines summed into one cell both get their flag.
        // It stands after the skip above, so a line left out of the order stays unmarked.
        mark.exec(Params{l.orderNo, l.serialNo, l.colorNo, l.sizeNo});
    }
    const QString orderNo = core::NewBillNumber(QStringLiteral("JHOrder"), true);
    // Line numbers follow the sorted goods keys, not the order in which the lines came in.
    goodsOrder.sort();
    Connection::Statement line(conn, QStringLiteral("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, OrigPrice, Price, Quantity, Discount, "
                                                    "BuyAmount, Amount, UnitRate) VALUES (?,?,?,?,?,?,100,?,?,1)"));
    Connection::Statement cs(conn, QStringLiteral("INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)"));
    // The goods' reference prices in one reading.
    QHash<QString, double> prices;
    // With no goods the list would read IN (), which is not standard SQL. Otherwise there is one
    // placeholder per goods: three goods give IN (?,?,?), filled from the same list.
    if (!goodsOrder.isEmpty()) {
        const Dataset p = conn.query(QStringLiteral("SELECT GoodsNo, COALESCE(SRefPrice,0) AS Price FROM JBGoods WHERE GoodsNo IN (%1)")
                                         .arg(QStringList(goodsOrder.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                     Params(goodsOrder.cbegin(), goodsOrder.cend()));
        for (int r = 0; r < p.rowCount(); ++r)
            prices.insert(p.value(r, QStringLiteral("GoodsNo")).toString(), p.value(r, QStringLiteral("Price")).toDouble());
    }
    double total = 0;
    int serial = 0;
    for (const QString &goods : goodsOrder) {
        ++serial;
        double quantity = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it)
            if (std::get<0>(it.key()) == goods) {
                // Each cell is rounded before it is added and stored, so the goods line agrees
                // with the sum of its colour and size rows. Rounding just the total could leave
                // the two apart.
                it.value() = db::OnQuantityGrid(it.value());
                quantity += it.value();
            }
        // Adding rounded doubles can bring back a binary remainder (0.1 + 0.2 is not exactly 0.3),
        // so the sum is rounded once more.
        quantity = db::OnQuantityGrid(quantity);
        // Goods missing from the price reading get 0, as a null reference price does, and are
        // still ordered.
        const double price = prices.value(goods);
        line.exec(Params{orderNo, serial, goods, price, price, quantity, price * quantity, price * quantity});
        total += price * quantity;
        // Runs after the goods line is written; the shared serial ties these rows to it. The
        // values were already rounded in place by the pass above.
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (std::get<0>(it.key()) == goods)
                cs.exec(Params{orderNo, serial, std::get<1>(it.key()), std::get<2>(it.key()), it.value()});
    }
    // The header carries its lines' total, as an order typed in does.
    conn.exec(QStringLiteral("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, Operator, Memo, BuyAmount, Amount) VALUES (?,?,?,?,?,?,?)"),
              Params{orderNo, core::GetServerTime(), supplierNo, operatorName, QStringLiteral("由[销售订单与库存对比表转换生成]"), total, total});
    t.commit();
    return orderNo;
}

namespace {

StandardReportSettings adviceSettings()
{
    using namespace core::ConditionTag;
    StandardReportSettings s;
    s.className = QStringLiteral("TfrmQryXSOrderToJH");
    s.caption = QStringLiteral("销售订单与库存对比表");
    s.moduleSql = QStringLiteral("SQLQryXSOrderToJH");
    s.viewType = 2;
    s.sumFields = Names({"OrderNo", "Quantity", "OutStoreQty", "NoSendQty", "STQty", "NoStQty"});
    s.periodColumn = s.datePairColumn = QStringLiteral("OrderDate");
    s.boxes = {Box("suiEdtOrderNo", "a.OrderNo", TextContains, "单据编号"),
               Box("suiEdtSupplier", "ClientName", TextEqual, " 客户名称", core::PickerCode::Client),
               Box("suiEdit1", "GoodsCode", TextContains, "商品编号")};
    s.documentClass = QStringLiteral("TfrmSaleOrder");
    return s;
}

class TfrmQryXSOrderToJH : public TfrmStandardReport {
public:
    // settings() is static because the base constructor needs it before this object's own members
    // exist.
    explicit TfrmQryXSOrderToJH(const core::FormCreateArgs &args) : TfrmStandardReport(args, settings())
    {
        auto *panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("pnlAdvice"));
        auto *row = new QHBoxLayout(panel);
        row->addWidget(new QLabel(QStringLiteral("供应商"), panel));
        suiEdit2 = new QLineEdit(panel);
        suiEdit2->setObjectName(QStringLiteral("suiEdit2"));
        row->addWidget(suiEdit2);
        suiButton1 = button(panel, row, "suiButton1", ".......");
        suiButton2 = button(panel, row, "suiButton2", "转成采购订单");
        suiCheckBox1 = new QCheckBox(QStringLiteral("不足数为0的不采购"), panel);
        suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
        row->addWidget(suiCheckBox1);
        SpeedButton1 = button(panel, row, "SpeedButton1", "全选");
        SpeedButton2 = button(panel, row, "SpeedButton2", "全不选");
        row->addStretch();
        layout()->addWidget(panel);
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        // Fires on Return or when the box loses focus. setText does not raise editingFinished, so
        // ChooseSupplier can write the name back without starting another lookup.
        connect(suiEdit2, &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { suiEdit2Exit(); }); });
        connect(suiButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton2Click(); }); });
        connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { markAll(true); }); });
        connect(SpeedButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { markAll(false); }); });
    }

    QLineEdit *suiEdit2 = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr, *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QCheckBox *suiCheckBox1 = nullptr;
    // Key of the chosen supplier, empty while none is chosen. This, not the text in the box, goes
    // into the order.
    QString strSupplierNo;

    // The supplier picker; nothing picked clears the choice.
    void suiButton1Click()
    {
        Dataset picked;
        if (masterdata::LookupOrSelectSupplier(QStringLiteral("SupplierName"), QString(), QStringLiteral("1=1"), picked) && !picked.isEmpty())
            ChooseSupplier(picked.text(QStringLiteral("SupplierNo")), picked.text(QStringLiteral("SupplierName")));
        else
            ChooseSupplier(QString(), QString());
    }

    // A supplier's name typed into the box chooses it (the picker opens when no name matches); an
    // emptied box clears the choice.
    void suiEdit2Exit()
    {
        const QString typed = suiEdit2->text().trimmed();
        Dataset picked;
        if (!typed.isEmpty() && masterdata::LookupOrSelectSupplier(QStringLiteral("SupplierName"), typed, QStringLiteral("1=1"), picked)
            && !picked.isEmpty())
            ChooseSupplier(picked.text(QStringLiteral("SupplierNo")), picked.text(QStringLiteral("SupplierName")));
        else
            ChooseSupplier(QString(), QString());
    }

    // Sets key and shown name together; changing one alone could show one supplier and order from
    // another.
    void ChooseSupplier(const QString &supplierNo, const QString &name)
    {
        strSupplierNo = supplierNo;
        suiEdit2->setText(name);
    }

    void markAll(bool on)
    {
        const int current = dtsReport.recNo();
        core::SetFlagOnAllRows(dtsReport, on, QStringLiteral("SelectFlag"));
        dtsReport.moveTo(current);
    }

    // "转成采购订单": the marked lines' shortages into one purchase order.
    void suiButton2Click()
    {
        QList<AdviceLine> lines;
        // Reads by row index, so the current row need not move. A null flag reads as 0 and is
        // passed over.
        for (int r = 0; r < dtsReport.rowCount(); ++r) {
            if (dtsReport.value(r, QStringLiteral("SelectFlag")).toInt() != 1)
                continue;
            // The values follow the order of AdviceLine's members; neighbouring strings could be
            // swapped here without a compile error.
            lines.append({dtsReport.value(r, QStringLiteral("OrderNo")).toString(), dtsReport.value(r, QStringLiteral("SerialNo")).toInt(),
                          dtsReport.value(r, QStringLiteral("GoodsNo")).toString(), dtsReport.value(r, QStringLiteral("ColorNo")).toString(),
                          dtsReport.value(r, QStringLiteral("SizeNo")).toString(), dtsReport.value(r, QStringLiteral("NoStQty")).toDouble()});
        }
        if (lines.isEmpty()) {
            ShowHintBox(QStringLiteral("请选择商品！"));
            return;
        }
        if (strSupplierNo.isEmpty()) {
            ShowHintBox(QStringLiteral("请选择供应商！"));
            return;
        }
        try {
            CreateAdvicePurchaseOrder(core::sharedConnection(), lines, strSupplierNo, core::Login().CurrentUserName, suiCheckBox1->isChecked());
        } catch (const std::exception &e) {
            // A UserError brings its own text. For another exception the cast gives null, and
            // what() is read in the local 8-bit encoding.
            const auto *user = dynamic_cast<const UserError *>(&e);
            ShowHintBox(QStringLiteral("转采购订单失败，原因：") + (user ? user->text() : QString::fromLocal8Bit(e.what())));
            return;
        }
        ShowHintBox(QStringLiteral("转换成功！"));
        // Reloads the list with the marks just written. A failure returns earlier and keeps the
        // ticks for another try.
        suiBtQueryClick();
    }

protected:
    void IniForm() override
    {
        TfrmStandardReport::IniForm();
        // Only the mark can be changed in the grid.
        dtsReport.setReadOnly(false);
        dbgReport->setReadOnly(false);
        // compare gives 0 for SelectFlag in any letter case, so that column stays editable;
        // Quantity, say, gives non-zero and is locked.
        for (const QString &f : dtsReport.fieldNames())
            dbgReport->setColumnReadOnly(f, f.compare(QStringLiteral("SelectFlag"), Qt::CaseInsensitive) != 0);
    }

    void dtsReportAfterOpen() override
    {
        // The base's step comes first, so the dataset ends up writable on each open, which ticking
        // a row needs.
        TfrmStandardReport::dtsReportAfterOpen();
        dtsReport.setReadOnly(false);
    }

private:
    static const StandardReportSettings &settings()
    {
        static const StandardReportSettings s = adviceSettings();
        return s;
    }

    static QPushButton *button(QWidget *panel, QHBoxLayout *row, const char *name, const char *caption)
    {
        // Captions hold Chinese text and are read as UTF-8. Auto-default is off so that Return in
        // the supplier box presses no button should the window be a dialog.
        auto *b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    }
};

} // namespace

void registerPurchaseAdvice(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmQryXSOrderToJH>(registry, QStringLiteral("TfrmQryXSOrderToJH"));
}

} // namespace tavro::reports
