#include "tavro/platform/passwordhash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

#include <stdexcept>

namespace tavro {

namespace {

const QString kScheme = QStringLiteral("pbkdf2");
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored count above this is refused rather than computed: a doctored row must not be able to
// stall the login.
constexpr int kMaxIterations = 10000000;

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QString composeHash(int iterations, const QByteArray &salt, const QByteArray &hash)
{
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(QLatin1Char('$'));
}

} // namespace

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // OpenSSL's PBKDF2 gives the same bytes several times faster than rounds of Qt's HMAC, and every
    // login computes one.
    QByteArray out(length, Qt::Uninitialized);
    if (length > 0
        && PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                             int(salt.size()), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

QString HashPassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    return composeHash(kIterations, salt, Pbkdf2Sha256(password.toUtf8(), salt, kIterations, kHashBytes));
}

bool IsHashedPassword(const QString &stored)
{
    return stored.startsWith(kScheme + QLatin1Char('$'));
}

bool VerifyPassword(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!IsHashedPassword(stored)) {
        // An older plain-text password: compared through digests so the time taken does not
        // depend on where the texts differ.
        return constantTimeEquals(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256),
                                  QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256));
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty())
        return false;
    return constantTimeEquals(Pbkdf2Sha256(typed.toUtf8(), salt.decoded, iterations, int(hash.decoded.size())), hash.decoded);
}

} // namespace tavro
