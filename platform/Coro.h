// C++20 coroutines under both toolchains: the web toolchain's library still keeps them in
// <experimental/coroutine>.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace hm::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace hm::coro
#else
#include <experimental/coroutine>
namespace hm::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace hm::coro
#endif
