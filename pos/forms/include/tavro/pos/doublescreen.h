#pragma once

// The second screen facing the customer: a title, a scrolling sub-title and the running figures
// of the sale (quantity, amount, tendered, change), polled from the current-sale values. Its
// settings live in QTSet.ini [doublescreen].

#include "tavro/pos/posforms.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>

namespace tavro::pos {

class TfrmDoubelScreen : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmDoubelScreen(QWidget *parent = nullptr);
    QWidget *PanleTop = nullptr, *PanleMain = nullptr, *Panel3 = nullptr, *pnlWXPay = nullptr;
    QLabel *lblPayOrderNo = nullptr, *lblPayGoods = nullptr, *lblPayAmount = nullptr, *lblPayPage = nullptr;
    QLabel *LabelTop2 = nullptr, *Label2 = nullptr;
    QLabel *lblQty = nullptr, *lblAmount = nullptr, *lblReceived = nullptr, *lblChange = nullptr;
    QLineEdit *edtTop = nullptr, *edtAcc = nullptr;
    QRadioButton *rbShowType[3] = {};
    QCheckBox *chkTopPic = nullptr, *chkMainPic = nullptr, *chkTopScroll = nullptr;
    QPushButton *btnScreen = nullptr, *btnMainPic = nullptr, *btnTopPic = nullptr, *btnSave = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;

    void LoadScreenSettings();
    void SaveScreenSettings();
    // "双屏显示": onto the last of the monitors given; false (after the hint) with only one.
    bool moveToLastScreen(const QList<QRect> &monitors);
    int showType() const;
    void tick1();
    void tick2();

private:
    void loadPicture(QWidget *panel, const QString &file);
};

} // namespace tavro::pos
