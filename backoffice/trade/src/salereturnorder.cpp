#include "salereturnorder.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/goodsquery.h"
#include "tavro/core/modulestore.h"
#include "tavro/documents/document.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

TfrmSaleReturnOrder::TfrmSaleReturnOrder(const FormCreateArgs &args) : TfrmSalesBill(args)
{
    setWindowTitle(QStringLiteral("销售退回单"));
    PlaceClient(1, 0);
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("退货仓库"), 1, 1, {suidbStoreName, btSelectStore});
    suidbSaleOrder = HeaderEdit("suidbSaleOrder", QStringLiteral("ReturnOrderNo"));
    suidbSaleOrder->setReadOnly(true);
    suidbSaleOrder->setProperty("tavroAlwaysReadOnly", true);
    bt = new QPushButton(QStringLiteral("......."), pnlMain);
    bt->setObjectName(QStringLiteral("bt"));
    connect(bt, &QPushButton::clicked, this, [this] { RunAction([this] { btClick(); }); });
    PlaceHeaderControls(QStringLiteral("订单号"), 1, 2, {suidbSaleOrder, bt});

    PlaceStaff(2, 0);
    suidbPreAmount = HeaderEdit("suidbPreAmount", QStringLiteral("PreAmount"));
    PlaceHeaderControls(QStringLiteral("预收金额"), 2, 2, {suidbPreAmount})->setObjectName(QStringLiteral("lblPreAmount"));

    PlaceAccount(3, 0);
    grbSelectType = AddSettleBoxes(QStringLiteral("预收"));
    // A return offers every settlement mode.
    for (QCheckBox *box : grbSelectType->findChildren<QCheckBox *>())
        box->setVisible(true);
    static_cast<QGridLayout *>(pnlMain->layout())->addWidget(grbSelectType, 3, 2, 1, 3);

    PlaceMemo(4, 3);
}

void TfrmSaleReturnOrder::FormCreate()
{
    TfrmSalesBill::FormCreate();
    UseKind(documents::salesReturnKind());
}

void TfrmSaleReturnOrder::btClick()
{
    if (intEdit != 1 || !bSave->isEnabled()) {
        ShowErrorBox(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const QString client = HeaderText(QStringLiteral("ClientNo"));
    const QString store = HeaderText(QStringLiteral("StoreNo"));
    // Approved, not stopped, not red orders of the header's client and store; finished orders
    // are offered too.
    QString where = client.isEmpty() ? QStringLiteral(" 1=1 ") : QStringLiteral(" a.ClientNo=") + sql::quote(client) + QLatin1Char(' ');
    if (!store.isEmpty())
        where += QStringLiteral(" And a.StoreNo=") + sql::quote(store) + QLatin1Char(' ');
    where += QStringLiteral(" And COALESCE(a.StopFlag,0)=0 And a.CheckFlag=1  And COALESCE(a.RedFlag,0)<>1 and COALESCE(a.HasRed,0)<>1 ");
    const QString number = PickDocument(QStringLiteral("TfrmSelectSOrder"), where);
    if (!number.isEmpty())
        FillFromSourceOrder(number);
}

void TfrmSaleReturnOrder::FillFromSourceOrder(const QString &number)
{
    Connection &conn = DocumentSession().db();
    dtsMain.suspendHandlers();
    dtsDetail.suspendHandlers();
    dtsDetailCS.suspendHandlers();
    dtsDetail.disableControls();
    // However the fill ends, the handlers and controls come back and the lines are padded.
    struct Restore {
        TfrmSaleReturnOrder *w;
        ~Restore()
        {
            w->dtsDetailCS.resumeHandlers();
            w->dtsDetail.resumeHandlers();
            w->dtsMain.resumeHandlers();
            w->dtsDetail.enableControls();
            w->PadLines();
        }
    } restore{this};
    ClearDataset(dtsDetail);
    ClearDataset(dtsDetailCS);
    intSeria = 0;
    const Dataset src = conn.query(FillModuleSQL(GetModuleSQL(QStringLiteral("SQLXSOrder")), QStringLiteral("a.OrderNo=?")), Params{number});
    if (src.isEmpty())
        return;
    const QString own = HeaderText(QStringLiteral("OrderNo"));
    dtsMain.edit();
    for (const char *f : {"ClientNo", "ClientName", "StoreNo", "StoreName", "DepartmentNo", "DepartmentName", "EmployeeNo", "EmployeeName",
                          "Discount", "TaxRate"})
        if (dtsMain.hasField(QLatin1String(f)) && src.hasField(QLatin1String(f)))
            dtsMain.setValue(QLatin1String(f), src.value(0, QLatin1String(f)));
    dtsMain.setValue(QStringLiteral("ReturnOrderNo"), number);
    dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("由销售订单《") + number + QStringLiteral("》生成"));
    dtsMain.post();

    const QString delivered = QStringLiteral("a.OrderNo=? AND COALESCE(a.OutStoreQty,0)<>0");
    const Dataset srcLines = conn.query(FillModuleSQL(GetModuleSQL(QStringLiteral("SQLXSOderDetail")), delivered), Params{number});
    if (srcLines.isEmpty()) {
        ShowHintBox(QStringLiteral("该销售订单商品未出库！"));
        return;
    }
    const Dataset srcCs = conn.query(FillModuleSQL(GetModuleSQL(QStringLiteral("SQLXSOderDetailCS")), delivered), Params{number});
    for (int r = 0; r < srcLines.rowCount(); ++r) {
        const QString goods = srcLines.value(r, QStringLiteral("GoodsNo")).toString();
        const int sourceSerial = srcLines.value(r, QStringLiteral("SerialNo")).toInt();
        const double cost = GetGoodsPrice(QString(), goods, 1);
        const int serial = ++intSeria;
        // What the client can send back: what was delivered less what came back already; per
        // colour and size, the cell's delivered quantity.
        double q = srcLines.value(r, QStringLiteral("OutStoreQty")).toDouble() - srcLines.value(r, QStringLiteral("ReturnQty")).toDouble();
        if (srcLines.value(r, QStringLiteral("CSOptions")).toInt() > 0) {
            q = 0;
            for (int c = 0; c < srcCs.rowCount(); ++c) {
                const double cell = srcCs.value(c, QStringLiteral("OutStoreQty")).toDouble();
                if (srcCs.value(c, QStringLiteral("SerialNo")).toInt() != sourceSerial || cell == 0)
                    continue;
                dtsDetailCS.append();
                dtsDetailCS.setValue(QStringLiteral("OrderNo"), own);
                dtsDetailCS.setValue(QStringLiteral("SerialNo"), serial);
                for (const char *f : {"GoodsNo", "ColorNo", "ColorName", "SizeNo", "SizeName"})
                    if (dtsDetailCS.hasField(QLatin1String(f)) && srcCs.hasField(QLatin1String(f)))
                        dtsDetailCS.setValue(QLatin1String(f), srcCs.value(c, QLatin1String(f)));
                dtsDetailCS.setValue(QStringLiteral("Quantity"), cell);
                dtsDetailCS.post();
                q += cell;
            }
        }
        // The line's CKPrice stays unwritten: the return-in values the goods at their cost.
        AppendTakenOverLine(srcLines, r, serial, q, cost, number, QStringLiteral("RelateOrderNo"), false);
    }
}

} // namespace tavro::trade
