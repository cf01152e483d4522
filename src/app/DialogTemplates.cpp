/*
 * Builds the widget trees of six popups in code and registers a builder for each in the resource
 * table under its popup class's name. A builder makes a root object carrying the popup component,
 * hangs a framed panel under it, fills the panel and returns the root. The two sides are tied both
 * ways: button listeners capture the popup pointer and call its methods, while the builder writes
 * the widgets the popup needs into its fields. The row, switch and card helpers hand widgets back
 * through out parameters, so a builder has to copy them into the popup before it reuses the same
 * locals for the next row or card.
 */
#include "app/DialogTemplates.h"

#include "app/UiBuild.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "puzzle/screens/CommentBorderUI.h"
#include "puzzle/screens/HabitChoose.h"
#include "puzzle/screens/LocalizedText.h"
#include "puzzle/screens/LogoffBorder.h"
#include "puzzle/screens/QuitConfirmBorder.h"
#include "puzzle/screens/RestartConfirmBorder.h"
#include "puzzle/screens/SettingBorderUI.h"

namespace app {

using namespace engine;

namespace {

// Anchors are fractions of the parent's rectangle and positions are offsets from that point, with
// y pointing up. So {0.5, 1} with y = -130 lies 130 units below the middle of the top edge, and
// {1, 0.5} with x = -78 lies 78 units in from the right edge.
constexpr Vec2 kCentre{0.5f, 0.5f};
const Color kInk = Color::Hex(UiBuild::kInkBrown);
const Color kMuted = Color::Hex(UiBuild::kInkMuted);
// Caption colour for the yellow buttons; the blue, green and red ones use kOnColour.
const Color kOnYellow = Color::Hex(0x7A3E00);
const Color kOnColour = Color::White();

/// One settings row: a card with an icon and a name on the left. With `iconOff`, a second icon in the
/// same place (hidden) for the switch's off state; `iconOn`/`iconOffObject` return the two.
RectTransform* SettingRow(RectTransform* panel, const char* name, float y, std::string_view icon,
                          const std::string& label, std::string_view iconOff = {},
                          GameObject** iconOnObject = nullptr, GameObject** iconOffObject = nullptr) {
    // `y` is the row centre measured from the panel's top edge, so callers pass negative values. A
    // row is 104 units high, so callers must step by more than that to keep the cards apart.
    RectTransform* row = UiBuild::Rect(name, &panel->transform(), {0.5f, 1}, {0, y}, {520, 104});
    UiBuild::AddImage(row, "art/ui/card", 48);
    RectTransform* on = UiBuild::Rect("Icon", &row->transform(), {0, 0.5f}, {58, 2}, {68, 68});
    UiBuild::AddImage(on, icon);
    if (iconOnObject) *iconOnObject = &on->gameObject();
    // Without an off picture nothing is created and `iconOffObject` is left untouched: a caller
    // that passes a reused variable would still find the previous row's icon in it.
    if (!iconOff.empty()) {
        RectTransform* off = UiBuild::Rect("IconOff", &row->transform(), {0, 0.5f}, {58, 2}, {68, 68});
        UiBuild::AddImage(off, iconOff);
        // Both icons fill the same rectangle, so one has to be hidden. A fresh row therefore shows
        // its on look, which matches the on mark that SettingSwitch leaves visible.
        off->gameObject().SetActive(false);
        if (iconOffObject) *iconOffObject = &off->gameObject();
    }
    RectTransform* text = UiBuild::Rect("Name", &row->transform(), {0, 0.5f}, {200, 0}, {200, 60});
    UiBuild::AddText(text, label, 34, kInk)->alignment = TextAnchor::MiddleLeft;
    return row;
}

/// A switch at the right of a row: the off track, the on look over it (returned as `onMark`), a term text.
Button* SettingSwitch(RectTransform* row, GameObject*& onMark, LocalizedText*& term) {
    RectTransform* track = UiBuild::Rect("Switch", &row->transform(), {1, 0.5f}, {-78, 0}, {100, 52});
    Image* off = UiBuild::AddImage(track, "art/ui/switch_off");
    // The track carries the Button, so its image has to be the one that receives touches.
    off->raycastTarget = true;
    auto* button = track->gameObject().AddComponent<Button>();
    button->transition = SelectionTransition::Scale;
    button->pressedScale = 0.94f;
    // A child of the track with the same size, so it covers the off look completely: showing or
    // hiding this one object flips the switch. As a child it also follows the track when a press
    // scales it to 0.94.
    RectTransform* on = UiBuild::Rect("On", &track->transform(), kCentre, {0, 0}, {100, 52});
    UiBuild::AddImage(on, "art/ui/switch_on");
    onMark = &on->gameObject();
    // Hung on the row rather than on the track, so the word keeps its size while the switch is
    // pressed. It is centred 168 units from the right edge and 60 wide, which leaves 10 units to
    // the track's left end at 128.
    RectTransform* word = UiBuild::Rect("State", &row->transform(), {1, 0.5f}, {-168, 0}, {60, 50});
    Text* text = UiBuild::AddText(word, "", 30, kMuted);
    text->alignment = TextAnchor::MiddleRight;
    // Sits on the same object as the Text, which starts empty. The caller gets this component, not
    // the Text, so the word is set through a term.
    term = word->gameObject().AddComponent<LocalizedText>();
    return button;
}

// Lays the dialog out from the top: two switch rows, the drag-style row, the id and version lines,
// two large buttons and two links. The upper parts are anchored to the panel's top edge and the
// lower ones to its bottom edge, so changing the height of 790 widens or narrows the space between
// the two groups.
GameObject* BuildSettings(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<SettingBorderUI>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {600, 790}, "设置");
    // The listeners here capture the pointer by value because they run long after this function's
    // locals are gone.
    UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); });

    GameObject* mark = nullptr;
    LocalizedText* term = nullptr;
    // These four locals serve both switch rows in turn. Each row's results must be stored in the
    // popup before the next SettingRow or SettingSwitch call overwrites them, or both settings
    // would drive the same widgets.
    GameObject *iconOn = nullptr, *iconOff = nullptr;
    RectTransform* music = SettingRow(panel, "Music", -130, "art/ui/icon_music_on", "音乐",
                                      "art/ui/icon_music_off", &iconOn, &iconOff);
    popup->musicIconOn = iconOn;
    popup->musicIconOff = iconOff;
    // The call fills `mark` and `term` as well as returning the button, so the two assignments
    // below must come after it.
    SettingSwitch(music, mark, term)->onClick.AddListener([popup] { popup->OnMusic(); });
    popup->musicOn = mark;
    popup->txtMusic = term;

    // 116 units below the music row: with cards 104 high that leaves a gap of 12. The third row
    // follows at the same step.
    RectTransform* sound = SettingRow(panel, "Sound", -246, "art/ui/icon_sound_on", "音效",
                                      "art/ui/icon_sound_off", &iconOn, &iconOff);
    popup->voiceIconOn = iconOn;
    popup->voiceIconOff = iconOff;
    SettingSwitch(sound, mark, term)->onClick.AddListener([popup] { popup->OnVoice(); });
    popup->voiceOn = mark;
    popup->txtVoice = term;

    // No off icon and no out parameters: this row has no on/off state, and a button that opens the
    // choice takes the place of the switch.
    RectTransform* habit = SettingRow(panel, "Habit", -362, "art/ui/icon_finger", "拖动方式");
    UiBuild::AddButton(&habit->transform(), "btnCursor", "art/ui/button_blue", 56, {1, 0.5f}, {-92, 2},
                       {150, 68}, "更换", 28, kOnColour, [popup] { popup->OnCursor(); });

    // Player id and version, quiet, between the rows and the big buttons.
    RectTransform* info = UiBuild::Rect("Info", &panel->transform(), {0.5f, 1}, {0, -470}, {520, 80});
    // Makes one line with a caption at the left and an empty value at the right, and returns the
    // value's Text for the popup to fill. It captures by reference, which is fine as it is called
    // only within this function. At y = 20 and y = -20 the two lines, 36 high, stay 4 units apart.
    auto infoLine = [&](const char* name, float y, const std::string& caption) {
        RectTransform* line = UiBuild::Rect(name, &info->transform(), {0.5f, 0.5f}, {0, y}, {520, 36});
        RectTransform* left = UiBuild::Rect("Caption", &line->transform(), {0, 0.5f}, {130, 0}, {240, 36});
        UiBuild::AddText(left, caption, 26, kMuted)->alignment = TextAnchor::MiddleLeft;
        RectTransform* right = UiBuild::Rect("Value", &line->transform(), {1, 0.5f}, {-130, 0}, {240, 36});
        Text* value = UiBuild::AddText(right, "", 26, kInk);
        value->alignment = TextAnchor::MiddleRight;
        return value;
    };
    popup->txtId = infoLine("Id", 20, "玩家ID");
    popup->txtVersion = infoLine("Version", -20, "版本号");

    UiBuild::AddButton(&panel->transform(), "btnRestart", "art/ui/button_yellow", 56, {0.5f, 0}, {-132, 170},
                       {240, 100}, "重新开始", 36, kOnYellow, [popup] { popup->OnRestart(); });
    UiBuild::AddButton(&panel->transform(), "btnMainMenu", "art/ui/button_green", 56, {0.5f, 0}, {132, 170},
                       {240, 100}, "返回主页", 36, kOnColour, [popup] { popup->ClickMainMenu(); });

    Color link = Color::Hex(UiBuild::kLinkBlue);
    UiBuild::AddTextButton(&panel->transform(), "btnUserInfo", {0.5f, 0}, {-100, 62}, "《用户协议》", 26,
                           link, [popup] { popup->UserInfo(); });
    UiBuild::AddTextButton(&panel->transform(), "btnPrivateInfo", {0.5f, 0}, {100, 62}, "《隐私政策》", 26,
                           link, [popup] { popup->PrivateInfo(); });
    return root;
}

/// One drag-style card: picture, name and hint; the selection frame, "in use" text and choose button.
void HabitCard(RectTransform* panel, const char* name, float x, std::string_view picture,
               const std::string& title, const std::string& hint, GameObject*& active,
               GameObject*& chooseButton, GameObject*& inUse, std::function<void()> onChoose) {
    // Callers place the cards at x = -146 and 146. The centres are 292 apart, so cards 264 wide
    // leave a gap of 28.
    RectTransform* card = UiBuild::Rect(name, &panel->transform(), {0.5f, 0.5f}, {x, -10}, {264, 520});
    UiBuild::AddImage(card, "art/ui/card", 48);
    // The frame is 20 units larger than the card both ways, so it shows as a rim of 10 on each
    // side. Two neighbouring frames, 284 wide, still have 8 units between them.
    RectTransform* frame = UiBuild::Rect("imgAct", &card->transform(), kCentre, {0, 0}, {284, 540});
    UiBuild::AddImage(frame, "art/ui/habit_frame", 56);
    active = &frame->gameObject();
    UiBuild::AddImage(UiBuild::Rect("Picture", &card->transform(), {0.5f, 1}, {0, -138}, {200, 240}),
                      picture);
    UiBuild::AddText(UiBuild::Rect("Title", &card->transform(), {0.5f, 1}, {0, -288}, {240, 44}), title, 34,
                     kInk);
    UiBuild::AddText(UiBuild::Rect("Hint", &card->transform(), {0.5f, 1}, {0, -330}, {240, 34}), hint, 22,
                     kMuted);
    Button* choose = UiBuild::AddButton(&card->transform(), "btnChoose", "art/ui/button_blue", 56, {0.5f, 0},
                                        {0, 66}, {200, 84}, "选择", 32, kOnColour, std::move(onChoose));
    chooseButton = &choose->gameObject();
    // Takes exactly the choose button's place, so the two are meant to be seen one at a time.
    // Nothing is hidden here: the popup receives both objects, and the frame, to switch them by
    // the current choice.
    RectTransform* used = UiBuild::Rect("txtInUse", &card->transform(), {0.5f, 0}, {0, 66}, {200, 84});
    UiBuild::AddText(used, "✓ 使用中", 32, Color::Hex(0x2DA84A));
    inUse = &used->gameObject();
}

GameObject* BuildHabitChoose(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<HabitChoose>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {640, 720}, "拖动方式");
    // The close button's object is kept as well, which lets the popup show or hide it.
    popup->btnClose = &UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); })->gameObject();

    // Shared by both cards, so the first card's objects must be stored before the second HabitCard
    // call replaces them.
    GameObject *active = nullptr, *button = nullptr, *text = nullptr;
    HabitCard(panel, "Offset", -146, "art/ui/habit_offset", "偏移拖动", "方块在手指上方", active, button,
              text, [popup] { popup->Offset(); });
    popup->imgOffsetAct = active;
    popup->btnOffset = button;
    popup->txtOffset = text;
    HabitCard(panel, "Regular", 146, "art/ui/habit_regular", "跟手拖动", "方块在手指下方", active, button,
              text, [popup] { popup->Regular(); });
    popup->imgRegularAct = active;
    popup->btnRegular = button;
    popup->txtRegular = text;
    return root;
}

/// A wrapped body text in the panel.
void Body(RectTransform* panel, float y, float height, const std::string& content) {
    // The box is 480 wide, which leaves 60 units at each side of the 600-wide panels that use it.
    // Nothing measures the text, so a caller with a longer text has to pass a larger height and
    // move `y` to suit.
    RectTransform* rt = UiBuild::Rect("Body", &panel->transform(), {0.5f, 1}, {0, y}, {480, height});
    Text* text = UiBuild::AddText(rt, content, 30, kInk);
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->lineSpacing = 1.25f;
}

// The corner close button and the "later" button both end in OnClickCloseBtn, so declining takes
// one path however it is done.
GameObject* BuildComment(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<CommentBorderUI>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {600, 560}, "五星好评");
    UiBuild::AddCloseButton(panel, [popup] { popup->OnClickCloseBtn(); });
    RectTransform* stars = UiBuild::Rect("Stars", &panel->transform(), {0.5f, 1}, {0, -140}, {440, 80});
    for (int i = 0; i < 5; ++i) {
        // Centres the five stars on the row: i = 0 to 4 gives x = -168, -84, 0, 84, 168. With
        // outer stars 72 wide the row spans 408 of the 440 units.
        float x = float(i - 2) * 84;
        float size = i == 2 ? 84.f : 72.f;  // the middle star a little larger, for a crown-like row
        // The middle star is raised by 6, half of the size difference (84 - 72) / 2, so its lower
        // edge stays level with the others at -36.
        UiBuild::AddImage(
            UiBuild::Rect("Star", &stars->transform(), kCentre, {x, i == 2 ? 6.f : 0.f}, {size, size}),
            "art/ui/icon_star");
    }
    Body(panel, -260, 120, "玩得开心吗？给我们一个五星好评吧，你的鼓励是我们最大的动力！");
    UiBuild::AddButton(&panel->transform(), "btnClose", "art/ui/button_blue", 56, {0.5f, 0}, {-128, 84},
                       {220, 96}, "以后再说", 34, kOnColour, [popup] { popup->OnClickCloseBtn(); });
    UiBuild::AddButton(&panel->transform(), "btnComment", "art/ui/button_yellow", 56, {0.5f, 0}, {128, 84},
                       {220, 96}, "去好评", 34, kOnYellow, [popup] { popup->OnClickCommentBtn(); });
    return root;
}

// Built like BuildQuestion but in a taller frame, as the text has to name what is erased. Closing
// by the corner button counts as cancelling, so the log-off is reached by the red button alone.
GameObject* BuildLogoff(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<LogoffBorder>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {600, 520}, "退出登录");
    UiBuild::AddCloseButton(panel, [popup] { popup->OnClickCancel(); });
    Body(panel, -190, 170,
         "退出登录后，本机的游戏记录和现金余额将被清除，新手引导不会重复。\n确定要退出登录吗？");
    UiBuild::AddButton(&panel->transform(), "btnCancel", "art/ui/button_green", 56, {0.5f, 0}, {-128, 84},
                       {220, 96}, "再想想", 34, kOnColour, [popup] { popup->OnClickCancel(); });
    UiBuild::AddButton(&panel->transform(), "btnConfirm", "art/ui/button_red", 56, {0.5f, 0}, {128, 84},
                       {220, 96}, "确定退出", 34, kOnColour, [popup] { popup->OnClickConfirm(); });
    return root;
}

/// A yes-or-no question in the shared frame: a calm way back (green, left) and the step that cannot be
/// undone (red, right); the close button is the way back as well.
template <class T>
GameObject* BuildQuestion(Transform* parent, const std::string& title, const std::string& body,
                          const std::string& back, const std::string& go) {
    // T must offer OnClickCancel and OnClickConfirm; a popup class without them fails to compile
    // where the template is used.
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<T>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {600, 460}, title);
    UiBuild::AddCloseButton(panel, [popup] { popup->OnClickCancel(); });
    Body(panel, -170, 140, body);
    UiBuild::AddButton(&panel->transform(), "btnCancel", "art/ui/button_green", 56, {0.5f, 0}, {-128, 84},
                       {220, 96}, back, 34, kOnColour, [popup] { popup->OnClickCancel(); });
    UiBuild::AddButton(&panel->transform(), "btnConfirm", "art/ui/button_red", 56, {0.5f, 0}, {128, 84},
                       {220, 96}, go, 34, kOnColour, [popup] { popup->OnClickConfirm(); });
    return root;
}

}  // namespace

// Registering builds nothing yet: the table receives functions that take a parent and return the
// new root. A further dialog needs a builder of that shape and an entry here.
void RegisterDialogTemplates(ResourceTable& table) {
    table.RegisterTemplate(SimpleTypeName<SettingBorderUI>(), BuildSettings);
    table.RegisterTemplate(SimpleTypeName<HabitChoose>(), BuildHabitChoose);
    table.RegisterTemplate(SimpleTypeName<CommentBorderUI>(), BuildComment);
    table.RegisterTemplate(SimpleTypeName<LogoffBorder>(), BuildLogoff);
    // BuildQuestion needs its texts besides the parent, so a lambda without captures supplies them
    // and gives the table the one-argument form it expects.
    table.RegisterTemplate(SimpleTypeName<RestartConfirmBorder>(), [](Transform* parent) {
        return BuildQuestion<RestartConfirmBorder>(parent, "重新开始",
                                                   "这一局的得分会计入最高分和周榜。\n确定要重新开始吗？",
                                                   "继续游戏", "重新开始");
    });
    table.RegisterTemplate(SimpleTypeName<QuitConfirmBorder>(), [](Transform* parent) {
        return BuildQuestion<QuitConfirmBorder>(
            parent, "退出游戏", "退出游戏？\n没下完的这一局会保存，下次继续。", "再玩一会", "退出");
    });
}

}  // namespace app
