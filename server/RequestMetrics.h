#pragma once
// Counts of the game listener's requests for monitoring: per action and result code, and a latency
// histogram per action, written in the Prometheus text format. Action names come from clients, so only
// the first kMaxActions distinct names get series of their own; the rest count as "other". Safe across
// threads; a request costs one short locked update.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class RequestMetrics {
public:
    static constexpr size_t kMaxActions = 48;
    /// Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

    void Record(std::string_view action, int ec, double seconds);
    /// Every series, as Prometheus reads them.
    std::string Text() const;

    /// One action's figures for the console: requests, those answered with a non-zero "ec", and the
    /// latency percentiles as bucket bounds (seconds; infinity past the last bucket).
    struct ActionSummary {
        std::string action;
        std::uint64_t requests = 0, errors = 0;
        double p50 = 0, p99 = 0;
    };
    std::vector<ActionSummary> Summary() const;

private:
    struct Latency {
        std::array<std::uint64_t, kBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex _mutex;
    std::map<std::pair<std::string, int>, std::uint64_t> _requests;
    std::map<std::string, Latency> _latency;
};

/// `text` as a Prometheus label value (backslash, quote and line feed escaped).
std::string PrometheusLabel(std::string_view text);

}  // namespace server
