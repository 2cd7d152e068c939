#pragma once
// Deadlines for tests that would otherwise wait for ever when what they expect never
// comes: a death test's child whose stop is missing, a long test that has stopped
// moving. A deadline is a guard, never a synchronisation: it only turns a hang into a
// failure within seconds that says what was missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// How long a death test's child may run before its stop counts as missing: a stop
// comes within milliseconds, under the sanitizers too.
inline constexpr unsigned kStopWithinSeconds = 10;

// In a death test's child, for the statement's life: unless the child has stopped by
// the deadline, it writes one line and exits with status 1, which no death test
// expects, so that the test fails on the line rather than on CTest's limit.
class StopDeadline {
 public:
  StopDeadline() {
    struct sigaction action {};
    action.sa_handler = Expired;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    std::snprintf(line_, sizeof line_, "no stop within %u s: the death test's statement went on\n", kStopWithinSeconds);
    alarm(kStopWithinSeconds);
  }
  ~StopDeadline() { alarm(0); }
  StopDeadline(const StopDeadline&) = delete;
  StopDeadline& operator=(const StopDeadline&) = delete;

 private:
  // Only what a signal handler may call: the line was built when the deadline was set.
  static void Expired(int) {
    (void)!write(STDERR_FILENO, line_, std::strlen(line_));
    _exit(1);
  }
  static inline char line_[80] = {};
};

// For a long test, for its life: a thread that ends the program with one line once
// `progress` (a count that only grows while the test moves on: records delivered,
// cycles done) has not moved for `patience`.
class ProgressWatchdog {
 public:
  static constexpr std::chrono::seconds kPatience{10};

  ProgressWatchdog(const char* what, std::function<std::uint64_t()> progress, std::chrono::seconds patience = kPatience)
      : what_(what), progress_(std::move(progress)), patience_(patience), thread_([this] { Watch(); }) {}
  ~ProgressWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ProgressWatchdog(const ProgressWatchdog&) = delete;
  ProgressWatchdog& operator=(const ProgressWatchdog&) = delete;

 private:
  // Looks once a second, so that a stall is told within a second of the patience.
  void Watch() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
    std::uint64_t last = progress_();
    auto moved = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
      const std::uint64_t now = progress_();
      if (now != last) {
        last = now;
        moved = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - moved >= patience_) {
        std::fprintf(stderr, "%s: no progress within %lld s: %s stayed at %llu\n", name.c_str(),
                     static_cast<long long>(patience_.count()), what_, static_cast<unsigned long long>(now));
        std::fflush(stderr);
        _exit(1);
      }
    }
  }

  const char* what_;
  std::function<std::uint64_t()> progress_;
  std::chrono::seconds patience_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace testing_support

// Every death test goes through these, so that each child has its deadline.
#define QORDD_EXPECT_DEATH(statement, matcher)              \
  EXPECT_DEATH(                                             \
      {                                                     \
        const ::testing_support::StopDeadline stopDeadline; \
        statement;                                          \
      },                                                    \
      matcher)
#define QORDD_EXPECT_EXIT(statement, predicate, matcher)    \
  EXPECT_EXIT(                                              \
      {                                                     \
        const ::testing_support::StopDeadline stopDeadline; \
        statement;                                          \
      },                                                    \
      predicate, matcher)
