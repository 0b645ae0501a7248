#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace server {

// Database connections for the request threads: a request leases one (opening another when all
// are in use) and hands it back when done, unless it is no longer fit to be used again.
template <class Conn>
class ConnectionPool {
  public:
    ConnectionPool(std::function<Conn*()> open, std::function<void(Conn*)> close,
                   std::function<bool(Conn*)> reusable = [](Conn*) { return true; })
        : _open(std::move(open)), _close(std::move(close)), _reusable(std::move(reusable)) {}
    ~ConnectionPool() {
        for (Conn* c : _idle) _close(c);
    }
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // One ready for use (the first, which ran the migrations).
    void Add(Conn* c) {
        std::lock_guard lock(_mutex);
        _idle.push_back(c);
    }

    class Lease {
      public:
        explicit Lease(ConnectionPool& pool) : _pool(pool) {
            {
                std::lock_guard lock(pool._mutex);
                if (!pool._idle.empty()) {
                    _conn = pool._idle.back();
                    pool._idle.pop_back();
                }
            }
            if (!_conn) _conn = pool._open();
        }
        ~Lease() {
            if (!_conn) return;
            if (!_pool._reusable(_conn)) {
                _pool._close(_conn);
                return;
            }
            _pool.Add(_conn);
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Conn* get() const { return _conn; }

      private:
        ConnectionPool& _pool;
        Conn* _conn = nullptr;
    };

  private:
    std::function<Conn*()> _open;
    std::function<void(Conn*)> _close;
    std::function<bool(Conn*)> _reusable;
    std::mutex _mutex;
    std::vector<Conn*> _idle;
};

}  // namespace server
