#pragma once
// The self-driven player of `--autoplay`: a component that survives scene loads and plays the game the
// way a person would, only through pointer events at the screen positions of what it wants to touch. On
// the start screen it ticks the agreement box and presses start; in the tutorial it first drops the
// guided piece in a wrong place (which must be refused), then onto the step's targets; in a game it reads
// the board and the offered pieces, picks a placement (most lines cleared, then a compact board that keeps
// the other pieces placeable) and drags it there in a few steps. It gives up the revival (or watches the
// video once), presses "再来一局" on the game-over screen, closes the adverts the simulated host shows, and
// quits after the number of games asked for. Every outcome it checks is logged as one "autoplay:" line;
// the end-to-end test and `make run` read those lines.

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class Button;
class GameObject;
class World;
}  // namespace engine

namespace Puzzle {
class HexGroup;
class HexGrid;
}  // namespace Puzzle

class SimAdOverlay;

namespace app {

/// What the self-driven player is asked to do in one run.
struct AutoPlaySettings {
    /// Games played to their game-over screen; after the last one "再来一局" is pressed and the player
    /// makes `extraMoves` placements in the new game before it quits. 0: no game is played to its end.
    int games = 1;
    /// Placements made in the game that follows the last finished one, which is left unfinished; the
    /// player goes on (up to 12 more) until a clearing streak runs, so that the left game has one.
    int extraMoves = 0;
    /// From this many placements in a game on, the player picks the worst placement it finds, so that a
    /// game ends soon (0: always the best one).
    int carelessAfter = 0;
    /// Game seconds waited before each placement in a game, so that a game lasts longer (0: none).
    float pauseSeconds = 0;
    /// Close the first red-envelope video before its end (nothing must be paid), then watch it again.
    bool closeVideoEarly = false;
    /// Watch the rewarded video on the first revival offer instead of giving up.
    bool watchRevival = false;
    /// Folder for the screenshots of the screens it passes; empty: none are taken.
    std::string shotsDir;
    /// A recorded game (move log text) to play back instead of choosing placements: its first new game
    /// is dealt from the log's seed and every event is played through the board as a player would.
    std::string replayLog;
};

/// Lives on a persistent object; Create makes one. Main thread only.
class AutoPlayer : public engine::Component {
public:
    /// One placement: a piece's slot, and for each of its blocks (in piece order) the cell it lands on.
    struct Move {
        int slot = -1;
        std::vector<Puzzle::HexGrid*> cells;
        int lines = 0;    ///< lines the drop completes
        float value = 0;  ///< how good the player judges it (higher is better)
    };
    /// The move as its placement line logs it: slot, colour, the cells it fills and the lines it
    /// completes, each cell with its id and its place on screen (pixels).
    static std::string DescribePlacement(const Move& move);

    AutoPlaySettings settings;

    /// Makes the player on a new object that survives scene loads; it starts playing at its first frame.
    static AutoPlayer* Create(engine::World& world, AutoPlaySettings settings);

    /// Every placement of the offered pieces that lands on valid free cells, judged; `careless` reverses
    /// the judgement. Empty when nothing fits (or there is no board).
    static std::vector<Move> FindMoves(bool careless);
    /// The board as one line: occupied cells (id:colour), offered pieces (slot:shape:colour or slot:-),
    /// the current score and the streak. Two runs that show the same game give the same line.
    static std::string DescribeBoard();

protected:
    void Start() override;
    void LateUpdate() override;

private:
    engine::Routine Play();
    engine::Routine PlayStartScreen();
    engine::Routine PlayTutorial();
    /// Plays the current game until its game-over screen (`over` true) or until `stopAfter` placements
    /// and a running streak (-1: no limit).
    engine::Routine PlayGame(int gameNumber, int stopAfter, bool& over);
    engine::Routine PlaceMove(const Move& move, bool& dropped);
    engine::Routine DropWrongly(int slot, bool& refused);
    engine::Routine HandleRevival();
    /// Plays the recorded game of settings.replayLog in the current (new) game, then reports how it
    /// compares with the rules' own replay.
    engine::Routine PlayReplay();
    engine::Routine HandleGameOver(int gameNumber);
    engine::Routine VisitSettings();
    /// The first-game gift after the tutorial (cash edition): takes it.
    engine::Routine HandleFirstEnvelope();
    /// A red-envelope popup on screen (online or start of game): opens it and watches the video to the end.
    engine::Routine HandleEnvelope();
    /// Taps the in-game red-envelope icon once, then handles the popup it opens.
    engine::Routine VisitOnlineEnvelope();
    /// Waits up to 3 s for the simulated host's rewarded video; nullptr in `video` when none came.
    engine::Routine AwaitVideo(SimAdOverlay*& video);
    /// Waits for the simulated host's rewarded video and watches it to the end; false in `watched` when
    /// none came (the reward then came at once or not at all).
    engine::Routine WatchVideo(bool& watched);
    /// Waits for the simulated host's rewarded video and closes it before its end; false in `closed` when
    /// none came or it had already ended.
    engine::Routine CloseVideoEarly(bool& closed);
    engine::Routine CloseAdverts();
    engine::Routine Tap(engine::Vec2 screen);
    engine::Routine TapButton(engine::Button* button);
    /// Pointer path that lays the held piece of `slot` with block k on `cells[k]`.
    engine::Routine DragPieceOnto(int slot, const std::vector<Puzzle::HexGrid*>& cells, bool& dropped);
    // Class-type arguments of these routines are taken by reference (they live until the caller's
    // co_await ends): GCC 12 destroys a by-value class argument of a coroutine twice.
    engine::Routine WaitFor(const std::function<bool()>& condition, float seconds, const char* what,
                            bool& ok);

    /// Asks for a screenshot named `name` at the end of this frame (when a folder was given).
    void Shot(const std::string& name);
    /// Ends the run after a failed expectation, logged.
    void GiveUpRun(const std::string& why);

    std::string _pendingShot;
    bool _settingsVisited = false;
    bool _comboShot = false;
    bool _revivalShot = false;
    bool _revivalWatched = false;
    bool _onlineEnvelopeVisited = false;
    bool _envelopeShot = false;
    bool _videoClosedEarly = false;
    int _lines = 0;
    int _placements = 0;
    int _gamesOver = 0;
};

}  // namespace app
