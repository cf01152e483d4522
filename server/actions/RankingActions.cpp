/*
 * Answers leaderboard reads by writing the JSON text directly instead of building a JSON tree.
 * RankGetWritten checks the request, has a new week caught up, asks the boards for the player's
 * own entry and perhaps a page, and joins the pieces; RankGet parses that text back for callers
 * that want JSON. Page texts are shared between threads under _pagesMutex and reused while their
 * stamp holds, whereas the player's own entry is written anew for each request.
 */
#include "server/actions/RankingActions.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

namespace server {
namespace {

constexpr int kWithNickName = 1, kWithAvatar = 2;

// Whether `text` is well-formed UTF-8 that JSON carries as it is: no control characters, quotes or
// backslashes, which the writer escapes.
bool PlainJsonText(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\') return false;
            ++i;
            continue;
        }
        // A lead byte and its continuation bytes; overlong forms, surrogates and values past U+10FFFF
        // are not well-formed.
        size_t extra = 0;
        // min is the smallest value that needs this many bytes, which exposes overlong forms: E0
        // 80 80 decodes to 0, below 0x800, and is turned down.
        unsigned min = 0;
        unsigned value = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            min = 0x80;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            min = 0x800;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            min = 0x10000;
            value = c & 0x07;
        } else {
            return false;
        }
        // Keeps the loop below inside the text when a sequence is cut off: a two-byte lead at
        // index 4 of 5 bytes gives 5 >= 5.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A text member's value as the JSON writer writes it: copied between quotes when nothing in it needs
// escaping or repair, else through the writer.
void AppendText(std::string& out, const std::optional<std::string>& text) {
    if (!text) {
        out += "null";
    } else if (PlainJsonText(*text)) {
        out += '"';
        out += *text;
        out += '"';
    } else {
        out += json::Write(Json(*text));
    }
}

// One board entry as the JSON writer writes {"playerid", "nickname", "avatarurl", "rankIndex", "value"}
// (the names as `members` asks), without building it.
void AppendEntry(std::string& out, const Boards::Entry& e, int members) {
    out += "{\"playerid\":";
    out += std::to_string(e.playerId);
    if (members & kWithNickName) {
        out += ",\"nickname\":";
        AppendText(out, e.nickName);
    }
    if (members & kWithAvatar) {
        out += ",\"avatarurl\":";
        AppendText(out, e.avatarUrl);
    }
    out += ",\"rankIndex\":";
    out += std::to_string(e.index);
    out += ",\"value\":";
    out += std::to_string(e.value);
    out += '}';
}

RankingActions::Written Refused(int code) {
    return {json::Write(Answer(code)), code};
}

}  // namespace

Json RankingActions::RankGet(const Json& request) const {
    return json::Parse(RankGetWritten(request).text).value_or(Answer(ec::kServerError));
}

RankingActions::Written RankingActions::RankGetWritten(const Json& request) const {
    auto rankName = json::String(request, "rankName");
    auto playerId = json::Int(request, "playerid");
    const Json* info = json::Find(request, "info");
    if (!rankName || !playerId || info == nullptr || !info->is_string()) return Refused(ec::kMissing);
    auto beginIndex = json::Int(request, "beginIndex");
    auto length = json::Int(request, "length");
    // Presence counts here, not type, so a beginIndex that json::Int cannot read is refused below
    // instead of being taken for a request without a page.
    const bool wantsPage =
        json::Find(request, "beginIndex") != nullptr || json::Find(request, "length") != nullptr;
    if (wantsPage && (!beginIndex || !length || *beginIndex < 1 || *length < 0)) return Refused(ec::kMissing);
    int members = 0;
    if (const std::string& keysText = info->get_ref<const std::string&>(); !keysText.empty()) {
        auto keys = json::Parse(keysText);
        if (!keys || !keys->is_array()) return Refused(ec::kMissing);
        for (const Json& key : *keys) {
            // Each recognised name sets its bit, so repeats change nothing and other names are
            // ignored; both names together give 3.
            if (key == "nickname") members |= kWithNickName;
            if (key == "avatarurl") members |= kWithAvatar;
        }
    }
    auto board = Boards::FromName(*rankName);
    if (!board) return Refused(ec::kNoTier);
    // The first look at a new week settles the last one, through the writer, before answering.
    if (_s.boards.week() != _s.calendar.WeekOf(_s.clock.NowMs())) {
        Json caughtUp = _catchUp();
        if (caughtUp["ec"] != ec::kOk) return {json::Write(caughtUp), caughtUp.value("ec", ec::kServerError)};
    }

    const std::int64_t begin = wantsPage ? *beginIndex : 0;
    // Clamped before the key is formed, so lengths 100 and 250 share one held page.
    const std::int64_t count = wantsPage ? std::min(*length, kMaxPage) : 0;
    // The player is left out of the key because a page reads the same for whoever asks.
    const PageKey key{static_cast<int>(*board), begin, count, members};
    std::shared_ptr<const Page> held;
    std::string stamp;
    if (wantsPage) {
        // Readers share the lock, and the copied shared_ptr keeps the page alive if another thread
        // clears the map meanwhile.
        std::shared_lock lock(_pagesMutex);
        if (auto found = _pages.find(key); found != _pages.end()) held = found->second;
    }
    if (held) stamp = held->stamp;

    Boards::Entry mine;
    std::vector<Boards::Entry> entries;
    // stamp goes in as the held page's stamp and comes back as the boards' current one. entries
    // may be left unfilled when the two agree, so the comparison below decides whether they are
    // used.
    switch (_s.boards.Query(*board, *playerId, begin, count, mine, wantsPage ? &entries : nullptr,
                            wantsPage ? &stamp : nullptr)) {
        case Boards::Found::kYes:
            break;
        case Boards::Found::kUnknownPlayer:
            return Refused(ec::kNoPlayer);
        default:
            return Refused(ec::kServerError);
    }
    Written answer;
    answer.text.reserve(held ? held->text.size() + 256 : 256);
    answer.text += "{\"ec\":0,\"mine\":";
    AppendEntry(answer.text, mine, members);
    if (wantsPage) {
        if (!held || held->stamp != stamp) {
            std::string text;
            text.reserve(entries.size() * 96 + 2);
            text += '[';
            for (size_t i = 0; i < entries.size(); ++i) {
                if (i > 0) text += ',';
                AppendEntry(text, entries[i], members);
            }
            text += ']';
            // The page is written before the lock is taken and never changed afterwards, so
            // threads can copy its text without one. Two threads may write the same page at once;
            // the later simply replaces the earlier.
            auto written = std::make_shared<const Page>(Page{stamp, std::move(text)});
            std::unique_lock lock(_pagesMutex);
            // A full map is emptied as a whole instead of evicting single pages; requests still
            // holding one keep it through their pointer.
            if (_pages.size() >= kHeldPages) _pages.clear();
            _pages[key] = written;
            held = std::move(written);
        }
        answer.text += ",\"data\":";
        answer.text += held->text;
    }
    answer.text += '}';
    return answer;
}

}  // namespace server
