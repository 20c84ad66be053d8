#pragma once

#include "tavro/core/formregistry.h"
#include "tavro/core/rootform.h"
#include "tavro/masterdata/lookup.h"

#include <QString>
#include <functional>

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace tavro::masterdata {

// ---- the goods pick dialog of many goods at once. While it is open, every pick sends one
// goodsPicked per selected goods with a non-empty key, synchronously and in selection order: the
// key as text (leading zeros kept) and last 2 for the last goods of the selection, 1 before it.
// intChangeTap tells how the pick was made: 0 none, 1 Enter in the grid, 2 the "选择" button or a
// double-click. Callers connect goodsPicked, set the presets and strWhereSelect, show it modally.
class TfrmSelectGoods : public TfrmSelectMaster {
    Q_OBJECT
public:
    explicit TfrmSelectGoods(QWidget *parent = nullptr);

    int intChangeTap = 0;

    // "选择" or a double-click.
    void pickSelected();

signals:
    void goodsPicked(const QString &goodsNo, int last);

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
};

// The descriptor of the goods pick dialog of many goods.
const PickerDesc &SelectGoodsDesc();

// Opens the goods pick dialog modally over owner, with the typed text as code and name presets
// and where (e.g. " a.StopFlag=0") as its restriction; onPicked gets the dialog's goodsPicked
// calls. The dialog is freed before it returns.
void PickGoods(QWidget *owner, const QString &text, const QString &where, const std::function<void(const QString &goodsNo, int last)> &onPicked);

// ---- one barcode of a goods with the unit it belongs to (0 base, 1 small, 2 big unit)
class TfrmBarCodeInPut : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmBarCodeInPut(QWidget *parent = nullptr);

    QString strBarCode;   // in: shown; out: entered, empty when cancelled
    int intBarType = 0;
    bool blnEdit = true;

    QLineEdit *suidbBarCode = nullptr;
    QRadioButton *suiRadioButton1 = nullptr;
    QRadioButton *suiRadioButton2 = nullptr;
    QRadioButton *suiRadioButton3 = nullptr;
    QPushButton *suibtOK = nullptr;
    QPushButton *suibtCancel = nullptr;

    void suibtOKClick();
    void suibtCancelClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
};

// Registers the colour, size, group, goods and SKU barcode forms, the colour-size picker and the
// goods pick dialog of many goods.
void RegisterGoodsForms(core::FormRegistry &registry);

} // namespace tavro::masterdata
