#pragma once

#include <QString>

// Operator and card passwords are kept as libsodium password hashes, never in the clear.
namespace passwords {

QString hash(const QString &plain);
bool verify(const QString &stored, const QString &plain);

} // namespace passwords
