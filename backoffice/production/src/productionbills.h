#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro {
class TDateInput;
}

namespace tavro::documents {
struct DocumentKind;
}

namespace tavro::production {

// The window of a production document: its kind and title, the red command only where the kind
// has red reversal, and the header rows the documents share.
class TfrmProductionBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmProductionBill(const core::FormCreateArgs &args, const documents::DocumentKind &kind, const QString &title);

    // The goods produced (plan and processing order).
    QLineEdit *suidbGoodsName = nullptr;
    QPushButton *suitbGoodsName = nullptr;
    QLineEdit *suidbModel = nullptr;
    QLineEdit *suidbUnit = nullptr;
    QLineEdit *suidbQuantity = nullptr;

    QLineEdit *suidbDepartment = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbCounterMan = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QPlainTextEdit *suidbMemo = nullptr;

protected:
    void FormCreate() override;
    // The workshop and the person at row (employee chooser), the memo below them.
    void PlaceWorkshopRows(int row, const QString &personLabel);
    void PlaceMemo(int row, int span);
    // A toolbar command of the window (btAA, btBB).
    QAction *AddCommand(const char *name, const QString &caption, const std::function<void()> &slot);
    // A read-only header edit bound to field.
    QLineEdit *ShownEdit(const char *name, const QString &field);
    // A date edit bound to field.
    TDateInput *DateEdit(const char *name, const QString &field);
    // The goods row (name with its "......." button, model, unit) at row and the quantity below it
    // with its label; choose runs on the button or Enter while the document is edited.
    void PlaceGoodsRows(int row, const QString &quantityLabel, const std::function<void()> &choose);
    // Puts the goods found (or none) into the header: code, name, unit, model, its cost as
    // CKPrice and Quantity 1. Returns whether a goods with a bill of materials was chosen.
    bool ChooseProducedGoods(const QString &typed);

    const documents::DocumentKind &m_productionKind;
};

// Master production plan ("主生产计划单"): header only, the goods chosen among those with a bill of
// materials.
class TfrmSCMPlan : public TfrmProductionBill {
    Q_OBJECT
public:
    explicit TfrmSCMPlan(const core::FormCreateArgs &args);

    TDateInput *dtDBFinshDate = nullptr;
    QLineEdit *suiDbSaleORder = nullptr;
    QCheckBox *suidbCHKStop = nullptr;

    void ChoosePlanGoods();
};

// Processing order ("生产单"): the goods to make in the header, its materials from the bill of
// materials scaled to the quantity; "完工" and cutting from a plan ("主生产计划").
class TfrmSCManuOrder : public TfrmProductionBill {
    Q_OBJECT
public:
    explicit TfrmSCManuOrder(const core::FormCreateArgs &args);

    TDateInput *dbBeginDate = nullptr;
    TDateInput *dbEndDate = nullptr;
    QLineEdit *suiDBMplanOrder = nullptr;
    QLineEdit *suiDBInStoreQty = nullptr;
    QCheckBox *suiDBInAll = nullptr;
    QAction *btAA = nullptr;   // "完工"
    QAction *btBB = nullptr;   // "主生产计划"
    double dblMasterOldQty = 0;

    void ChooseManuGoods();
    // Replaces the lines by the materials of one unit of the goods.
    void FillMaterialLines(const Dataset &bom);
    void btAAClick();
    void btBBClick();

protected:
    void dtsMainAfterOpen() override;
    void PrepareSave() override;

private:
    void quantityChanged();
};

// Material take ("领料单") and return ("退料单"): twins; "选生产单" fills lines from an approved,
// unfinished processing order of the workshop.
class TfrmMaterialBill : public TfrmProductionBill {
    Q_OBJECT
public:
    TfrmMaterialBill(const core::FormCreateArgs &args, bool take);

    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    QAction *btBB = nullptr;   // "选生产单"

    void btBBClick();
    // Appends the processing-order lines after the lines entered.
    void FillLinesFromManuOrder(const Dataset &rows);

private:
    bool m_take;
};

class TfrmSCTakeMaterial : public TfrmMaterialBill {
    Q_OBJECT
public:
    explicit TfrmSCTakeMaterial(const core::FormCreateArgs &args) : TfrmMaterialBill(args, true) {}
};

class TfrmReturnMaterial : public TfrmMaterialBill {
    Q_OBJECT
public:
    explicit TfrmReturnMaterial(const core::FormCreateArgs &args) : TfrmMaterialBill(args, false) {}
};

// Production stock-in ("生产入库单"): finished goods into a store at their stock price.
class TfrmSCInStoreOrder : public TfrmProductionBill {
    Q_OBJECT
public:
    explicit TfrmSCInStoreOrder(const core::FormCreateArgs &args);

    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;

    // CKAmount = Quantity x CKPrice after the base's arithmetic.
    void LineAmountChange(const QString &field) override;

protected:
    void dtsDetailAfterOpen() override;
};

} // namespace tavro::production
