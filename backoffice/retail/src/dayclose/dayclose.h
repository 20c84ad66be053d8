#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavro {
class DataGrid;
}

namespace tavro::retail {

// "零售日结": the retail day close and the retail data check. With the login state's
// SilentRunMode 1 the close touches no control and shows only its failure.
class TfrmQTDaySale_Total : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTDaySale_Total(const core::FormCreateArgs &args = {});

    QPushButton *suiButton1 = nullptr;   // 零售数据日结
    QPushButton *suiButton2 = nullptr;   // 零售数据检查
    QProgressBar *suiProgressBar1 = nullptr;

    void suiButton1Click();
    void suiButton2Click();
};

// The close as the account wizard's new period runs it: on the shared connection, silent when the
// login state's SilentRunMode is 1.
void RunSilentRetailDayClose();

// The goods whose till sales exceed their store's stock, with Excel export.
class TfrmQTSaleCheck : public core::TfrmRootDialog {
    Q_OBJECT
public:
    TfrmQTSaleCheck(QWidget *owner, const Dataset &rows);

    DataGrid *dbgMain = nullptr;
    QPushButton *btExport = nullptr, *btQuit = nullptr;
    Dataset dtsCheck;

    void btExportClick();
};

} // namespace tavro::retail
