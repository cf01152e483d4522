/*
 * Collects request counts and latencies under one mutex and renders them in two ways: Text for a
 * Prometheus scrape and Summary for per-action figures. Record files both maps under the same
 * action name, which lets Summary match errors to latencies. Both readers hold the lock
 * throughout, so their totals belong to one moment.
 */
#include "server/RequestMetrics.h"

#include <cstdio>
#include <limits>

namespace server {

// A raw quote or line feed would end the label or the line early; the backslash is escaped too, so
// that it is not read as the start of an escape.
std::string PrometheusLabel(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

void RequestMetrics::Record(std::string_view action, int ec, double seconds) {
    std::lock_guard lock(_mutex);
    std::string name(action);
    // Names already known keep their series after the limit is reached. The shared name gets an
    // entry of its own, so the map can hold one more than kMaxActions.
    if (!_latency.contains(name) && _latency.size() >= kMaxActions) name = "other";
    ++_requests[{name, ec}];
    Latency& latency = _latency[name];
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        // Buckets are cumulative, as the text format requires: 0.003 s counts in the 0.005 bucket
        // and every larger one. A request over 2.5 s appears only in the count.
        if (seconds <= kBuckets[i]) ++latency.buckets[i];
    }
    ++latency.count;
    latency.sum += seconds;
}

std::vector<RequestMetrics::ActionSummary> RequestMetrics::Summary() const {
    std::lock_guard lock(_mutex);
    std::vector<ActionSummary> summary;
    for (const auto& [action, latency] : _latency) {
        ActionSummary item{action, latency.count, 0, 0, 0};
        for (const auto& [key, count] : _requests)
            if (key.first == action && key.second != 0) item.errors += count;
        auto percentile = [&](double share) {
            // With 200 requests the 0.99 share wants 198, and the first bucket holding at least
            // that many gives its upper bound. The answer is therefore a ceiling, not an
            // interpolated time.
            const double wanted = share * double(latency.count);
            for (size_t i = 0; i < kBuckets.size(); ++i)
                if (double(latency.buckets[i]) >= wanted) return kBuckets[i];
            return std::numeric_limits<double>::infinity();
        };
        item.p50 = percentile(0.5);
        item.p99 = percentile(0.99);
        summary.push_back(std::move(item));
    }
    return summary;
}

std::string RequestMetrics::Text() const {
    std::lock_guard lock(_mutex);
    std::string out =
        "# HELP honeycomb_requests_total Game requests answered, by action and result code.\n"
        "# TYPE honeycomb_requests_total counter\n";
    for (const auto& [key, count] : _requests) {
        out += "honeycomb_requests_total{action=\"" + PrometheusLabel(key.first) + "\",ec=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
    }
    out +=
        "# HELP honeycomb_request_seconds Time from a request's body to its answer, by action.\n"
        "# TYPE honeycomb_request_seconds histogram\n";
    char number[32];
    for (const auto& [action, latency] : _latency) {
        const std::string label = "action=\"" + PrometheusLabel(action) + "\"";
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            std::snprintf(number, sizeof number, "%g", kBuckets[i]);
            out += "honeycomb_request_seconds_bucket{" + label + ",le=\"" + number + "\"} " +
                   std::to_string(latency.buckets[i]) + "\n";
        }
        // The +Inf bucket has to equal the total count, so it is written from that and not stored.
        out += "honeycomb_request_seconds_bucket{" + label + ",le=\"+Inf\"} " +
               std::to_string(latency.count) + "\n";
        std::snprintf(number, sizeof number, "%.6f", latency.sum);
        out += "honeycomb_request_seconds_sum{" + label + "} " + number + "\n";
        out += "honeycomb_request_seconds_count{" + label + "} " + std::to_string(latency.count) + "\n";
    }
    return out;
}

}  // namespace server
