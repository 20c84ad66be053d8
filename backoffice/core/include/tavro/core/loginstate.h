#pragma once

#include <QString>

namespace tavro::core {

// The running program's state: configuration, open account set and its options, the logged-in
// operator and organisation settings. What one form hands another travels in FormCreateArgs.
// Written on the main thread only.
struct LoginState {
    // configuration and connection
    QString ConfigIniPath;
    QString ServerName;
    QString HostedDBName;
    bool WindowsXPFlag = false;
    QString ImeName;

    // account set
    int CurrentAccountNo = 0;
    QString CurrentAccountName;
    QString CurrentDBName;
    QString AccountDataPath;
    int AccStorageCountType = 0;
    int AccGetBillType = 0;       // 0 daily numbers, 1 sequential, 2 typed by the user
    int AccOrderNoLength = 0;
    bool AccMinusStorage = false;
    bool AccUnderCostSale = false;
    bool AccPrintPreview = false;
    bool AccUseOA = false;
    bool AccDayAlarm = false;
    int AccAlarmBeforeDay = 0;
    bool AccHideColorSizeGroups = false;
    int AccSGetPriceType = 0;
    int AccBuyPriceType = 0;
    bool AccPosFlag = false;
    QString OrganCode;

    // defaults of the document forms (ini section "Select")
    QString DefaultStoreNo;
    QString DefaultClientNo;
    QString DefaultSupplierNo;
    QString DefaultRePayTypeNo;

    // operator
    QString CurrentUserNo;
    QString CurrentUserCode;
    QString CurrentUserName;
    QString UserClientWhere;

    // organisation settings
    int OrganFirstLen = 0;
    int OrganLastLen = 0;
    int OrganPinyinFlag = 0;

    // WeChat settings
    QString WeChatPublicId;
    QString WeChatClientServer;
    QString WeChatClientSAPSW;
    bool UseSecondCentralServer = false;

    // web-shop synchronisation
    int AutoGoodsSyncOn = 0;
    int AutoOrderSyncOn = 0;
    int AutoGoodsSyncHours = 0;
    int AutoOrderSyncHours = 0;
    int B2CGoodsDownDue = 0;
    int B2COrderDownDue = 0;
    bool B2CSyncBusy = false;
    int SilentRunMode = 0;
};

// The one instance of the program.
LoginState &Login();

// Display label of an edition (1..8, 12, 16); other numbers leave label unchanged.
void GetEditionName(int edition, QString &label);

} // namespace tavro::core
