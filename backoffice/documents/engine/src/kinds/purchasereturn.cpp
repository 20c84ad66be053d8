#include "kindsupport.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/sqltext.h"

namespace tavro::documents {

namespace {

using kinds::isBlank;
using kinds::newNumber;
using kinds::refuse;

const QString kHeader = QStringLiteral("JHReOrder");
const QString kLines = QStringLiteral("JHReOrderDetail");
const QString kCs = QStringLiteral("JHReOrderDetailCS");
const QString kStock = QStringLiteral("CKJHCheck");
const QString kPay = QStringLiteral("JHPay");
const QString kStockLink = QStringLiteral("CKJHCheckOrderNO");
const QString kPayLink = QStringLiteral("JHPayOrderNO");
constexpr int kReturnJx = 1;  // fulfilment of purchase-return lines
constexpr int kOwnLines = 2;

QString text(const Document &d, const char *field)
{
    return d.header().value(0, QLatin1String(field)).toString();
}
double number(const Document &d, const char *field)
{
    return d.header().value(0, QLatin1String(field)).toDouble();
}

QString memo(bool red, const QString &no, int mode)
{
    static const char *const modes[] = {"", "清货", "预付", "货款结清"};
    return (red ? QStringLiteral("由冲红进货退回单《") : QStringLiteral("由进货退回单《")) + no + QStringLiteral("》的<")
           + QString::fromUtf8(modes[mode]) + QStringLiteral(">方式生成");
}

Invalid validate(const Document &d)
{
    const Dataset &h = d.header();
    if (const Invalid blank = kinds::purchaseHeaderBlank(h); !blank.message.isEmpty())
        return blank;
    const int mode = h.value(0, QStringLiteral("SettleTypeFlag")).toInt();
    if ((mode == 1 || mode == 3) && isBlank(h, QStringLiteral("StoreNo")))
        return {QStringLiteral("清货或或货款结清时请选择仓库！"), QStringLiteral("StoreNo")};
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
    if (mode == 2 && isBlank(h, QStringLiteral("PreAmount")))
        return {QStringLiteral("预付时,请选输入预付金额！ "), QStringLiteral("RePayType")};
    if ((mode == 3 || mode == 2) && isBlank(h, QStringLiteral("RePayType")))
        return {QStringLiteral("货款结清或预付时,请选择结算帐户！ "), QStringLiteral("RePayType")};
    return {};
}

// The return-out generated from the return (or its red copy) src, prices and costs of its lines.
QString insertReturnOut(const Session &s, const QString &src, int mode, bool red)
{
    const QString r = newNumber(s, kStock);
    InsertCKJHCheck(s, kHeader, src, r, memo(red, src, mode), GeneratedFrom::Return);
    InsertCKJHCheckDetail(s, kLines, kCs, src, r, GeneratedFrom::Return);
    return r;
}

// The goods leave the store (a red copy's negative quantities bring them back); the return's
// own lines are carried out and the source order's returned quantities follow.
void postGoods(const Session &s, const QString &moduleNo, const QString &no, int inOut)
{
    PostDetailStock(s, moduleNo, kHeader, kLines, kCs, no, inOut, true);
}
void finishLines(const Session &s, const QString &no, const QString &sourceOrder, bool add)
{
    UpdateSourceOrderFinish(s, kLines, kCs, no, add ? 0 : 1, kReturnJx, kOwnLines);
    if (!sourceOrder.trimmed().isEmpty())
        UpdateOrderReturnQty(s, 1, kLines, no, add);
}

void approve(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
    const QString supplier = text(d, "SupplierNo"), account = text(d, "RePayType"), source = text(d, "ReturnOrderNo");
    const double amount = number(d, "Amount"), pre = number(d, "PreAmount");
    QString r;
    if (mode == 1 || mode == 3) {
        r = insertReturnOut(s, no, mode, false);
        UpdateOrderField(s, kHeader, no, kStockLink, r);
        postGoods(s, d.kind().moduleNo, no, 1);
        if (mode == 1)
            UpdateSupplierBalance(s, supplier, false, amount, false);
        finishLines(s, no, source, true);
    }
    if (mode == 2) {
        const QString p = newNumber(s, kPay);
        InsertJHPay(s, kHeader, no, p, memo(false, no, mode), 2, false);
        UpdateOrderField(s, kHeader, no, kPayLink, p);
        UpdateAccountBalance(s, account, true, pre);
        UpdateSupplierBalance(s, supplier, true, pre, false);
    } else if (mode == 3) {
        const QString p = newNumber(s, kPay);
        InsertJHPay(s, kHeader, no, p, memo(false, no, mode), 1, false);
        InsertJHPayDetail(s, kHeader, no, p, r, QString(), false);
        UpdateOrderField(s, kHeader, no, kPayLink, p);
        UpdateOrderField(s, kStock, r, kPayLink, p);
        UpdateAccountBalance(s, account, true, amount);
        AddCKJHCheckPayment(s, r, amount, 0);
    }
}

// The red copy: negated amounts and quantities, nothing carried out yet; ReturnQty is the
// order's, not the return's, so it stays.
QString makeRedCopy(const Session &s, const QString &no)
{
    const QString red = newNumber(s, kHeader);
    kinds::copyRed(s, kHeader, kLines, QStringLiteral("GoodsNo"), no, red,
                   {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")},
                   {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("TaxAmount"), QStringLiteral("BuyAmount")});
    s.db().exec(QStringLiteral("UPDATE JHReOrder SET FinishFlag=0 WHERE OrderNo=?"), Params{red});
    s.db().exec(QStringLiteral("UPDATE JHReOrderDetail SET InStoreQty=0 WHERE OrderNo=?"), Params{red});
    CopyDocumentRows(s, kCs, no, red,
                     {{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                      {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")},
                      {QStringLiteral("InStoreQty"), QStringLiteral("0")}});
    return red;
}

QString redReverse(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
    const QString supplier = text(d, "SupplierNo"), account = text(d, "RePayType"), source = text(d, "ReturnOrderNo");
    const QString red = makeRedCopy(s, no);
    const double redAmount = -number(d, "Amount"), redPre = -number(d, "PreAmount");
    QString redOut;
    if (mode == 1 || mode == 3) {
        // A return-out already reversed on its own is not reversed again; the red lines still
        // finish themselves and the order's returned quantities still go down.
        if (!IsBillOrderFlagSet(s, kStock, QStringLiteral("HasRed"), no)) {
            redOut = insertReturnOut(s, red, mode, true);
            postGoods(s, d.kind().moduleNo, red, 1);
            if (mode == 1)
                UpdateSupplierBalance(s, supplier, false, redAmount, false);
            SetOrderHasRed(s, kStock, GetOrderFieldValue(s, kHeader, kStockLink, no));
        }
        finishLines(s, red, source, true);
    }
    if (mode == 2 && !IsBillOrderFlagSet(s, kPay, QStringLiteral("HasRed"), no)) {
        const QString p = newNumber(s, kPay);
        InsertJHPay(s, kHeader, red, p, memo(true, red, mode), 2, false);
        SetOrderHasRed(s, kPay, GetOrderFieldValue(s, kHeader, kPayLink, no));
        UpdateAccountBalance(s, account, true, redPre);
        UpdateSupplierBalance(s, supplier, true, redPre, false);
    }
    if (mode == 3 && !IsBillOrderFlagSet(s, kPay, QStringLiteral("HasRed"), no)) {
        const QString p = newNumber(s, kPay);
        // Without a red return-out of this reversal the red payment collates the return's own.
        const QString paid = redOut.isEmpty() ? GetOrderFieldValue(s, kHeader, kStockLink, no) : redOut;
        InsertJHPay(s, kHeader, red, p, memo(true, red, mode), 1, false);
        InsertJHPayDetail(s, kHeader, red, p, paid, QString(), false);
        SetOrderHasRed(s, kPay, GetOrderFieldValue(s, kHeader, kPayLink, no));
        UpdateAccountBalance(s, account, true, redAmount);
        if (!redOut.isEmpty())
            AddCKJHCheckPayment(s, redOut, redAmount, 0);
    }
    return red;
}

// An unsettled return carried out by a return-out stays approved.
void refuseCarriedOut(Document &d)
{
    if (d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt() != 0)
        return;
    if (!d.db().query(QStringLiteral("SELECT OrderNo FROM JHReOrderDetail WHERE OrderNo=? AND COALESCE(InStoreQty,0)<>0 LIMIT 1"), Params{d.number()})
             .isEmpty())
        refuse(QStringLiteral("该单已入库，不能反审核！"));
}

void unapprove(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const int mode = d.header().value(0, QStringLiteral("SettleTypeFlag")).toInt();
    const QString supplier = text(d, "SupplierNo"), account = text(d, "RePayType"), source = text(d, "ReturnOrderNo");
    const double amount = number(d, "Amount"), pre = number(d, "PreAmount");
    QStringList links;
    if (mode == 1 || mode == 3) {
        DeleteOrderRowsCS(s, kStock, QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("OrderNo"),
                          GetOrderFieldValue(s, kHeader, kStockLink, no), true);
        links << kStockLink;
        postGoods(s, d.kind().moduleNo, no, 0);
        if (mode == 1)
            UpdateSupplierBalance(s, supplier, false, amount, true);
        finishLines(s, no, source, false);
    }
    if (mode == 2 || mode == 3) {
        DeleteOrderRows(s, kPay, QStringLiteral("JHPayDetail"), QStringLiteral("OrderNo"), GetOrderFieldValue(s, kHeader, kPayLink, no), true);
        links << kPayLink;
        UpdateAccountBalance(s, account, false, mode == 2 ? pre : amount);
        if (mode == 2)
            UpdateSupplierBalance(s, supplier, true, pre, true);
    }
    if (!links.isEmpty())
        UpdateOrderFields(s, kHeader, no, links, QString());
}

} // namespace

const DocumentKind &purchaseReturnKind()
{
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.side = DocumentKind::Side::Purchase;
        k.moduleNo = QStringLiteral("frmBuyReturnOrder");
        k.caption = QStringLiteral("进货退回单");
        k.formClass = QStringLiteral("TfrmBuyReturnOrder");
        k.pickerClass = QStringLiteral("TfrmSelectReBOrder");
        k.pickerSql = QStringLiteral("SQLSelectBReOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectBReOrderDetail");
        k.headerTable = kHeader;
        k.lineTable = kLines;
        k.csTable = kCs;
        k.billName = kHeader;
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
        k.linkFields = {kStockLink, kPayLink};
        k.validate = validate;
        k.approve = approve;
        k.redReverse = redReverse;
        k.beforeUnapprove = refuseCarriedOut;
        k.unapprove = unapprove;
        return k;
    }();
    return kind;
}

namespace {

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
