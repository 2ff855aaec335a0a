#include "platform/Routine.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace hm {
namespace {

// Size classes of 64 bytes up to 2 KiB; larger frames go straight to the heap. Everything runs on the
// main thread, so the lists need no lock. Freed frames are kept for the next routine of their class.
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;

struct FramePool {
  std::vector<void*> free[kClasses];
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list) std::free(p);
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

std::size_t ClassOf(std::size_t size) { return (size + kClass - 1) / kClass; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c < kClasses) {
    auto& list = Pool().free[c];
    if (!list.empty()) {
      void* p = list.back();
      list.pop_back();
      return p;
    }
    size = c * kClass;
  }
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c < kClasses) {
    auto& list = Pool().free[c];
    if (list.capacity() == list.size()) list.reserve(list.size() + 8);
    list.push_back(frame);
    return;
  }
  std::free(frame);
}

}  // namespace hm
