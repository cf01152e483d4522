/*
 * Drives a board through offers, drags, drops, refills and resets, and checks what each leaves in
 * the cells, the saved record, the UI and the game process. A test first shapes the board with
 * Fill or OnlyValid and puts pieces in the slots with Offer. It then acts through Drop, or through
 * PickUp, DragTo and Release where the state between those calls matters. Tests that fill slots by
 * hand call UpdateGroupStatus before they read statuses, hints or marks, while a drop or
 * SpawnGroups brings them up to date itself. The game process is shared state: once nothing
 * offered fits it becomes Over, and pieces land only while it is Gameing.
 */
#include "puzzle/board/HexField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "BoardFixture.h"
#include "framework/SaveStoreService.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/screens/SoundManager.h"

namespace {

using namespace BoardTesting;

class HexFieldTest : public BoardTest {};

// Shape numbers of the shape assets used here.
constexpr int kSingle = 1, kRow2 = 2, kRising2 = 3, kRow3 = 5, kRow4 = 8;

// A placement earns one point per block plus the cells of the lines it completes: 3 + 7 = 10 for
// the first clear. The third case, with a streak already running, earns 2 + 5 + 6 = 13 and a
// further 20. The streak rests at -1, so a first clear brings it to 0 and the next to 1.
TEST_F(HexFieldTest, ScoresTheWorkedExamples) {
    struct Case {
        const char* name;
        std::vector<HexCoord> filled;
        int shape;
        HexCoord anchor;
        int streakBefore;
        int points;
        int streakAfter;
        int lines;
    };
    const Case cases[] = {
        {"four blocks, no line", {}, kRow4, {0, -1, 1}, -1, 4, -1, 0},
        // Row 2 has seven cells; the row-3 piece fills the three left open. Its pivot is the middle block.
        {"first clear of a streak",
         Row(2, {{2, -2, 0}, {2, -1, -1}, {2, 0, -2}}),
         kRow3,
         {2, -1, -1},
         -1,
         10,
         0,
         1},
        // Rows 4 (five cells) and 3 (six) each miss one cell, one step apart up and to the right.
        {"second clear, two lines",
         [] {
             auto cells = Row(4, {{4, 0, -4}});
             auto row3 = Row(3, {{3, 0, -3}});
             cells.insert(cells.end(), row3.begin(), row3.end());
             return cells;
         }(),
         kRising2,
         {3, 0, -3},
         0,
         33,
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->ResetField();
        // The record lives on from one case to the next, so without a fresh one the points and
        // counters of earlier cases would be added to this case's.
        record() = GameSaveData{};
        record().continueCrush = c.streakBefore;
        Fill(c.filled);
        HexGroup* piece = Offer(0, c.shape);
        // This second piece stays in its slot, so the drop does not leave the slots empty and set
        // off a refill.
        Offer(1, kSingle);
        ASSERT_TRUE(Drop(piece, c.anchor));
        EXPECT_EQ(record().curScore, c.points);
        EXPECT_EQ(scene.ui->lastAddScore(), c.points);
        EXPECT_EQ(scene.ui->curScore(), c.points);
        EXPECT_EQ(record().continueCrush, c.streakAfter);
        // totalCrush counts placements that clear something, not lines, so the double clear also
        // adds just 1. The double clear shows up in lots_crush2 instead.
        EXPECT_EQ(record().totalCrush, c.lines >= 1 ? 1 : 0);
        EXPECT_EQ(record().lots_crush2, c.lines == 2 ? 1 : 0);
        if (c.lines > 0) {
            EXPECT_EQ(scene.ui->lastShowScore().score, c.points);
            EXPECT_EQ(scene.ui->lastShowScore().crushCount, c.lines);
            // The sound is numbered by the streak after the clear: combo0 for the first clear,
            // combo1 for the second.
            EXPECT_EQ(SoundManager::Instance().lastSound(), "combo" + std::to_string(c.streakAfter));
        }
        EXPECT_EQ(BlockCount(), c.lines ? 0 : 4);  // every filled cell lies on a cleared line
    }
}

TEST_F(HexFieldTest, CrossingLinesClearTheSharedCellOnceAndCountItTwice) {
    // Row 0 and the line of y = 0 cross at the centre, the only cell left open.
    std::vector<HexCoord> cells = Row(0, {{0, 0, 0}});
    for (int x = -4; x <= 4; ++x)
        if (x != 0) cells.push_back({x, 0, -x});
    Fill(cells, BlockColorType::pink);
    Fill({{1, 1, -2}});  // off both lines: stays
    Offer(0, kSingle);
    Offer(1, kSingle, BlockColorType::blue);
    ASSERT_TRUE(Drop(field->hexGroups[0].Get(), {0, 0, 0}));
    // Both lines have nine cells, so the lines pay 9 + 9 and the placed block 1, 19 in all. The
    // centre is in both sums although it holds a single block: 17 blocks leave the board, not 18.
    EXPECT_EQ(record().curScore, 9 + 9 + 1);
    EXPECT_EQ(record().lots_crush2, 1);
    EXPECT_EQ(BlockCount(), 1);
    EXPECT_NE(Cell({1, 1, -2})->block, nullptr);
    for (HexCoord c : cells) EXPECT_EQ(Cell(c)->block, nullptr);
}

TEST_F(HexFieldTest, PivotOverAnOccupiedCellFindsNoAnchorAndTheDropIsRefused) {
    Fill({{0, 0, 0}}, BlockColorType::orange);
    HexBlock* resident = Cell({0, 0, 0})->block;
    HexGroup* piece = Offer(0, kSingle);
    EXPECT_FALSE(Drop(piece, {0, 0, 0}));
    // The cell must still hold the very same block object, not a new one of the same colour, so
    // the pointer is compared as well as the colour.
    EXPECT_EQ(Cell({0, 0, 0})->block, resident);
    EXPECT_EQ(resident->color, BlockColorType::orange);
    for (const HexGrid* cell : field->grids) EXPECT_FALSE(cell->shadow->activeSelf());
    EXPECT_EQ(field->hexGroups[0].Get(), piece);
}

TEST_F(HexFieldTest, PiecePartlyOffTheBoardShowsNoPreviewAndIsRefused) {
    HexGroup* piece = Offer(0, kRow2);
    ASSERT_TRUE(piece->PickUp());
    // The row's last cell as the anchor: the second block falls off the board.
    piece->DragTo(PointerOver(*piece, *Cell({0, 4, -4})));
    // The second block would need (0, 4, -4) + (0, 1, -1) = (0, 5, -5), past the edge at 4. One
    // block without a cell refuses the whole piece, and the block that does have a free cell gets
    // no shadow either.
    EXPECT_FALSE(piece->IsEnablePut());
    for (const HexGrid* cell : field->grids) EXPECT_FALSE(cell->shadow->activeSelf());
    EXPECT_FALSE(piece->Release(PointerOver(*piece, *Cell({0, 4, -4}))));
    EXPECT_EQ(BlockCount(), 0);
}

TEST_F(HexFieldTest, LineCompletedOnlyByTheDraggedPieceLightsItsPlacedBlocks) {
    Fill(Row(4, {{4, -2, -2}, {4, -1, -3}}), BlockColorType::blue);
    Fill({{3, 0, -3}}, BlockColorType::blue);  // not on the row: stays unlit
    HexGroup* piece = Offer(0, kRow2, BlockColorType::purple);
    ASSERT_TRUE(piece->PickUp());
    piece->DragTo(PointerOver(*piece, *Cell({4, -2, -2})));
    ASSERT_TRUE(piece->IsEnablePut());
    // Row 4 runs from y = -4 to y = 0, so with the two open cells left out this visits the three
    // filled ones, y = -4, -3 and 0. They light up while the piece is still held; nothing is
    // cleared before the release.
    for (HexCoord c : Row(4, {{4, -2, -2}, {4, -1, -3}})) {
        const HexBlock* block = Cell(c)->block;
        EXPECT_EQ(block->status(), GroupStatus::Bright);
        EXPECT_EQ(block->shownColor(), BlockColorType::purple);
        // The borrowed purple is only a look. The block's own colour must stay blue, because that
        // is what it has to show again once the piece moves away.
        EXPECT_EQ(block->color, BlockColorType::blue);
        EXPECT_FALSE(Cell(c)->shadow->activeSelf());
    }
    EXPECT_EQ(Cell({3, 0, -3})->block->status(), GroupStatus::Enable);
    // Shadows belong to the cells the held piece would land on, while the lit look belongs to
    // blocks already placed, so the two sets of cells do not overlap.
    EXPECT_TRUE(Cell({4, -2, -2})->shadow->activeSelf());
    EXPECT_TRUE(Cell({4, -1, -3})->shadow->activeSelf());

    // Moving away puts every look back.
    piece->DragTo({100, 100});
    for (HexCoord c : Row(4, {{4, -2, -2}, {4, -1, -3}})) {
        EXPECT_EQ(Cell(c)->block->status(), GroupStatus::Enable);
        EXPECT_EQ(Cell(c)->block->shownColor(), BlockColorType::blue);
    }
}

TEST_F(HexFieldTest, StatusesAndOnlyPlaceMarks) {
    struct Case {
        std::vector<HexCoord> valid;
        GroupStatus status;
    };
    const HexCoord a{0, -1, 1};
    // The status follows the number of anchors, not of free cells. A row of two has no anchor on
    // one cell, one on two neighbours and two on three in a row, which gives Disable, OnlyOne and
    // Enable.
    const Case cases[] = {
        {{a}, GroupStatus::Disable},
        {{a, a + kE}, GroupStatus::OnlyOne},
        {{a, a + kE, a + kE + kE}, GroupStatus::Enable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valid.size());
        // Leaves this case's piece alone in the slots, so a mark on a cell can come from no other
        // piece.
        field->ClearGroups();
        OnlyValid(c.valid);
        HexGroup* piece = Offer(0, kRow2);
        field->UpdateGroupStatus();
        EXPECT_EQ(piece->Status, c.status);
        for (const HexGrid* cell : field->grids) {
            bool target = c.status == GroupStatus::OnlyOne &&
                          std::find(c.valid.begin(), c.valid.end(), cell->pos) != c.valid.end();
            // Cells are marked just when a single placement is left. With two possible placements
            // nothing is marked, although the piece fits.
            EXPECT_EQ(cell->selected->activeSelf(), target) << cell->id;
        }
        if (c.status == GroupStatus::OnlyOne) {
            // The cells come back in the order of the piece's blocks, pivot first, so this
            // comparison checks the order as well as the set.
            std::vector<HexGrid*> expected{Cell(a), Cell(a + kE)};
            EXPECT_EQ(field->GetGroupEnablePutGrids(*piece), expected);
        }
    }
}

TEST_F(HexFieldTest, RefreshHintFollowsTheCountOfPiecesThatFitNowhere) {
    struct Case {
        const char* name;
        std::vector<int> shapes;
        int refreshesUsed;
        bool hintBefore;
        bool hintAfter;
    };
    // Exactly two greyed pieces bring the hint up, while none, one or three take it down. With
    // four refreshes used the two-greyed case leaves the hint as it was, so that case is run from
    // both starting states.
    const Case cases[] = {
        {"two greyed, one fits", {kSingle, kRow4, kRow4}, 0, false, true},
        {"two greyed, refreshes used up: unchanged", {kSingle, kRow4, kRow4}, 4, false, false},
        {"two greyed, refreshes used up: unchanged (shown)", {kSingle, kRow4, kRow4}, 4, true, true},
        {"one greyed, two fit", {kSingle, kRow2, kRow4}, 0, true, false},
        {"none greyed", {kSingle, kRow2, kRow2}, 0, true, false},
        {"all greyed", {kRow4, kRow4, kRow4}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three greyed pieces end the game, so the process is set again for every case and the
        // cases do not depend on their order.
        GameDataManager::SetGameProcess(GameProcess::Gameing);
        // On these two neighbouring cells a single has two placements, a row of two has one and a
        // row of four has none. OnlyOne therefore counts as fitting here, not as greyed.
        OnlyValid({{0, -1, 1}, {0, 0, 0}});
        record().refreshItem = c.refreshesUsed;
        if (c.hintBefore)
            scene.ui->RefreshHint();
        else
            scene.ui->CloseRefreshHint();
        for (int i = 0; i < 3; ++i) Offer(i, c.shapes[size_t(i)], BlockColorType(i));
        field->UpdateGroupStatus();
        EXPECT_EQ(scene.ui->isRefreshHintShown(), c.hintAfter);
    }
}

TEST_F(HexFieldTest, EndOfMovesIsReportedDuringTheDropThatCausesIt) {
    OnlyValid({{0, 0, 0}});
    HexGroup* single = Offer(0, kSingle);
    Offer(1, kRow4, BlockColorType::blue);
    Offer(2, kRow4, BlockColorType::pink);
    field->UpdateGroupStatus();
    ASSERT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    // The single takes the one valid cell, and the two rows of four left in the slots both prevent
    // a refill and fit nowhere. The process must already be Over when Drop returns, with no
    // further call or step, and the saved record must agree.
    ASSERT_TRUE(Drop(single, {0, 0, 0}));
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
    EXPECT_EQ(record().gameProcess, GameProcess::Over);
    EXPECT_EQ(field->hexGroups[0].Get(), nullptr);
}

TEST_F(HexFieldTest, RefillHappensBeforeTheStatusesAreJudged) {
    // After the last piece lands only one valid empty cell is left: a refill must offer the single
    // (whatever the weights say) and the game goes on.
    OnlyValid({{0, 0, 0}, {2, 0, -2}});
    field->ClearGroups();
    HexGroup* last = Offer(2, kSingle);
    ASSERT_TRUE(Drop(last, {0, 0, 0}));
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    int fitting = 0;
    for (const auto& ref : field->hexGroups) {
        ASSERT_TRUE(ref);
        // Recounts the fits on the board as it is after the drop and compares them with the stored
        // status. Statuses judged before the refill would not describe the new pieces.
        int n = field->CalculateEnablePutCount(*ref->Data());
        EXPECT_EQ(ref->Status, n == 0   ? GroupStatus::Disable
                               : n == 1 ? GroupStatus::OnlyOne
                                        : GroupStatus::Enable);
        fitting += n > 0;
    }
    EXPECT_GE(fitting, 1);
    // With one free cell the single has exactly one placement, so its target is marked as part of
    // the same drop.
    EXPECT_TRUE(Cell({2, 0, -2})->selected->activeSelf());
}

TEST_F(HexFieldTest, TutorialPlacementAddsNoScoreAndCompletesTheStep) {
    scene.tutorial->isGuiding = true;
    HexGroup* piece = Offer(0, kRow3);
    ASSERT_TRUE(Drop(piece, {0, 0, 0}));
    // During guiding the blocks do land and the UI gets its 3 points, but the score, the step
    // count and the player's total must all stay at zero.
    EXPECT_EQ(record().curScore, 0);
    EXPECT_EQ(record().step, 0);
    EXPECT_EQ(UserGameDataManager::Instance().data.totalScore, 0);
    EXPECT_EQ(scene.tutorial->nextStepCount(), 1);
    EXPECT_EQ(scene.ui->lastAddScore(), 3);  // the screen still hears of the placement
    EXPECT_EQ(BlockCount(), 3);
}

TEST_F(HexFieldTest, OfferedPiecesHaveDistinctColours) {
    for (int round = 0; round < 50; ++round) {
        field->SpawnGroups();
        std::set<BlockColorType> colours;
        for (const auto& ref : field->hexGroups) colours.insert(ref->color);
        // Three colours in a set of three pieces means no two share one. The draw is random, so it
        // is repeated.
        EXPECT_EQ(colours.size(), 3u);
    }
}

TEST_F(HexFieldTest, RefreshOffersPiecesThatEachFit) {
    // A crowded board: a row-4 and a few small gaps.
    OnlyValid({{0, -2, 2}, {0, -1, 1}, {0, 0, 0}, {0, 1, -1}, {3, 0, -3}, {-3, 0, 3}});
    for (int round = 0; round < 30; ++round) {
        field->RefreshBlock();
        for (const auto& ref : field->hexGroups) {
            ASSERT_TRUE(ref);
            EXPECT_GT(field->CalculateEnablePutCount(*ref->Data()), 0) << "shape " << ref->id;
        }
    }
}

TEST_F(HexFieldTest, DrawsAreBoundedWhenNoWeightedShapeFits) {
    // Only row-4 carries weight, but only single cells are free: the draw falls back to fitting shapes.
    GameConfigManager::Instance().data.diffCtrl = {{1000000, "0,0,0,0,0,0,0,9"}};
    OnlyValid({{0, 0, 0}, {3, 0, -3}});
    field->SpawnGroups();
    bool anyFits = false;
    // SpawnGroups promises less than RefreshBlock: here at least one piece must fit, below all
    // three must. The two free cells are not neighbours, so for RefreshBlock only the single
    // remains.
    for (const auto& ref : field->hexGroups) anyFits = anyFits || ref->Status != GroupStatus::Disable;
    EXPECT_TRUE(anyFits);
    field->RefreshBlock();
    for (const auto& ref : field->hexGroups) EXPECT_EQ(ref->id, kSingle);

    // Nothing fits at all: a set is still offered, and the game ends.
    OnlyValid({});
    field->SpawnGroups();
    for (const auto& ref : field->hexGroups) {
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->Status, GroupStatus::Disable);
    }
    // SpawnGroups judges the new pieces itself, so the end of the game needs no drop to be
    // noticed.
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
}

TEST_F(HexFieldTest, EmptyDifficultyTableStillOffersPieces) {
    GameConfigManager::Instance().data.diffCtrl.clear();
    field->SpawnGroups();
    for (const auto& ref : field->hexGroups) ASSERT_TRUE(ref && ref->Data());
    field->RefreshBlock();
    for (const auto& ref : field->hexGroups) {
        ASSERT_TRUE(ref);
        EXPECT_GT(field->CalculateEnablePutCount(*ref->Data()), 0);
    }
}

TEST_F(HexFieldTest, ClearedLineGetsItsEffectAtItsCentreTurnedToItsAxis) {
    // A stand-in effect for a pink (3) line of five cells.
    table.RegisterTemplate("CrushEffect_3_5", [](engine::Transform* parent) {
        engine::GameObject* o = engine::GameObject::Create("CrushEffect_3_5", parent);
        o->AddComponent<OrvoFramework::PoolObject>();
        return o;
    });
    // The line of y = -4 runs from (4, -4, 0) down to (0, -4, 4): five cells, a Y line.
    std::vector<HexCoord> line;
    for (int x = 0; x <= 4; ++x) line.push_back({x, -4, 4 - x});
    // Fills the line except its first cell, which is left for the pink single that completes it.
    Fill({line.begin() + 1, line.end()});
    Offer(1, kSingle, BlockColorType::blue);
    ASSERT_TRUE(Drop(Offer(0, kSingle, BlockColorType::pink), line[0]));
    EXPECT_EQ(record().curScore, 5 + 1);
    engine::GameObject* effect = nullptr;
    for (auto* candidate : world.FindObjectsOfType<OrvoFramework::PoolObject>(false))
        if (candidate->gameObject().name() == "CrushEffect_3_5") effect = &candidate->gameObject();
    ASSERT_NE(effect, nullptr);
    // The effect belongs halfway between the two end cells, which for these five is over the
    // middle one, (2, -4, 2).
    engine::Vec3 a = Cell(line.front())->transform().position(),
                 b = Cell(line.back())->transform().position();
    EXPECT_NEAR(effect->transform().position().x, (a.x + b.x) / 2, 1e-4f);
    EXPECT_NEAR(effect->transform().position().y, (a.y + b.y) / 2, 1e-4f);
    EXPECT_FLOAT_EQ(effect->transform().localRotation(), -120);
}

TEST_F(HexFieldTest, ShakeMovesTheBoardAndBringsItBackToRest) {
    field->Shake();
    float farthest = 0;
    // Thirty steps of 0.02 come to 0.6 seconds, by which time the shake must be over and the board
    // back at kBoardRest. The farthest point is tracked to show that it moved at all and stayed
    // within 0.15.
    for (int i = 0; i < 30; ++i) {
        world.Step(0.02f);
        engine::Vec3 p = field->boardField->localPosition();
        farthest = std::max(farthest, std::hypot(p.x - HexField::kBoardRest.x, p.y - HexField::kBoardRest.y));
    }
    EXPECT_GT(farthest, 0.01f);
    EXPECT_LE(farthest, 0.1f * 1.5f);
    EXPECT_EQ(field->boardField->localPosition(), HexField::kBoardRest);
    field->Shake();
    world.Step(0.1f);
    field->Shake();  // a second shake restarts from rest
    for (int i = 0; i < 30; ++i) world.Step(0.02f);
    EXPECT_EQ(field->boardField->localPosition(), HexField::kBoardRest);
}

TEST_F(HexFieldTest, ReleaseWithoutADragStepIsJudgedWhereItHappens) {
    HexGroup* piece = Offer(0, kSingle);
    // An earlier hold left the block linked to the centre, and the centre has been filled since.
    ASSERT_TRUE(piece->PickUp());
    piece->DragTo(PointerOver(*piece, *Cell({0, 0, 0})));
    field->ResetField();
    Fill({{0, 0, 0}}, BlockColorType::orange);
    HexBlock* resident = Cell({0, 0, 0})->block;

    // Released with no drag step far from the board: refused, the centre keeps its block.
    ASSERT_TRUE(piece->PickUp());
    // A release that trusted the cell found by the earlier drag would put the piece on the centre.
    // It has to look up the cells under the given pointer again.
    EXPECT_FALSE(piece->Release({100, 100}));
    EXPECT_EQ(Cell({0, 0, 0})->block, resident);

    // Released with no drag step over a free cell: lands there.
    ASSERT_TRUE(piece->PickUp());
    EXPECT_TRUE(piece->Release(PointerOver(*piece, *Cell({1, 0, -1}))));
    EXPECT_NE(Cell({1, 0, -1})->block, nullptr);
    EXPECT_EQ(Cell({0, 0, 0})->block, resident);
}

TEST_F(HexFieldTest, InputOutsideGameingNeverPlaces) {
    HexGroup* piece = Offer(0, kSingle);
    GameDataManager::SetGameProcess(GameProcess::Revival);
    // The process is checked at both ends of a drag: PickUp refuses outside Gameing, and Release
    // refuses when the game ended while the piece was held, even over a free cell.
    EXPECT_FALSE(piece->PickUp());
    GameDataManager::SetGameProcess(GameProcess::Gameing);
    ASSERT_TRUE(piece->PickUp());
    piece->DragTo(PointerOver(*piece, *Cell({0, 0, 0})));
    GameDataManager::SetGameProcess(GameProcess::Over);
    EXPECT_FALSE(piece->Release(PointerOver(*piece, *Cell({0, 0, 0}))));
    EXPECT_EQ(BlockCount(), 0);
}

// The fit table must give exactly the answers of plain board-order scans.
int ReferenceCount(const HexField& field, const HexGroupConfig& shape) {
    int count = 0;
    for (const HexGrid* anchor : field.grids) {
        bool fits = true;
        for (HexCoord d : shape.deltaPos) {
            const HexGrid* found = nullptr;
            for (const HexGrid* cell : field.grids)
                if (cell->pos == anchor->pos + d) {
                    found = cell;
                    break;
                }
            // A null result means the block is off the board, and it is tested first so that it is
            // never dereferenced. The cell must be both valid and empty.
            fits = fits && found && found->isValid() && !found->block;
        }
        count += fits;
    }
    return count;
}

TEST_F(HexFieldTest, FitTableAgreesWithBoardOrderScansOnRandomBoards) {
    // The fixed seed gives the same boards on every run, so the board number in a failure message
    // is enough to find the case again.
    engine::RandomSource random(99);
    for (int board = 0; board < 40; ++board) {
        field->ResetField();
        // One fill rate is drawn per board, which spreads the boards from nearly empty to nearly
        // full. Validity is drawn separately, so a cell can be invalid with or without a block.
        const int fill = random.Range(0, 100);
        for (HexGrid* cell : field->grids) {
            if (random.Range(0, 100) < fill) cell->SpawnBlock(BlockColorType::blue);
            cell->SetValid(random.Range(0, 10) != 0);
        }
        for (const HexGroupConfig* shape : field->groupConfigs) {
            const int expected = ReferenceCount(*field, *shape);
            ASSERT_EQ(field->CalculateEnablePutCount(*shape), expected)
                << "board " << board << " shape " << shape->id;
            EXPECT_EQ(field->IsEnablePut(shape->id), expected > 0);
        }
        for (int slot = 0; slot < 3; ++slot) {
            HexGroup* piece =
                Offer(slot, field->groupConfigs[size_t(random.Range(0, 25))]->id, BlockColorType(slot));
            std::vector<HexGrid*> cells = field->GetGroupEnablePutGrids(*piece);
            std::vector<HexGrid*> expected;
            for (const HexGrid* anchor : field->grids) {
                std::vector<HexGrid*> mapped;
                for (const HexBlock* block : piece->blocks) {
                    HexGrid* cell = field->FindGrid(anchor->pos + block->deltaPos);
                    if (cell && cell->isValid() && !cell->block) mapped.push_back(cell);
                }
                // Equal sizes mean every block found a free cell. The first such anchor in board
                // order wins, and if there is none the expected list stays empty, as the field's
                // answer must.
                if (mapped.size() == piece->blocks.size()) {
                    expected = mapped;
                    break;
                }
            }
            EXPECT_EQ(cells, expected);
        }
    }
}

TEST_F(HexFieldTest, UnknownShapeNumbersMakeEmptyPiecesThatNeverDrop) {
    EXPECT_FALSE(field->IsEnablePut(0));
    EXPECT_FALSE(field->IsEnablePut(999));
    HexGroup* piece = Offer(0, 999);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->blocks.empty());
    EXPECT_EQ(piece->Data(), nullptr);
    field->UpdateGroupStatus();
    // A piece without blocks has none that fails to fit, so a plain check of all blocks would pass
    // everywhere. An unknown shape must count as fitting nowhere instead.
    EXPECT_EQ(piece->Status, GroupStatus::Disable);
    GameDataManager::SetGameProcess(GameProcess::Gameing);  // the lone empty piece ended the game
    EXPECT_FALSE(Drop(piece, {0, 0, 0}));
}

TEST_F(HexFieldTest, ResetFieldEmptiesEveryCellAndMakesItValid) {
    Fill({{0, 0, 0}, {1, 0, -1}});
    // Marking comes after filling, so the block at (1, 0, -1) now sits on an invalid cell, and the
    // reset has to put both right.
    OnlyValid({{0, 0, 0}});
    Cell({2, 0, -2})->SetHighlight(true);
    Cell({2, 0, -2})->SetShadow(true);
    field->ResetField();
    for (const HexGrid* cell : field->grids) {
        EXPECT_TRUE(cell->isValid());
        EXPECT_EQ(cell->block, nullptr);
        EXPECT_FALSE(cell->selected->activeSelf());
        EXPECT_FALSE(cell->shadow->activeSelf());
    }
}

TEST_F(HexFieldTest, SpawnBlockReplacesTheBlockAlreadyThere) {
    HexGrid* cell = Cell({0, 0, 0});
    cell->SpawnBlock(BlockColorType::pink);
    HexBlock* first = cell->block;
    cell->SpawnBlock(BlockColorType::green);
    ASSERT_NE(cell->block, nullptr);
    EXPECT_NE(cell->block, first);
    EXPECT_EQ(cell->block->color, BlockColorType::green);
    EXPECT_EQ(cell->block->grid.Get(), cell);
    // The replaced block is still read here, so it must stay alive, switched off and with its link
    // to the cell removed.
    EXPECT_EQ(first->grid.Get(), nullptr);
    EXPECT_FALSE(first->gameObject().activeSelf());
}

}  // namespace

// Every placement writes the unfinished game, so an app killed between two placements (no pause, no
// quit) resumes exactly where it was.
TEST_F(HexFieldTest, EveryPlacementWritesTheUnfinishedGame) {
    Fill({{2, 0, -2}, {3, 0, -3}});
    Offer(0, kSingle);
    Offer(1, kSingle, BlockColorType::blue);
    for (HexCoord anchor : {HexCoord{0, 0, 0}, HexCoord{1, 0, -1}}) {
        // The first drop empties slot 0, so the second pass takes the piece from slot 1.
        HexGroup* piece = field->hexGroups[0] ? field->hexGroups[0].Get() : field->hexGroups[1].Get();
        ASSERT_TRUE(Drop(piece, anchor));
        GameSaveData stored;
        // Reads the record back from the store without saving first, so the drop itself must have
        // written it. With the two filled cells the stored game holds three blocks after the first
        // drop and four after the second.
        ASSERT_EQ(OrvoFramework::SaveStoreService::Store().LoadRecord("GameSaveData", stored),
                  engine::LoadResult::Loaded);
        EXPECT_EQ(stored.curScore, record().curScore);
        EXPECT_EQ(stored.step, record().step);
        EXPECT_EQ(int(stored.gridData.size()), BlockCount());
        bool found = false;
        for (const GridSaveData& cell : stored.gridData) found = found || cell.id == Cell(anchor)->id;
        EXPECT_TRUE(found) << "the piece just placed is in the stored game";
    }
}
