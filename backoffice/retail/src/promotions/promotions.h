#pragma once

#include "tavro/core/rootform.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavro::retail {

// The captions of the ten promotion kinds, CXFlag 1..10 in order (some end in a blank, as stored).
const QStringList &PromotionKinds();

// Asks the uniform discount ("统一折扣" / "请输入折扣(%)"); no answer when cancelled. Replaceable.
std::function<std::optional<QString>(QWidget *)> &DiscountQuestion();

// Which of the comma-separated codes of list are in codes, matched as whole items.
QStringList TickedCodes(const QString &list, const QStringList &codes);

// "促销方案设置": one scheme's kind, period, stores and goods lines over the promotion kind.
class TfrmQTCXOrder : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmQTCXOrder(const core::FormCreateArgs &args);

    QLineEdit *suidbMemo = nullptr;
    TDateInput *suidbBeginDate = nullptr, *suidbEndDate = nullptr;
    QComboBox *suidbCXFlag = nullptr;
    QGroupBox *grpKind = nullptr;
    QLineEdit *suidbCXQty = nullptr, *suidbGiftQty = nullptr, *suidbAddMoney = nullptr;
    QLabel *lblFirst = nullptr, *lblUnit1 = nullptr, *lblGift = nullptr, *lblUnit2 = nullptr, *lblCash = nullptr, *lblUnit3 = nullptr;
    QLineEdit *suidbStoreCodeList = nullptr;
    QPushButton *suiButton3 = nullptr;      // "......." the stores
    QPushButton *suiButton1 = nullptr;      // "加载所有商品"
    QPushButton *suiBtDiscount = nullptr;   // "统一打折"

    int AddGoodsLine(const Dataset &goods, const QString &barcode) override;
    void bEditExecute() override;
    void bQueryExecute() override;
    void suiButton1Click();
    void suiBtDiscountClick();
    void suiButton3Click();
    // The store chooser's answer (also what the button puts in after the chooser).
    void SetStores(const QString &codes, const QString &numbers);

protected:
    void FormCreate() override;
    void dtsMainAfterOpen() override;
    void ShowRecord() override;
    void dtsDetailAfterOpen() override;

private:
    int m_kindShown = 0;   // the kind whose parameters are shown
    void showKindFields();
    bool canEnter() const;
    // Fills the current line from row of goods (the goods' promotion values as they are now).
    void fillLine(const Dataset &goods, int row);
};

// The finder of promotion schemes ("选择促销方式").
class TfrmSelectCXOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectCXOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

// "选择仓库": the stores that have a shop, ticked by the codes given; "确定" hands back the ticked
// codes and numbers in list order.
class TfrmSelectStoreNClient : public core::TfrmRootDialog {
    Q_OBJECT
public:
    TfrmSelectStoreNClient(QWidget *owner, const QString &codeList);

    QListWidget *dbgSelect = nullptr;
    QPushButton *btOK = nullptr, *btQuit = nullptr;
    bool chosen = false;
    QString codeList, noList;

    void btOKClick();
};

} // namespace tavro::retail
