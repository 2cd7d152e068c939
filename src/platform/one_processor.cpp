/*
 * Passes one processor among the threads bound to a machine: a thread goes on only while running_
 * points to it, and otherwise waits on turn_. Arrive queues a thread in ready_, Block parks it in
 * blocked_, MakeReady queues it again, and Dispatch or SwitchTo picks the next to run. Nothing is
 * dispatched before Start. Where several outcomes are possible the chooser decides, and its record
 * can be written as text and parsed back for a replay. The scheduling state is guarded by mutex_,
 * which is given up before an interrupt handler or a wake through the machine runs.
 */
#include "platform/one_processor.h"

#include <algorithm>
#include <sstream>

#include "platform/internal.h"
#include "platform/machine.h"

namespace platform {

// Options taken as 0, 2, 0, 1 give "1:2 3:1": positions count from 0, and the zeros are implied by
// the gaps.
std::string ScheduleText(const std::vector<Decision>& decisions) {
  std::ostringstream s;
  for (std::size_t i = 0; i < decisions.size(); ++i) {
    if (decisions[i].taken == 0) continue;
    if (s.tellp() > 0) s << ' ';
    s << i << ':' << decisions[i].taken;
  }
  return s.str();
}

// "3:1" gives the choices 0, 0, 0, 1, and an empty text gives none. A position named twice keeps
// its last option. On false, `choices` may already hold the items read before the bad one.
bool ParseSchedule(const std::string& text, std::vector<unsigned>& choices) {
  choices.clear();
  std::istringstream s(text);
  std::string item;
  while (s >> item) {
    const auto colon = item.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == item.size()) return false;
    std::size_t at = 0, taken = 0;
    try {
      std::size_t used = 0;
      at = std::stoul(item.substr(0, colon), &used);
      // stoul stops quietly at the first character that is no digit, so "1x:2" is caught only by
      // comparing what it used with the length of the part.
      if (used != colon) return false;
      taken = std::stoul(item.substr(colon + 1), &used);
      if (used != item.size() - colon - 1) return false;
    } catch (const std::exception&) {
      return false;
    }
    // The bound on the position keeps a short text from forcing a huge resize. ScheduleText leaves
    // out options of 0, so one here is refused.
    if (at >= 1'000'000 || taken == 0) return false;
    if (choices.size() <= at) choices.resize(at + 1, 0);
    choices[at] = static_cast<unsigned>(taken);
  }
  return true;
}

unsigned ReplayChooser::Pick(const Choice& choice, std::size_t index) {
  const unsigned taken = index < prefix_.size() ? prefix_[index] : 0;
  // A schedule replayed on changed code may name an option that is no longer there.
  return taken < choice.options ? taken : 0;
}

unsigned SeededChooser::Pick(const Choice& choice, std::size_t) {
  if (!choice.Preemptive()) return static_cast<unsigned>(random_() % choice.options);
  // One draw decides whether to preempt at all, and a second spreads the preemption evenly over
  // options 1 and up.
  if (random_() % every_ != 0) return 0;
  return 1 + static_cast<unsigned>(random_() % (choice.options - 1));
}

OneProcessor::OneProcessor(Machine& machine, Chooser& chooser) : machine_(machine), chooser_(chooser) {
  machine_.UseProcessor(this);
}

OneProcessor::~OneProcessor() { machine_.UseProcessor(nullptr); }

void OneProcessor::AddInterrupt(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  interrupts_.push_back({std::move(handler), false});
}

void OneProcessor::AllowSpuriousWakes(unsigned count) {
  std::lock_guard<std::mutex> lock(mutex_);
  spuriousWakes_ = count;
}

void OneProcessor::WaitForArrivals(std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // arrivals_ only grows, so threads that have since left or blocked still count.
  turn_.wait(lock, [&] { return arrivals_ >= count; });
}

void OneProcessor::Start() {
  std::unique_lock<std::mutex> lock(mutex_);
  started_ = true;
  if (running_ == nullptr) Dispatch(lock);
}

void OneProcessor::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  // started_ is tested because before Start no thread runs either, though arrivals may still be on
  // their way.
  turn_.wait(lock, [&] { return started_ && running_ == nullptr && ready_.empty(); });
}

std::vector<std::uint32_t> OneProcessor::Blocked() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::uint32_t> ids;
  for (const Cpu* cpu : blocked_) ids.push_back(cpu->id);
  return ids;
}

std::size_t OneProcessor::ChooseReady() {
  const auto n = static_cast<unsigned>(ready_.size());
  // A lone ready thread is no choice: asking would add a decision and shift the positions of all
  // later ones in the schedule.
  return n == 1 ? 0 : chooser_.Choose({Choice::Kind::Dispatch, n});
}

// The caller holds mutex_; the parameter only shows it. With nothing ready, running_ stays null
// and the processor is idle.
void OneProcessor::Dispatch(std::unique_lock<std::mutex>& lock) {
  (void)lock;
  if (!ready_.empty()) {
    const std::size_t k = ChooseReady();
    running_ = ready_[k];
    ready_.erase(ready_.begin() + static_cast<std::ptrdiff_t>(k));
  }
  // Notifies even when no thread was picked, for WaitUntilIdle. All waiters share turn_, so waking
  // just one could miss the thread chosen.
  turn_.notify_all();
}

void OneProcessor::WaitForTurn(std::unique_lock<std::mutex>& lock, Cpu& cpu) {
  turn_.wait(lock, [&] { return running_ == &cpu; });
}

void OneProcessor::SwitchTo(std::unique_lock<std::mutex>& lock, Cpu& self, std::size_t ready) {
  running_ = ready_[ready];
  ready_.erase(ready_.begin() + static_cast<std::ptrdiff_t>(ready));
  // Queued only after the chosen thread is erased, so that `ready` still indexes the list the
  // choice was made from.
  ready_.push_back(&self);
  turn_.notify_all();
  WaitForTurn(lock, self);
}

void OneProcessor::Arrive(Cpu& cpu) {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.push_back(&cpu);
  ++arrivals_;
  if (started_ && running_ == nullptr) Dispatch(lock);
  // Dispatch may not have run, and WaitForArrivals must still see the new count.
  turn_.notify_all();
  WaitForTurn(lock, cpu);
}

void OneProcessor::Leave(Cpu& cpu) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_ != &cpu) Stop("thread %u left a processor it was not running on", cpu.id);
  running_ = nullptr;
  Dispatch(lock);
}

bool OneProcessor::WakesAtOnce() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spuriousWakes_ == 0) return false;
  // Counts as a window choice of two options, and draws on the same allowance as the wakes in
  // AtWindow.
  if (chooser_.Choose({Choice::Kind::Window, 2}) == 0) return false;
  --spuriousWakes_;
  return true;
}

void OneProcessor::Block(Cpu& cpu) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_ != &cpu) Stop("thread %u blocked on a processor it was not running on", cpu.id);
  // Listed before the processor is given up, so that whichever thread runs next already finds it
  // in blocked_ when it calls MakeReady.
  blocked_.push_back(&cpu);
  running_ = nullptr;
  Dispatch(lock);
  WaitForTurn(lock, cpu);
}

void OneProcessor::MakeReady(Cpu& cpu) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto it = std::find(blocked_.begin(), blocked_.end(), &cpu);
  if (it == blocked_.end()) return;  // woken already
  blocked_.erase(it);
  ready_.push_back(&cpu);
  if (started_ && running_ == nullptr) Dispatch(lock);  // woken by the thread outside, while none ran
}

void OneProcessor::Yield(Cpu& cpu) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ready_.empty()) return;
  SwitchTo(lock, cpu, ChooseReady());
}

// The options, in a fixed order: go on; each interrupt not yet taken, while interrupts
// are enabled; a wake-up with no event of each blocked thread, while any are allowed
// and interrupts are enabled; each ready thread, while the thread runs in a process's
// own code. A calling driver's thread is kernel code even between its calls, and is
// not preempted.
void OneProcessor::AtWindow(Cpu& cpu) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_ != &cpu) Stop("thread %u ran while another had the processor", cpu.id);
  const bool enabled = cpu.interruptFlag;
  unsigned interrupts = 0;
  if (enabled) {
    for (const Interrupt& i : interrupts_) interrupts += i.taken ? 0 : 1;
  }
  const auto wakes = static_cast<unsigned>(enabled && spuriousWakes_ > 0 ? blocked_.size() : 0);
  const bool preemptible = cpu.kernelDepth == 0 && cpu.interruptDepth == 0 && cpu.process != &machine_.KernelProcess();
  const auto switches = static_cast<unsigned>(preemptible ? ready_.size() : 0);
  const unsigned options = 1 + interrupts + wakes + switches;
  if (options == 1) return;
  // With 2 interrupts, 1 wake and 2 ready threads there are 6 options. Option 4 becomes 3 once
  // going on is ruled out, 1 after the interrupts, and 0 after the wake: the first ready thread.
  unsigned k = chooser_.Choose({Choice::Kind::Window, options});
  if (k-- == 0) return;
  if (k < interrupts) {
    // Finds the k-th interrupt not yet taken; k counts down only on those, since a taken one ends
    // the test early.
    std::size_t chosen = 0;
    while (interrupts_[chosen].taken || k-- != 0) ++chosen;
    // Marked before the handler runs, so that a window inside the handler cannot take the same
    // interrupt again.
    interrupts_[chosen].taken = true;
    const std::function<void()> handler = interrupts_[chosen].handler;
    // The handler may reach a window of its own, which locks mutex_ again, and the mutex is not
    // recursive.
    lock.unlock();
    TakeInterruptWith(cpu, handler);
    return;
  }
  k -= interrupts;
  if (k < wakes) {
    --spuriousWakes_;
    const std::uint32_t id = blocked_[k]->id;
    // A thread leaves blocked_ through MakeReady, which takes mutex_ itself.
    lock.unlock();
    machine_.WakeWithoutEvent(id);
    return;
  }
  SwitchTo(lock, cpu, k - wakes);
}

}  // namespace platform
