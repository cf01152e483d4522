/*
 * Drives the score pop-up through Show and checks its text, colour, comment and sound. SetUp
 * builds the pop-up by hand with five hidden comments and five colour presets, whose order is what
 * Show indexes into. One pop-up serves all cases of a test, so the comments and the last sound are
 * reset between them.
 */
#include "puzzle/screens/CrushScore.h"

#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/screens/SoundManager.h"

namespace {

using namespace engine;

// A score pop-up with five comments (2, 3, 4, 5 and 6+ lines) and a preset per colour. The screen fixture
// keeps the sound player's player record in a folder of its own.
class CrushScoreTest : public ScreenFixture {
protected:
    void SetUp() override {
        RectTransform* root = RectTransform::Create("CrushScore", nullptr);
        popup = root->gameObject().AddComponent<CrushScore>();
        popup->score = RectTransform::Create("Face", &root->transform())->gameObject().AddComponent<Text>();
        popup->score->color = kTemplate;
        for (int i = 0; i < 5; ++i) {
            RectTransform* comment = RectTransform::Create("Comment", &root->transform());
            auto* anim = comment->gameObject().AddComponent<SkeletonAnimation>();
            auto clip = std::make_shared<AnimationClip>("animation");
            clip->SetLength(1);
            anim->AddClip(clip);
            comment->gameObject().SetActive(false);
            popup->commentSG.push_back(anim);
        }
        // Only the middle colour differs between presets: its red is 0.1 times the position plus
        // one, so 0.4 identifies entry 3. White and black around it have a red of 1 and 0.
        for (int i = 0; i < 5; ++i)
            popup->crushScoreColor.push_back(
                {Color::White(), Color{0.1f * float(i + 1), 0, 0, 1}, Color::Black()});
    }

    // Returns the position of the active comment, or -1 if all are hidden. A second active one is
    // recorded as a failure and the later position is returned.
    int ShownComment() const {
        int shown = -1;
        for (size_t i = 0; i < popup->commentSG.size(); ++i)
            if (popup->commentSG[i]->gameObject().activeSelf()) {
                EXPECT_EQ(shown, -1) << "one comment at a time";
                shown = int(i);
            }
        return shown;
    }

    static constexpr Color kTemplate{0.2f, 0.4f, 0.6f, 1};
    World world;
    CrushScore* popup = nullptr;
};

TEST_F(CrushScoreTest, CommentAndSoundFollowTheLinesClearedAtOnce) {
    struct Case {
        int lines;
        int comment;        // entry of commentSG shown, -1 none
        const char* sound;  // "" none
    };
    // The comment is the line count minus 2, capped at 4. The sounds stop one step earlier, so 5
    // and 6 lines differ in comment but share a sound.
    const Case cases[] = {
        {1, -1, ""},
        {2, 0, "lotsEliminate1"},
        {3, 1, "lotsEliminate2"},
        {4, 2, "lotsEliminate3"},
        {5, 3, "lotsEliminate4"},
        {6, 4, "lotsEliminate4"},
        {9, 4, "lotsEliminate4"},  // beyond the list: the last comment
    };
    SoundManager* sounds = SoundManager::TryInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        popup->CloseComments();
        // Overwrites lastSound, so a case that plays nothing reads "none" and not the sound of the
        // case before.
        sounds->PlaySound(std::string_view("none"));
        popup->Show(36, c.lines, Puzzle::BlockColorType::orange);
        EXPECT_EQ(popup->score->text, "+36");
        EXPECT_EQ(ShownComment(), c.comment);
        EXPECT_EQ(sounds->lastSound(), *c.sound ? c.sound : "none");
    }
}

TEST_F(CrushScoreTest, ColourPicksItsGradientAndAnUnknownColourKeepsTheTemplates) {
    popup->Show(5, 1, Puzzle::BlockColorType(7));
    EXPECT_FLOAT_EQ(popup->score->color.r, kTemplate.r);
    // Red alone would not settle it, as the second preset also has 0.2; the template's blue of 0.6
    // is in no preset.
    EXPECT_FLOAT_EQ(popup->score->color.b, kTemplate.b);
    popup->Show(5, 1, Puzzle::BlockColorType(-1));
    EXPECT_FLOAT_EQ(popup->score->color.r, kTemplate.r);
    popup->Show(5, 1, Puzzle::BlockColorType::pink);
    EXPECT_FLOAT_EQ(popup->score->color.r, 0.4f);
}

}  // namespace
