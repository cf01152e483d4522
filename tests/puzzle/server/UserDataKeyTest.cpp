/*
 * Pins the exact text of two JSON key lists, so a reordered or respelled key fails here; totalpay
 * and totalPay are separate entries.
 */
#include "puzzle/server/UserDataKey.h"

#include <gtest/gtest.h>

using Puzzle::UserDataKey;

TEST(UserDataKey, RequestInfoListsTheServerKeysInOrder) {
    EXPECT_EQ(UserDataKey::GetKeysJsonArray(),
              R"(["nickname","avatarurl","maxlevel","totalcash","totalpay","videonum","loginday",)"
              R"("continuousloginday","withdrawalrecord","bestScore","weeklyBestScore","totalPay",)"
              R"("historyRankIndex"])");
    EXPECT_EQ(UserDataKey::GetRankParam(), R"(["nickname","avatarurl"])");
}
