#pragma once

// The WeChat windows against a central service database of the test's own (a second database of
// the test's engine), named by a central-parameter file the test serves over HTTP.
#include "centralwebsite.h"
#include "linksfixture.h"

#include "tavro/core/config.h"
#include "tavro/core/loginstate.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace tavro::linkstest {

class WeChatTest : public LinksWindowTest {
protected:
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        if (IsSkipped())
            return;
        nameCentralSite(core::ini::CentralSiteBKey, site.url());
        core::WriteServerSettings({QStringLiteral("srv1"), QStringLiteral("sa"), QStringLiteral("adm'pw")}, iniPath);
        core::Login().ServerName = QStringLiteral("srv1");
        core::Login().CurrentDBName = dbName;
        Connection &c = otherDatabase(true);
        centralDb = c.currentDatabase();
        // The outside service's tables, in its own database, with the columns the back office
        // writes there; the system ships no schema for that service. The account set's tables of
        // the same names are not its shape: the service's keyword rows have no WXAutoNo, its dates
        // are text, and its WXSysSet holds each account set's connection (made from the shipped
        // schema, the central writes fail on both engines).
        c.execBatch(QStringLiteral(
            "CREATE TABLE WXSysSet (WXNo VARCHAR(50), ClientServer VARCHAR(100), ClientDBName VARCHAR(100), ClientSAPSW VARCHAR(100), "
            "QryK INTEGER, QryS INTEGER, QryVIP INTEGER);"
            "CREATE TABLE WXAutoReplay (WXNo VARCHAR(50), MsgID VARCHAR(20), ReciveCode VARCHAR(100));"
            "CREATE TABLE WXMsgData (WXNo VARCHAR(50), MsgID VARCHAR(20), MsgType INTEGER, MTetx VARCHAR(500), MUrl VARCHAR(200), "
            "Tittle VARCHAR(100), URL VARCHAR(200), Subscribe INTEGER);"
            "CREATE TABLE WXNews (NewsNO VARCHAR(20), MsgID VARCHAR(20), WXNo VARCHAR(50), Tittle VARCHAR(100), URL VARCHAR(200), "
            "Description VARCHAR(500), PicUrl VARCHAR(200));"
            "CREATE TABLE QTVoucherSet (WXNo VARCHAR(50), BeginCode VARCHAR(50), Amount DOUBLE PRECISION, EndDate VARCHAR(20), MsgID VARCHAR(20));"
            "CREATE TABLE QTWXVipSet (WXNo VARCHAR(50), CardType VARCHAR(50), SalesType VARCHAR(20), BeginDate VARCHAR(20), "
            "Discount DOUBLE PRECISION, MsgID VARCHAR(20));"
            "INSERT INTO WXSysSet (WXNo, ClientServer) VALUES ('gh_other', 'elsewhere')"));
        central = &c;
        serve(false, false);
    }

    // The central file: the directory on the first host, the second host, or neither.
    void serve(bool firstDead, bool secondDead)
    {
        const ConnectParams p = tavro::test::paramsFor(engine());
        const QString good = p.server.isEmpty() ? QStringLiteral(".") : p.server;
        const QString dead = QStringLiteral("127.0.0.1:1");
        site.body = QStringLiteral("<config><ip>%1</ip><ip2>%2</ip2><dbname>%3</dbname><sa>%4</sa><password>%5</password></config>")
                        .arg(firstDead ? dead : good, secondDead ? dead : good, centralDb, p.user.toHtmlEscaped(), p.password.toHtmlEscaped())
                        .toUtf8();
    }

    // Opens the settings through the menu, sets the public ID, ticks the second host when asked,
    // and presses "确定".
    void saveSettings(const QString &wxNo, bool secondHost)
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("suidbWXNo"))->setText(wxNo);
            form->findChild<QCheckBox *>(QStringLiteral("suiDBUse2"))->setChecked(secondHost);
            form->findChild<QCheckBox *>(QStringLiteral("suiDBQryK"))->setChecked(true);
            form->findChild<QPushButton *>(QStringLiteral("suibtSave"))->click();
            if (form->isVisible())
                form->findChild<QPushButton *>(QStringLiteral("suibtCancel"))->click();
            return 0;
        });
        ASSERT_TRUE(menu->click(QStringLiteral("N159")));
        coretest::pumpEvents();
    }

    QString centralDb;
    Connection *central = nullptr;
    coretest::CentralWebSite site;
};

} // namespace tavro::linkstest
