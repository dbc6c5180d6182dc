#pragma once

#include <QString>

// The SMS password's stored form: each byte of the text in GB18030 shifted by its 1-based
// position (wrapping at 256). The stored text holds one character per byte (Latin-1), so any
// shifted byte survives the round trip through a text column.
QString ScrambleText(const QString &text, bool encode);

// True when some network interface other than loopback is up and running.
bool IsNetworkPresent();
