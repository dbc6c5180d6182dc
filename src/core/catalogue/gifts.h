#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QDate>
#include <QString>

#include <optional>

struct SysSettings;

namespace catalogue {

// Exchange gifts, optionally filtered by a prefix of the gift name.
RowSet giftList(Database &db, bool filter = false, const QString &prefix = {});

struct GiftRecord {
    qint64 id = -1;
    QString name;
    qint64 points = 0;
    QDate first;
    QDate last;
    double stock = 0;
};
std::optional<GiftRecord> loadGift(Database &db, qint64 id);

struct GiftInput {
    bool modify = false;
    qint64 id = -1;
    QString name;
    QString loadedName; // empty for a new gift
    qint64 points = 0;
    QDate first;
    QDate last;
};

// Validates and writes the gift; on success value holds its key. A database error on a new gift
// propagates as DbError.
Outcome saveGift(Database &db, const GiftInput &in);

Outcome checkDeleteGift(const SysSettings &settings, Database &db, qint64 id);
void deleteGift(Database &db, qint64 id);

} // namespace catalogue
