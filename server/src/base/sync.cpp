// Events, cancellation contexts and waiting for the first of an event and a
// context.
#include "base/sync.h"

namespace base {

void Event::set() {
  std::lock_guard l(m_);
  if (set_.load(std::memory_order_relaxed)) return;
  set_.store(true, std::memory_order_release);
  cv_.notify_all();
  for (auto &[id, fn] : hooks_) fn();
  hooks_.clear();
}

void Event::wait() {
  std::unique_lock l(m_);
  cv_.wait(l, [this] { return set_.load(std::memory_order_relaxed); });
}

bool Event::wait_until(TimePoint deadline) {
  std::unique_lock l(m_);
  return cv_.wait_until(l, deadline, [this] { return set_.load(std::memory_order_relaxed); });
}

int Event::hook(std::function<void()> fn) {
  std::lock_guard l(m_);
  if (set_.load(std::memory_order_relaxed)) return -1;
  int id = next_id_++;
  hooks_.emplace(id, std::move(fn));
  return id;
}

void Event::unhook(int id) {
  std::lock_guard l(m_);
  hooks_.erase(id);
}

std::shared_ptr<Context> Context::with_timeout(Duration timeout) {
  auto ctx = std::make_shared<Context>();
  ctx->deadline_ = Clock::now() + timeout;
  ctx->cause_ = "context deadline exceeded";
  return ctx;
}

void Context::cancel(const std::string &cause) {
  {
    std::lock_guard l(m_);
    if (!ev_.is_set()) cause_ = cause;
  }
  ev_.set();
}

bool Context::fired() const {
  return ev_.is_set() || (deadline_ && Clock::now() >= *deadline_);
}

std::string Context::cause() const {
  std::lock_guard l(m_);
  return cause_;
}

namespace {
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  void wake() {
    std::lock_guard l(m);
    woken = true;
    cv.notify_all();
  }
};
}  // namespace

int wait_first(Event &ev, Context *ctx) {
  Waiter w;
  int h1 = ev.hook([&w] { w.wake(); });
  int h2 = ctx ? ctx->event().hook([&w] { w.wake(); }) : -1;
  int which = -1;
  {
    std::unique_lock l(w.m);
    for (;;) {
      if (ev.is_set()) {
        which = 0;
        break;
      }
      if (ctx && ctx->fired()) {
        which = 1;
        break;
      }
      if (w.woken) {
        w.woken = false;
        continue;
      }
      if (ctx && ctx->deadline()) {
        w.cv.wait_until(l, *ctx->deadline());
      } else {
        w.cv.wait(l);
      }
    }
  }
  if (h1 >= 0) ev.unhook(h1);
  if (h2 >= 0) ctx->event().unhook(h2);
  return which;
}

}  // namespace base
