// The board's connections, one pool for either database. A caller leases one
// for the length of a call. One that a statement failed on, that was left in
// a transaction or lost its server is closed rather than pooled, and a fresh
// one is opened next time; one opened while the database refused writes is
// still lent for reading but closed when a writer would have it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "ranking/storage/sql_connection.h"

namespace potamop::ranking {

class ConnectionPool {
 public:
  enum class Use { kRead, kWrite };

  // At most `most` connections open at once (at least 2: a writer and a
  // reader); a lease waits for one to come back beyond that.
  ConnectionPool(SqlConnect connect, std::size_t most);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Pools a connection opened elsewhere (the one that migrated).
  void Give(std::unique_ptr<SqlConnection> connection);

  class Lease {
   public:
    Lease(ConnectionPool& pool, Use use);
    // Returned to the pool, unless an exception is leaving the lease's
    // scope, it was discarded or the connection is not healthy: then closed
    // (and, but for the last, counted as a failure of the database).
    ~Lease();
    // A statement failed on it: closed rather than pooled.
    void Discard() { discarded_ = true; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() { return *connection_; }
    SqlConnection* operator->() { return connection_.get(); }

   private:
    ConnectionPool& pool_;
    const Use use_;
    const int exceptions_;
    bool discarded_ = false;
    std::unique_ptr<SqlConnection> connection_;
  };

 private:
  std::unique_ptr<SqlConnection> Take(Use use);
  void Return(std::unique_ptr<SqlConnection> connection, bool keep);

  const SqlConnect connect_;
  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::size_t open_ = 0;  // idle and lent
  std::vector<std::unique_ptr<SqlConnection>> idle_;
};

}  // namespace potamop::ranking
