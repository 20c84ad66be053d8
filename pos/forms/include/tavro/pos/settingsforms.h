/*
 * Declares two till dialogs, one for device and receipt options and one for function keys, whose
 * controls are public pointers that start null. Both dialogs override showEvent. The key dialog
 * also filters events and keeps a capture flag, so a key press can be taken as data for the
 * current row.
 */
#pragma once

// The till's own settings: devices and receipt options in QTSet.ini ("参数设置"), and the
// shop's function keys ("自定义按键").

#include "tavro/pos/posforms.h"
#include "tavro/platform/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace tavro {
// A forward declaration suffices because this header holds just a pointer to the grid; code that
// works with dbgKeys must include the grid's own header.
class DataGrid;
}

namespace tavro::pos {

class TfrmQTSystemSet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTSystemSet(QWidget *parent = nullptr);
    QCheckBox *suiChkPrinter = nullptr, *suiChkScreen = nullptr, *suiChkCashBox = nullptr;
    QComboBox *suiCmbPrintPort = nullptr, *suiCmbPrintType = nullptr, *suiCmbPageType = nullptr, *suiCmbScreenType = nullptr,
              *suiCmbScreenPort = nullptr, *suiCmbBoxPort = nullptr, *suiCmbBoxCommand = nullptr, *suidbPrintContent = nullptr,
              *suirdbWXBarShow = nullptr;
    QLineEdit *suidbHeader = nullptr, *suidbHeaderExplain = nullptr, *suidbFooter = nullptr, *suidbFooterExplain = nullptr;
    QCheckBox *suidbPrintDiscount = nullptr, *suidbPrintVIPCards = nullptr, *suidbPrintOrderNo = nullptr, *suidbPrintDiscAmount = nullptr,
              *suidbPrintPosEmployee = nullptr;
    QPushButton *btnOK = nullptr, *btnTestScreen = nullptr, *btnTestBox = nullptr, *btnKeys = nullptr;

    void SaveTillSettings();
    void testScreen();
    void testCashBox();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void fillCommands();
    void enableDevices();
};

// The key text of a key event: "Ctrl+Shift+F5", "Alt+!", "a".
QString ShortcutToText(Qt::KeyboardModifiers modifiers, int key, bool shiftedKeyText = false);

class TfrmFunKeySet : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmFunKeySet(QWidget *parent = nullptr);
    DataGrid *dbgKeys = nullptr;
    // Held by value, so the rows live exactly as long as the dialog.
    Dataset dtsKeys;
    QPushButton *btnDefault = nullptr, *btnSave = nullptr;
    QLabel *lblHint = nullptr;
    void restoreDefaults();
    void save();

protected:
    void showEvent(QShowEvent *event) override;
    // Qt calls this for objects on which the dialog was installed as a filter; returning true
    // keeps the event from the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCapturing(bool on);
    bool m_capturing = false;   // the current row takes the next key pressed
};

} // namespace tavro::pos
