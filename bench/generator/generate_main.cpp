// Fills a new account set with generated goods, partners and approved purchase orders:
//   tavro_generate --database NAME [--server HOST:PORT --user U --password P] [--data FOLDER]
//                  [--goods N] [--orders N] [--lines N] [--colors N] [--sizes N]
// An empty server is the embedded engine in the data folder (default: the current folder).
//   tavro_generate --demo FILE [--orders N] [--lines N]
// adds approved purchase orders and sales documents on the master data of the account-set backup
// FILE (the demo set), then moves its till days to the end and closes them by the retail day close,
// and writes the backup back.
#include "accountgen.h"
#include "demodates.h"
#include "salesgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/retail/retailclose.h"
#include "tavro/services/numbering.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace tavro;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QList<QCommandLineOption> opts = {
        {QStringLiteral("database"), QStringLiteral("account-set database to create"), QStringLiteral("name")},
        {QStringLiteral("server"), QStringLiteral("PostgreSQL host:port; empty for the embedded engine"), QStringLiteral("server")},
        {QStringLiteral("user"), QStringLiteral("server user"), QStringLiteral("user")},
        {QStringLiteral("password"), QStringLiteral("server password"), QStringLiteral("password")},
        {QStringLiteral("data"), QStringLiteral("folder of the embedded engine's files"), QStringLiteral("folder"), QDir::currentPath()},
        {QStringLiteral("goods"), QStringLiteral("goods"), QStringLiteral("n"), QStringLiteral("200")},
        {QStringLiteral("orders"), QStringLiteral("approved purchase orders"), QStringLiteral("n"), QStringLiteral("20")},
        {QStringLiteral("lines"), QStringLiteral("lines per order"), QStringLiteral("n"), QStringLiteral("10")},
        {QStringLiteral("colors"), QStringLiteral("colours per goods"), QStringLiteral("n"), QStringLiteral("2")},
        {QStringLiteral("sizes"), QStringLiteral("sizes per goods"), QStringLiteral("n"), QStringLiteral("3")},
        {QStringLiteral("demo"), QStringLiteral("account-set backup to add approved orders to"), QStringLiteral("file")},
    };
    p.addOptions(opts);
    p.process(app);
    if (p.isSet(QStringLiteral("demo"))) {
        const QString file = p.value(QStringLiteral("demo"));
        QTemporaryDir folder;
        try {
            db::init();
            Connection c;
            ConnectParams local;
            local.server = QStringLiteral(".");
            local.dataFolder = folder.path();
            c.open(local);
            const QString name = QStringLiteral("yszt");
            db::restoreAccount(c, file, name);
            // What is generated follows the written business over four weeks, each order with
            // what it brought on a day of its own, numbered as the demo's own documents are (the
            // organisation's code, the kind's prefix, four digits).
            const int orderCount = p.value(QStringLiteral("orders")).toInt();
            bench::DateSpreader dates(c, bench::latestDocumentDate(c).date(), 28, 1 + 2 * orderCount);
            const auto nextDay = [&dates] { dates.nextGroup(); };
            const services::BillNumbering numbering{1, 4, c.scalar(QStringLiteral("SELECT OrganCode FROM JBOrgan")).toString().trimmed()};
            documents::Session session = bench::generatorSession(c);
            session.billNumber = [numbering](Connection &on, const QString &billName, bool commit) {
                return services::BillNumberer(on, numbering).next(billName, commit);
            };
            const QStringList orders = bench::generateOrdersOnExistingData(session, orderCount, p.value(QStringLiteral("lines")).toInt(), nextDay);
            // Sales draw on the goods the purchase orders brought in.
            const bench::GeneratedSales sales =
                bench::generateSalesOnExistingData(session, orderCount, p.value(QStringLiteral("lines")).toInt(), nextDay);
            // The shop's till days are the latest business: they end on the last day, and the retail
            // day close takes them into the books then.
            const QDate lastDay = dates.nextGroupDay();
            if (const QDate open = bench::latestOpenTillDay(c); open.isValid())
                db::moveTillDays(c, open.daysTo(lastDay));
            // What the demo leaves to approve was entered in the last days too.
            bench::moveUnapprovedDocuments(c, lastDay.addDays(-2));
            retail::DayCloseOptions close;
            close.numbering = numbering;
            close.checkMan = QStringLiteral("系统管理员");
            close.allowNegative = false;
            const retail::DayCloseResult closed = retail::RunRetailDayClose(c, close);
            // The close keys its groups by numbers of the sales-order and sales-return counters and
            // stores nothing under them: the demo's counters stand at its last stored documents, so
            // the first order a newcomer enters follows on from them.
            for (const QString &bill : {QStringLiteral("XSOrder"), QStringLiteral("XSReOrder")}) {
                const Dataset numbers = c.query(QStringLiteral("SELECT OrderNo FROM %1").arg(bill));
                int last = 0;
                for (int r = 0; r < numbers.rowCount(); ++r)
                    last = qMax(last, numbers.value(r, 0).toString().right(4).toInt());
                c.exec(QStringLiteral("UPDATE JBBill SET OrderNo=? WHERE BillName=?"), Params{last, bill});
            }
            nextDay();
            db::backupAccount(c, name, file);
            c.close();
            std::printf("%d retail day-close deliveries, %lld approved purchase orders, %lld sales orders, %lld deliveries, %lld return-ins, "
                        "%lld sales expenses and %lld customer receipts added to %s\n",
                        closed.deliveries, qlonglong(orders.size()), qlonglong(sales.orders.size()), qlonglong(sales.deliveries.size()),
                        qlonglong(sales.returnIns.size()), qlonglong(sales.expenses.size()), qlonglong(sales.receipts.size()), qPrintable(file));
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
        return 0;
    }
    if (p.value(QStringLiteral("database")).isEmpty()) {
        std::fprintf(stderr, "--database is required\n");
        return 2;
    }
    ConnectParams cp;
    cp.server = p.value(QStringLiteral("server"));
    cp.user = p.value(QStringLiteral("user"));
    cp.password = p.value(QStringLiteral("password"));
    cp.dataFolder = p.value(QStringLiteral("data"));
    bench::GenerationSize size;
    size.goods = p.value(QStringLiteral("goods")).toInt();
    size.orders = p.value(QStringLiteral("orders")).toInt();
    size.linesPerOrder = p.value(QStringLiteral("lines")).toInt();
    size.colors = p.value(QStringLiteral("colors")).toInt();
    size.sizes = p.value(QStringLiteral("sizes")).toInt();
    try {
        db::init();
        Connection c;
        c.open(cp);
        db::createAccountDatabase(c, p.value(QStringLiteral("database")));
        bench::generateAccountSet(bench::generatorSession(c), size);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
