// The two libcrypto functions the simulated host signs with, forwarded to libcrypto loaded on first use
// (engine/LazyLibrary.h): the game does not link libcrypto, so a run that signs nothing never loads it.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "engine/LazyLibrary.h"

namespace {
constexpr const char* kCrypto = "libcrypto.so.3";
}

extern "C" {

const EVP_MD* EVP_sha256(void) {
    static const auto f = engine::LibraryFunction<const EVP_MD* (*)()>(kCrypto, "EVP_sha256");
    return f ? f() : nullptr;
}

unsigned char* HMAC(const EVP_MD* md, const void* key, int keyLength, const unsigned char* data,
                    size_t dataLength, unsigned char* out, unsigned int* outLength) {
    using Fn = unsigned char* (*)(const EVP_MD*, const void*, int, const unsigned char*, size_t,
                                  unsigned char*, unsigned int*);
    static const auto f = engine::LibraryFunction<Fn>(kCrypto, "HMAC");
    return f && md ? f(md, key, keyLength, data, dataLength, out, outLength) : nullptr;
}

}  // extern "C"
