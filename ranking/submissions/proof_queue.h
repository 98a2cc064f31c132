// Re-runs wait here, not in request threads: a few workers (one a core)
// take jobs in turn from a queue of bounded length. A full queue refuses at
// once, so a crowd of uploads costs the server a bounded amount of memory
// and never holds the threads that answer pages. The workers run at a lower
// priority than those threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace potamop::ranking {

class ProofQueue {
 public:
  // A job runs on a worker with `true`, or, when the queue closes before it
  // ran, on the closing thread with `false`.
  using Job = std::function<void(bool run)>;

  ProofQueue(std::size_t workers, std::size_t waiting);
  ~ProofQueue();  // Close(), then waits for the running jobs
  ProofQueue(const ProofQueue&) = delete;
  ProofQueue& operator=(const ProofQueue&) = delete;

  // False (and the job dropped unrun) when `waiting` jobs wait already or
  // the queue is closed.
  bool TryPush(Job job);
  // Takes no more jobs; the waiting ones are called with `false` now; the
  // running ones finish.
  void Close();
  // Waits for the workers to finish what they run.
  void Join();

  // Jobs waiting now, and jobs running now; the most that may wait.
  std::size_t Waiting() const;
  std::size_t Running() const;
  std::size_t capacity() const { return capacity_; }

  // The workers' nice value: below the threads that answer requests.
  static constexpr int kNice = 10;

 private:
  void Work();

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  std::size_t running_ = 0;
  bool closed_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace potamop::ranking
