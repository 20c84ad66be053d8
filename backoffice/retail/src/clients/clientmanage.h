#pragma once

#include "tavro/masterdata/masterforms.h"

#include <QList>

class QAction;
class QMenu;
class QTabWidget;

namespace tavro::retail {

// The arithmetic of a sale chance's goods line when field changed: amounts follow quantity and
// prices, a price follows its amount (not with quantity 0), the difference is ours less theirs.
void SaleChanceLineChange(Dataset &line, const QString &field);

// "客户进程管理": the customers the operator sees, by client type, with their follow-up records
// on eight tabs (the last, the ownership changes, read-only). Record commands act on the active
// tab; the customer list's popup shares or transfers the current customer.
class TfrmClientManage : public masterdata::TfrmMasterList {
    Q_OBJECT
public:
    TfrmClientManage(const masterdata::ListDesc &desc, const core::FormCreateArgs &args);

    QTabWidget *pgcRecords = nullptr;
    QList<DataGrid *> recordGrids;
    QList<Dataset> records;
    QMenu *popRecords = nullptr;
    QAction *NRecordAdd = nullptr, *NRecordEdit = nullptr, *NRecordDelete = nullptr, *NRecordOpen = nullptr;
    QAction *NShareClient = nullptr, *NMoveClient = nullptr;

    // The active tab's records of the current customer, read again.
    void openRecords();
    void recordAdd();
    void recordEdit(int mode);
    void recordDelete();
    void shareClient(bool transfer);
    // A customer is added under a type without subtypes only.
    void bAddExecute() override;

protected:
    void FormShow() override;

private:
    QString currentClientNo() const;
    int m_lastCommandTab = -1;
};

} // namespace tavro::retail
