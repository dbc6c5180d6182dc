#pragma once

class Database;
class QString;

namespace schema {

inline constexpr int kCurrentVersion = 1;

// Brings the database up to the current version: on an empty file this creates every table with
// its indexes and seed rows. Each migration runs in its own transaction.
void migrate(Database &db);

int version(Database &db);

// Initial passwords of the two built-in operators; README tells users to change them.
QString initialAdminPassword();
QString initialFrontDeskPassword();

} // namespace schema
