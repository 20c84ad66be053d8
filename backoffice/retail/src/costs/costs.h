/*
 * Declares the dialog that confirms and starts the cost recomputation and shows its progress; the
 * work itself is a free function, separate from the window.
 */
#pragma once

#include "tavro/core/rootform.h"
#include "tavro/retail/costing.h"

#include <functional>

class QProgressBar;
class QPushButton;

namespace tavro::retail {

// "重算成本": the cost recomputation, for the administrator.
class TfrmAdjCostPrice : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAdjCostPrice(const core::FormCreateArgs &args = {});

    QPushButton *btStart = nullptr, *btCancel = nullptr;
    QProgressBar *pbProgress = nullptr;

    void btStartClick();
};

} // namespace tavro::retail
