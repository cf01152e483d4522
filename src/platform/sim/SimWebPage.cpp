/*
 * Looks up a page's title and body in a configuration asset and shows them as a full-screen sheet.
 * Find and Show are separate so that the caller can do something else when the asset has no page
 * for a method. The close button and outside callers both end in Close, which destroys the canvas
 * object and the page with it.
 */
#include "platform/sim/SimWebPage.h"
#include "framework/ResManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/json/Json.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sim/SimUi.h"

namespace {
// Longest title and body taken from the asset (bytes of UTF-8), so a broken file cannot flood the
// page.
constexpr size_t kMaxTitle = 64;
constexpr size_t kMaxBody = 8000;

// The first `limit` bytes of `text`, cut before a character rather than inside one.
std::string Cut(std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    // Steps back while the first dropped byte is a UTF-8 continuation byte. With a limit of 64 and
    // a three-byte character at bytes 63 to 65, byte 64 is a continuation, so the cut moves to 63
    // and the character goes entirely.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}
}  // namespace

// A missing asset, a "pages" that is not an array and an unlisted method all give nullopt. If a
// method is listed twice, the first entry wins.
std::optional<SimWebPage::Page> SimWebPage::Find(const std::string& method) {
    auto asset = OrvoFramework::ResManager::Instance().table().LoadConfig("SimWebPages");
    if (!asset || !asset->contains("pages") || !(*asset)["pages"].is_array()) return std::nullopt;
    for (const auto& entry : (*asset)["pages"]) {
        if (!entry.is_object() || engine::json::String(entry, "method") != method) continue;
        Page page{Cut(engine::json::String(entry, "title"), kMaxTitle),
                  Cut(engine::json::String(entry, "body"), kMaxBody)};
        return page;
    }
    return std::nullopt;
}

SimWebPage* SimWebPage::Show(engine::Transform* parent, const Page& page) {
    engine::Canvas* canvas = SimUi::CreateOverlayCanvas("SimWebPage", parent);
    auto* view = canvas->gameObject().AddComponent<SimWebPage>();
    view->_title = page.title;

    // A phone browser's page: white, a grey title bar with the close button on its left.
    engine::RectTransform* sheet =
        SimUi::AddFullPanel("Page", &canvas->transform(), engine::Color::Hex(0xffffff));
    engine::RectTransform* bar = engine::RectTransform::Create("Bar", &sheet->transform());
    // Anchored to both top corners, so a width delta of 0 means the parent's full width and 110 is
    // the height.
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    bar->sizeDelta = {0, 110};
    bar->SetAnchoredPosition({0, 0});
    SimUi::AddFullPanel("Fill", &bar->transform(), engine::Color::Hex(0xf2f2f2));
    SimUi::AddLabel(&bar->transform(), page.title, 38, engine::Color::Hex(0x222222));
    view->_close = SimUi::AddButton("Close", &bar->transform(), "关闭", engine::Color::Hex(0x07c160),
                                    {140, 70}, {0, 0}, 30);
    // AddButton places from the parent's centre; this re-anchors the button to the middle of the
    // bar's left edge, with 90 as its offset from there.
    if (auto* rt = view->_close->gameObject().GetComponent<engine::RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->SetAnchoredPosition({90, 0});
    }
    view->_close->onClick.AddListener([view] { view->Close(); });

    engine::RectTransform* body = engine::RectTransform::Create("Body", &sheet->transform());
    body->anchorMin = {0.5f, 1};
    body->anchorMax = {0.5f, 1};
    body->pivot = {0.5f, 1};
    body->sizeDelta = {640, 1100};
    // Starts 30 below the 110-high bar and, being 1100 high, ends at 1240 of the 1280 reference
    // height.
    body->SetAnchoredPosition({0, -140});
    auto* text = body->gameObject().AddComponent<engine::Text>();
    text->text = page.body;
    text->fontSize = 25;
    text->lineSpacing = 1.2f;
    text->color = engine::Color::Hex(0x333333);
    text->alignment = engine::TextAnchor::UpperLeft;
    text->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    // The page does not scroll, so text that does not fit the rectangle is not drawn.
    text->verticalOverflow = engine::VerticalWrapMode::Truncate;
    text->raycastTarget = false;
    engine::log::Info("sim host: web page {0}", page.title);
    return view;
}

// Repeated calls do nothing, so the button and the back key can both ask for it.
void SimWebPage::Close() {
    if (_closed) return;
    _closed = true;
    engine::log::Info("sim host: web page {0} closed", _title);
    world().Destroy(&gameObject());
}
