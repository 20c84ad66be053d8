// A second workstation for the concurrency tests on the embedded engine: approves or un-approves
// purchase orders of one account set, one after another, in a process of its own.
//   tavro_documents_test_child <dataFolder> <database> approve|unapprove <orderNo>...
// Prints "error: <text>" for each refusal and exits with their number.
#include "tavro/database/accountdb.h"
#include "tavro/documents/document.h"
#include "tavro/documents/session.h"
#include "tavro/test/forkedchild.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tavro;

namespace {

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 100;
    db::init();
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.dataFolder = a.at(1);
    p.database = a.at(2);
    Connection c;
    try {
        c.open(p);
    } catch (const DbError &e) {
        std::printf("error: %s\n", e.text().toUtf8().constData());
        return 101;
    }
    const bool approve = a.at(3) == QLatin1String("approve");
    int failures = 0;
    for (qsizetype i = 4; i < a.size(); ++i) {
        try {
            documents::Document d(documents::counterSession(c, QStringLiteral("李四")), documents::purchaseOrderKind());
            d.load(a.at(i));
            if (approve)
                d.approve();
            else
                d.unapprove();
        } catch (const DbError &e) {
            std::printf("error: %s %s\n", qUtf8Printable(a.at(i)), e.text().toUtf8().constData());
            ++failures;
        }
    }
    std::fflush(stdout);
    c.close();
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    return tavro::test::childMain(argc, argv, run);
}
