#pragma once
// The operators' console's pages as HTML text: one function a page, over plain data. Every text from
// the store or a request passes through Escape, so a nickname holding markup shows as text. The pages
// carry no script; their style sheet is inline.

#include "server/FraudSignals.h"
#include "server/RequestMetrics.h"
#include "server/store/Store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace server::admin {

/// `text` safe inside HTML text and quoted attribute values.
std::string Escape(std::string_view text);

/// What every signed-in page shows in its frame.
struct PageFrame {
    std::string operatorName, role, csrf;
    /// A line shown above the content after a change (empty for none).
    std::string notice;
    bool noticeIsError = false;
};

/// A whole page: the frame with its navigation, then `body`.
std::string Page(const PageFrame& frame, std::string_view title, std::string_view body);
/// The sign-in page, with a message above the form (empty for none).
std::string SignInPage(std::string_view message);

/// Today at a glance.
struct Overview {
    std::int64_t waiting = 0;
    std::int64_t oldestWaitMs = 0;  ///< 0 when nothing waits
    TodayFigures today;
    /// Each tier's id, amount and day budget (0: none), as configured.
    struct Tier {
        std::int64_t id = 0, cash = 0, dayBudget = 0;
    };
    std::vector<Tier> tiers;
    std::vector<RequestMetrics::ActionSummary> requests;
};
std::string OverviewBody(const Overview& overview);

/// The review queue; `nowMs` for the ages, `formatTime` for the server's local times.
std::string ReviewBody(const std::vector<ReviewItem>& items, std::int64_t nowMs, bool reviewer,
                       const std::string& csrf, const std::function<std::string(std::int64_t)>& formatTime);
std::string AuditBody(const std::vector<AuditEntry>& entries,
                      const std::function<std::string(std::int64_t)>& formatTime);

/// The player search: a form, and the players found for `query` (none when it is empty).
std::string PlayersBody(const std::string& query, const std::vector<PlayerRow>& players);
/// One player: values, withdrawals, and for reviewers the ban form.
std::string PlayerBody(const PlayerRow& player, const std::vector<WithdrawalRecord>& withdrawals,
                       bool reviewer, const std::string& csrf,
                       const std::function<std::string(std::int64_t)>& formatTime);

/// The clusters that look scripted, each with its players and, for reviewers, one form banning them all.
std::string FraudBody(const std::vector<signals::Cluster>& clusters, bool reviewer, const std::string& csrf,
                      const std::function<std::string(std::int64_t)>& formatTime);

/// The live configuration: the version served here, the newest one kept, and the document to edit.
struct ConfigPage {
    std::int64_t servedVersion = 0, latestVersion = 0;
    std::string savedBy, savedAt;
    std::string document;
};
std::string ConfigBody(const ConfigPage& page, bool reviewer, const std::string& csrf);

/// Fen as yuan with two decimals ("12.30").
std::string Yuan(std::int64_t fen);

}  // namespace server::admin
