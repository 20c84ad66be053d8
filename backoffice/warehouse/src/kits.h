#pragma once

#include "stockbills.h"

class QComboBox;

namespace tavro::warehouse {

// The assembly ("组装单") and disassembly ("拆卸单") windows, twins: the kit with its colour, size
// and quantity in the header, its components from the bill of materials in the lines, scaled with
// the kit's quantity; the kit's cost follows the components'.
class TfrmKitBill : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmKitBill(const core::FormCreateArgs &args, bool assembly);

    QLineEdit *suidbGoodsName = nullptr;
    QPushButton *suitbGoodsName = nullptr;
    QComboBox *cmbColor = nullptr;
    QComboBox *cmbSize = nullptr;
    QLineEdit *suidbQuantity = nullptr;
    QLineEdit *suidbPrice = nullptr;
    QLineEdit *suidbAmount = nullptr;
    Dataset dtsColor, dtsSize;
    double dblMasterOldQty = 0;

    // Chooses the kit by the name or code typed (only goods made of components).
    void ChooseKitGoods();
    // Replaces the lines by the kit's components for one unit.
    void FillKitComponents(const Dataset &bom);
    // The components follow a new kit quantity.
    void ScaleKitComponents();
    // The kit's cost amount and price from the components'.
    void SumListChanged();
    void LoadKitColorSizeLists();

protected:
    void dtsMainAfterOpen() override;
    void PrepareSave() override;
    void LineAmountChange(const QString &field) override;

private:
    void fillCombo(QComboBox *box, const Dataset &ds, const QString &key, const QString &name, const QString &field);
    bool m_assembly;
    bool m_filling = false;
};

class TfrmCKCombine : public TfrmKitBill {
    Q_OBJECT
public:
    explicit TfrmCKCombine(const core::FormCreateArgs &args) : TfrmKitBill(args, true) {}
};

class TfrmCKDepart : public TfrmKitBill {
    Q_OBJECT
public:
    explicit TfrmCKDepart(const core::FormCreateArgs &args) : TfrmKitBill(args, false) {}
};

} // namespace tavro::warehouse
