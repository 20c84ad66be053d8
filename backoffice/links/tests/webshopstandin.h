#pragma once

// The stand-in web shop on the private MariaDB server (TAVRO_TEST_MYSQL, with _USER and
// _PASSWORD): the tests' and the benchmarks' own shop databases, made from webshop_standin.sql.
#include "tavro/links/webshop.h"
#include "tavro/test/programfolder.h"

#include <QFile>
#include <QStringList>
#include <QUuid>

namespace tavro::linkstest {

using links::WebShopConnection;
using links::WebShopParams;

// The private MariaDB server of the tests (server empty when none is named).
inline WebShopParams mariaDbFromEnvironment()
{
    WebShopParams p;
    const QString address = qEnvironmentVariable("TAVRO_TEST_MYSQL");
    p.server = address.section(QLatin1Char(':'), 0, 0);
    p.port = address.section(QLatin1Char(':'), 1, 1).toInt();
    p.user = qEnvironmentVariable("TAVRO_TEST_MYSQL_USER");
    p.password = qEnvironmentVariable("TAVRO_TEST_MYSQL_PASSWORD");
    return p;
}

// Statements of the stand-in shop's script.
inline QStringList standInStatements()
{
    QFile f(tavro::test::besideProgram(TAVRO_WEBSHOP_STANDIN));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &part : QString::fromUtf8(f.readAll()).split(QStringLiteral("\n-- @@\n"))) {
        QStringList lines;
        for (const QString &line : part.split(QLatin1Char('\n')))
            if (!line.startsWith(QStringLiteral("--")))
                lines << line;
        const QString sql = lines.join(QLatin1Char('\n')).trimmed();
        if (!sql.isEmpty())
            out << sql;
    }
    return out;
}

// A fresh shop database on the server, dropped again by dropShop.
inline QString createShop(const WebShopParams &server, const QString &prefix = QStringLiteral("shop_"))
{
    WebShopConnection admin;
    admin.open(server);
    const QString name = prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
    admin.exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(name));
    WebShopParams p = server;
    p.database = name;
    WebShopConnection shop;
    shop.open(p);
    for (const QString &sql : standInStatements())
        shop.exec(sql);
    return name;
}

inline void dropShop(const WebShopParams &server, const QString &name)
{
    WebShopConnection admin;
    if (admin.tryOpen(server))
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
}

} // namespace tavro::linkstest
