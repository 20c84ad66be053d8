#pragma once

// The SMS broadcast window, its recipient picker and its two reports.

#include "tavro/core/rootreport.h"
#include "tavro/core/select.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documents/document.h"
#include "tavro/platform/connection.h"

#include <QList>
#include <QPair>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace tavro {
class EllipsisDelegate;
class TDateInput;
}

namespace tavro::links {

// "通讯记录": members, employees, clients and suppliers with their mobile numbers, by the type
// tree of clients, suppliers or departments, by code or name, by birthday and by category; several
// rows may be chosen.
class TfrmSelectMsg : public core::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectMsg(const core::FormCreateArgs &args = {});

    QComboBox *cmbTreeType = nullptr;     // "客户类别", "供应商类别", "部门"
    QCheckBox *chkBirthday = nullptr;     // "按生日"
    TDateInput *dtBirthFrom = nullptr;    // "开始"
    TDateInput *dtBirthTo = nullptr;      // "结束"
    QCheckBox *chkMember = nullptr, *chkEmployee = nullptr, *chkClient = nullptr, *chkSupplier = nullptr;

    // The chosen recipients (CardNo, TypeCode), in grid order; filled by "选择".
    QList<QPair<QString, int>> Chosen;

    void LoadTypeTree();
    void TreeClick(QTreeWidgetItem *node);
    void QueryClick();
    void SelectClick();

protected:
    void IniForm() override;
    bool FormKeyDown(QKeyEvent *event) override;
};

// "短信群发": the broadcast document. The header holds the text, the send mode and the schedule;
// the lines are the recipients, picked through "通讯记录". Approving queues the parts with the
// SMS gateway in the same step as the stamp.
class TfrmSendMsg1 : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmSendMsg1(const core::FormCreateArgs &args);
    ~TfrmSendMsg1() override;

    QComboBox *cmbTypeNo = nullptr;        // "发送方式"
    TDateInput *dtTimingDate = nullptr;    // "日期"
    QTimeEdit *tmTimingDate = nullptr;     // "时间"
    QRadioButton *rbFixDate = nullptr;     // "指定日期"
    QRadioButton *rbBirthday = nullptr;    // "按生日"
    QSpinBox *spnHeadDay = nullptr;        // between "生日前" and "天"
    QPlainTextEdit *memMemo = nullptr;     // "发送内容"
    QCheckBox *chkNoIrregular = nullptr;   // "号码不规范不发送"

    QString strSmsUser, strSmsSign;

    // One chosen recipient (its V_Msg key and category) into the current line, with its send time;
    // then the next line. Nothing when the view has no such recipient.
    void AddRecipient(const QString &cardNo, int typeCode);
    // The "..." of a line's code: the picker, searching for the line's code.
    void CardsCodeButtonClick(const QModelIndex &cell);
    void TypeNoChange();
    // "导入": the recipients replaced by the rows with a mobile number of an Excel workbook's first
    // sheet (columns 编号, 收信人, 发送日期, 手机号码, 生日).
    void ImportRecipients();

    void bAddExecute() override;
    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
    void ApproveOrder(Dataset &header, Dataset &lines, QString &errorText) override;
    void SetsuiToolar(int intType) override;
    // The document query is not offered.
    void bQueryExecute() override {}

protected:
    void FormCreate() override;
    void FormShow() override;
    void dtsMainAfterOpen() override;
    // Irregular numbers dropped when asked, then every recipient without a send time gets one.
    void PrepareSave() override;
    void BindLineFieldEvents() override {}

private:
    bool scheduled() const;
    bool byBirthday() const;
    QDateTime sendTimeFor(const QVariant &birthday, bool forSave) const;

    Connection m_sms;
    EllipsisDelegate *m_codeButton = nullptr;
};

// "未发送" and "已发送": the recipients of the broadcasts not yet approved, or approved and queued;
// a row opens its broadcast.
class TfrmQrySmsBroadcast : public core::TfrmRootReport {
    Q_OBJECT
public:
    TfrmQrySmsBroadcast(const core::FormCreateArgs &args, bool sent);
    void OpenDrillDown(int viewType) override;
};

void RegisterSmsOrderForms(core::FormRegistry &registry);

} // namespace tavro::links
