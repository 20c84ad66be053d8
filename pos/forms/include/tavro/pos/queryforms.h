#pragma once

// The till's read-only queries: its shop's sales with their lines (reprint and export), goods,
// member and stored-value cards, promotion goods, and the stock of the shop's warehouse. Each
// tests one cashier right when it opens and reads the work mode's database (the stock always
// the server's).

#include "tavro/pos/posforms.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QComboBox>
#include <QHBoxLayout>

class QGridLayout;

namespace tavro {
class DataBinder;
class DataGrid;
class TDateInput;
}

namespace tavro::pos {

class TfrmQryBase : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmQryBase(const char *name, const QString &caption, int right, const QString &refusal, QWidget *parent);
    QLabel *lblMode = nullptr;
    QPushButton *btnQuery = nullptr, *btnExport = nullptr;
    DataGrid *dbgMain = nullptr;
    Dataset dtsMain;
    // "查 询": the list again with the filters typed.
    virtual void query() = 0;
    // Asks a file name and writes the grid as a worksheet.
    void exportGrid(DataGrid *grid);

protected:
    void showEvent(QShowEvent *event) override;
    virtual void firstOpen() { query(); }
    QLineEdit *addFilter(const char *name, const QString &caption);
    // A date box of the filter row: never narrower than a whole date.
    QLineEdit *addDateFilter(const char *name, const QString &caption);
    void open(Connection &conn, const QString &sql, const Params &params);
    // " AND column LIKE ?" for a box that is not empty.
    static void like(QString &sql, Params &params, const QString &column, QLineEdit *box);
    // "SELECT * FROM table WHERE 1=1" with the LIKE filter of every box that is not empty.
    static QString filtered(const QString &table, std::initializer_list<std::pair<const char *, QLineEdit *>> boxes, Params &params);
    QHBoxLayout *filters = nullptr;
    class QVBoxLayout *body = nullptr;
    bool refused = false;

private:
    int m_right;
    QString m_refusal;
};

// "前台销售明细表" (right 4).
class TfrmQrySaleDetail : public TfrmQryBase {
    Q_OBJECT
public:
    explicit TfrmQrySaleDetail(QWidget *parent = nullptr);
    QLineEdit *dtBeginDate = nullptr, *dtEndDate = nullptr, *edtOrderNo = nullptr, *edtCashier = nullptr, *edtEmployee = nullptr;
    DataGrid *dbgDetail = nullptr;
    Dataset dtsDetail;
    QPushButton *btnExportDetail = nullptr, *btnPrint = nullptr;
    void query() override;
    void showLines();
    void reprint();

protected:
    void firstOpen() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_opening = false;
};

// "浏览商品资料" (right 7).
class TfrmQryGoods : public TfrmQryBase {
    Q_OBJECT
public:
    explicit TfrmQryGoods(QWidget *parent = nullptr);
    QLineEdit *edtCode = nullptr, *edtBarCode = nullptr, *edtName = nullptr;
    void query() override;
};

// "浏览会员卡/储值卡资料" (right 14).
class TfrmQryCards : public TfrmQryBase {
    Q_OBJECT
public:
    explicit TfrmQryCards(QWidget *parent = nullptr);
    QLineEdit *edtCode = nullptr, *edtHolder = nullptr, *edtPhone = nullptr;
    QPushButton *btnAddCard = nullptr;
    void query() override;
    // "新增会员": the new-card window, connected only.
    void addCard();

protected:
    void firstOpen() override;
};

// "新会员卡/储值卡资料": one new card, written to the account set when saved. The row begins when
// the cashier starts typing.
class TfrmQTAddCards : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTAddCards(QWidget *parent = nullptr);
    ~TfrmQTAddCards() override;
    Dataset dtsBaseInfo;
    bool blnSave = false;
    QLineEdit *suidbCardNo = nullptr, *suidbHoldName = nullptr, *suidbPassword = nullptr, *suidbTelePhone = nullptr,
              *suidbPostNo = nullptr, *suidbAddress = nullptr, *suiDBIDCardNo = nullptr, *suidbSendOperator = nullptr,
              *suidbDiscount = nullptr, *suidbAmount = nullptr;
    QComboBox *suidbCardType = nullptr, *suidbtDiscountType = nullptr, *suidbSex = nullptr, *suiDBIDCardType = nullptr;
    TDateInput *siudbSendDate = nullptr, *suidbBeginDate = nullptr, *suidbBirthDate = nullptr;
    QLabel *lblDiscount = nullptr, *lblAmount = nullptr;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr;
    void save();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void startRow();
    void setChoice(const QString &field, const QString &text);
    void cardTypeChanged();
    void salesTypeChanged();
    void fillCardTypes();
    DataBinder *m_binder = nullptr;
    bool m_filling = false;
};

// "促销商品清单" (right 7).
class TfrmQrySPGoods : public TfrmQryBase {
    Q_OBJECT
public:
    explicit TfrmQrySPGoods(QWidget *parent = nullptr);
    QLineEdit *edtCode = nullptr, *edtBarCode = nullptr, *edtName = nullptr;
    QComboBox *suiCmbSaleType = nullptr;
    void query() override;

private:
    void showColumns();
};

// "库存明细" (right 18): stock and unsettled till sales of the shop's warehouse, on the server.
class TfrmQryCKCurrStore : public TfrmQryBase {
    Q_OBJECT
public:
    explicit TfrmQryCKCurrStore(QWidget *parent = nullptr);
    QLineEdit *edtCode = nullptr, *edtName = nullptr;
    void query() override;
};

} // namespace tavro::pos
