// A second till program for the kill tests: rings up and saves one sale, or uploads the offline
// sales, and is killed dead after a given number of statements of that save or upload.
//   tavro_possale_test_child save|upload <iniFile> <localFile> <dataFolder> <pgDatabase> <online> <killAfter>
// The sale: goods "A" twice on member card "M", paid in cash, stock posted at once.
#include "tavro/database/accountdb.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillconfig.h"
#include "killchild.h"
#include "tavro/test/forkedchild.h"

using namespace tavro;

namespace {

int run(int argc, char **argv)
{
    return test::runKillableChild(argc, argv, 7, [](const QStringList &a, bool &armed) {
        pos::setMessageSink([](pos::MessageKind, const QString &, const QString &text) { std::printf("told: %s\n", text.toUtf8().constData()); });
        db::init();
        pos::setServerDefaults(a.at(4), a.at(5));
        pos::TillState &t = pos::Till();
        t.strIniFile = a.at(2);
        const pos::ConnectSettings s = pos::readConnectSettings(t.strIniFile);
        if (!pos::ConnectPosAccount(s.serverName, s.dbaName, s.password) || !pos::OpenLocalDatabase(a.at(3)))
            return 3;
        t.blnNetMode = a.at(6) == QLatin1String("1");
        t.strShopNo = t.strShopCode = QStringLiteral("01");
        t.strStoreNo = QStringLiteral("S01");
        t.strCashierNo = QStringLiteral("C01");
        t.strCashierName = QStringLiteral("收银C01");
        pos::Options().XSTotal = true;
        pos::Shift().strOnOverOrderNo =
            pos::DMFM().conClient.scalar(QStringLiteral("SELECT OrderNo FROM QTOnOverOrder WHERE COALESCE(OverFlag,0)=0")).toString();
        if (a.at(1) == QLatin1String("save")) {
            pos::SaleEngine sale;
            sale.NewSale();
            pos::SaleValues &sv = pos::CurrentSale();
            sv.strCardCode = QStringLiteral("M");
            sv.intCardKind = 1;
            sale.dtsMain.setValue(0, QStringLiteral("CardCode"), sv.strCardCode);
            if (!sale.AddGoods(QStringLiteral("A"), QString(), false, 100, 0, 2))
                return 4;
            sale.RecalcSaleTotals();
            sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
            armed = true;
            return pos::SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true) ? 0 : 1;
        }
        if (a.at(1) == QLatin1String("upload")) {
            armed = true;
            pos::UploadLocalData([](const QString &) { return true; });
            return 0;
        }
        return 2;
    });
}

} // namespace

int main(int argc, char **argv)
{
    return tavro::test::childMain(argc, argv, run);
}
