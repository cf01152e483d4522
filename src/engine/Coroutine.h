#pragma once
// <coroutine> for every standard library the game is built with: libc++ 13 (the web edition's
// toolchain) still keeps it as <experimental/coroutine>, whose names are brought into std here. The
// compiler finds the traits under std::experimental by itself.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
