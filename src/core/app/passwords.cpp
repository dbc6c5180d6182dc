/*
 * Wraps libsodium's password hashing, initialising the library once and choosing its cost from a
 * setting held for the whole process.
 */
#include "app/passwords.h"

#include "app/database.h"

#include <sodium.h>

namespace passwords {
namespace {
void ensureInit() {
    // The static initialiser runs sodium_init once; a failure is remembered, and every later call
    // throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw DbError(QStringLiteral("libsodium 初始化失败"));
}
Cost g_cost = Cost::Interactive;
} // namespace

void setCost(Cost cost) {
    g_cost = cost;
}

QString hash(const QString &plain) {
    ensureInit();
    const QByteArray pwd = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pwd.constData(), static_cast<unsigned long long>(pwd.size()),
                          g_cost == Cost::Minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          g_cost == Cost::Minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) !=
        0)
        throw DbError(QStringLiteral("密码散列失败"));
    return QString::fromLatin1(out);
}

bool verify(const QString &stored, const QString &plain) {
    ensureInit();
    const QByteArray h = stored.toLatin1();
    // Refuses a stored value with no characters, or one that leaves no room for the terminating
    // byte the verify call expects, before any hashing work is done.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pwd = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pwd.constData(), static_cast<unsigned long long>(pwd.size())) == 0;
}

} // namespace passwords
