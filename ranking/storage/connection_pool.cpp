/*
 * Take reuses the newest idle connection or opens another, and the lease's destructor hands it
 * back through Return. One mutex guards the idle list and the count of open connections. That
 * count includes a connection still being opened, so the limit holds although connecting happens
 * outside the lock.
 */
#include "ranking/storage/connection_pool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ranking/metrics/metrics.h"

namespace potamop::ranking {

ConnectionPool::ConnectionPool(SqlConnect connect, std::size_t most)
    : connect_(std::move(connect)), most_(std::max<std::size_t>(2, most)) {}

ConnectionPool::~ConnectionPool() = default;

void ConnectionPool::Give(std::unique_ptr<SqlConnection> connection) {
  std::lock_guard lock(mutex_);
  ++open_;
  idle_.push_back(std::move(connection));
}

std::unique_ptr<SqlConnection> ConnectionPool::Take(Use use) {
  // Connections to close, closed once the pool's lock is let go.
  std::vector<std::unique_ptr<SqlConnection>> closing;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!idle_.empty()) {
        std::unique_ptr<SqlConnection> connection = std::move(idle_.back());
        idle_.pop_back();
        if (use == Use::kRead || !connection->ReadOnly()) return connection;
        closing.push_back(std::move(connection));
        // Dropping one frees its slot: with a limit of 2 and two read-only ones idle, a writer
        // brings the count to 0 and connects without waiting.
        --open_;
      }
      if (open_ < most_) break;
      returned_.wait(lock);
    }
    ++open_;
  }
  closing.clear();
  try {
    return connect_();
  } catch (...) {
    metrics::CountDatabaseError(metrics::DatabaseOperation::kConnect);
    // Gives back the slot reserved before connecting; otherwise each failure would shrink the pool
    // for good.
    Return(nullptr, false);
    throw;
  }
}

void ConnectionPool::Return(std::unique_ptr<SqlConnection> connection, bool keep) {
  if (connection != nullptr && keep && connection->Healthy()) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  } else {
    connection.reset();
    std::lock_guard lock(mutex_);
    --open_;
  }
  returned_.notify_one();
}

ConnectionPool::Lease::Lease(ConnectionPool& pool, Use use)
    : pool_(pool), use_(use), exceptions_(std::uncaught_exceptions()), connection_(pool.Take(use)) {}

ConnectionPool::Lease::~Lease() {
  // Compared with the count at construction, so a lease made while an earlier exception unwinds is
  // not taken as failed.
  const bool failed = discarded_ || std::uncaught_exceptions() != exceptions_;
  if (failed) {
    metrics::CountDatabaseError(use_ == Use::kRead ? metrics::DatabaseOperation::kRead
                                                   : metrics::DatabaseOperation::kWrite);
  }
  pool_.Return(std::move(connection_), !failed);
}

}  // namespace potamop::ranking
