/*
 * Tests how money is shown to the player: the envelope that counts up an award, and the cash
 * widget with its added amount, balance and withdrawal hint. Amounts go in as fen and are read
 * back from the texts as yuan. Time moves only through world.Step, so each loop's frame count
 * times its step is the simulated time that passes before the next check.
 */
#include "puzzle/screens/UIPublicManager.h"

#include "platform/AdManager.h"
#include "platform/AdType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/screens/SgHint.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

using namespace engine;

// The amount a currency text shows ("¥0.36" -> 0.36), whatever the culture's sign.
double Amount(const std::string& text) {
    // Skipping to the first digit passes over a currency sign of whatever byte length, but also
    // over a minus sign. A text without digits gives -1, which no award amount can equal.
    size_t digit = text.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : std::stod(text.substr(digit));
}

class UIPublicManagerTest : public ScreenFixture {
protected:
    explicit UIPublicManagerTest(bool cash = true) : ScreenFixture(cash) {}

    void SetUp() override {
        // The overlay and the counting text are siblings under one root, so the overlay starts
        // with no children and the tests can count envelopes by its childCount.
        RectTransform* root = RectTransform::Create("Root", nullptr);
        overlay = RectTransform::Create("UIPublic", &root->transform())
                      ->gameObject()
                      .AddComponent<UIPublicManager>();
        text = RectTransform::Create("Amount", &root->transform())->gameObject().AddComponent<Text>();
        // Amount is the envelope's first child, which is how the tests reach it with
        // GetChild(0)->GetChild(0). The clip's length of 1 s decides how long the envelope stays.
        ResourceTable::Instance().RegisterTemplate(UIPublicManager::kEnvelopeTemplate, [](Transform* parent) {
            RectTransform* rt = RectTransform::Create("RedEnvelope", parent);
            RectTransform::Create("Amount", &rt->transform())->gameObject().AddComponent<Text>();
            auto* anim = rt->gameObject().AddComponent<SkeletonAnimation>();
            auto clip = std::make_shared<AnimationClip>("animation");
            clip->SetLength(1);
            anim->AddClip(clip);
            return &rt->gameObject();
        });
    }

    World world;
    UIPublicManager* overlay = nullptr;
    Text* text = nullptr;
};

class UIPublicManagerPlainTest : public UIPublicManagerTest {
protected:
    // The edition has to reach the base constructor, since the host is selected there, so it takes
    // a fixture of its own rather than a setting inside the test.
    UIPublicManagerPlainTest() : UIPublicManagerTest(false) {}
};

TEST_F(UIPublicManagerTest, AwardCountsUpInTwelfthsOrCents) {
    struct Case {
        int fen;
        double step;
        int steps;
    };
    const Case cases[] = {
        {10, 0.01, 10},  // at most 0.12 yuan: a cent a step
        {12, 0.01, 12},
        {36, 0.03, 12},       // above: the amount in twelve steps
        {200, 2.0 / 12, 12},  // 0.1667 a step, the last one capped at 2.00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const double target = c.fen / 100.0;
        EXPECT_NEAR(UIPublicManager::FloatAddStep(0, target, UIPublicManager::kCountDuration), c.step, 1e-6);
        // Without the clearing, the last amount of the previous case could pass for the first step
        // of this one.
        text->text.clear();
        overlay->StartRoutine(UIPublicManager::FloatAdd(text, 0, target, UIPublicManager::kCountDuration));
        // Read before the world steps: the routine must show its first amount as soon as it is
        // started.
        std::vector<double> shown{Amount(text->text)};
        for (int i = 0; i < 20; ++i) {
            world.Step(UIPublicManager::kCountInterval);
            // Only changes are recorded, so the frames after the target add nothing. With 20
            // intervals for at most 12 steps, a count that ran past the target would show up as
            // extra entries.
            if (Amount(text->text) != shown.back()) shown.push_back(Amount(text->text));
        }
        // An assert, because shown[2] is read below and needs at least three entries.
        ASSERT_EQ(int(shown.size()), c.steps);
        // Shown to the cent: each step's amount, rounded.
        EXPECT_NEAR(shown.front(), c.step, 0.005 + 1e-9);
        // Both amounts are rounded to the cent, so their difference may be off by twice 0.005. For
        // 200 fen the texts run 0.17, 0.33, 0.50: the difference is 0.17 against a step of 0.1667.
        EXPECT_NEAR(shown[2] - shown[1], c.step, 0.01 + 1e-9);
        EXPECT_NEAR(shown.back(), target, 1e-9);
    }
}

TEST_F(UIPublicManagerPlainTest, OutsideTheCashEditionAnAwardShowsNothing) {
    overlay->ShowRedPackEffect(&overlay->transform(), 200);
    world.Step(0.1f);
    EXPECT_EQ(overlay->transform().childCount(), 0);
    // The award is not even noted as the current amount, besides not being drawn.
    EXPECT_EQ(overlay->cashCount, 0);
}

TEST_F(UIPublicManagerTest, EnvelopeCountsTheAwardThenLeaves) {
    overlay->ShowRedPackEffect(&overlay->transform(), 36);
    ASSERT_EQ(overlay->transform().childCount(), 1);
    Text* amount = overlay->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>();
    // 0.8 s: the count has finished, but the 1 s animation still keeps the envelope and its text
    // alive to be read.
    for (int i = 0; i < 16; ++i) world.Step(0.05f);
    EXPECT_NEAR(Amount(amount->text), 0.36, 1e-9);
    EXPECT_EQ(amount->text.rfind("¥", 0), 0u)
        << "yuan on every device, not the device's own currency: " << amount->text;
    // Another 0.5 s makes 1.3 s in all, past the end of the clip. The amount pointer must not be
    // used after this.
    for (int i = 0; i < 10; ++i) world.Step(0.05f);
    EXPECT_EQ(overlay->transform().childCount(), 0) << "the envelope goes when its animation ends";
}

// The reward of a video comes while the video still covers the screen: the award waits for its close.
TEST_F(UIPublicManagerTest, AnAwardWaitsForTheVideoOverItToClose) {
    AdManager& ads = *AdManager::TryInstance();
    ads.OnAdShow(AdType::Video);
    overlay->ShowRedPackEffect(&overlay->transform(), 19);
    // A full second, as long as the envelope's clip, so an award played behind the video would
    // have been missed entirely.
    for (int i = 0; i < 20; ++i) world.Step(0.05f);
    EXPECT_EQ(overlay->transform().childCount(), 0) << "nothing plays behind the video";
    ads.OnAdClose(AdType::Video);
    world.Step(0.05f);
    ASSERT_EQ(overlay->transform().childCount(), 1);
    EXPECT_EQ(overlay->cashCount, 19);
    Text* amount = overlay->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<Text>();
    for (int i = 0; i < 16; ++i) world.Step(0.05f);
    EXPECT_NEAR(Amount(amount->text), 0.19, 1e-9) << "counted up in front of the player";
}

class SgHintTest : public ScreenFixture {
protected:
    World world;
};

TEST_F(SgHintTest, AddedAmountAndBalanceAreWrittenInYuan) {
    RectTransform* root = RectTransform::Create("Cash", nullptr);
    auto* hint = root->gameObject().AddComponent<SgHint>();
    hint->txtAddCash =
        RectTransform::Create("txtAddCash", &root->transform())->gameObject().AddComponent<Text>();
    hint->txtCash = RectTransform::Create("txtCash", &root->transform())->gameObject().AddComponent<Text>();
    UserGameDataManager::Instance().data.totalCash = 1436;
    // The balance comes from the record as it stands: the text stays at 14.36 and not 16.36, so
    // showing an added amount does not itself add it.
    hint->ShowAddCash(200);
    EXPECT_EQ(hint->txtAddCash->text, "+2.00");
    EXPECT_EQ(hint->txtCash->text, "14.36");
    EXPECT_FLOAT_EQ(hint->txtAddCash->color.a, 1);
    // 120 frames of 0.02 s are 2.4 s, a margin beyond the fade.
    for (int i = 0; i < 120; ++i) world.Step(0.02f);
    EXPECT_LT(hint->txtAddCash->color.a, 0.01f) << "faded out after 2 s";
}

// A bad record or server answer can leave a negative balance; the widget never shows money below zero.
TEST_F(SgHintTest, ANegativeBalanceIsShownAsZero) {
    RectTransform* root = RectTransform::Create("Cash", nullptr);
    auto* hint = root->gameObject().AddComponent<SgHint>();
    hint->txtCash = RectTransform::Create("txtCash", &root->transform())->gameObject().AddComponent<Text>();
    UserGameDataManager::Instance().data.totalCash = -150;
    // txtAddCash is left unset here, so the call also has to cope with a widget that has no text
    // for the added amount.
    hint->ShowAddCash(30);
    EXPECT_EQ(hint->txtCash->text, "0.00");
}

TEST_F(SgHintTest, WithdrawalHintFollowsTheTiersOnTheTick) {
    RectTransform* root = RectTransform::Create("Cash", nullptr);
    auto* hint = root->gameObject().AddComponent<SgHint>();
    RectTransform* tag = RectTransform::Create("GetCashHint", &root->transform());
    hint->sgGetCashHint = tag->gameObject().AddComponent<SkeletonAnimation>();
    auto clip = std::make_shared<AnimationClip>("animation");
    clip->SetLength(0.5f);
    hint->sgGetCashHint->AddClip(clip);
    world.Step(0.02f);  // the tick's first run: no tiers yet
    EXPECT_FALSE(tag->gameObject().activeSelf());

    WithdrawConfig tier;
    tier.id = "1";
    tier.cash = 30;
    tier.videoNumLimit = 2;
    RedPackManager::Instance().SetConfigs({tier});
    // Exactly at the tier's limit of 2, which already counts as reached.
    UserGameDataManager::Instance().data.videoNum = 2;
    // 1.1 s covers a tick, since the hint reacts to the new tiers there and not when they are set.
    for (int i = 0; i < 55; ++i) world.Step(0.02f);
    EXPECT_TRUE(tag->gameObject().activeSelf());
    auto entry = hint->sgGetCashHint->GetCurrent(0);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->loop);
    EXPECT_LT(entry->trackTime, 0.2f) << "set again on each tick, so the loop starts over";

    // One video below the limit, the next tick has to hide the tag again, so the hint is not a
    // one-way switch.
    UserGameDataManager::Instance().data.videoNum = 1;
    for (int i = 0; i < 55; ++i) world.Step(0.02f);
    EXPECT_FALSE(tag->gameObject().activeSelf());
}

}  // namespace
