// Counts allocations through the global operator new, which this header replaces for the whole program:
// include it in exactly one source file of a program (a test or a benchmark that checks "no allocation").
#pragma once

#include <cstdlib>
#include <new>

namespace hm::test {
inline bool g_countAllocations = false;
inline long g_allocations = 0;

/// Counts the allocations made while it lives.
class AllocationCount {
 public:
  AllocationCount() {
    g_allocations = 0;
    g_countAllocations = true;
  }
  ~AllocationCount() { g_countAllocations = false; }
  long count() const { return g_allocations; }
};
}  // namespace hm::test

// Plain malloc and free underneath, so the pairs match whatever the compiler inlines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (hm::test::g_countAllocations) ++hm::test::g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The standard library's temporary buffers (stable_sort) come from this one and go back through the
// plain delete below, so it must be replaced too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (hm::test::g_countAllocations) ++hm::test::g_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
