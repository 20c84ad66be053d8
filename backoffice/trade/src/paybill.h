#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// What the supplier payment and the customer receipt windows differ in: their partner, captions
// and texts, and the dialog that offers the partner's open documents.
struct PaySide {
    QString caption;                     // "进货付款单"
    const char *partnerEdit = nullptr;             // "suidbSupplierName"
    const char *partnerButton = nullptr;           // "btSelectSupplier"
    QString partnerLabel;                // "供应商"
    QString partnerNameField;            // "SupplierName"
    QString partnerField;                // "SupplierNo"
    int partnerTag = 0;                  // the header chooser: 1 supplier, 2 client
    QStringList payTypes;                // PayType 1..5
    QString payTypeLabel, amountLabel;   // "付款类型", "付款金额"
    QString pickCaption;                 // "选 单"
    QString autoCaption;                 // "自动付款"
    QString amountMissing;               // "请输入付款金额"
    QString partnerMissing;              // "请选择供应商！"
    QString dialogClass;                 // "TfrmSelectPayDetail"
    // Picking while the lines cannot be edited: an error box with this text (empty: nothing said).
    QString notEditing;
    // Picking under a pay type without documents (4, 5): a hint with this text (empty: nothing said).
    QString nonPickable;
};

// The window of the supplier payment and the customer receipt: a pay type with its effects on
// the header and the lines, the partner's open documents picked in a dialog (each once), the
// amount spread over them in their order, and the engine's one payment life behind it.
class TfrmPayBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmPayBill(const core::FormCreateArgs &args, const PaySide &side);

    QLineEdit *suidbPartner = nullptr;        // named by the side
    QPushButton *btSelectPartner = nullptr;
    QComboBox *suicmbPayType = nullptr;
    QLineEdit *suidbRePayType = nullptr;
    QPushButton *btSelectRePay = nullptr;
    QLineEdit *suidbAmount = nullptr;
    QPushButton *spbtAutoPay = nullptr;       // "自动付款" / "自动收款"
    QLineEdit *suidbDepartmentName = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbEmployeeName = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QPlainTextEdit *dbMemo = nullptr;
    QAction *btBB = nullptr;                  // "选 单" / "选  单"

    // Payment lines have no quantity or price; only the settled amounts are kept in step.
    void BindLineFieldEvents() override {}
    void suicmbPayTypeChange();
    // Adds the open documents chosen in the dialog as lines.
    void btBBClick();
    // Spreads the amount over the lines in their order.
    void spbtAutoPayClick();
    void SaveOrderData(int flag, QString &errorText) override;

protected:
    void dtsMainAfterOpen() override;
    void bAddExecute() override;
    void PrepareSave() override;
    // A line's settled amount typed: the header amount follows the lines (FollowLines).
    void CollateFieldChange(const QString &field) override;
    // A pay type just chosen, before its effects on the account and the lines; false stops them.
    virtual bool PayTypeChosen(int type) { (void)type; return true; }
    // Asked once the document has passed its checks; false keeps it unsaved with errorText.
    virtual bool ConfirmSave(QString &errorText) { (void)errorText; return true; }
    // Another partner chosen: the documents picked for the one before go, they are not his.
    void ChooserDone(int tag) override;
    int PayType() const;
    const PaySide &Side() const { return m_side; }

private:
    void ClearLines();
    // The header amount is the lines' total as they are picked and changed, unless the operator
    // typed an amount of his own (the automatic allocation then spreads it over the lines).
    bool AmountFollowsLines() const;
    void FollowLines();
    PaySide m_side;
    QVariant m_followedAmount;   // the amount FollowLines wrote last; null: none yet
    QString m_linesPartner;      // the partner whose documents the lines hold
};

// The dialog of a partner's open documents (approved, not reversed, something left to settle),
// several chosen at once: the picker base's date range, number fragment, advanced query, export,
// column layout and settings, and row numbers. The caller names the partner and the dataset
// that receives the chosen documents as payment lines.
class TfrmSelectOpenDetail : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    TfrmSelectOpenDetail(QWidget *parent, const char *name, const QString &caption, const QString &moduleSql, const QString &partnerField,
                         const QString &partnerCaption, const QString &queryCaption, const QString &columnsCaption);

    QString PartnerNo;
    Dataset *dtsReturn = nullptr;
    // Says why the list is empty: no open document of the partner between the dates.
    QLabel *lblNoOpen = nullptr;

    // The rows chosen: the selected ones, else the current one.
    QList<int> ChosenRows() const;
    // Appends the chosen documents to dtsReturn, each with its open remainder to settle, and closes.
    void btSelectClick() override;

protected:
    void FormCreate() override;
    void IniForm() override;
    void dtsMainAfterOpen() override;

private:
    QString m_moduleSql, m_partnerField, m_partnerCaption;
};

// The open-payables dialog of the supplier payment ("付款选择进货单").
class TfrmSelectPayDetail : public TfrmSelectOpenDetail {
    Q_OBJECT
public:
    explicit TfrmSelectPayDetail(QWidget *parent = nullptr);
};

// The open-receivables dialog of the customer receipt ("收款选择销售单").
class TfrmSelectReciveDetail : public TfrmSelectOpenDetail {
    Q_OBJECT
public:
    explicit TfrmSelectReciveDetail(QWidget *parent = nullptr);
};

} // namespace tavro::trade
