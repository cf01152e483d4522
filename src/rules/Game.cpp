/*
 * Plays a game by the rules on bit masks and checks recorded logs by playing them again. Apply is
 * the one way to feed an event to a Game: it hands placements to Place, draws new pieces for a
 * refresh or a revival, and then notes whether a piece still fits. Place lands the piece through
 * Land, scores it and refills the slots once they are empty. Replay resolves the log's difficulty
 * tables first, then drives a Game event by event and stops at the first refusal.
 */
#include "rules/Game.h"

#include <bit>

namespace rules {

Landing Land(const Board& board, Mask& occupied, int shapeIndex, int anchor) {
    Landing landing;
    Land(board, occupied, shapeIndex, anchor, landing);
    return landing;
}

// The full lines are collected before any cell is emptied, so lines that cross are cleared
// together. Two full lines of 5 cells sharing one give lineCells 10 but only 9 bits in cleared.
void Land(const Board& board, Mask& occupied, int shapeIndex, int anchor, Landing& landing) {
    landing.cells = board.Footprint(shapeIndex, anchor);
    occupied |= landing.cells;
    board.FullLines(occupied, landing.lines);
    // The caller may pass a landing that was used before, so both sums start again from zero.
    landing.lineCells = 0;
    landing.cleared = 0;
    for (int line : landing.lines) {
        landing.lineCells += board.lineSize(line);
        landing.cleared |= board.lineMask(line);
    }
    occupied &= ~landing.cleared;
}

Game::Game(const Board& board, const SupplyConfig& config, int slots, std::uint64_t seed)
    : _board(board),
      _config(&config),
      _pieces(size_t(slots > 0 ? slots : 0)),
      _stream(Stream::FromSeed(seed)) {
    // Colour 0 is a real colour, so the zeroed array must be overwritten.
    _colors.fill(kNoColor);
    Refill();
    _stuck = !HasMove();
}

// Draws against the current free cells and score, so callers bring both up to date first. The slot
// count never changes: a shorter set leaves the remaining slots empty.
void Game::Refill() {
    std::vector<Piece> set =
        Supply::Refill(_board, free(), *_config, int(_score), int(_pieces.size()), _stream);
    for (size_t i = 0; i < _pieces.size(); ++i) _pieces[i] = i < set.size() ? set[i] : Piece{};
}

bool Game::HasMove() const {
    for (const Piece& piece : _pieces) {
        const int index = piece.shapeId == 0 ? -1 : _board.ShapeIndex(piece.shapeId);
        if (index >= 0 && _board.Fits(index, free())) return true;
    }
    return false;
}

// Every check comes before the first change, so a refusal leaves the game as it was.
std::optional<std::string> Game::Place(int slot, int anchor) {
    if (slot < 0 || slot >= int(_pieces.size())) return "slot " + std::to_string(slot) + " does not exist";
    const Piece piece = _pieces[size_t(slot)];
    if (piece.shapeId == 0) return "slot " + std::to_string(slot) + " is empty";
    const int index = _board.ShapeIndex(piece.shapeId);
    if (index < 0) return "shape " + std::to_string(piece.shapeId) + " does not exist";
    if (anchor < 0 || anchor >= _board.cellCount())
        return "cell " + std::to_string(anchor) + " does not exist";
    const Mask footprint = _board.Footprint(index, anchor);
    // A zero footprint means the shape leaves the board; it needs its own test, because zero
    // overlaps no occupied cell and would pass the second one.
    if (footprint == 0 || (footprint & ~free()) != 0)
        return "the piece in slot " + std::to_string(slot) + " does not fit at cell " +
               std::to_string(anchor);
    Land(_board, _occupied, index, anchor, _landing);
    // Visits the set bits from the lowest up: 10100 in binary gives cell 2, then cell 4. Cells the
    // landing has just cleared get a colour too, but colorAt reports kNoColor for unoccupied
    // cells.
    for (Mask rest = footprint; rest != 0; rest &= rest - 1)
        _colors[size_t(std::countr_zero(rest))] = std::int8_t(piece.color);
    const int lines = int(_landing.lines.size());
    _stats.Count(lines);
    // The streak moves on before the points are computed, since PlacementPoints takes it as it
    // stands after this placement.
    _streak.Advance(lines);
    _lastPoints = PlacementPoints(lines, _landing.lineCells, int(_board.shape(index).offsets.size()),
                                  _streak.continueCrush);
    _score += _lastPoints;
    ++_placements;
    // The slot is emptied before the check, so the last piece of a set triggers the refill, which
    // then sees the cleared board and the new score.
    _pieces[size_t(slot)] = Piece{};
    bool allEmpty = true;
    for (const Piece& p : _pieces) allEmpty = allEmpty && p.shapeId == 0;
    if (allEmpty) Refill();
    // A placement starts a new position; Apply sets the flag again if nothing fits there.
    _stuck = false;
    return std::nullopt;
}

std::optional<std::string> Game::Apply(const MoveEvent& event) {
    std::optional<std::string> refusal;
    switch (event.kind) {
        case MoveEvent::Kind::Place:
            refusal = Place(event.slot, event.anchor);
            break;
        case MoveEvent::Kind::Refresh:
            // The limit is read from the table in force, while the count runs on across table
            // switches.
            if (_refreshes >= _config->refreshLimit)
                return "more than " + std::to_string(_config->refreshLimit) + " refreshes";
            ++_refreshes;
            _pieces = Supply::Refresh(_board, free(), *_config, int(_score), int(_pieces.size()), _stream);
            break;
        case MoveEvent::Kind::Revive:
            if (_revived) return "a second revival";
            // _stuck outlives a refresh: if nothing fitted and a refresh then brought fitting
            // pieces, the revival is still allowed until the next placement.
            if (!_stuck && HasMove()) return "a revival while a piece still fits";
            if (_score < _revivalScore)
                return "a revival at score " + std::to_string(_score) + ", below " +
                       std::to_string(_revivalScore);
            _revived = true;
            _pieces = Supply::Refresh(_board, free(), *_config, int(_score), int(_pieces.size()), _stream);
            break;
        case MoveEvent::Kind::Resume:
            return std::nullopt;  // nothing changed, so whether a piece fits has not either
        case MoveEvent::Kind::Table:
            return "a table change without its table";
    }
    if (refusal) return refusal;
    if (!HasMove()) _stuck = true;
    return std::nullopt;
}

Verdict Replay(const ReplayRules& rules, const MoveLog& log, bool mustBeOver,
               const std::function<void(const Game&, const MoveEvent*)>& onStep) {
    Verdict verdict;
    if (log.slots != rules.slots) {
        verdict.reason =
            "the log has " + std::to_string(log.slots) + " slots, the board " + std::to_string(rules.slots);
        return verdict;
    }
    // Leaves the reason in the verdict when the lookup fails, so callers can return it at once.
    auto table = [&](const std::string& version) -> const SupplyConfig* {
        const SupplyConfig* found = rules.table ? rules.table(version) : nullptr;
        if (!found) verdict.reason = "the log's difficulty table \"" + version + "\" is not one served";
        return found;
    };
    const SupplyConfig* first = table(log.tableVersion);
    if (!first) return verdict;
    // Every table the log names is looked up before the game starts, once.
    std::vector<const SupplyConfig*> named;
    // Keeps the order of log.tables, so a Table event's slot indexes this list directly.
    for (const std::string& version : log.tables) {
        named.push_back(table(version));
        if (!named.back()) return verdict;
    }
    Game game(rules.board, *first, rules.slots, log.seed);
    game.SetRevivalScore(rules.revivalScore);
    if (onStep) onStep(game, nullptr);
    for (size_t i = 0; i < log.events.size(); ++i) {
        const MoveEvent& event = log.events[i];
        std::optional<std::string> refusal;
        if (event.kind == MoveEvent::Kind::Table) {
            if (event.slot < 0 || size_t(event.slot) >= named.size()) {
                refusal = "a table change naming no table";
            } else {
                game.SwitchTable(*named[size_t(event.slot)]);
            }
        } else {
            refusal = game.Apply(event);
        }
        if (refusal) {
            // Events are numbered from 1, as in the messages of MoveLog::Parse.
            verdict.reason = "event " + std::to_string(i + 1) + ": " + *refusal;
            verdict.score = game.score();
            verdict.placements = game.placements();
            return verdict;
        }
        if (onStep) onStep(game, &log.events[i]);
    }
    verdict.score = game.score();
    verdict.placements = game.placements();
    if (mustBeOver && game.HasMove()) {
        verdict.reason = "the game is not over: a piece still fits";
        return verdict;
    }
    verdict.ok = true;
    return verdict;
}

Verdict Replay(const Board& board, const SupplyConfig& config, int slots, const MoveLog& log, bool mustBeOver,
               const std::function<void(const Game&, const MoveEvent*)>& onStep) {
    // Any version other than the config's own is refused, including those named by Table events.
    ReplayRules rules{board, slots, [&config](const std::string& version) {
                          return version == config.version ? &config : nullptr;
                      }};
    return Replay(rules, log, mustBeOver, onStep);
}

}  // namespace rules
