/*
 * Plays the game by itself, from the start screen to quitting, with taps and drags sent through
 * engine::Input. One long routine, Play, awaits the others in turn: start screen, tutorial, then
 * either a recorded game or a loop of fresh ones. PlayGame looks at the open popup first and asks
 * FindMoves for a drop when none needs an answer; FindMoves scores drops on the rules' bit masks,
 * and DragPieceOnto carries the chosen one out. Routines report through bool references, and a
 * wait that runs out requests quitting, so callers return when their flag stays false.
 */
#include "app/AutoPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <utility>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "framework/PopupBase.h"
#include "framework/PopupManager.h"
#include "platform/PlatformManager.h"
#include "platform/sim/SimAdOverlay.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/board/HexGroupConfig.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"
#include "puzzle/screens/CrushCombo.h"
#include "puzzle/screens/MainUIManager.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"
#include "puzzle/screens/SettingBorderUI.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/TutorialManager.h"
#include "puzzle/session/TutorialSetting.h"
#include "rules/Board.h"
#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/Stream.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;
using Puzzle::HexCoord;
using Puzzle::HexField;
using Puzzle::HexGrid;
using Puzzle::HexGroup;

// Pointer moves of one drag, and the pause after a drop for the landing, the clear and the refill.
constexpr int kDragSteps = 6;
constexpr float kSettleSeconds = 0.45f;
// Placements the player may add to an unfinished game to leave it with a streak running.
constexpr int kStreakSearch = 12;
// Longest wait for anything the game is expected to do by itself (game seconds).
constexpr float kPatience = 20;

// Steps to the six adjacent cells in cube coordinates. Each step sums to zero, as -1 + 1 + 0 does,
// so a cell with x + y + z = 0 leads to others with the same sum. The order has no meaning here,
// because neighbours are merely counted.
constexpr HexCoord kNeighbours[6] = {{1, -1, 0}, {1, 0, -1}, {0, 1, -1}, {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}};

// Null while no board is loaded; Play waits for it before the game routines use it.
HexField* Field() {
    return HexField::inst();
}

// Null for a slot out of range, an empty slot or a missing board, so callers can pass a slot
// number without checking it first.
HexGroup* PieceIn(int slot) {
    HexField* field = Field();
    if (!field || slot < 0 || slot >= int(field->hexGroups.size())) return nullptr;
    return field->hexGroups[size_t(slot)].Get();
}

// A piece back in its slot and not held: the one a player could pick up now.
bool Resting(const HexGroup* piece) {
    if (!piece || piece->isHeld() || !piece->gameObject().activeInHierarchy() || !piece->Data()) return false;
    // The local position is the distance from the slot's own place, so near zero means the piece
    // has arrived. The small tolerance absorbs rounding; z is not looked at.
    Vec3 p = piece->transform().localPosition();
    return std::abs(p.x) < 0.01f && std::abs(p.y) < 0.01f;
}

// Without a main camera the result is (0, 0), which callers cannot tell from a real corner
// position.
Vec2 WorldToScreen(Vec3 world) {
    engine::Camera* camera = engine::Camera::main();
    return camera ? camera->WorldToScreenPoint(world) : Vec2{};
}

Vec2 ScreenToWorld(Vec2 screen) {
    engine::Camera* camera = engine::Camera::main();
    return camera ? camera->ScreenToWorldPoint(screen).xy() : Vec2{};
}

Vec2 CentreOnScreen(const engine::GameObject& object) {
    // UI objects have a rectangle whose centre need not be their position, so the centre is mapped
    // through the rectangle's own transform. Objects without one are placed by the camera.
    auto* rt = object.GetComponent<engine::RectTransform>();
    if (!rt) return WorldToScreen(object.transform().position());
    return rt->LocalToScreen().Apply(rt->rect().Center());
}

// The active button named `name` under `root` (anywhere when root is null).
engine::Button* FindButton(const engine::GameObject* root, const std::string& name) {
    // Names such as "btnClose" occur in more than one popup, so a caller that means a certain
    // popup passes its object as `root`. The first active match wins.
    std::vector<engine::Button*> buttons;
    if (root)
        root->GetComponentsInChildren(buttons);
    else
        buttons = engine::World::Current().FindObjectsOfType<engine::Button>();
    for (engine::Button* button : buttons)
        if (button->gameObject().name() == name && button->gameObject().activeInHierarchy()) return button;
    return nullptr;
}

// The pooled popup named after its class while it is on screen.
template <class T>
T* OpenPopup() {
    // Null covers three cases: no popup manager, no popup of this class in the pool, and one that
    // is pooled but hidden. Popups can close during any wait, so callers ask again afterwards
    // instead of keeping the pointer.
    OrvoFramework::PopupManager* manager = OrvoFramework::PopupManager::TryInstance();
    if (!manager) return nullptr;
    auto* popup = dynamic_cast<T*>(manager->Pooled(engine::SimpleTypeName<T>()));
    return popup && popup->gameObject().activeInHierarchy() ? popup : nullptr;
}

// True for popups of any class, including those PlayGame has no handler for.
bool AnyPopupShowing() {
    OrvoFramework::PopupManager* manager = OrvoFramework::PopupManager::TryInstance();
    return manager && manager->IsShowing();
}

int Score() {
    return Puzzle::GameSaveDataManager::Instance().data.curScore;
}

// The board as the player sees it, through the rules: which cells hold a block or accept one, the six
// neighbours of every cell, and the rule shape of each offered piece.
struct BoardView {
    // Null when the field has no rules board. The masks and neighbours then stay empty, so callers
    // test this before using them.
    const rules::Board* rules = nullptr;
    // Bit i stands for the cell with id i: a block on cell 5 sets bit 5, value 32.
    rules::Mask occupied = 0;
    rules::Mask free = 0;                        // valid and empty
    rules::Mask invalid = 0;                     // refused by the tutorial
    std::vector<std::array<int, 6>> neighbours;  // cell ids around each cell, -1 off the board
    std::vector<int> shapes;                     // per slot: the rule shape index, or -1

    // Takes a snapshot: the masks are not updated by a later drop, so a new view is needed for
    // each decision. Null entries in `offered` keep shape -1, which leaves slot numbers and shape
    // indexes aligned.
    BoardView(const HexField& field, const std::vector<const Puzzle::HexGroupConfig*>& offered)
        : rules(field.rulesBoard()) {
        shapes.assign(offered.size(), -1);
        if (!rules) return;
        occupied = field.occupiedMask();
        free = field.FreeMask();
        // What is neither occupied nor free must be refused. With four cells, occupied 0001 and
        // free 0110, the remaining 1000 is the refused cell.
        invalid = rules->all() & ~occupied & ~free;
        neighbours.resize(size_t(rules->cellCount()));
        for (int i = 0; i < rules->cellCount(); ++i)
            for (size_t k = 0; k < 6; ++k)
                neighbours[size_t(i)][k] = rules->FindCell(
                    rules->cell(i) + rules::Cube{kNeighbours[k].x, kNeighbours[k].y, kNeighbours[k].z});
        for (size_t slot = 0; slot < offered.size(); ++slot)
            if (offered[slot]) shapes[slot] = rules->ShapeIndex(offered[slot]->id);
    }

    /// Whether the footprint lies on cells that hold no block (and, with needValid, accept one).
    bool Free(rules::Mask footprint, bool needValid = true) const {
        // Without needValid, refused cells count as room too, which is how DropWrongly finds a bad
        // place. A zero footprint has no bit outside the room and would pass the second test, so
        // it is ruled out by itself.
        const rules::Mask room = needValid ? free : rules->all() & ~occupied;
        return footprint != 0 && (footprint & ~room) == 0;
    }

    /// The cells of shape `s` at `anchor`, in piece order.
    std::vector<HexGrid*> Cells(const HexField& field, int s, int anchor) const {
        // Cell k belongs to block k of the piece, the pairing DragPieceOnto relies on. Call it
        // only for an anchor whose footprint is not zero, because the targets index `grids`
        // unchecked.
        std::vector<HexGrid*> cells;
        for (size_t k = 0; k < rules->shape(s).offsets.size(); ++k)
            cells.push_back(field.grids[size_t(rules->Target(s, anchor, int(k)))]);
        return cells;
    }
};

// The shapes of the pieces a player could pick up now, by slot (null for the others).
std::vector<const Puzzle::HexGroupConfig*> RestingShapes(const HexField& field) {
    // Slots without a piece at rest stay null instead of being left out, so an index here is still
    // the slot number.
    std::vector<const Puzzle::HexGroupConfig*> shapes(field.hexGroups.size(), nullptr);
    for (size_t slot = 0; slot < shapes.size(); ++slot)
        if (HexGroup* piece = PieceIn(int(slot)); Resting(piece)) shapes[slot] = piece->Data();
    return shapes;
}

}  // namespace

// The object must outlive scene loads, because Play begins on the start screen and goes on in the
// game scene.
AutoPlayer* AutoPlayer::Create(engine::World& world, AutoPlaySettings settings) {
    engine::GameObject* object = world.CreateObject("AutoPlayer");
    world.DontDestroyOnLoad(object);
    auto* player = object->AddComponent<AutoPlayer>();
    player->settings = std::move(settings);
    return player;
}

// Tries each resting piece at each anchor and returns the drops the board accepts, highest value
// first. The list is empty when there is no board, when the pieces are still moving and when
// nothing fits; callers cannot tell these apart, so PlayGame waits a while before it gives up.
std::vector<AutoPlayer::Move> AutoPlayer::FindMoves(bool careless) {
    std::vector<Move> moves;
    HexField* field = Field();
    if (!field) return moves;
    std::vector<const Puzzle::HexGroupConfig*> shapes = RestingShapes(*field);
    BoardView board(*field, shapes);
    if (!board.rules) return moves;
    const rules::Board& rules = *board.rules;
    for (size_t slot = 0; slot < shapes.size(); ++slot) {
        const int s = board.shapes[slot];
        // An empty slot, a piece still on its way and a shape the rules do not know all end here.
        if (s < 0) continue;
        for (int anchor = 0; anchor < rules.cellCount(); ++anchor) {
            const rules::Mask footprint = rules.Footprint(s, anchor);
            if (!board.Free(footprint)) continue;
            // The drop as the board plays it: land, then clear the full lines.
            rules::Mask after = board.occupied;
            // Land changes `after` in place, so from here on it is the board with the piece added
            // and its full lines cleared. The view's own `occupied` stays as it was for the next
            // candidate.
            const rules::Landing landing = rules::Land(rules, after, s, anchor);
            const int lines = int(landing.lines.size());
            // Compactness: sides of the new blocks against blocks or the board's edge.
            int snug = 0;
            // A negative neighbour is the board's edge and must be tested before the shift. Blocks
            // of the same piece count each other: two adjacent blocks alone in the open give 2.
            // Neighbours that were just cleared no longer count.
            for (int id = 0; id < rules.cellCount(); ++id)
                if ((footprint >> id) & 1)
                    for (int n : board.neighbours[size_t(id)]) snug += n < 0 || ((after >> n) & 1);
            // Cleared cells become free again, but cells the tutorial refuses stay out, since no
            // other piece could be put there either.
            const rules::Mask freeAfter = rules.all() & ~after & ~board.invalid;
            // Counts the other resting pieces that would have no place left after this drop. Slots
            // with shape -1 are skipped rather than counted as stuck.
            int stranded = 0;
            for (size_t other = 0; other < shapes.size(); ++other)
                if (other != slot && board.shapes[other] >= 0 && !rules.Fits(board.shapes[other], freeAfter))
                    ++stranded;
            Move move;
            move.slot = int(slot);
            move.cells = board.Cells(*field, s, anchor);
            move.lines = lines;
            // A line with snug 5 that strands one piece gives 100 + 10 - 60 = 50, which beats a
            // lineless drop with snug 8 at 16. Stranding two pieces costs 120, more than one line
            // earns.
            move.value = float(lines * 100 + snug * 2 - stranded * 60);
            // Careless play turns the preference round and ignores stranded pieces: with snug 3, a
            // drop without a line scores -6 and one with a line -106, so lines are avoided and
            // loose placements come first.
            if (careless) move.value = float(-lines * 100 - snug * 2);
            moves.push_back(std::move(move));
        }
    }
    // A stable sort keeps drops of equal value in slot and then anchor order, so the same board
    // leads to the same choice.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Move& a, const Move& b) { return a.value > b.value; });
    return moves;
}

// One line for the log: blocks as cell:colour, pieces as slot:id:colour, for example "cells 3:2
// 7:1 | pieces 0:12:3 1:- 2:5:1 | score 40 streak 0". Play searches the text for "cells none" to
// detect an empty board, so that wording must stay in step with it.
std::string AutoPlayer::DescribeBoard() {
    HexField* field = Field();
    if (!field) return "no board";
    std::string text = "cells";
    int count = 0;
    for (const HexGrid* cell : field->grids)
        if (cell->block) {
            text += engine::Format(" {0}:{1}", cell->id, int(cell->block->color));
            ++count;
        }
    if (count == 0) text += " none";
    text += " | pieces";
    for (int slot = 0; slot < int(field->hexGroups.size()); ++slot) {
        HexGroup* piece = PieceIn(slot);
        if (piece && piece->Data())
            text += engine::Format(" {0}:{1}:{2}", slot, piece->id, int(piece->color));
        else
            text += engine::Format(" {0}:-", slot);
    }
    const Puzzle::GameSaveData& data = Puzzle::GameSaveDataManager::Instance().data;
    return text + engine::Format(" | score {0} streak {1}", data.curScore, data.continueCrush);
}

// Must be called before the drop: it reads the colour from the piece in its slot and adds the
// move's cells to the blocks now on the board.
std::string AutoPlayer::DescribePlacement(const Move& move) {
    HexField* field = Field();
    HexGroup* piece = PieceIn(move.slot);
    const rules::Board* board = field ? field->rulesBoard() : nullptr;
    if (!field || !piece || !board) return "unknown";
    // Where each cell of the board is on screen, so that a reader can draw the same play without the
    // board's geometry.
    std::string text = engine::Format("slot {0} colour {1} cells", move.slot, int(piece->color));
    rules::Mask after = field->occupiedMask();
    for (const HexGrid* cell : move.cells) {
        const Vec2 at = WorldToScreen(cell->transform().position());
        text += engine::Format(" {0}@{1},{2}", cell->id, int(std::lround(at.x)), int(std::lround(at.y)));
        after |= rules::Mask(1) << cell->id;
    }
    text += " lines";
    // Full lines are looked up on the board with the piece added and nothing cleared yet. Each
    // line is written as its cells joined by slashes, such as "4@100,200/5@140,200"; a cell on two
    // full lines appears in both.
    for (int line : board->FullLines(after)) {
        text += " ";
        const char* sep = "";
        for (int id : board->lineCells(line)) {
            const Vec2 at = WorldToScreen(field->grids[size_t(id)]->transform().position());
            text += engine::Format("{0}{1}@{2},{3}", sep, id, int(std::lround(at.x)), int(std::lround(at.y)));
            sep = "/";
        }
    }
    return text;
}

void AutoPlayer::Start() {
    if (!settings.shotsDir.empty()) {
        // The error_code overload does not throw. A folder that cannot be made shows up later as a
        // warning when the first screenshot is written.
        std::error_code error;
        std::filesystem::create_directories(settings.shotsDir, error);
    }
    StartRoutine(Play());
}

// Takes the picture that Shot asked for. The name is cleared before the device is checked, so a
// request made without a device is dropped instead of being tried again each frame.
void AutoPlayer::LateUpdate() {
    if (_pendingShot.empty()) return;
    std::string path = (std::filesystem::path(settings.shotsDir) / (_pendingShot + ".png")).string();
    _pendingShot.clear();
    engine::GraphicsDevice* device = engine::GraphicsDevice::Current();
    if (!device) return;
    // Draw this frame's final state now, as the loop is about to, and keep it.
    engine::RenderFrame(*device);
    if (device->SavePng(path))
        engine::log::Info("autoplay: screenshot {0}", path);
    else
        engine::log::Warn("autoplay: screenshot {0} could not be written", path);
}

// Holds a single name: a second call before LateUpdate has run replaces the first. Callers
// therefore let at least a frame pass before they change the screen. Without a screenshot folder
// nothing happens.
void AutoPlayer::Shot(const std::string& name) {
    if (!settings.shotsDir.empty()) _pendingShot = name;
}

// Only logs and requests quitting; it does not end the routine that calls it. The caller has to
// return itself, and routines further out notice through quitRequested().
void AutoPlayer::GiveUpRun(const std::string& why) {
    engine::log::Error("autoplay: stopped: {0}", why);
    world().RequestQuit();
}

// The whole run in order. After a failed WaitFor it simply returns, because the reason has been
// logged and quitting requested by then.
engine::Routine AutoPlayer::Play() {
    co_await PlayStartScreen();
    bool ok = false;
    co_await WaitFor([] { return Field() != nullptr && GameDataManager::inst() != nullptr; }, kPatience,
                     "the game scene", ok);
    if (!ok) co_return;
    co_await engine::WaitSeconds(0.6f);  // the slots fill and the start animation plays
    if (TutorialManager::IsGuiding()) co_await PlayTutorial();
    // PlayTutorial has no result flag, so its failure is seen through the quit request.
    if (world().quitRequested()) co_return;

    // A recorded game replaces the normal games: the run ends after it, whatever the number of
    // games in the settings.
    if (!settings.replayLog.empty()) {
        co_await PlayReplay();
        world().RequestQuit();
        co_return;
    }
    // Either sign is enough: a saved game may have blocks on the board while its score is still 0.
    bool resumed = Score() > 0 || DescribeBoard().find("cells none") == std::string::npos;
    engine::log::Info("autoplay: game {0} {1}: {2}", 1, resumed ? "resumed" : "started", DescribeBoard());
    for (int game = 1; game <= settings.games; ++game) {
        bool over = false;
        // -1 plays the game to its end. If `over` is still false afterwards, the game was broken
        // off, and no game-over screen is there to handle.
        co_await PlayGame(game, -1, over);
        if (!over || world().quitRequested()) co_return;
        co_await HandleGameOver(game);
        if (world().quitRequested()) co_return;
        // Both conditions are needed, so that play does not start while the old game-over screen
        // is still closing or before the new game accepts moves.
        co_await WaitFor(
            [] {
                return !OpenPopup<PassBorderUI>() && GameDataManager::gameProcess() == GameProcess::Gameing;
            },
            kPatience, "the next game", ok);
        if (!ok) co_return;
        co_await engine::WaitSeconds(0.6f);
        engine::log::Info("autoplay: game {0} started: {1}", game + 1, DescribeBoard());
    }
    // Plays on in the game that the last restart began, or in the first one when no finished games
    // were asked for. Here a game over is a failure, because the aim is to quit with a game still
    // open.
    if (settings.extraMoves > 0) {
        bool over = false;
        co_await PlayGame(settings.games + 1, settings.extraMoves, over);
        if (world().quitRequested()) co_return;
        if (over) {
            GiveUpRun("the game to be left unfinished ended");
            co_return;
        }
        co_await engine::WaitSeconds(kSettleSeconds);
        engine::log::Info("autoplay: leaving the game unfinished: {0}", DescribeBoard());
    }
    engine::log::Info("autoplay: done after {0} finished game(s)", _gamesOver);
    world().RequestQuit();
}

// Plays a recorded game on the real board and compares its score with the one the rules reach for
// the same log. It stops at the first event the board cannot take; a different final score is only
// logged.
engine::Routine AutoPlayer::PlayReplay() {
    std::optional<rules::MoveLog> log = rules::MoveLog::Parse(settings.replayLog);
    HexField* field = Field();
    const rules::Board* board = field ? field->rulesBoard() : nullptr;
    if (!log || !board) {
        GiveUpRun("the recorded game cannot be replayed here");
        co_return;
    }
    const Puzzle::GameSaveData& data = Puzzle::GameSaveDataManager::Instance().data;
    // The log's slots and anchors make sense only in the game with the same seed, so any other
    // game on the board ends the replay before a piece is moved.
    if (data.gameSeed != rules::Hex64(log->seed)) {
        GiveUpRun("the board holds another game than the recorded one (use a fresh --data-dir)");
        co_return;
    }
    const rules::SupplyConfig supply = HexField::CurrentSupplyConfig();
    // A different table version does not stop the replay: the expected score below is computed
    // with this run's table as well, so both sides of the comparison use the same one.
    if (supply.version != log->tableVersion)
        engine::log::Warn("replay: the game was recorded with difficulty table {0}, this run has {1}",
                          log->tableVersion, supply.version);
    const rules::Verdict expected =
        rules::Replay(*board, supply, int(field->groupPivots.size()), *log, false);
    engine::log::Info("replay: {0} events, seed {1}; the rules replay it to score {2}{3}", log->events.size(),
                      rules::Hex64(log->seed), expected.score,
                      expected.ok ? "" : " (" + expected.reason + ")");
    bool ok = false;
    // Events finished so far. Messages print played + 1, so a failure after four finished events
    // names event 5.
    size_t played = 0;
    for (const rules::MoveEvent& event : log->events) {
        co_await CloseAdverts();
        if (world().quitRequested()) co_return;
        if (event.kind == rules::MoveEvent::Kind::Resume || event.kind == rules::MoveEvent::Kind::Table) {
            // A mark, or a table change: the run draws from the table it holds (warned above).
            ++played;
            continue;
        }
        if (event.kind == rules::MoveEvent::Kind::Revive) {
            co_await WaitFor([] { return OpenPopup<RevivalBorderUI>() != nullptr; }, kPatience,
                             "the revival offer", ok);
            if (!ok) co_return;
            // HandleRevival normally watches one video per run and gives up later offers. Setting
            // both flags before each recorded revival makes it take the video every time.
            settings.watchRevival = true;
            _revivalWatched = false;
            co_await HandleRevival();
            ++played;
            continue;
        }
        co_await WaitFor(
            [] { return GameDataManager::gameProcess() == GameProcess::Gameing && !AnyPopupShowing(); },
            kPatience, "the board to take a move", ok);
        if (!ok) co_return;
        field = Field();
        if (event.kind == rules::MoveEvent::Kind::Refresh) {
            ++Puzzle::GameSaveDataManager::Instance().data.refreshItem;  // as the refresh button counts it
            field->RefreshBlock();
            co_await engine::WaitSeconds(kSettleSeconds);
            ++played;
            continue;
        }
        co_await WaitFor([slot = event.slot] { return Resting(PieceIn(slot)); }, kPatience,
                         "the piece to rest", ok);
        if (!ok) co_return;
        HexGroup* piece = PieceIn(event.slot);
        // The shape comes from the piece now in the slot. An unknown shape gets footprint 0 and so
        // ends in the same give-up as an anchor where the piece does not fit.
        const int s = board->ShapeIndex(piece->id);
        const rules::Mask footprint = s < 0 ? 0 : board->Footprint(s, event.anchor);
        if (footprint == 0 || (footprint & ~field->FreeMask()) != 0) {
            GiveUpRun(engine::Format("replay: event {0} does not fit the board", played + 1));
            co_return;
        }
        // Only slot and cells are filled in, the two fields PlaceMove uses; lines and value matter
        // to the search alone.
        Move move;
        move.slot = event.slot;
        for (size_t k = 0; k < board->shape(s).offsets.size(); ++k)
            move.cells.push_back(field->grids[size_t(board->Target(s, event.anchor, int(k)))]);
        bool dropped = false;
        co_await PlaceMove(move, dropped);
        if (!dropped) {
            GiveUpRun(engine::Format("replay: the drop of event {0} was refused", played + 1));
            co_return;
        }
        ++played;
        co_await engine::WaitSeconds(kSettleSeconds);
    }
    // One more pause, so that the last clear is in the score before it is compared.
    co_await engine::WaitSeconds(kSettleSeconds);
    engine::log::Info("replay: {0} events played, score {1}, {2}", played, Score(),
                      Score() == expected.score ? "as the rules replay it" : "NOT as the rules replay it");
}

// Leads from the start screen to the game scene. The wait also ends when a board is there already,
// and then nothing is pressed.
engine::Routine AutoPlayer::PlayStartScreen() {
    bool ok = false;
    co_await WaitFor([] { return MainUIManager::TryInstance() != nullptr || Field() != nullptr; }, kPatience,
                     "the start screen", ok);
    if (!ok || !MainUIManager::TryInstance()) co_return;  // a run that opens the board directly
    co_await engine::WaitSeconds(0.8f);                   // the screen's entrance
    MainUIManager* screen = MainUIManager::TryInstance();
    if (!screen) co_return;
    engine::Toggle* agree = screen->toggleAgree.Get();
    // A tap flips the box, so one that is ticked already must be left alone.
    if (agree && !agree->isOn()) {
        co_await Tap(CentreOnScreen(agree->gameObject()));
        co_await engine::WaitSeconds(0.2f);
        engine::log::Info("autoplay: agreement box {0}", agree->isOn() ? "ticked" : "still not ticked");
    }
    Shot("01_start_screen");
    // Lets the screenshot be taken before the start button changes the screen.
    co_await engine::NextFrame();
    engine::Button* start = FindButton(nullptr, "btnStart");
    if (!start) {
        GiveUpRun("no start button on the start screen");
        co_return;
    }
    co_await TapButton(start);
    engine::log::Info("autoplay: start pressed");
}

// Does one tutorial step per pass: wait for its piece, photograph the guide, drop the piece, then
// wait for the step to change. Leaving early needs no flag, since the waits that fail have
// requested quitting.
engine::Routine AutoPlayer::PlayTutorial() {
    bool ok = false;
    while (TutorialManager::IsGuiding() && !world().quitRequested()) {
        TutorialManager* tutorial = TutorialManager::TryInstance();
        int step = tutorial->currentStep();
        // Steps count from 1 and slots from 0, so step 2 uses the piece in slot 1.
        int slot = step - 1;
        co_await WaitFor([slot] { return Resting(PieceIn(slot)); }, kPatience, "the guided piece", ok);
        if (!ok) co_return;
        // The finger waits 0.6 s, carries the piece copy for 1 s and rests 0.5 s: catch it at rest over the
        // target cells, where the shot shows the guide's whole message.
        co_await engine::WaitSeconds(1.75f);
        tutorial = TutorialManager::TryInstance();
        engine::log::Info("autoplay: tutorial step {0}: finger guide {1}", step,
                          tutorial && tutorial->guideVisible() ? "shown" : "not shown");
        // The start screen has number 01, so the step is shifted by one: step 1 becomes
        // "02_tutorial_step1".
        Shot(engine::Format("0{0}_tutorial_step{1}", step + 1, step));
        co_await engine::NextFrame();
        // The first step also checks a drop outside the target cells. The outcome is logged, and
        // the step then goes on with the right drop.
        if (step == 1) {
            bool refused = false;
            co_await DropWrongly(slot, refused);
            tutorial = TutorialManager::TryInstance();
            bool guide = tutorial && tutorial->guideVisible();
            engine::log::Info("autoplay: tutorial step 1: wrong drop {0}, finger guide {1}",
                              refused ? "refused" : "accepted", guide ? "shown again" : "not shown");
        }
        // Cells the tutorial refuses are not free, so the moves found here lie on cells the step
        // accepts. The list is sorted, which makes the first match for the slot the best one.
        std::vector<Move> moves = FindMoves(false);
        auto guided =
            std::find_if(moves.begin(), moves.end(), [slot](const Move& m) { return m.slot == slot; });
        if (guided == moves.end()) {
            GiveUpRun(engine::Format("tutorial step {0}: the guided piece fits nowhere", step));
            co_return;
        }
        // Read before the drop, so that a step completed during the drag is still noticed by the
        // wait below.
        int done = TutorialManager::Instance().nextStepCount();
        bool dropped = false;
        co_await PlaceMove(*guided, dropped);
        co_await WaitFor(
            [done] {
                TutorialManager* t = TutorialManager::TryInstance();
                return t && t->nextStepCount() > done;
            },
            kPatience, "the step's completion", ok);
        if (!ok) co_return;
        engine::log::Info("autoplay: tutorial step {0} done ({1} line(s))", step, guided->lines);
        if (step == 3) {
            // The end-of-tutorial moment, once it has popped in.
            co_await engine::WaitSeconds(0.4f);
            Shot("04b_tutorial_done");
        }
        // The next step (or the game) is set up after a second.
        co_await WaitFor(
            [step] {
                TutorialManager* t = TutorialManager::TryInstance();
                return !TutorialManager::IsGuiding() || (t && t->currentStep() != step);
            },
            kPatience, "the next step", ok);
        if (!ok) co_return;
    }
    co_await WaitFor([] { return Resting(PieceIn(0)) || Resting(PieceIn(1)) || Resting(PieceIn(2)); },
                     kPatience, "the first game's pieces", ok);
    int blocks = 0;
    for (const HexGrid* cell : Field()->grids) blocks += cell->block != nullptr;
    engine::log::Info("autoplay: tutorial over: board {0} ({1} blocks), score {2}",
                      blocks == 0 ? "empty" : "not empty", blocks, Score());
}

// Plays one game until its game-over screen (`over` is true), a quit request, or the stop point.
// Each pass makes one decision, and most branches start a new pass because popups may have changed
// meanwhile. With stopAfter 5 the game is left from the fifth placement on as soon as a streak
// runs (continueCrush is 0 or more), and at 5 + 12 = 17 placements even without one.
engine::Routine AutoPlayer::PlayGame(int gameNumber, int stopAfter, bool& over) {
    over = false;
    _lines = 0;
    _placements = 0;
    // Game seconds spent without a possible move. Both waiting branches add to it and a found move
    // resets it, so only a long standstill ends the run.
    float idle = 0;
    bool paused = false;
    while (!world().quitRequested()) {
        co_await CloseAdverts();
        if (OpenPopup<PassBorderUI>()) {
            over = true;
            co_return;
        }
        if (OpenPopup<RevivalBorderUI>()) {
            co_await HandleRevival();
            continue;
        }
        if (OpenPopup<RedEnvelopeBorderForFirst>()) {
            co_await HandleFirstEnvelope();
            continue;
        }
        if (OpenPopup<RedEnvelopeBorder>()) {
            co_await HandleEnvelope();
            continue;
        }
        // Leave the game with a clearing streak running when one comes within a few placements.
        if (stopAfter >= 0 && _placements >= stopAfter &&
            (Puzzle::GameSaveDataManager::Instance().data.continueCrush >= 0 ||
             _placements >= stopAfter + kStreakSearch))
            co_return;
        // Popups without a branch above end up here and are given kPatience seconds to go away by
        // themselves.
        if (GameDataManager::gameProcess() != GameProcess::Gameing || AnyPopupShowing()) {
            idle += world().time().deltaTime;
            if (idle > kPatience) {
                GiveUpRun("the game neither goes on nor ends");
                co_return;
            }
            co_await engine::NextFrame();
            continue;
        }
        // Done once per run and only when screenshots are kept, since the picture of the dialog is
        // its purpose.
        if (!_settingsVisited && !settings.shotsDir.empty() && _placements == 2) {
            co_await VisitSettings();
            continue;
        }
        // If the envelope is not available while the count stands at 4, the flag stays unset and
        // the next game tries again, because the placement count starts from 0 there.
        if (!_onlineEnvelopeVisited && _placements == 4 && PlatformManager::IsRedPackVersion() &&
            UserGameDataManager::Instance().OnlineValid()) {
            co_await VisitOnlineEnvelope();
            continue;
        }
        // A paced player thinks before each placement of a game it plays to its end.
        if (stopAfter < 0 && settings.pauseSeconds > 0 && !paused) {
            // Set before the pause, so that the next pass first checks for popups that came up
            // meanwhile and then goes on to the move without pausing again.
            paused = true;
            co_await engine::WaitSeconds(settings.pauseSeconds);
            continue;
        }
        // The game to be left unfinished is played well, so that it stays unfinished.
        bool careless = stopAfter < 0 && settings.carelessAfter > 0 && _placements >= settings.carelessAfter;
        // With carelessAfter 30 the first 30 placements are chosen with care and the 31st is the
        // first careless one; 0 never switches over.
        std::vector<Move> moves = FindMoves(careless);
        if (moves.empty()) {
            // Nothing fits (the game reports it by itself) or the pieces are still on their way.
            idle += world().time().deltaTime;
            if (idle > kPatience) {
                GiveUpRun("no move and no game over");
                co_return;
            }
            co_await engine::NextFrame();
            continue;
        }
        idle = 0;
        paused = false;
        // Refers into `moves`, which therefore has to stay unchanged until the last use of `move`
        // in this pass.
        const Move& move = moves.front();
        int streakBefore = Puzzle::GameSaveDataManager::Instance().data.continueCrush;
        // Written down now but logged after the drop, when the slot and the occupied cells have
        // already changed.
        const std::string placed = DescribePlacement(move);
        const long dragStart = world().time().frameCount;
        bool dropped = false;
        co_await PlaceMove(move, dropped);
        // A refused drop counts neither as a placement nor towards the lines; the next pass looks
        // at the board again and chooses anew.
        if (!dropped) {
            engine::log::Warn("autoplay: game {0}: a drop on free cells was refused", gameNumber);
            continue;
        }
        engine::log::Info("autoplay: placed frames {0}-{1} {2}", dragStart, world().time().frameCount,
                          placed);
        ++_placements;
        // Adds the lines the search predicted for this drop, not a number read back from the game.
        _lines += move.lines;
        int streak = Puzzle::GameSaveDataManager::Instance().data.continueCrush;
        // The streak must have grown with this drop. The flag is set only when the pop-up was
        // really found, so a missed one gets another chance at a later combo.
        if (!_comboShot && move.lines > 0 && streak >= 1 && streak > streakBefore) {
            // The combo pop-up is on screen for a moment after the drop.
            co_await engine::WaitSeconds(0.25f);
            bool combo = !world().FindObjectsOfType<CrushCombo>().empty();
            if (combo) {
                _comboShot = true;
                Shot("05_game_combo");
                engine::log::Info("autoplay: game {0}: combo pop-up shown (streak {1})", gameNumber, streak);
                co_await engine::NextFrame();
            }
        }
        co_await engine::WaitSeconds(kSettleSeconds);
    }
}

engine::Routine AutoPlayer::PlaceMove(const Move& move, bool& dropped) {
    co_await DragPieceOnto(move.slot, move.cells, dropped);
}

// Drops the piece on empty cells the step does not accept. `refused` needs three things: the piece
// was not taken, it rests in its slot again, and the step count has not moved. With no such place
// on the board nothing is dragged and `refused` stays false.
engine::Routine AutoPlayer::DropWrongly(int slot, bool& refused) {
    refused = false;
    HexField* field = Field();
    HexGroup* piece = PieceIn(slot);
    if (!field || !piece) co_return;
    // A place where the piece would sit on free cells of the board, but not on the step's targets.
    std::vector<const Puzzle::HexGroupConfig*> shapes(field->hexGroups.size(), nullptr);
    // Only this piece is entered; the other slots stay null because their pieces play no part in
    // the search.
    shapes[size_t(slot)] = piece->Data();
    BoardView board(*field, shapes);
    std::vector<HexGrid*> wrong;
    const int s = board.shapes[size_t(slot)];
    for (int anchor = 0; board.rules && s >= 0 && anchor < board.rules->cellCount(); ++anchor) {
        const rules::Mask footprint = board.rules->Footprint(s, anchor);
        // Keeps a place that is empty but has at least one refused cell. With cells 1, 2 and 3
        // empty and 1 and 2 accepted, a piece on 1 and 2 is skipped and one on 2 and 3 is taken.
        if (!board.Free(footprint, false) || board.Free(footprint)) continue;
        wrong = board.Cells(*field, s, anchor);
        break;
    }
    if (wrong.empty()) co_return;
    int done = TutorialManager::Instance().nextStepCount();
    bool dropped = false;
    co_await DragPieceOnto(slot, wrong, dropped);
    // Gives the piece time to travel back to its slot before Resting is asked.
    co_await engine::WaitSeconds(0.4f);
    refused = !dropped && Resting(PieceIn(slot)) && TutorialManager::Instance().nextStepCount() == done;
}

// Presses on the piece, moves the pointer in steps, corrects once and releases. A frame passes
// after each input so that the game can react to it. `cells` must have one entry per block, in the
// piece's block order; otherwise nothing is pressed and `dropped` stays false.
engine::Routine AutoPlayer::DragPieceOnto(int slot, const std::vector<HexGrid*>& cells, bool& dropped) {
    dropped = false;
    HexGroup* piece = PieceIn(slot);
    if (!piece || cells.size() != piece->blocks.size()) co_return;
    // The piece may be destroyed while frames pass, so it is reached through this reference, which
    // then gives null, and not through the raw pointer.
    engine::Ref<HexGroup> held(piece);
    Vec2 from = WorldToScreen(piece->transform().position());
    engine::Input::PointerDown(from);
    co_await engine::NextFrame();
    // The blocks' offsets from the piece's origin at drag scale, and where the origin must go.
    auto target = [&]() -> Vec2 {
        HexGroup* p = held.Get();
        Vec2 sum{0, 0};
        if (!p) return sum;
        Vec2 origin = p->transform().position().xy();
        for (size_t k = 0; k < cells.size(); ++k) {
            // Each block names the origin that would put it on its own cell: a block 1 to the
            // right of the origin and meant for a cell at (5, 2) asks for (4, 2). The average of
            // all of them is the target.
            Vec2 offset = p->blocks[k]->transform().position().xy() - origin;
            sum = sum + (cells[k]->transform().position().xy() - offset);
        }
        return {sum.x / float(cells.size()), sum.y / float(cells.size())};
    };
    // How far the game holds the piece from the pointer, learnt from each drag step.
    Vec2 hold = piece->MoveOffset();
    Vec2 startWorld = ScreenToWorld(from);
    Vec2 last = from;
    for (int i = 1; i <= kDragSteps; ++i) {
        if (!held.Get()) co_return;
        // Worked out again at each step, because the piece changes its scale when picked up and
        // `hold` becomes more exact. The path is interpolated from the start point, so the last
        // step, with t = 1, reaches the goal as known then.
        Vec2 goal = target() - hold;
        float t = float(i) / kDragSteps;
        Vec2 world{engine::Lerp(startWorld.x, goal.x, t), engine::Lerp(startWorld.y, goal.y, t)};
        last = WorldToScreen({world.x, world.y, 0});
        engine::Input::PointerMove(last);
        co_await engine::NextFrame();  // the held frame drags the piece
        // With the piece at (2, 3) and the pointer at (2, 1.5), hold is (0, 1.5), so bringing the
        // origin to (4, 4) needs the pointer at (4, 2.5). A piece that is not held tells nothing,
        // and the previous value is kept.
        if (HexGroup* p = held.Get(); p && p->isHeld())
            hold = p->transform().position().xy() - ScreenToWorld(last);
    }
    // A last correction with the offset the game really used, then release there.
    if (HexGroup* p = held.Get(); p && p->isHeld()) {
        last = WorldToScreen({(target() - hold).x, (target() - hold).y, 0});
        engine::Input::PointerMove(last);
        co_await engine::NextFrame();
    }
    engine::Input::PointerUp(last);
    co_await engine::NextFrame();
    HexGroup* after = PieceIn(slot);
    // The board has taken the piece when the slot is empty or holds another one, or when the piece
    // is destroyed or inactive. A refused piece is still the active one in its slot.
    dropped = after != held.Get() || !held.Get() || !held->gameObject().activeInHierarchy();
}

// Answers the revival offer, either by watching the video (once, when the settings ask for it) or
// by giving up. If the video button is missing, it falls through to giving up.
engine::Routine AutoPlayer::HandleRevival() {
    bool ok = false;
    co_await engine::WaitSeconds(0.6f);  // the popup's entrance
    RevivalBorderUI* popup = OpenPopup<RevivalBorderUI>();
    if (!popup) co_return;
    engine::log::Info("autoplay: revival offered at score {0}", Score());
    if (settings.watchRevival && !_revivalWatched) {
        _revivalWatched = true;
        engine::Button* watch = FindButton(&popup->gameObject(), "btnVideoRevial");
        if (watch) {
            co_await TapButton(watch);
            // The host plays the video; off a phone the reward comes at once and the offer closes.
            SimAdOverlay* video = nullptr;
            // Ends in one of two ways, a video on screen or the offer closed without one, so
            // `video` can still be null when the wait succeeds.
            co_await WaitFor(
                [&video] {
                    for (SimAdOverlay* o : engine::World::Current().FindObjectsOfType<SimAdOverlay>())
                        if (o->options().kind == SimAdOverlay::Kind::RewardedVideo && !o->closed()) video = o;
                    return video != nullptr || !OpenPopup<RevivalBorderUI>();
                },
                3, "the revival video", ok);
            if (!ok) co_return;
            engine::Ref<SimAdOverlay> ref(video);
            if (video) {
                // A video that disappears by itself ends the wait too, which is why the reference
                // is tested before `watched` and again before the close button is used.
                co_await WaitFor([&ref] { return !ref.Get() || ref->watched(); }, kPatience,
                                 "the video's end", ok);
                if (ref.Get() && ref->closeButton()) co_await TapButton(ref->closeButton());
            }
            co_await WaitFor([] { return !OpenPopup<RevivalBorderUI>(); }, kPatience, "the revival", ok);
            engine::log::Info("autoplay: revival video watched, game {0}",
                              GameDataManager::gameProcess() == GameProcess::Gameing ? "goes on" : "ends");
            co_return;
        }
    }
    // The give-up button is not there from the start. The wait also ends when the offer closes by
    // itself, which the check below then notices.
    co_await WaitFor(
        [] {
            RevivalBorderUI* p = OpenPopup<RevivalBorderUI>();
            return !p || (p->btnClose.Get() && p->btnClose->activeInHierarchy());
        },
        kPatience, "the give-up button", ok);
    popup = OpenPopup<RevivalBorderUI>();
    if (!popup) co_return;  // the offer lapsed
    if (!_revivalShot) {    // the whole offer, its give-up button included
        _revivalShot = true;
        Shot("06_revival");
        co_await engine::NextFrame();
    }
    if (engine::Button* giveUp = FindButton(&popup->gameObject(), "btnClose")) co_await TapButton(giveUp);
    engine::log::Info("autoplay: revival given up");
    co_await WaitFor([] { return !OpenPopup<RevivalBorderUI>(); }, kPatience, "the revival popup to close",
                     ok);
}

engine::Routine AutoPlayer::HandleGameOver(int gameNumber) {
    bool ok = false;
    const Puzzle::GameSaveData& data = Puzzle::GameSaveDataManager::Instance().data;
    int score = data.curScore;
    engine::log::Info("autoplay: game {0} over, score {1}, lines {2}, placements {3}", gameNumber, score,
                      _lines, _placements);
    // Counted before the wait for the button, so the game is finished in the count even if the
    // next one cannot be started.
    ++_gamesOver;
    co_await WaitFor(
        [] {
            PassBorderUI* p = OpenPopup<PassBorderUI>();
            return p && p->button.Get() && p->button->activeInHierarchy();
        },
        kPatience, "the next-game button", ok);
    if (!ok) co_return;
    co_await CloseAdverts();  // the game-over interstitial
    co_await engine::WaitSeconds(0.3f);
    // A second look, for an advert that opened only after the first one.
    co_await CloseAdverts();
    if (_gamesOver == 1) {
        Shot("07_game_over");
        co_await engine::NextFrame();
    }
    PassBorderUI* popup = OpenPopup<PassBorderUI>();
    engine::Button* again = popup ? FindButton(&popup->gameObject(), "btnRestart") : nullptr;
    if (!again) {
        GiveUpRun("no 再来一局 button on the game-over screen");
        co_return;
    }
    co_await TapButton(again);
    engine::log::Info("autoplay: 再来一局 pressed");
}

engine::Routine AutoPlayer::VisitSettings() {
    // Set before anything can fail. PlayGame comes back with the placement count unchanged, so
    // without the flag a missing button would send it here on each pass.
    _settingsVisited = true;
    engine::Button* open = FindButton(nullptr, "btnSetting");
    if (!open) {
        engine::log::Warn("autoplay: no settings button");
        co_return;
    }
    co_await TapButton(open);
    bool ok = false;
    co_await WaitFor([] { return OpenPopup<SettingBorderUI>() != nullptr; }, 3, "the settings dialog", ok);
    if (!ok) co_return;
    co_await engine::WaitSeconds(0.6f);
    co_await CloseAdverts();  // the host may show an interstitial over the dialog
    co_await engine::WaitSeconds(0.4f);
    Shot("08_settings");
    co_await engine::NextFrame();
    SettingBorderUI* dialog = OpenPopup<SettingBorderUI>();
    engine::Button* close = dialog ? FindButton(&dialog->gameObject(), "btnClose") : nullptr;
    if (close) co_await TapButton(close);
    // Waits for other popups as well, so that the game loop finds the board uncovered when it goes
    // on.
    co_await WaitFor([] { return !OpenPopup<SettingBorderUI>() && !AnyPopupShowing(); }, 3,
                     "the settings dialog to close", ok);
    engine::log::Info("autoplay: settings dialog opened and {0}", ok ? "closed" : "left open");
}

engine::Routine AutoPlayer::HandleFirstEnvelope() {
    bool ok = false;
    co_await engine::WaitSeconds(0.6f);  // the popup's entrance
    co_await CloseAdverts();
    // The popup may have gone during the waits; PlayGame then simply looks again.
    if (!OpenPopup<RedEnvelopeBorderForFirst>()) co_return;
    Shot("09_first_envelope");
    co_await engine::NextFrame();
    RedEnvelopeBorderForFirst* popup = OpenPopup<RedEnvelopeBorderForFirst>();
    engine::Button* take = popup ? FindButton(&popup->gameObject(), "btnGet") : nullptr;
    if (!take) {
        GiveUpRun("no 立即领取 button on the first red envelope");
        co_return;
    }
    co_await TapButton(take);
    // The balance below is read after the popup has closed, so that the log shows it with the
    // amount taken.
    co_await WaitFor([] { return !OpenPopup<RedEnvelopeBorderForFirst>(); }, 3, "the first envelope to close",
                     ok);
    engine::log::Info("autoplay: first red envelope taken, balance {0} fen",
                      UserGameDataManager::Instance().data.totalCash);
}

// Opens an envelope by watching its video. It serves the ones PlayGame finds on screen and the one
// VisitOnlineEnvelope opens; IsStart tells the start-of-game kind from the other.
engine::Routine AutoPlayer::HandleEnvelope() {
    bool ok = false;
    // The close button shows after a second; the shot shows the whole popup.
    co_await engine::WaitSeconds(RedEnvelopeBorder::kCloseButtonDelay + 0.2f);
    co_await CloseAdverts();
    RedEnvelopeBorder* popup = OpenPopup<RedEnvelopeBorder>();
    if (!popup) co_return;
    const bool start = popup->IsStart;
    // Each start-of-game envelope is photographed, but the other kind only while no envelope has
    // been photographed yet.
    if (!_envelopeShot || start) {
        Shot(start ? "11_start_envelope" : "10_red_envelope");
        _envelopeShot = true;
        co_await engine::NextFrame();
    }
    popup = OpenPopup<RedEnvelopeBorder>();
    engine::Button* open = popup ? FindButton(&popup->gameObject(), "btnOpen") : nullptr;
    if (!open) {
        GiveUpRun("no 看视频领取 button on the red envelope");
        co_return;
    }
    // Read before the video starts, so the logged gain is a difference: 500 before and 530 after
    // gives +30 fen.
    const int before = UserGameDataManager::Instance().data.totalCash;
    co_await TapButton(open);
    if (settings.closeVideoEarly && !_videoClosedEarly) {
        // A video closed before its end must pay nothing and leave the envelope open for another try.
        _videoClosedEarly = true;
        bool closed = false;
        co_await CloseVideoEarly(closed);
        co_await engine::WaitSeconds(0.5f);
        popup = OpenPopup<RedEnvelopeBorder>();
        const int now = UserGameDataManager::Instance().data.totalCash;
        engine::log::Info(
            "autoplay: red envelope video closed early, +{0} fen, balance {1} fen, envelope {2}",
            now - before, now, popup ? "still open" : "closed");
        // Both are required: the video really was closed before its end, and the envelope is still
        // there for the second try.
        if (!closed || !popup) {
            GiveUpRun("the red envelope did not stay open after its video was closed early");
            co_return;
        }
        open = FindButton(&popup->gameObject(), "btnOpen");
        if (!open) {
            GiveUpRun("no 看视频领取 button after the video was closed early");
            co_return;
        }
        co_await TapButton(open);
    }
    bool watched = false;
    co_await WatchVideo(watched);
    co_await WaitFor([] { return !OpenPopup<RedEnvelopeBorder>(); }, kPatience, "the red envelope to close",
                     ok);
    if (!ok) co_return;
    const int after = UserGameDataManager::Instance().data.totalCash;
    engine::log::Info("autoplay: {0} red envelope opened, +{1} fen, balance {2} fen",
                      start ? "start-of-game" : "online", after - before, after);
    engine::log::Info("autoplay: online red envelope cool-down {0} s left",
                      UserGameDataManager::Instance().OnlineLeftTime());
}

engine::Routine AutoPlayer::VisitOnlineEnvelope() {
    // Set first for the same reason as in VisitSettings: a missing icon must not bring PlayGame
    // back here again and again.
    _onlineEnvelopeVisited = true;
    engine::Button* icon = FindButton(nullptr, "btnRedEnvelope");
    if (!icon) {
        engine::log::Warn("autoplay: no red-envelope icon");
        co_return;
    }
    co_await TapButton(icon);
    bool ok = false;
    co_await WaitFor([] { return OpenPopup<RedEnvelopeBorder>() != nullptr; }, 3, "the red envelope", ok);
    if (!ok) co_return;
    co_await HandleEnvelope();
}

// Waits up to 3 game seconds for a rewarded video. Unlike WaitFor it does not end the run when
// none comes: `video` stays null and the caller decides.
engine::Routine AutoPlayer::AwaitVideo(SimAdOverlay*& video) {
    video = nullptr;
    float waited = 0;
    while (!video && waited < 3) {
        for (SimAdOverlay* o : world().FindObjectsOfType<SimAdOverlay>())
            if (o->options().kind == SimAdOverlay::Kind::RewardedVideo && !o->closed()) video = o;
        if (video) break;
        waited += world().time().deltaTime;
        co_await engine::NextFrame();
    }
}

// `watched` is true when the video reached its end or its overlay went away first, and false when
// no video came or the wait ran out.
engine::Routine AutoPlayer::WatchVideo(bool& watched) {
    watched = false;
    SimAdOverlay* video = nullptr;
    co_await AwaitVideo(video);
    if (!video) co_return;
    engine::Ref<SimAdOverlay> ref(video);
    bool ok = false;
    co_await WaitFor([&ref] { return !ref.Get() || ref->watched(); }, kPatience, "the video's end", ok);
    watched = ok;
    if (ref.Get() && ref->closeButton()) co_await TapButton(ref->closeButton());
}

engine::Routine AutoPlayer::CloseVideoEarly(bool& closed) {
    closed = false;
    SimAdOverlay* video = nullptr;
    co_await AwaitVideo(video);
    if (!video) co_return;
    engine::Ref<SimAdOverlay> ref(video);
    co_await engine::WaitSeconds(1.0f);  // a moment of the video, far from its end
    // A video that has already ended cannot be closed early, so `closed` stays false.
    if (!ref.Get() || ref->watched() || !ref->closeButton()) co_return;
    co_await TapButton(ref->closeButton());
    // An overlay destroyed by the tap counts as closed too.
    closed = !ref.Get() || ref->closed();
}

// Closes one advert per pass, at most four, so an advert that ignores the tap cannot hold the run
// for ever. Rewarded videos are left to the routines that watch them, and banners stay. With
// nothing to close it returns without waiting a frame.
engine::Routine AutoPlayer::CloseAdverts() {
    for (int guard = 0; guard < 4; ++guard) {
        SimAdOverlay* advert = nullptr;
        for (SimAdOverlay* o : world().FindObjectsOfType<SimAdOverlay>())
            if (!o->closed() && o->closeButton() && o->closeButton()->gameObject().activeInHierarchy() &&
                o->options().kind != SimAdOverlay::Kind::RewardedVideo &&
                o->options().kind != SimAdOverlay::Kind::Banner)
                advert = o;
        if (!advert) co_return;
        engine::log::Info("autoplay: closing the {0} advert", advert->options().adType);
        co_await TapButton(advert->closeButton());
        co_await engine::WaitSeconds(0.2f);
    }
}

// Press and release fall into different frames so that the game sees both states. The last frame
// lets the tap take effect before the caller looks at the result.
engine::Routine AutoPlayer::Tap(Vec2 screen) {
    engine::Input::PointerDown(screen);
    co_await engine::NextFrame();
    engine::Input::PointerUp(screen);
    co_await engine::NextFrame();
}

engine::Routine AutoPlayer::TapButton(engine::Button* button) {
    if (!button) co_return;
    co_await Tap(CentreOnScreen(button->gameObject()));
}

// Tests the condition before the first wait, so one that already holds costs no frame. Time is
// game time. When it runs out, the run is given up and `ok` stays false. The condition is held by
// reference, so a call with a lambda must be awaited in the same expression; the temporary
// function object ends with it.
engine::Routine AutoPlayer::WaitFor(const std::function<bool()>& condition, float seconds, const char* what,
                                    bool& ok) {
    ok = false;
    float waited = 0;
    while (!condition()) {
        if (waited > seconds) {
            GiveUpRun(engine::Format("waited {0} s for {1}", seconds, what));
            co_return;
        }
        waited += world().time().deltaTime;
        co_await engine::NextFrame();
    }
    ok = true;
}

}  // namespace app
