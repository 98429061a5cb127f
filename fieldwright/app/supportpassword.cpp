/*
 * Turns passwords into self-describing hash strings and checks entries against them. Each string
 * carries its own iteration count and salt, so matches() can repeat the derivation for a stored
 * hash even after the default count has changed.
 */
#include "supportpassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

#ifndef FW_SUPPORT_PASSWORD_HASH
#error "FW_SUPPORT_PASSWORD_HASH must come from the build configuration"
#endif

namespace SupportPassword {

QString hash(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                               iterations, 32);
    return QStringLiteral("pbkdf2-sha256:%1:%2:%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

QString hash(const QString& password)
{
    QByteArray salt(16, '\0');
    // Fills the 16 bytes as four 32-bit numbers from the system's generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return hash(password, salt);
}

bool matches(const QString& storedHash, const QString& entry)
{
    const QStringList parts = storedHash.split(QLatin1Char(':'));
    // The hex fields hold no colon, so a well-formed hash splits into exactly four parts; an empty
    // one gives a single part and fails here.
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromHex(parts[3].toLatin1());
    // The key must be 32 bytes, as the loop below reads that many from both arrays.
    if (!ok || iterations < 1 || salt.isEmpty() || want.size() != 32)
        return false;
    const QByteArray got = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, entry.toUtf8(), salt,
                                                               iterations, 32);
    // Same time whichever byte differs.
    char diff = 0;
    // Collects the differing bits of all bytes instead of stopping at the first mismatch; diff
    // stays 0 only if all are equal.
    for (int i = 0; i < 32; ++i)
        diff |= char(got[i] ^ want[i]);
    return diff == 0;
}

QString expected()
{
    return QSettings().value(QStringLiteral("kxspw"), QStringLiteral(FW_SUPPORT_PASSWORD_HASH)).toString();
}

}  // namespace SupportPassword
