#pragma once
// The services the test set-up starts for the server tests (a private Redis, a private PostgreSQL):
// their addresses are files in one folder, named by HONEYCOMB_TEST_SERVICES or compiled in.

#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

/// The folder the test set-up writes the services' addresses to.
inline std::string TestServicesDir() {
    if (const char* dir = std::getenv("HONEYCOMB_TEST_SERVICES"); dir != nullptr && *dir != '\0') return dir;
#ifdef HONEYCOMB_TEST_SERVICES_DIR
    return HONEYCOMB_TEST_SERVICES_DIR;
#else
    return "";
#endif
}

/// The first line of `file` in that folder (for example "redis.url"), or "" when there is none.
inline std::string TestServiceUrl(const std::string& file) {
    std::ifstream in(TestServicesDir() + "/" + file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace testsupport
