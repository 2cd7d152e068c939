#pragma once
// One processor for every thread of the machine, as the machine had: exactly one bound
// thread runs at a time, and the kernel is not preempted. A thread runs until it
// blocks, yields or leaves the machine, or, in its own code, until the timer's
// interrupt gives the processor to another thread. Inside the kernel, an interrupt
// window is where an interrupt-time call may come, nested; outside it, also where
// another thread may be given the processor. Each point where more than one thing
// could happen next is a choice that a Chooser makes, so that a run is fixed by its
// choices alone: replayed from its seed or from the list of choices it made.
//
// Only threads bound after the machine was given the processor are scheduled; the
// thread that set it up stays outside, and acts on the machine only while no
// scheduled thread runs (WaitUntilIdle).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace platform {

struct Cpu;
class Machine;

// A point where more than one thing could happen next. At a dispatch (a thread blocked,
// yielded, arrived or left) option k runs the k-th ready thread, at no cost. At a
// window option 0 goes on; the others take an interrupt, wake a blocked thread with no
// event, or give the processor to a ready thread: each a preemption.
struct Choice {
  enum class Kind { Dispatch, Window };
  Kind kind = Kind::Dispatch;
  unsigned options = 0;  // two or more
  bool Preemptive() const { return kind == Kind::Window; }
};

// A made choice, as a schedule lists it.
struct Decision {
  Choice choice;
  unsigned taken = 0;
};

// Makes every choice of a run, and keeps each as it was made: the run's schedule.
class Chooser {
 public:
  virtual ~Chooser() = default;
  unsigned Choose(const Choice& choice) {
    const unsigned taken = Pick(choice, decisions_.size());
    decisions_.push_back({choice, taken});
    return taken;
  }
  const std::vector<Decision>& Decisions() const { return decisions_; }

 protected:
  // One of choice.options, from 0, for the `index`-th choice of the run.
  virtual unsigned Pick(const Choice& choice, std::size_t index) = 0;

 private:
  std::vector<Decision> decisions_;
};

// A schedule as text: the index and option of every choice not taken as 0, as
// "17:1 240:2"; the empty text is the run without preemptions and with the first ready
// thread dispatched each time.
std::string ScheduleText(const std::vector<Decision>& decisions);
// The choices such a text names, position by position (0 elsewhere); false for a text
// that is not one.
bool ParseSchedule(const std::string& text, std::vector<unsigned>& choices);

// Takes the given choices in turn, then 0.
class ReplayChooser : public Chooser {
 public:
  explicit ReplayChooser(std::vector<unsigned> prefix = {}) : prefix_(std::move(prefix)) {}

 protected:
  unsigned Pick(const Choice& choice, std::size_t index) override;

 private:
  std::vector<unsigned> prefix_;
};

// Chooses from a seed: a dispatch uniformly, a window's preemption once in
// `preemptEvery` windows on average.
class SeededChooser : public Chooser {
 public:
  explicit SeededChooser(std::uint64_t seed, unsigned preemptEvery = 64) : random_(seed), every_(preemptEvery) {}

 protected:
  unsigned Pick(const Choice& choice, std::size_t index) override;

 private:
  std::mt19937_64 random_;
  unsigned every_;
};

class OneProcessor {
 public:
  // From now on, threads bound to `machine` run on this processor, one at a time, with
  // `chooser` making every choice. The machine must outlive it; it must outlive every
  // thread bound while it was the machine's.
  OneProcessor(Machine& machine, Chooser& chooser);
  ~OneProcessor();
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

  // An interrupt that comes once, at a window of whichever thread runs with interrupts
  // enabled, where the chooser takes it: its handler runs nested, as an interrupt
  // handler does. Added before Start.
  void AddInterrupt(std::function<void()> handler);
  // Wake-ups with no event, as a kernel may give (a signal, a ProcRun meant for another
  // event on the same identifier): at most `count` in a run, at windows.
  void AllowSpuriousWakes(unsigned count);

  // Threads bound so far that wait for their first turn.
  void WaitForArrivals(std::size_t count);
  // Dispatches the first thread: nothing runs until then.
  void Start();
  // Waits until no thread runs and none is ready: each has left or is blocked.
  void WaitUntilIdle();
  // Threads blocked now, in the order they blocked.
  std::vector<std::uint32_t> Blocked();

  // --- the running thread's side (machine.cpp, cpu.cpp) ---
  void Arrive(Cpu& cpu);  // bound: waits for its turn
  void Leave(Cpu& cpu);   // unbinding: the next ready thread runs
  // Blocks the running thread until it is made ready and dispatched again. The kernel
  // lock must not be held.
  void Block(Cpu& cpu);
  // Whether a block about to be made ends at once, with no event: a wake-up meant for
  // another event on the same identifier, say. The kernel lock may be held.
  bool WakesAtOnce();
  void MakeReady(Cpu& cpu);  // woken: it runs at a later dispatch
  // Gives the processor to another ready thread, if there is one. The kernel lock must
  // not be held.
  void Yield(Cpu& cpu);
  // An interrupt window of the running thread.
  void AtWindow(Cpu& cpu);

 private:
  std::size_t ChooseReady();                          // which of the ready threads runs next; ready_ is not empty
  void Dispatch(std::unique_lock<std::mutex>& lock);  // running_ is null: the next, or none
  void WaitForTurn(std::unique_lock<std::mutex>& lock, Cpu& cpu);
  void SwitchTo(std::unique_lock<std::mutex>& lock, Cpu& self, std::size_t ready);

  Machine& machine_;
  Chooser& chooser_;
  std::mutex mutex_;
  std::condition_variable turn_;  // running_ changed, a thread arrived or the processor went idle
  Cpu* running_ = nullptr;
  std::vector<Cpu*> ready_;    // in the order they became ready
  std::vector<Cpu*> blocked_;  // in the order they blocked
  std::size_t arrivals_ = 0;
  bool started_ = false;
  struct Interrupt {
    std::function<void()> handler;
    bool taken = false;
  };
  std::vector<Interrupt> interrupts_;
  unsigned spuriousWakes_ = 0;
};

}  // namespace platform
