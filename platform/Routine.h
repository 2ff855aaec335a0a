// Routines: component methods written as coroutines that wait for frames or seconds.
//
//   Routine Blink() {
//     for (;;) { sprite->enabled = !sprite->enabled; co_await WaitSeconds(0.5f); }
//   }
//   StartCoroutine(Blink());
//
// A routine runs at once up to its first wait, and from then on is resumed by the scene's scheduler. It
// stops when its object is switched off or destroyed (see Scene).
#pragma once

#include <utility>

#include "platform/Coro.h"

namespace hm {

/// What a suspended routine waits for.
enum class WaitKind : unsigned char {
  NextFrame,     ///< resumed in the next frame, after the frame handlers
  EndOfFrame,    ///< resumed at the end of this frame, after drawing
  ScaledTime,    ///< resumed once the scaled clock reaches `until`
  UnscaledTime,  ///< resumed once the unscaled clock reaches `until`
};

class Routine {
 public:
  struct promise_type {
    WaitKind kind = WaitKind::NextFrame;
    double until = 0;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
    // Routine frames come from free lists kept by size, so a routine the game starts again and again
    // (a batch of stairs, the jump out of the rift) reuses memory instead of allocating each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size);
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  /// Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

namespace detail {
/// Computes the time a wait ends on the scene's clocks.
double WaitDeadline(WaitKind kind, float seconds);
}

/// Awaitable: the routine waits for `kind` (and, for the timed kinds, `seconds`).
struct Wait {
  WaitKind kind;
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().kind = kind;
    h.promise().until = detail::WaitDeadline(kind, seconds);
  }
  void await_resume() const noexcept {}
};

/// Waits one frame.
inline Wait WaitFrame() { return {WaitKind::NextFrame}; }
/// Waits until the end of this frame.
inline Wait WaitEndOfFrame() { return {WaitKind::EndOfFrame}; }
/// Waits `seconds` of scaled time (stretched by the global time scale).
inline Wait WaitSeconds(float seconds) { return {WaitKind::ScaledTime, seconds}; }
/// Waits `seconds` of unscaled time (independent of the global time scale).
inline Wait WaitSecondsRealtime(float seconds) { return {WaitKind::UnscaledTime, seconds}; }

}  // namespace hm
