// Results of outside services, handed to the main thread. Providers post from any thread (a network
// thread, a browser callback, or the call itself); the frame loop runs what was posted once per frame,
// in the order posted, so game code only ever sees service results between its own frame handlers.
#pragma once

#include <functional>

namespace hm {

class ServiceCalls {
 public:
  ServiceCalls() = delete;
  /// Thread-safe.
  static void Post(std::function<void()> call);
  /// Runs everything posted before this call (calls posted while it runs wait for the next one).
  /// Main thread only. Returns how many ran.
  static int RunPending();
  /// Drops everything posted and not yet run (a scene reload; tests).
  static void Clear();
};

}  // namespace hm
