/*
 * Picks the database back end from the prefix of an address and hands back the opened store, or
 * null with the reason in `error`.
 */
#include "server/Store.h"

#include "server/PgStore.h"
#include "server/SqliteStore.h"

namespace server {

std::unique_ptr<Store> OpenStore(const std::string& address, std::string& error) {
    constexpr std::string_view kSqlite = "sqlite:";
    // rfind with position 0 looks only at the start, so this is a prefix test. SQLite gets the
    // path after the prefix, while PgStore gets the whole address.
    if (address.rfind(kSqlite, 0) == 0) {
        const std::string path = address.substr(kSqlite.size());
        if (path.empty()) {
            error = "--db sqlite:PATH needs a path";
            return nullptr;
        }
        auto store = std::make_unique<SqliteStore>();
        if (!store->Open(path, error)) return nullptr;
        return store;
    }
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) {
        auto store = std::make_unique<PgStore>();
        if (!store->Open(address, error)) return nullptr;
        return store;
    }
    error = "unknown database address '" + address + "' (expected sqlite:PATH or postgresql://...)";
    return nullptr;
}

}  // namespace server
