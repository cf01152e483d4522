/*
 * Expands numbered placeholders into text and writes levelled log lines. Write does the output
 * under one mutex: it drops lines below the minimum level, appends the rest to the optional file
 * copy, then hands them to the sink or, without one, to stderr. The setters take the same mutex,
 * so sink, level and file cannot change halfway through a line.
 */
#include "engine/Log.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace engine {

std::string FormatArgs(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char ch = pattern[i];
        if (ch == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (ch == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (ch == '{') {
            size_t close = pattern.find('}', i);
            size_t index = 0;
            bool digits = close != std::string_view::npos && close > i + 1;
            // Only digits count as a placeholder, so "{}" and "{1x}" stay as written; "{12}" gives
            // 1 * 10 + 2 = 12.
            for (size_t k = i + 1; digits && k < close; ++k) {
                if (pattern[k] < '0' || pattern[k] > '9')
                    digits = false;
                else
                    index = index * 10 + size_t(pattern[k] - '0');
            }
            if (digits && index < args.size()) {
                out += args[index];
                // The loop's ++i then steps past the closing brace. Braces inside the argument are
                // not expanded again.
                i = close;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

namespace log {
namespace {
std::mutex g_mutex;
Sink g_sink;
LogLevel g_minimum = LogLevel::Info;
std::FILE* g_file = nullptr;
long g_fileBytes = 0;
// The first limit is tested once, against the size on disk at opening; the second against bytes
// written since then. A file opened just under 4 MB can thus end near 20 MB.
constexpr long kFileStartLimit = 4L << 20, kFileRunLimit = 16L << 20;
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

void SetSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

bool CopyToFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
    g_fileBytes = 0;
    if (path.empty()) return true;
    std::error_code ec;
    // When file_size fails, as for a file not yet created, it returns the largest uintmax_t, which
    // passes the size test; !ec, read after the call, prevents the rename.
    if (std::filesystem::file_size(path, ec) > std::uintmax_t(kFileStartLimit) && !ec)
        std::filesystem::rename(path, path + ".old", ec);
    g_file = std::fopen(path.c_str(), "a");
    return g_file != nullptr;
}

void SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(g_mutex);
    g_minimum = level;
}

void Write(LogLevel level, const std::string& line) {
    std::lock_guard lock(g_mutex);
    if (level < g_minimum) return;
    if (g_file != nullptr) {
        if (g_fileBytes < kFileRunLimit) {
            g_fileBytes += std::fprintf(g_file, "[%s] %s\n", LevelName(level), line.c_str());
            // The line that crosses the limit is written whole, and this notice follows once,
            // since later calls fail the test above.
            if (g_fileBytes >= kFileRunLimit)
                std::fputs("[warning] log file full: the rest goes to stderr only\n", g_file);
            std::fflush(g_file);
        }
    }
    if (g_sink) {
        // Runs with g_mutex held, so a sink must not call back into these log functions.
        g_sink(level, line);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.c_str());
}
}  // namespace log

}  // namespace engine
