#pragma once
// A recorded game as a compact text: one line of space-separated tokens.
//
//   hc1 <seed: 16 hex digits> <table version, %-escaped> <slots> <event> <event> ...
//
// Events, in the order they happened: "<slot>.<anchor>" a placement of the piece in that slot with its
// pivot on that cell number; "R" a refresh; "V" the revival's new pieces; "C" the game was saved and
// resumed here (a mark only: the game goes on exactly as it stood); "T<table version, %-escaped>" the
// pieces from here on are drawn from that difficulty table. The game's start is implied. A log is
// bounded: at most kMaxBytes of text and kMaxTables table versions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

struct MoveEvent {
    enum class Kind : std::uint8_t { Place, Refresh, Revive, Resume, Table };
    Kind kind = Kind::Place;
    /// The slot of a placement; for a Table event the index of its version in MoveLog::tables.
    int slot = 0;
    int anchor = 0;
    bool operator==(const MoveEvent&) const = default;
};

struct MoveLog {
    static constexpr size_t kMaxBytes = 48 * 1024;
    static constexpr int kMaxSlots = 5;
    static constexpr size_t kMaxTables = 8;

    std::uint64_t seed = 0;
    std::string tableVersion;
    int slots = 3;
    std::vector<MoveEvent> events;
    /// Table versions the Table events name, each once, in order of first use.
    std::vector<std::string> tables;

    /// The log's text.
    std::string Write() const;
    /// The log of `text`, or nullopt with `error` set (what is wrong, for the refusal's reason).
    static std::optional<MoveLog> Parse(std::string_view text, std::string* error = nullptr);

    /// The text of one event, to append to a written log after a space (not for a Table event).
    static std::string EventText(const MoveEvent& event);
    /// The text of a Table event naming `version`.
    static std::string TableText(const std::string& version);
    /// The header's text (a log with no events).
    std::string HeaderText() const;

    bool operator==(const MoveLog&) const = default;
};

}  // namespace rules
