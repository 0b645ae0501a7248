#pragma once
#include <span>

namespace server {

// A numbered schema change, run once, in order, at start. Every back end has the same numbers
// with the same meaning, each in its own SQL; a database newer than the server is refused.
struct Migration {
    int version;
    const char* what;
    const char* sql;
};

std::span<const Migration> SqliteMigrations();
std::span<const Migration> PgMigrations();

}  // namespace server
