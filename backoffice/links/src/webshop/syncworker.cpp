/*
 * Runs the web shop's goods upload and order download on a background thread. RunB2CSyncThread
 * marks the sync as busy and copies the settings into the thread object; run then opens its own
 * connections, since a database connection belongs to the thread that made it. Login state and
 * message boxes are touched only through calls queued to the user-interface thread, with the busy
 * flag cleared last, after success or a caught error.
 */
#include "tavro/links/syncworker.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/links/webshop.h"
#include "tavro/platform/usererror.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <QPointer>

namespace tavro::links {

namespace {

// Runs fn on the user-interface thread without waiting for it.
template <class Fn> void onUiThread(Fn fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

QTThread::QTThread(int goodsJob, int orderJob, ConnectParams account, QString iniPath, QString organCode)
    : m_goodsJob(goodsJob), m_orderJob(orderJob), m_account(std::move(account)), m_iniPath(std::move(iniPath)),
      m_organCode(std::move(organCode))
{
    // The object deletes itself once finished, so a caller must not keep using the returned
    // pointer after that.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void QTThread::run()
{
    try {
        Connection account;
        account.open(m_account);
        WebShopConnection shop;
        if (m_goodsJob == 1) {
            RunB2CGoodsUpload(account, shop, m_iniPath);
            // Cleared only after the upload returned; when it throws, the flag stays as it was and
            // the order job is skipped.
            onUiThread([] { core::Login().B2CGoodsDownDue = 0; });
        }
        if (m_orderJob == 1) {
            RunB2COrderDownload(account, shop, m_iniPath, m_organCode);
            onUiThread([] { core::Login().B2COrderDownDue = 0; });
        }
    } catch (const UserError &e) {
        const QString text = QStringLiteral("线程下载表'出错！！原因：") + e.text();
        onUiThread([text] { ShowMessageBox(text, QString(), QMessageBox::Critical); });
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("线程下载表'出错！！原因：") + QString::fromLocal8Bit(e.what());
        onUiThread([text] { ShowMessageBox(text, QString(), QMessageBox::Critical); });
    }
    onUiThread([] { core::Login().B2CSyncBusy = false; });
}

QTThread *RunB2CSyncThread(bool createSuspended, int goodsJob, int orderJob, const std::optional<ConnectParams> &account)
{
    core::Login().B2CSyncBusy = true;
    auto *t = new QTThread(goodsJob, orderJob, account ? *account : core::DMFM().PADOConnetion1.params(), core::configIniPath(),
                           core::Login().OrganCode);
    // A suspended thread is already marked busy, and its caller has to start it.
    if (!createSuspended)
        t->start();
    return t;
}

} // namespace tavro::links

#include "tavro/links/moc_syncworker.cpp"
