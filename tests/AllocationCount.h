// The allocation counter that tests/CountingNew.h feeds: include this one wherever a test counts, and
// CountingNew.h (which replaces the global operator new) in exactly one source file of the program.
#pragma once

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
