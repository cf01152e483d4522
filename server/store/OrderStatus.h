#pragma once
// The states of a payout order (a tier withdrawal, or the payment of a weekly reward), as both stores
// keep them and the game's records show them:
//
//   in review ──due (waited out, or approved)──> paying ──> paid
//       │                                          └─────> failed: the amount is returned
//       └──a reviewer of the operators' console──> rejected: the amount is returned (tier orders only)
//
// The numbers are what the databases on disk hold; they never change. Statements take a status as a
// parameter (Statement::Bind, the PostgreSQL store's P()); only the partial index of unfailed reward
// payments spells one, with the statements that must repeat its predicate to use it, next to a
// static_assert that it is still that status.

#include <cstdint>

namespace server {

enum class OrderStatus : std::int64_t {
    kInReview = 0,
    /// Written by servers that paid at once; a store rewrites it as kPaid when it opens.
    kPaidAtOnce = 1,
    kRejected = 2,
    kPaying = 3,
    kPaid = 4,
    kFailed = 5,
};

/// The number a store keeps for `status`.
constexpr std::int64_t Stored(OrderStatus status) {
    return static_cast<std::int64_t>(status);
}

/// The status a store's number names (a number no server writes reads as itself, shown as it is).
constexpr OrderStatus OrderStatusOf(std::int64_t stored) {
    return static_cast<OrderStatus>(stored);
}

}  // namespace server
