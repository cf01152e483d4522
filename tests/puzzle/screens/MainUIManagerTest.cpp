/*
 * Checks the login and log-off buttons of the main screen. A parameterised suite covers each
 * pairing of edition and account binding, and a separate test sends login events to a running
 * screen and follows the binding and the button swap. The account state must be set and the
 * buttons assigned before the first frame, after which the visibility is read.
 */
#include "puzzle/screens/MainUIManager.h"

#include "ScreenFixture.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "framework/GameTips.h"
#include "platform/PlatformManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

// The first two fields are the inputs, edition and binding; the last two are the expected
// visibility of each button.
struct LoginCase {
    bool cashEdition;
    bool loggedIn;
    bool loginShown, logoutShown;
};

class MainUIManagerTest : public ScreenFixture, public testing::WithParamInterface<LoginCase> {
protected:
    MainUIManagerTest() : ScreenFixture(GetParam().cashEdition) {}

    // The buttons are assigned after the component is added, so no frame may run until this
    // returns. The screen belongs to the root object, and the caller gets a plain pointer.
    MainUIManager* BuildScreen() {
        engine::RectTransform* root = engine::RectTransform::Create("Canvas", nullptr);
        auto* screen = root->gameObject().AddComponent<MainUIManager>();
        auto button = [&](const char* name) {
            return engine::RectTransform::Create(name, &root->transform())
                ->gameObject()
                .AddComponent<engine::Button>();
        };
        screen->btnWeiXinLogin = button("btnWeiXinLogin");
        screen->btnLogout = button("btnLogout");
        return screen;
    }
    engine::World world;
};

TEST_P(MainUIManagerTest, LoginAndLogoffFollowTheEditionAndTheBinding) {
    const LoginCase c = GetParam();
    if (c.loggedIn) UserGameDataManager::Instance().data.openId = "wx-open-id";
    MainUIManager* screen = BuildScreen();
    world.Step(0.02f);
    EXPECT_EQ(screen->btnWeiXinLogin->gameObject().activeSelf(), c.loginShown);
    EXPECT_EQ(screen->btnLogout->gameObject().activeSelf(), c.logoutShown);
}

// Without cash neither button appears, whether an account is bound or not. With cash exactly one
// does: login while unbound, log-off once bound.
INSTANTIATE_TEST_SUITE_P(Editions, MainUIManagerTest,
                         testing::Values(LoginCase{false, false, false, false},
                                         LoginCase{false, true, false, false},
                                         LoginCase{true, false, true, false},
                                         LoginCase{true, true, false, true}));

// Kept apart from the parameterised fixture so that a plain TEST_F can use it. It relies on the
// base fixture's default edition, which has to be the cash one for the login button to appear.
class MainUIManagerLoginTest : public ScreenFixture {
protected:
    engine::World world;
};

TEST_F(MainUIManagerLoginTest, AWechatLoginBindsTheAccountAndSwapsTheButtons) {
    engine::RectTransform* root = engine::RectTransform::Create("Canvas", nullptr);
    auto* screen = root->gameObject().AddComponent<MainUIManager>();
    screen->btnWeiXinLogin = engine::RectTransform::Create("Login", &root->transform())
                                 ->gameObject()
                                 .AddComponent<engine::Button>();
    screen->btnLogout = engine::RectTransform::Create("Logout", &root->transform())
                            ->gameObject()
                            .AddComponent<engine::Button>();
    world.Step(0.02f);
    ASSERT_TRUE(screen->btnWeiXinLogin->gameObject().activeSelf());

    PlatformManager::LoginEvent().Invoke("");
    EXPECT_FALSE(UserGameDataManager::Instance().IsLogin()) << "a login without an id binds nothing";

    // The listener runs inside Invoke, so the id and both buttons can be checked without another
    // frame.
    PlatformManager::LoginEvent().Invoke("wx-42");
    EXPECT_EQ(UserGameDataManager::Instance().data.openId, "wx-42");
    EXPECT_FALSE(screen->btnWeiXinLogin->gameObject().activeSelf());
    EXPECT_TRUE(screen->btnLogout->gameObject().activeSelf());
    // A tip must exist by now, though its wording is not checked.
    ASSERT_NE(OrvoFramework::GameTips::Instance().tipText(), nullptr);

    // Once the screen is gone it no longer listens.
    root->gameObject().SetActive(false);
    // A different id makes a leftover listener visible: if the inactive screen still reacted, the
    // binding would change from wx-42 to wx-other.
    PlatformManager::LoginEvent().Invoke("wx-other");
    EXPECT_EQ(UserGameDataManager::Instance().data.openId, "wx-42");
}

}  // namespace
