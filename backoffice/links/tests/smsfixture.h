#pragma once

// The SMS gateway's database as a separate database of the test's server, named by a central
// parameter file served by the test; broadcasts written straight into the account set.
#include "centralwebsite.h"
#include "linksfixture.h"

#include "tavro/links/sms.h"

namespace tavro::linkstest {

class SmsTest : public LinksWindowTest {
protected:
    void SetUp() override
    {
        LinksWindowTest::SetUp();
        if (IsSkipped())
            return;
        nameCentralSite(core::ini::CentralSiteAKey, site.url());
        Connection &gateway = otherDatabase(true);
        smsDb = gateway.currentDatabase();
        gateway.execBatch(QStringLiteral(
            "CREATE TABLE SMUser (UserName VARCHAR(50), Psw VARCHAR(50), Amount DOUBLE PRECISION, Price DOUBLE PRECISION, Quantity DOUBLE PRECISION);"
            "CREATE TABLE SMSent (Id INTEGER, UserName VARCHAR(50), SendPhone VARCHAR(20), MSG VARCHAR(200), DingShi INTEGER, Status INTEGER, "
            "SendTime VARCHAR(30), OrderNo VARCHAR(20), SerailNo INTEGER, memo VARCHAR(200));"
            "INSERT INTO SMUser VALUES ('shop', 'p''w', 10, 0.1, 100)"));
        sms = &gateway;
        serve(false);
    }

    void serve(bool dead)
    {
        const ConnectParams p = tavro::test::paramsFor(engine());
        const QString server = dead ? QStringLiteral("127.0.0.1:1") : (p.server.isEmpty() ? QStringLiteral(".") : p.server);
        site.body = QStringLiteral("<config><ip>%1</ip><dbname>%2</dbname><sa>%3</sa><password>%4</password></config>")
                        .arg(server, smsDb, p.user.toHtmlEscaped(), p.password.toHtmlEscaped())
                        .toUtf8();
    }

    // A broadcast of text to the numbers (an empty number: a line that is not sent).
    void addBroadcast(const QString &no, const QString &text, const QStringList &phones)
    {
        db().exec(QStringLiteral("INSERT INTO SMOrder (OrderNo, OrderDate, TypeNo, Memo) VALUES (?, GetDate(), '即时发送', ?)"), {no, text});
        for (int i = 0; i < phones.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO SMOrderMember (OrderNo, SerialNo, HolderName, Telephone) VALUES (?, ?, ?, ?)"),
                      {no, i + 1, QStringLiteral("收信人%1").arg(i + 1), phones.at(i)});
    }

    int queued(const QString &where = QStringLiteral("1=1")) { return count(*sms, QStringLiteral("SMSent WHERE ") + where); }
    int checkFlag(const QString &no) { return db().scalar(QStringLiteral("SELECT CheckFlag FROM SMOrder WHERE OrderNo=?"), {no}).toInt(); }

    QString smsDb;
    Connection *sms = nullptr;
    coretest::CentralWebSite site;
};

} // namespace tavro::linkstest
