#pragma once

namespace server {

// A transaction on one connection, rolled back unless committed. `Exec` runs a statement
// without parameters on the back end's connection; `begin` is how that back end starts one.
template <class Conn, bool (*Exec)(Conn*, const char*)>
class Transaction {
  public:
    Transaction(Conn* db, const char* begin) : _db(db), _open(Exec(db, begin)) {}
    ~Transaction() {
        if (_open) Exec(_db, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool open() const { return _open; }
    bool Commit() {
        if (!_open) return false;
        _open = false;
        if (Exec(_db, "COMMIT")) return true;
        Exec(_db, "ROLLBACK");
        return false;
    }

  private:
    Conn* _db;
    bool _open;
};

}  // namespace server
