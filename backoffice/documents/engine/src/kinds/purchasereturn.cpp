#include "kindsupport.h"
#include "returns.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/sqltext.h"

namespace tavro::documents {

const DocumentKind &purchaseReturnKind()
{
    static const DocumentKind kind = [] {
        ReturnSide o;
        o.side = DocumentKind::Side::Purchase;
        o.ret = QStringLiteral("JHReOrder");
        o.retLines = QStringLiteral("JHReOrderDetail");
        o.retCs = QStringLiteral("JHReOrderDetailCS");
        o.stock = QStringLiteral("CKJHCheck");
        o.stockLines = QStringLiteral("CKJHCheckDetail");
        o.stockCs = QStringLiteral("CKJHCheckDetailCS");
        o.pay = QStringLiteral("JHPay");
        o.payLines = QStringLiteral("JHPayDetail");
        o.stockLink = QStringLiteral("CKJHCheckOrderNO");
        o.payLink = QStringLiteral("JHPayOrderNO");
        o.partnerField = QStringLiteral("SupplierNo");
        o.caption = QStringLiteral("进货退回单");
        o.prepayName = QStringLiteral("预付");
        o.partnerMissing = QStringLiteral("供应商不能为空！ ");
        o.preMissing = QStringLiteral("预付时,请选输入预付金额！ ");
        o.accountMissing = QStringLiteral("货款结清或预付时,请选择结算帐户！ ");
        o.doneRefusal = QStringLiteral("该单已入库，不能反审核！");
        o.negatedHeader = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")};
        o.negatedLines = {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")};
        o.jxFlag = 1;
        o.returnKind = 1;
        DocumentKind k = makeReturnKind(o);
        k.moduleNo = QStringLiteral("frmBuyReturnOrder");
        k.formClass = QStringLiteral("TfrmBuyReturnOrder");
        k.pickerClass = QStringLiteral("TfrmSelectReBOrder");
        k.pickerSql = QStringLiteral("SQLSelectBReOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectBReOrderDetail");
        k.mainSql = QStringLiteral("SQLJHReOrder");
        k.detailSql = QStringLiteral("SQLJHReORderDetail");
        k.detailCsSql = QStringLiteral("SQLJHReORderDetailCS");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"),
                          QStringLiteral("Amount")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
        k.headerRefs = {{QStringLiteral("SupplierNo"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("供应商")},
                        {QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        return k;
    }();
    return kind;
}

namespace {

using kinds::isBlank;
using kinds::refuse;

void setIf(Dataset &ds, const QString &field, const QVariant &v)
{
    if (ds.hasField(field))
        ds.setValue(field, v);
}

QString ownerCondition(const Dataset &h)
{
    QString where = QStringLiteral(" 1=1 ");
    if (!isBlank(h, QStringLiteral("SupplierNo")))
        where = QStringLiteral(" a.SupplierNo=") + sql::quote(h.value(0, QStringLiteral("SupplierNo")).toString()) + QLatin1Char(' ');
    if (!isBlank(h, QStringLiteral("StoreNo")))
        where += QStringLiteral(" And a.StoreNo=") + sql::quote(h.value(0, QStringLiteral("StoreNo")).toString()) + QLatin1Char(' ');
    return where;
}

} // namespace

QString ReturnSourceCondition(const Document &d)
{
    return ownerCondition(d.header())
           + QStringLiteral(" And COALESCE(a.StopFlag,0)=0 And a.CheckFlag=1 And COALESCE(a.RedFlag,0)<>1 and COALESCE(a.HasRed,0)<>1 ");
}

ReturnTakeOver FillReturnFromOrder(Document &d, const QString &orderNo)
{
    if (d.editState() != Document::EditState::New)
        refuse(QStringLiteral("单据不是新增单据，不能选单号"));
    Connection &c = d.db();
    const Dataset order = c.query(QStringLiteral("SELECT a.*, b.SupplierName, st.StoreName, dp.DepartmentName, e.EmployeeName FROM JHOrder a "
                                                 "LEFT JOIN JBSupplier b ON b.SupplierNo=a.SupplierNo LEFT JOIN JBStore st ON st.StoreNo=a.StoreNo "
                                                 "LEFT JOIN JBDepartMent dp ON dp.DepartmentNo=a.DepartmentNo "
                                                 "LEFT JOIN JBEmployee e ON e.EmployeeNo=a.EmployeeNo WHERE a.OrderNo=?"),
                                  Params{orderNo});
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    lines.suspendHandlers();
    cs.suspendHandlers();
    struct Resume {
        Dataset &l, &c;
        ~Resume()
        {
            l.resumeHandlers();
            c.resumeHandlers();
        }
    } resume{lines, cs};
    lines.clear();
    cs.clear();
    if (order.isEmpty())
        return ReturnTakeOver::NoSuchOrder;
    Dataset &head = d.header();
    if (head.isEmpty())
        head.append();
    for (const char *f : {"SupplierNo", "SupplierName", "StoreNo", "StoreName", "DepartmentNo", "DepartmentName", "EmployeeNo", "EmployeeName",
                          "Discount", "TaxRate"})
        if (order.hasField(QLatin1String(f)))
            setIf(head, QLatin1String(f), order.value(0, QLatin1String(f)));
    setIf(head, QStringLiteral("ReturnOrderNo"), orderNo);
    setIf(head, QStringLiteral("Memo"), QStringLiteral("由进货订单《") + orderNo + QStringLiteral("》生成"));
    head.post();

    // What was received and not yet returned is what can go back.
    const Dataset received = c.query(QStringLiteral("SELECT a.SerialNo, a.GoodsNo, g.GoodsCode, g.GoodsName, g.CSOptions, g.BarCode, g.Model, g.BaseUnit, "
                                                    "g.SmallUnit, g.BigUnit, g.BigUnitQty, g.SmallUnitQty, g.ProduceArea, g.ProduceName, "
                                                    "COALESCE(a.InStoreQty,0)-COALESCE(a.ReturnQty,0) AS OpenQty, a.OrigPrice, a.Price, a.Discount, "
                                                    "a.TaxRate, a.Unit, a.MixUnit, a.UnitRate, a.UnitPrice "
                                                    "FROM JHOrderDetail a LEFT JOIN JBGoods g ON g.GoodsNo=a.GoodsNo "
                                                    "WHERE a.OrderNo=? AND COALESCE(a.InStoreQty,0)<>0 ORDER BY a.SerialNo"),
                                     Params{orderNo});
    if (received.isEmpty())
        return ReturnTakeOver::NothingReceived;
    const Dataset cells = c.query(QStringLiteral("SELECT a.SerialNo, a.ColorNo, b.ColorName, a.SizeNo, z.SizeName, COALESCE(a.InStoreQty,0) AS OpenQty "
                                                 "FROM JHOrderDetailCS a JOIN JHOrderDetail l ON l.OrderNo=a.OrderNo AND l.SerialNo=a.SerialNo "
                                                 "LEFT JOIN JBColor b ON b.ColorNo=a.ColorNo LEFT JOIN JBSize z ON z.SizeNo=a.SizeNo "
                                                 "WHERE a.OrderNo=? AND COALESCE(l.InStoreQty,0)<>0 AND COALESCE(a.InStoreQty,0)<>0 "
                                                 "ORDER BY a.SerialNo, a.ColorNo, a.SizeNo"),
                                  Params{orderNo});
    int cell = 0;
    for (int r = 0; r < received.rowCount(); ++r) {
        const int serial = r + 1;
        const int sourceSerial = received.value(r, QStringLiteral("SerialNo")).toInt();
        double q = qMax(0.0, received.value(r, QStringLiteral("OpenQty")).toDouble());
        while (cell < cells.rowCount() && cells.value(cell, QStringLiteral("SerialNo")).toInt() < sourceSerial)
            ++cell;
        if (received.value(r, QStringLiteral("CSOptions")).toInt() > 0) {
            double sum = 0;
            bool any = false;
            for (; cell < cells.rowCount() && cells.value(cell, QStringLiteral("SerialNo")).toInt() == sourceSerial; ++cell) {
                any = true;
                const double cq = cells.value(cell, QStringLiteral("OpenQty")).toDouble();
                cs.append();
                setIf(cs, QStringLiteral("OrderNo"), d.number());
                cs.setValue(QStringLiteral("SerialNo"), serial);
                for (const char *f : {"ColorNo", "ColorName", "SizeNo", "SizeName"})
                    setIf(cs, QLatin1String(f), cells.value(cell, QLatin1String(f)));
                setIf(cs, QStringLiteral("GoodsNo"), received.value(r, QStringLiteral("GoodsNo")));
                cs.setValue(QStringLiteral("Quantity"), cq);
                cs.post();
                sum += cq;
            }
            if (any)
                q = sum;
        }
        const double price = received.value(r, QStringLiteral("Price")).toDouble();
        const double buy = q * price;
        const double tax = buy * received.value(r, QStringLiteral("TaxRate")).toDouble() / 100.0;
        const double rate = received.value(r, QStringLiteral("UnitRate")).isNull() ? 1.0 : received.value(r, QStringLiteral("UnitRate")).toDouble();
        lines.append();
        setIf(lines, QStringLiteral("OrderNo"), d.number());
        lines.setValue(QStringLiteral("SerialNo"), serial);
        for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "CSOptions", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit", "BigUnitQty",
                              "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "Price", "Discount", "TaxRate", "Unit", "MixUnit", "UnitRate",
                              "UnitPrice"})
            setIf(lines, QLatin1String(f), received.value(r, QLatin1String(f)));
        lines.setValue(QStringLiteral("Quantity"), q);
        setIf(lines, QStringLiteral("UnitQuantity"), q * rate);
        setIf(lines, QStringLiteral("BuyAmount"), buy);
        setIf(lines, QStringLiteral("TaxAmount"), tax);
        setIf(lines, QStringLiteral("Amount"), buy + tax);
        setIf(lines, QStringLiteral("RelateOrderNo"), orderNo);
        setIf(lines, QStringLiteral("OrderSerialNo"), sourceSerial);
        lines.post();
    }
    return ReturnTakeOver::Filled;
}

} // namespace tavro::documents
