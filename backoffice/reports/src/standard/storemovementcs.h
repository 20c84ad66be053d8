#pragma once

#include "standard/standardreport.h"

class QAbstractButton;
class QLineEdit;

namespace tavro::reports {

// The warehouses' receipts and issues of a period per goods, colour and size: an own query whose
// parameters are the period, the typed goods, colour and size texts, and the goods type and the
// warehouse picked with the "......." buttons beside their read-only boxes.
class TfrmQryCKCSStoreList : public TfrmStandardReport {
    Q_OBJECT
public:
    TfrmQryCKCSStoreList(const core::FormCreateArgs &args, const StandardReportSettings &settings);

    QString strStoreNo;    // the picked warehouse's key
    QString strTypeCode;   // the picked goods type's path code (AutoCode)

    QLineEdit *edtGoodsType = nullptr;
    QAbstractButton *btnGoodsType = nullptr;
    QLineEdit *edtStore = nullptr;
    QAbstractButton *btnStore = nullptr;

    // A picked node fills the box with its name and strTypeCode; none clears both.
    void btnGoodsTypeClick();
    // A picked warehouse fills the box with its name and strStoreNo; none clears both.
    void btnStoreClick();

protected:
    NamedParams QueryParams() const override;

private:
    QAbstractButton *addPickButton(QLineEdit *box, const QString &name);
};

} // namespace tavro::reports
