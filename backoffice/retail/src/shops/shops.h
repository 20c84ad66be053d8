#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QStringList>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tavro {
class DataBinder;
}

namespace tavro::retail {

// The receipt contents the till settings offer, stored as the chosen text.
const QStringList &PrintContents();

// "零售店设置": the one row of QTSysSet every till applies; check boxes store 1 and 0. The first
// save of an empty table creates the row.
class TfrmSHOPSysSet : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSHOPSysSet(const core::FormCreateArgs &args = {});

    QComboBox *suidbPrintContent = nullptr;
    QSpinBox *suidbAmountPoint = nullptr, *suidbBackDays = nullptr;
    QDoubleSpinBox *suidbPerJFAmount = nullptr;
    QLabel *lblBackDays1 = nullptr, *lblBackDays2 = nullptr;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr;
    Dataset dtsSet;

    void suibtSaveClick();

protected:
    void FormShow() override;

private:
    // The return days follow "按单退货"; "现金券可重复兑换" follows "积分兑换现金券".
    void showDependentInputs();
    DataBinder *m_binder = nullptr;
};

} // namespace tavro::retail
