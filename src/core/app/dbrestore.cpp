/*
 * Hands the restore to the database's engine backend, passing source and progress unchanged.
 */
#include "app/dbrestore.h"

#include "app/dbbackend.h"

namespace dbrestore {

void fromFile(Database &db, const QString &source, const std::function<void(int, int)> &progress) {
    db.backend().restoreFrom(source, progress);
}

} // namespace dbrestore
