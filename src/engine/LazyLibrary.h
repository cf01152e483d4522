#pragma once
// Shared libraries loaded when first needed instead of at start-up: the network (libcurl, with its TLS and
// the rest it brings) and cryptography libraries are not needed for the first frame, and loading them with
// the program costs start-up time and resident memory in every run, online or not.

namespace engine {

/// The address of `symbol` in the shared library `file` (a soname such as "libcurl.so.4"), which is
/// loaded on the first call and kept for the run; nullptr, logged once per library, when the library
/// cannot be loaded or has no such symbol. Any thread.
void* LibrarySymbol(const char* file, const char* symbol);

/// `LibrarySymbol` as a function pointer of type F.
template <class F>
F LibraryFunction(const char* file, const char* symbol) {
    return reinterpret_cast<F>(LibrarySymbol(file, symbol));
}

}  // namespace engine
