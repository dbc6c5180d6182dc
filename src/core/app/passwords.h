#pragma once

#include <QString>

// Operator and card passwords are kept as libsodium password hashes, never in the clear.
namespace passwords {

// The hashing cost: production keeps libsodium's interactive limits; test programs set the
// minimum so that a fresh database per test case costs milliseconds, not a tenth of a second.
enum class Cost { Interactive, Minimum };
void setCost(Cost cost);

QString hash(const QString &plain);
bool verify(const QString &stored, const QString &plain);

} // namespace passwords
