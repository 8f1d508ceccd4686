// Thread coordination for the server: one-shot events, cancellation contexts
// (an event plus an optional deadline), and queues that are either bounded or
// rendezvous (capacity 0: a sender waits until a receiver has taken its item;
// a rendezvous queue has one sender at a time).
// Every wait can be cut short by a context.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace base {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = std::chrono::nanoseconds;

// A one-shot event: once set it stays set. Hooks run under the event's lock
// when it is set, so a hook never runs after `unhook` has returned.
class Event {
 public:
  void set();
  bool is_set() const { return set_.load(std::memory_order_acquire); }
  void wait();
  // True when the event was set before the deadline.
  bool wait_until(TimePoint deadline);
  // Registers a hook called when the event is set; returns -1 (without
  // calling it) when the event is already set.
  int hook(std::function<void()> fn);
  void unhook(int id);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::atomic<bool> set_{false};
  std::map<int, std::function<void()>> hooks_;
  int next_id_ = 0;
};

// A cancellation signal: fires when cancelled or when its deadline passes.
class Context {
 public:
  Context() = default;
  // A context that fires `timeout` from now.
  static std::shared_ptr<Context> with_timeout(Duration timeout);

  void cancel(const std::string &cause = "context canceled");
  bool fired() const;
  std::string cause() const;
  std::optional<TimePoint> deadline() const { return deadline_; }
  Event &event() { return ev_; }

 private:
  Event ev_;
  std::optional<TimePoint> deadline_;
  mutable std::mutex m_;
  std::string cause_;
};

// Waits for the first of: `ev` set (returns 0) or `ctx` fired (returns 1).
// A null context never fires.
int wait_first(Event &ev, Context *ctx);

template <class T>
class Chan {
 public:
  explicit Chan(size_t capacity) : cap_(capacity) {}

  // Delivers `v`: with a capacity, once there is room; as a rendezvous, once
  // a receiver has taken it. False (item not delivered) when `ctx` fired.
  bool send(T v, Context *ctx = nullptr) {
    int hook = hook_ctx(ctx);
    std::unique_lock l(m_);
    bool ok = false;
    if (cap_ > 0) {
      while (items_.size() >= cap_ && !fired(ctx)) wait(l, ctx);
      if (items_.size() < cap_) {
        items_.push_back(std::move(v));
        ok = true;
        cv_.notify_all();
      }
    } else {
      uint64_t my = ++offers_;
      items_.push_back(std::move(v));
      cv_.notify_all();
      while (taken_ < my && !fired(ctx)) wait(l, ctx);
      if (taken_ >= my) {
        ok = true;
      } else {
        // Not taken: withdraw the offer, which is the last one queued.
        items_.pop_back();
        --offers_;
      }
    }
    l.unlock();
    unhook_ctx(ctx, hook);
    return ok;
  }

  // Adds `v` only when there is room at once (bounded queues only).
  bool try_send(T v) {
    std::lock_guard l(m_);
    if (cap_ == 0 || items_.size() >= cap_) return false;
    items_.push_back(std::move(v));
    cv_.notify_all();
    return true;
  }

  // Takes the oldest item; nothing when `ctx` fired or `until` passed first.
  std::optional<T> recv(Context *ctx = nullptr, std::optional<TimePoint> until = std::nullopt) {
    int hook = hook_ctx(ctx);
    std::unique_lock l(m_);
    std::optional<T> out;
    for (;;) {
      if (!items_.empty()) {
        out = std::move(items_.front());
        items_.pop_front();
        ++taken_;
        cv_.notify_all();
        break;
      }
      if (fired(ctx)) break;
      std::optional<TimePoint> d = until;
      if (ctx && ctx->deadline() && (!d || *ctx->deadline() < *d)) d = ctx->deadline();
      if (d) {
        if (Clock::now() >= *d) break;
        cv_.wait_until(l, *d);
      } else {
        cv_.wait(l);
      }
    }
    l.unlock();
    unhook_ctx(ctx, hook);
    return out;
  }

  size_t size() {
    std::lock_guard l(m_);
    return items_.size();
  }

 private:
  static bool fired(Context *ctx) { return ctx && ctx->fired(); }
  void wait(std::unique_lock<std::mutex> &l, Context *ctx) {
    if (ctx && ctx->deadline()) {
      cv_.wait_until(l, *ctx->deadline());
    } else {
      cv_.wait(l);
    }
  }
  int hook_ctx(Context *ctx) {
    if (!ctx) return -1;
    return ctx->event().hook([this] {
      std::lock_guard l(m_);
      cv_.notify_all();
    });
  }
  void unhook_ctx(Context *ctx, int id) {
    if (ctx && id >= 0) ctx->event().unhook(id);
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> items_;
  size_t cap_;
  uint64_t offers_ = 0, taken_ = 0;
};

}  // namespace base
