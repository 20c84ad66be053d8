#pragma once

#include "tavro/core/rootform.h"
#include "tavro/core/rootreport.h"
#include "tavro/platform/dataset.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro {
class DataGrid;
}

namespace tavro::retail {

// "OA发送": the operators not chosen on the left, the recipients on the right; sending writes one
// message row per recipient.
class TfrmOASend : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOASend(const core::FormCreateArgs &args = {});

    DataGrid *dbgUsers = nullptr, *dbgReceivers = nullptr;
    Dataset dtsUsers, dtsReceivers;
    QPushButton *btAdd = nullptr, *btAddAll = nullptr, *btRemove = nullptr, *btRemoveAll = nullptr;
    QLineEdit *edtSubject = nullptr;
    QPlainTextEdit *memMsg = nullptr;
    QPushButton *btSend = nullptr, *btQuit = nullptr;

    void btSendClick();

protected:
    void IniForm() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openLists();
};

// "OA信息查询": the messages sent this month, by sender and recipient.
class TfrmQryOAMSG : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryOAMSG(const core::FormCreateArgs &args = {});

protected:
    void FormCreate() override;
};

} // namespace tavro::retail
