// Counts allocations through the global operator new, which this header replaces for the whole program:
// include it in exactly one source file of a program (a test or a benchmark that checks "no allocation");
// other sources of the program that count include AllocationCount.h.
#pragma once

#include <cstdlib>
#include <new>

#include "AllocationCount.h"

// Plain malloc and free underneath, so the pairs match whatever the compiler inlines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (hm::test::g_countAllocations) ++hm::test::g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (hm::test::g_countAllocations) ++hm::test::g_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every plain form is replaced, so no pair mixes ours with the library's (or a sanitizer's).
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
