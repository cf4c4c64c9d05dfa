#include "platform/thread_fan_out.h"

#include <new>
#include <system_error>
#include <utility>

#include "platform/worker_thread.h"

namespace sudoku {

ThreadGroup::~ThreadGroup() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

size_t ThreadGroup::start(size_t first, size_t count, const std::function<void(size_t)>& body) {
  size_t started = 0;
  try {
    // Room for every thread before any starts: a thread made but not kept
    // would be dropped joinable, which ends the program.
    threads_.reserve(threads_.size() + count);
    for (; started < count; ++started) {
      const size_t index = first + started;
      threads_.push_back(startWorkerThread([this, body, index] {
        try {
          body(index);
        } catch (...) {
          std::lock_guard lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
        }
      }));
    }
  } catch (const std::system_error&) {
    // No more threads from the system: the caller has the rest.
  } catch (const std::bad_alloc&) {
    // No memory for a thread's state or its stack.
  }
  return started;
}

void ThreadGroup::join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void runOnThreads(size_t count, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  ThreadGroup group;
  const size_t started = count > 1 ? group.start(1, count - 1, body) : 0;
  try {
    body(0);
    for (size_t k = 1 + started; k < count; ++k) body(k);
  } catch (...) {
    // The others still end before the exception leaves, as they use the
    // caller's data.
    try {
      group.join();
    } catch (...) {
    }
    throw;
  }
  group.join();
}

}  // namespace sudoku
