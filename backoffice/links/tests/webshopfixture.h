/*
 * Builds, for each test, a chain of data leading to a throwaway shop database: the ini file names
 * the central site, the site's answer names a directory database, and the B2CUser row there names
 * the shop. SetUp makes the links from the far end, since each one needs the name of the next, and
 * seeds the account set last. TearDown checks the books, then takes the shop and the login state
 * down before the base fixture goes. Tests add goods and compare row counts on the two sides.
 */
#pragma once

// An account set on the engine under test, a web shop of its own on the private MariaDB server
// (TAVRO_TEST_MYSQL, started by scripts/test.sh through scripts/mariadb-server.sh), and the
// central-parameter site and central service database that name the shop.
#include "centralwebsite.h"
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "tavro/core/config.h"
#include "tavro/core/loginstate.h"
#include "tavro/links/webshop.h"
#include "tavro/platform/inifile.h"
#include "tavro/test/booksbalance.h"
#include "webshopstandin.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

namespace tavro::linkstest {

using coretest::CentralWebSite;
using links::WebShopConnection;
using links::WebShopParams;

// Base must supply db(), engine() and otherDatabase(). They are called through this-> because
// names from a dependent base are not found otherwise.
template <class Base> class WebShopTestOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // A skip raised in the base only returns from the base's own SetUp, so it has to be tested
        // again here.
        if (this->IsSkipped())
            return;
        server = mariaDbFromEnvironment();
        if (server.server.isEmpty()) {
            // Under CI a missing server fails the test, so a run cannot pass by skipping every
            // case. TearDown still runs afterwards, with shopDb empty.
            if (!qEnvironmentVariable("CI").isEmpty())
                FAIL() << "no MariaDB server named in TAVRO_TEST_MYSQL (the test command starts one)";
            GTEST_SKIP() << "no MariaDB server named in TAVRO_TEST_MYSQL: run scripts/test.sh, or "
                            "eval \"$(scripts/mariadb-server.sh start DIR PORT)\"";
        }
        // The name is "shop_" plus 12 random hex digits, 17 characters, so runs sharing a server
        // do not collide.
        shopDb = createShop(server);
        // server itself keeps no database name, because dropShop connects with it to drop the
        // shop.
        shopParams = server;
        shopParams.database = shopDb;
        shop.open(shopParams);

        iniPath = tavro::test::scratchFolder() + QStringLiteral("/ConfigServer.ini");
        // Settings left by an earlier test must go before the file is opened for writing.
        QFile::remove(iniPath);
        core::Login().ConfigIniPath = iniPath;
        IniFile ini(iniPath);
        // Both site keys get the same address, so either one leads to this test's answer.
        ini.WriteString(core::ini::CentralSection, core::ini::CentralSiteAKey, site.url());
        ini.WriteString(core::ini::CentralSection, core::ini::CentralSiteBKey, site.url());
        ini.WriteInteger(core::ini::CentralSection, core::ini::CentralTimeoutKey, coretest::kCentralAnswerMs);

        Connection &dir = this->otherDatabase(true);
        directoryDb = dir.currentDatabase();
        dir.exec(QStringLiteral("CREATE TABLE B2CUser (B2CAccountName VARCHAR(60), B2CAccountPSW VARCHAR(60), MySQLDBName VARCHAR(60))"));
        // The quote in the password breaks any SQL that pastes it in unescaped.
        dir.exec(QStringLiteral("INSERT INTO B2CUser VALUES (?, ?, ?)"), {QStringLiteral("shop1"), QStringLiteral("pw'1"), shopDb});
        // Must follow the directoryDb assignment, which goes into the answer's dbname.
        serveCentral(server.port);

        seedAccountSet();
    }

    // Every case ends with the books-balance check: a download takes deliveries out of stock.
    void TearDown() override
    {
        // The account set may not be open when SetUp stopped early, and the check needs it before
        // the base closes it.
        if (!this->IsSkipped() && this->db().isOpen())
            EXPECT_BOOKS_BALANCE(this->db());
        shop.close();
        links::B2CMYSQLConnection().close();
        if (!shopDb.isEmpty())
            dropShop(server, shopDb);
        // The login state outlives the test, so the ini path set in SetUp would otherwise leak
        // into the next one.
        core::Login() = core::LoginState();
        Base::TearDown();
    }

    // The central file names the directory database and the shop server at port.
    void serveCentral(int mysqlPort)
    {
        const ConnectParams p = tavro::test::paramsFor(this->engine());
        const QString dirServer = p.server.isEmpty() ? QStringLiteral(".") : p.server;
        // mysqldbname is deliberately not the shop: its real name stands only in the B2CUser row.
        // The multi-argument arg takes strings only, so the port fills the remaining %8 in a
        // second call.
        site.body = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><ip>%1</ip><ip2>127.0.0.1:1</ip2>"
                                   "<dbname>%2</dbname><sa>%3</sa><password>%4</password><mysqlip>%5</mysqlip>"
                                   "<mysqldbname>nothing</mysqldbname><mysqlsa>%6</mysqlsa><mysqlpsw>%7</mysqlpsw>"
                                   "<mysqlport>%8</mysqlport></config>")
                        .arg(dirServer.toHtmlEscaped(), directoryDb, p.user.toHtmlEscaped(), p.password.toHtmlEscaped(),
                             server.server, server.user.toHtmlEscaped(), server.password.toHtmlEscaped())
                        .arg(mysqlPort)
                        .toUtf8();
    }

    // Colours red/blue, sizes S/M/L, a type tree and two brands, the shop's store.
    void seedAccountSet()
    {
        // Numbers start at 002 for colours, sizes and groups because 001 is the generic one. Goods
        // with both groups 002 have 3 colours x 2 sizes = 6 variants.
        const char *statements[] = {
            "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('002','01','红'),('003','02','蓝'),('004','03','黑')",
            "INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('002','三色')",
            "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('002','002'),('002','003'),('002','004')",
            "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('002','S','S'),('003','M','M')",
            "INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('002','两码')",
            "INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('002','002'),('002','003')",
            "INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeName, ParentNo) VALUES ('001','服装','0'),('002','上衣','001')",
            "INSERT INTO JBBrand (BrandNo, BrandCode, BrandName, Memo, Url) VALUES ('001','B1','海','说明','http://a'),('002','B2','山',NULL,NULL)",
            "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('W01','W01','网店仓')",
            "INSERT INTO B2CSysSet (B2CAccountNo, StoreNo) VALUES ('shop1','W01')",
        };
        for (const char *s : statements)
            this->db().exec(QString::fromUtf8(s));
    }

    // A goods item with colour group cg and size group sg, changed at downLogNo.
    void addGoods(const QString &no, const QString &code, const QString &cg, const QString &sg, int downLogNo, double price = 99)
    {
        // Type 002 and brand 001 come from seedAccountSet. Pass '001' as cg or sg for goods
        // without colours or sizes. One price fills both the reference and the net shop price,
        // while cost stays 40.
        this->db().exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, BrandNo, CGroupNo, SGroupNo, "
                                 "SRefPrice, NetShopPrice, CostPrice, DownLogNo) VALUES (?,?,?,'002','001',?,?,?,?,40,?)"),
                  {no, code, QStringLiteral("商品") + code, cg, sg, price, price, downLogNo});
    }

    int shopCount(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        // Table and condition are pasted in as SQL text, so values inside them must already be
        // quoted.
        return shop.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where)).value(0, QStringLiteral("n")).toInt();
    }
    qint64 mark(const QString &table)
    {
        return shop.query(QStringLiteral("SELECT DownLogNo FROM downlog WHERE DownTable=?"), {table}).value(0, 0).toLongLong();
    }
    int accountCount(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return this->db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    WebShopParams server;
    WebShopParams shopParams;
    // Empty until createShop returns, which tells TearDown there is nothing to drop.
    QString shopDb;
    // The test's own connection, separate from the shared B2CMYSQLConnection; both are closed
    // before the database is dropped.
    WebShopConnection shop;
    QString iniPath;
    QString directoryDb;
    CentralWebSite site;
};

using WebShopTest = WebShopTestOn<coretest::SessionTest>;

} // namespace tavro::linkstest
