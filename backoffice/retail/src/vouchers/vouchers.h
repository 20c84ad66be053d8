#pragma once

#include "tavro/core/rootform.h"

class QLineEdit;
class QPushButton;

namespace tavro {
class TDateInput;
}

namespace tavro::retail {

// "批量生成礼卷": count vouchers numbered on from a first number, all written or none.
class TfrmAllAddVoucher : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAllAddVoucher(const core::FormCreateArgs &args = {});

    QLineEdit *suidbBeginCode = nullptr, *suidbCount = nullptr, *suidbAmount = nullptr;
    TDateInput *suidbBeginDate = nullptr, *suidbEndDate = nullptr;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr;
    bool issued = false;   // a batch was written

    void suibtSaveClick();
};

} // namespace tavro::retail
