#pragma once

#include <QString>

#include <functional>

class Database;

namespace dbrestore {

// Replaces the whole embedded database with the encrypted file source (same password), page by
// page through the engine in one write transaction: a failure leaves the database as it was.
// progress(done, total) follows the pages. Not inside a transaction; the caller checks the file
// first and opens a fresh connection afterwards. Throws DbError (always on a server).
void fromFile(Database &db, const QString &source, const std::function<void(int done, int total)> &progress = {});

} // namespace dbrestore
