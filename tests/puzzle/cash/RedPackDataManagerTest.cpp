/*
 * Checks the packet ledger against a save store on disk: what a new ledger holds, whether it
 * outlives its world, and which packets the limit checks pick. Each test points the store at its
 * own empty folder first and only then creates an engine::World, after which the ledger is reached
 * through its instance. The order matters, since a ledger fills itself from whatever the store
 * holds.
 */
#include "puzzle/cash/RedPackDataManager.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "framework/Framework.h"
#include "framework/SaveStoreService.h"

#include <filesystem>
#include <string>

namespace {
// A private data folder per test, so the ledger starts from an empty store.
class RedPackDataManagerTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("honeycomb_redpack_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run of the same test may have left.
        std::filesystem::remove_all(dir);
        OrvoFramework::SetDataDir(dir.string());
        OrvoFramework::SaveStoreService::Reset();
    }
    void TearDown() override {
        // The store lets go of the folder before it is deleted.
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
};
}  // namespace

TEST_F(RedPackDataManagerTest, NewLedgerHoldsThreeStarterPackets) {
    engine::World world;
    const auto& packets = RedPackDataManager::Instance().GetData();
    ASSERT_EQ(packets.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets[i].id, i + 1);
        EXPECT_EQ(packets[i].balance, 1.0f);
        EXPECT_EQ(packets[i].adCountLimit, 3);
        EXPECT_EQ(packets[i].loginDayLimit, 0);
        EXPECT_EQ(packets[i].scoreLimit, 10);
        EXPECT_FALSE(packets[i].isTake);
    }
}

// The inner scope ends the first world, so the second ledger can only get its content from the
// store. Three starter packets and the added one make four; a second top-up would give more.
TEST_F(RedPackDataManagerTest, StoredLedgerIsNotToppedUpAgain) {
    {
        engine::World world;
        RedPackDataManager* ledger = RedPackDataManager::TryInstance();
        ledger->AddItem(2.5f);
        ledger->SetIsOver(ledger->GetData()[0]);
        ASSERT_TRUE(ledger->Save());
    }
    engine::World world;
    const auto& packets = RedPackDataManager::Instance().GetData();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[3].id, 4);
    EXPECT_EQ(packets[3].balance, 2.5f);
    EXPECT_TRUE(packets[0].isTake);
}

TEST_F(RedPackDataManagerTest, LimitChecksReturnUntakenPacketsBelowTheCount) {
    engine::World world;
    RedPackDataManager* ledger = RedPackDataManager::TryInstance();
    ledger->SetIsOver(ledger->GetData()[1]);
    RedPack stray;
    stray.id = 9;
    // The size check below still finds two packets, so this call marked none of them.
    ledger->SetIsOver(stray);  // outside the ledger: logged, nothing marked

    EXPECT_FALSE(ledger->CheckAdCountLimit(3).has_value()) << "limit 3 is not below 3";
    auto byAds = ledger->CheckAdCountLimit(4);
    ASSERT_TRUE(byAds.has_value());
    ASSERT_EQ(byAds->size(), 2u);
    EXPECT_EQ((*byAds)[0].id, 1);
    EXPECT_EQ((*byAds)[1].id, 3);

    // The comparison is strict here too: a limit of 0 is not below 0, but it is below 1. Packet 2
    // is taken, so two remain.
    EXPECT_FALSE(ledger->CheckLoginDayLimit(0).has_value());
    EXPECT_EQ(ledger->CheckLoginDayLimit(1).value_or(std::vector<RedPack>{}).size(), 2u);

    ledger->AddAdCount(2);
    ledger->AddAdCount(3);
    EXPECT_EQ(ledger->data.adCount, 5);
}
