#pragma once
// One game played by the rules alone: the board's cells, the offered pieces, the score, the streak, the
// statistics and the supply's stream. The board scene plays the same steps with pictures (HexField);
// the server and `--replay` play a recorded game (MoveLog) through this class.
//
// Start: the slots are filled by a refill. A placement lands the piece, clears every full line, scores,
// and refills the slots once all are empty. A refresh (at most the configured number per game) and the
// revival (once, only after the pieces stopped fitting, and only at a score of at least the revival's
// least score) replace the offered pieces by pieces that fit. A resume changes nothing: the game was
// saved and loaded there, with everything the rules need (the streak's run of non-clearing placements
// too), so a log scores the same with or without its resume marks.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rules/Board.h"
#include "rules/MoveLog.h"
#include "rules/Scoring.h"
#include "rules/Stream.h"
#include "rules/Supply.h"

namespace rules {

/// What landing a piece did to the cells.
struct Landing {
    Mask cells = 0;          ///< where the blocks landed
    std::vector<int> lines;  ///< full lines, in line order
    int lineCells = 0;       ///< cells of those lines, a crossing cell once per line
    Mask cleared = 0;        ///< cells emptied by the clear
};

/// Lands shape `shapeIndex` at `anchor` on `occupied` (the caller has checked that it fits) and clears
/// the full lines.
Landing Land(const Board& board, Mask& occupied, int shapeIndex, int anchor);
/// The same into `landing`, whose line list keeps its storage from call to call.
void Land(const Board& board, Mask& occupied, int shapeIndex, int anchor, Landing& landing);

class Game {
public:
    static constexpr int kNoColor = -1;

    /// A new game of `slots` slots; the supply draws from the stream of `seed`. `board` and `config`
    /// must outlive the game.
    Game(const Board& board, const SupplyConfig& config, int slots, std::uint64_t seed);

    /// Plays one event; nullopt when done, else why it is refused (the game is then unchanged). A Table
    /// event is the caller's to resolve (SwitchTable); here it is refused.
    std::optional<std::string> Apply(const MoveEvent& event);
    /// Draws the pieces from here on from `config` (which must outlive the game).
    void SwitchTable(const SupplyConfig& config) { _config = &config; }
    /// The least score at which the revival is allowed (0: any).
    void SetRevivalScore(int score) { _revivalScore = score; }
    /// Whether some offered piece fits.
    bool HasMove() const;

    Mask occupied() const { return _occupied; }
    Mask free() const { return _board.all() & ~_occupied; }
    /// Colour of the block on `cell`, or kNoColor.
    int colorAt(int cell) const { return (_occupied >> cell) & 1 ? _colors[size_t(cell)] : kNoColor; }
    const std::vector<Piece>& pieces() const { return _pieces; }
    std::int64_t score() const { return _score; }
    const Streak& streak() const { return _streak; }
    const CrushStats& stats() const { return _stats; }
    int refreshes() const { return _refreshes; }
    bool revived() const { return _revived; }
    int placements() const { return _placements; }
    const Stream& stream() const { return _stream; }
    /// The landing of the last placement.
    const Landing& lastLanding() const { return _landing; }
    /// Points of the last placement.
    int lastPoints() const { return _lastPoints; }

private:
    std::optional<std::string> Place(int slot, int anchor);
    void Refill();

    const Board& _board;
    const SupplyConfig* _config;
    int _revivalScore = 0;
    Mask _occupied = 0;
    std::array<std::int8_t, Board::kMaxCells> _colors{};
    std::vector<Piece> _pieces;
    std::int64_t _score = 0;
    Streak _streak;
    CrushStats _stats;
    int _refreshes = 0;
    bool _revived = false;
    bool _stuck = false;  // no piece fitted at some point since the last placement
    int _placements = 0;
    Stream _stream;
    Landing _landing;
    int _lastPoints = 0;
};

/// The outcome of replaying a log.
struct Verdict {
    bool ok = false;
    /// Why the log was refused; empty when ok.
    std::string reason;
    std::int64_t score = 0;
    int placements = 0;
};

/// What a replay plays by.
struct ReplayRules {
    const Board& board;
    int slots = 0;
    /// The difficulty table of a version; null for a version that was never served.
    std::function<const SupplyConfig*(const std::string& version)> table;
    /// The revival's least score.
    int revivalScore = 0;
};

/// Replays `log` from its seed; refused at the first event the rules refuse, for a log of another slot
/// count, naming a table version `rules.table` does not know, or for a game that still had a move at its
/// end when `mustBeOver`. `onStep`, when given, sees the game after the start and after every event.
Verdict Replay(const ReplayRules& rules, const MoveLog& log, bool mustBeOver,
               const std::function<void(const Game&, const MoveEvent*)>& onStep = {});
/// The same over the one table `config` (any revival score).
Verdict Replay(const Board& board, const SupplyConfig& config, int slots, const MoveLog& log, bool mustBeOver,
               const std::function<void(const Game&, const MoveEvent*)>& onStep = {});

}  // namespace rules
