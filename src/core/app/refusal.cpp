/*
 * Runs one statement as an Outcome; only a DbError becomes a refusal, and other exceptions pass
 * through.
 */
#include "app/refusal.h"

Outcome execOutcome(Database &db, const QString &sql, const Params &params, const QString &done,
                    const QString &failed) {
    try {
        db.exec(sql, params);
    } catch (const DbError &) {
        return Outcome::refuse(failed);
    }
    return Outcome::success(done);
}
