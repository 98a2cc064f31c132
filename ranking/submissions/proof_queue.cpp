#include "ranking/submissions/proof_queue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace potamop::ranking {

ProofQueue::ProofQueue(std::size_t workers, std::size_t waiting) : capacity_(waiting) {
  workers = std::max<std::size_t>(1, workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ProofQueue::~ProofQueue() {
  Close();
  Join();
}

bool ProofQueue::TryPush(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || jobs_.size() >= capacity_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void ProofQueue::Close() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(jobs_);
  }
  ready_.notify_all();
  for (Job& job : dropped) job(false);
}

void ProofQueue::Join() {
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
}

std::size_t ProofQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

std::size_t ProofQueue::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void ProofQueue::Work() {
  // Re-runs yield the cores to the threads that answer: with every core
  // proving, the page and /healthz are still answered at once. On Linux the
  // nice value is each thread's own; failing to set it only costs that.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // closed
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_;
    }
    job(true);
    job = nullptr;  // what it holds goes before it counts as done
    std::lock_guard lock(mutex_);
    --running_;
  }
}

}  // namespace potamop::ranking
