#pragma once

#include "tavro/core/rootform.h"
#include "tavro/documentforms/rootorder.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavro {
class DataGrid;
class TDateInput;
}

namespace tavro::retail {

// "前台零售单": the sales the tills uploaded, one at a time, read-only; a sale the retail day close
// has not taken may be deleted.
class TfrmQTSaleOrder : public documentforms::TfrmRootOrder {
    Q_OBJECT
public:
    explicit TfrmQTSaleOrder(const core::FormCreateArgs &args);

    QCheckBox *suidbTotalFlag = nullptr;

    void bQueryExecute() override;
    // Refuses a closed sale, asks, then deletes lines and header in one transaction.
    void DeleteSale();

protected:
    void FormCreate() override;
    void FormShow() override;
    void DeleteOrderData(const QString &number, int flag) override;
};

class TfrmSelectQTSaleORder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectQTSaleORder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

// The filters of the shift log: both dates of a range, or the range is not applied.
struct ShiftLogFilter {
    QDate onFrom, onTo, overFrom, overTo;
    QString shop, cashier;
};
// The shift handovers the filter selects, with the shop's and cashier's names.
Dataset QueryShiftLog(Connection &conn, const ShiftLogFilter &filter);

// "前台收银员交接班日志": the cashiers' shifts with date, shop and cashier filters.
class TfrmQTOnOverLog : public core::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmQTOnOverLog(const core::FormCreateArgs &args);

    TDateInput *edtOnFrom = nullptr, *edtOnTo = nullptr, *edtOverFrom = nullptr, *edtOverTo = nullptr;
    QLineEdit *edtShop = nullptr, *edtCashier = nullptr;
    QPushButton *btQuery = nullptr;
    DataGrid *dbgMain = nullptr;
    Dataset dtsMain;

    void btQueryClick();

protected:
    void IniForm() override;
};

} // namespace tavro::retail
