#pragma once

// The warehouse windows, opened through their menu commands by a plain operator, over the
// document windows' account set with a second store, in/out types and a kit of two components.
#include "documentwindowfixture.h"

#include "tavro/core/printing.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/warehouse/registerforms.h"

#include <QTemporaryDir>

namespace tavro::warehousetest {

using coretest::pumpEvents;

class WarehouseFixture : public doctest::DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K2", "CK02", "门店"}});
        exec("INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (?,?,?)", {{1, "赠品入库", 0}, {2, "样品出库", 1}, {3, "内部领用", 1}});
        // the kit T1 (one shirt and two pairs of socks), kept in colours and sizes
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CostPrice, CombineFlag, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?,0)",
             {{"T1", "TZ001", "礼盒套装", "套", 3, "CG1", "SG1", 0, 1}});
        exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"T1", "G1", 1}, {"T1", "G2", 2}});
    }
    void registerForms() override
    {
        // the label dialog the transfer opens is the master data's
        masterdata::registerForms(core::formRegistry());
        warehouse::registerForms(core::formRegistry());
    }

    documentforms::TfrmRootOrderBill *open(const char *command, const documents::DocumentKind &kind)
    {
        return openDocumentWindow(QLatin1String(command), kind);
    }
    // A new document with one line of code x quantity, the store (or the transfer's out-store)
    // CK01 typed.
    void newWith(documentforms::TfrmRootOrderBill &w, const QString &code, double qty)
    {
        w.bAdd->trigger();
        for (const char *f : {"StoreName", "OutStoreName"})
            if (w.dtsMain.hasField(QLatin1String(f)))
                w.dtsMain.setValue(QLatin1String(f), QStringLiteral("CK01"));
        typeGoods(w, 0, code);
        w.dtsDetail.setValue(QStringLiteral("Quantity"), qty);
        w.dtsDetail.post();
    }
    void save(documentforms::TfrmRootOrderBill &w)
    {
        w.bSave->trigger();
        ASSERT_FALSE(w.bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    }
    double stock(const char *goods, const char *store = "K1")
    {
        return db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo=? AND StoreNo=?"), Params{QLatin1String(goods), QLatin1String(store)})
            .toDouble();
    }
    double cells(const char *goods, const char *store = "K1")
    {
        return db().scalar(QStringLiteral("SELECT SUM(Quantity) FROM CKCurrStoreCS WHERE GoodsNo=? AND StoreNo=?"),
                           Params{QLatin1String(goods), QLatin1String(store)})
            .toDouble();
    }
};

} // namespace tavro::warehousetest
