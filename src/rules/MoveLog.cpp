/*
 * Turns a recorded game into one line of text and back. Write joins the header and the event
 * tokens with single spaces, and Parse splits at those spaces and checks each token before using
 * it. Table versions are escaped so that they can never contain the separator. Parse checks only
 * the form and fixed bounds; whether a move is legal is decided when the log is replayed.
 */
#include "rules/MoveLog.h"

#include <charconv>

#include "rules/Board.h"
#include "rules/Stream.h"

namespace rules {

namespace {

// Tests ASCII ranges directly, so the result does not depend on the locale. Space and the percent
// sign are excluded, which keeps tokens whole and escapes unambiguous.
bool Plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::string Escape(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that the shift gives a table index of 0 to 15 for bytes above 127 too. A space,
    // 0x20, becomes %20.
    for (unsigned char c : text) {
        if (Plain(char(c))) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out.empty() ? "%" : out;  // "%" alone stands for the empty version
}

// Refuses any raw character that Escape would have escaped.
std::optional<std::string> Unescape(std::string_view text) {
    if (text == "%") return std::string();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (!Plain(text[i])) return std::nullopt;
            out += text[i];
            continue;
        }
        // Both digits must be present: in "%4" the index i + 2 equals the size, so it is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        auto value = ParseHex64(text.substr(i + 1, 2));
        if (!value) return std::nullopt;
        out += char(*value);
        i += 2;
    }
    return out;
}

// At most three characters keep the value far inside int. The whole text must be consumed, so "1x"
// is refused, as is anything outside 0 to max.
std::optional<int> SmallInt(std::string_view text, int max) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max)
        return std::nullopt;
    return value;
}

}  // namespace

std::string MoveLog::EventText(const MoveEvent& event) {
    switch (event.kind) {
        case MoveEvent::Kind::Refresh:
            return "R";
        case MoveEvent::Kind::Revive:
            return "V";
        case MoveEvent::Kind::Resume:
            return "C";
        case MoveEvent::Kind::Table:
            // The event alone does not know its version's name, so this is the token of the empty
            // version; Write uses TableText where the index is valid.
            return "T%";
        case MoveEvent::Kind::Place:
            break;
    }
    return std::to_string(event.slot) + "." + std::to_string(event.anchor);
}

std::string MoveLog::TableText(const std::string& version) {
    return "T" + Escape(version);
}

std::string MoveLog::HeaderText() const {
    return "hc1 " + Hex64(seed) + " " + Escape(tableVersion) + " " + std::to_string(slots);
}

std::string MoveLog::Write() const {
    std::string text = HeaderText();
    for (const MoveEvent& event : events) {
        text += ' ';
        const bool named =
            event.kind == MoveEvent::Kind::Table && event.slot >= 0 && size_t(event.slot) < tables.size();
        text += named ? TableText(tables[size_t(event.slot)]) : EventText(event);
    }
    return text;
}

std::optional<MoveLog> MoveLog::Parse(std::string_view text, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<MoveLog> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Checked before splitting, so the token list is bounded as well.
    if (text.size() > kMaxBytes)
        return fail("the log is longer than " + std::to_string(kMaxBytes) + " bytes");
    std::vector<std::string_view> tokens;
    size_t start = 0;
    // Running up to and including the size makes a trailing space, or an empty text, show up as an
    // empty token and be refused.
    while (start <= text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        if (space == start) return fail("the log has an empty token");
        tokens.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    if (tokens.size() < 4 || tokens[0] != "hc1") return fail("not a move log of format hc1");
    MoveLog log;
    // ParseHex64 also takes shorter texts, so the length is checked separately.
    if (tokens[1].size() != 16 || !ParseHex64(tokens[1])) return fail("the seed is not 16 hex digits");
    log.seed = *ParseHex64(tokens[1]);
    auto version = Unescape(tokens[2]);
    if (!version) return fail("the table version is not escaped text");
    log.tableVersion = *version;
    auto slots = SmallInt(tokens[3], kMaxSlots);
    // SmallInt lets 0 through, hence the extra lower bound.
    if (!slots || *slots < 1) return fail("the slot count is not 1 to " + std::to_string(kMaxSlots));
    log.slots = *slots;
    for (size_t i = 4; i < tokens.size(); ++i) {
        const std::string_view t = tokens[i];
        MoveEvent event;
        if (t == "R") {
            event.kind = MoveEvent::Kind::Refresh;
        } else if (t == "V") {
            event.kind = MoveEvent::Kind::Revive;
        } else if (t == "C") {
            event.kind = MoveEvent::Kind::Resume;
        } else if (t.front() == 'T') {
            // A bare "T" is refused, while "T%" names the empty version.
            auto named = t.size() > 1 ? Unescape(t.substr(1)) : std::nullopt;
            if (!named) return fail("event " + std::to_string(i - 3) + " names no table version");
            event.kind = MoveEvent::Kind::Table;
            // A version named before reuses its index, so the limit counts distinct names and not
            // Table events.
            size_t index = 0;
            while (index < log.tables.size() && log.tables[index] != *named) ++index;
            if (index == log.tables.size()) {
                if (log.tables.size() == kMaxTables)
                    return fail("the log names more than " + std::to_string(kMaxTables) + " tables");
                log.tables.push_back(std::move(*named));
            }
            event.slot = int(index);
        } else {
            // "2.17" is slot 2, cell 17. With a second dot, as in "1.2.3", the anchor text "2.3"
            // is not a whole number and is refused. The slot is held against kMaxSlots, not this
            // log's own count; Game::Place checks it against the slots in play.
            const size_t dot = t.find('.');
            auto slot =
                dot == std::string_view::npos ? std::nullopt : SmallInt(t.substr(0, dot), kMaxSlots - 1);
            auto anchor = dot == std::string_view::npos ? std::nullopt
                                                        : SmallInt(t.substr(dot + 1), Board::kMaxCells - 1);
            if (!slot || !anchor) return fail("event " + std::to_string(i - 3) + " is not understood");
            event.slot = *slot;
            event.anchor = *anchor;
        }
        log.events.push_back(event);
    }
    return log;
}

}  // namespace rules
