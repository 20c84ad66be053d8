#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QFrame>
#include <QString>

class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QGridLayout;
class QHBoxLayout;

namespace tavro {
class TDateInput;
}

namespace tavro::core {

struct FormCreateArgs;

// A closable group of the dashboard: a title bar with a close button over its contents.
class TdxLayoutGroup : public QFrame {
    Q_OBJECT
public:
    TdxLayoutGroup(const QString &name, const QString &caption, QWidget *parent);
    QVBoxLayout *content() const { return m_content; }
    QToolButton *Button0 = nullptr;   // close button

signals:
    void closeClicked();

private:
    QVBoxLayout *m_content = nullptr;
};

// One row of a birthday reminder.
struct BirthdayRow {
    QString cardsCode;
    QString holderName;
    QDate birthDate;
    bool weChat = false;
    int daysAhead = 0;
};
// Members whose next birthday (month and day, counted from today, into next year at the end of
// December; 29 February falls on 28 February in other years) is at most daysAhead days away,
// soonest first.
QList<BirthdayRow> UpcomingBirthdays(const Dataset &cards, const QDate &today, int daysAhead);

// ---- the dashboard "简易桌面": turnover chart, reminders, memos, pending documents, business
// overview and WeChat pictures; a click on a row opens the matching list or report filtered.
class TfrmMainDock : public TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmMainDock(const FormCreateArgs &args);

    // ---- components
    TdxLayoutGroup *dxLayoutGroup2 = nullptr;   // "日营业额曲线图"
    TdxLayoutGroup *dxLayoutGroup3 = nullptr;   // "系统消息"
    TdxLayoutGroup *dxLayoutGroup4 = nullptr;   // "微信平台"
    TdxLayoutGroup *dxLayoutGroup11 = nullptr;  // "中文输入法"
    TDateInput *dtSBeginDate = nullptr, *dtSEndDate = nullptr;
    QPushButton *cxButton4 = nullptr;
    QChartView *dbChartLine = nullptr;
    QLineSeries *LineSeries1 = nullptr;
    TDateInput *dtBeginDate = nullptr, *dtEndDate = nullptr;
    QPushButton *cxButton5 = nullptr;
    QTreeWidget *cxListView2 = nullptr;   // 公告信息
    QTreeWidget *cxListView3 = nullptr;   // 个人备忘录
    QTreeWidget *cxListView9 = nullptr;   // 待审核单据
    QTreeWidget *cxListView5 = nullptr;   // 经营情况
    QLabel *Image1 = nullptr, *Image2 = nullptr;
    QComboBox *suiComboBox1 = nullptr;
    Dataset dtsReport;

    QString strSysMsgSQL;
    QString ChartXvalue;
    QString ChartYvalue;

    // ---- operations
    void cxButton1Click();   // chart "查询"
    void cxButton2Click();   // messages "查询"
    void cxListView2Click();
    void cxListView3Click();
    void cxListView9Click();
    void suiComboBox1Change();
    virtual void BindTurnoverChart();
    virtual void UnbindTurnoverChart();
    void LoadWeChatQrImages();
    void LoadMemos();
    void LoadNoticesAndBirthdays();
    void AddStockAlerts();
    // Rows of the module SQL with "1=1" as its condition; -1 when the module has no SQL yet.
    int CountStockAlert(const QString &moduleNo);
    void LoadPendingDocuments();
    void LoadBusinessOverview();
    void LoadTurnover();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void setUp();
    // "开始时间：" and "   结束时间：" date edits with a "查询" button.
    QHBoxLayout *periodBar(const char *beginName, const char *endName, const char *buttonName, TDateInput *&begin, TDateInput *&end,
                           QPushButton *&button);
    QTreeWidget *makeList(const QString &name, const QString &caption, int columns);
    bool datesValid(TDateInput *a, TDateInput *b) const;
    QDateTime periodBegin() const;
    QDateTime periodEndExclusive() const;
    // The owner of the forms opened from here: the dashboard, so that they close with it.
    QWidget *openSingleFromHere(const QString &className, const FormCreateArgs &given);
};

} // namespace tavro::core
