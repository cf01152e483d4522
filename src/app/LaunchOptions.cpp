/*
 * Turns the launcher's arguments into a filled options record, then hands parts of it on to the
 * frame loop and the simulated phone host. Parsing runs through a table that pairs each
 * value-taking flag with a handler; a handler checks its text, writes the option and returns an
 * empty string, or returns the problem in words. The first problem ends the parse, and defaults
 * that depend on other flags (data folder, seed) are filled in after the last argument. The two
 * conversion methods copy from the finished record, so they belong after a successful parse. The
 * folder and display checks stand apart from the parse: they read no options, and answer in the
 * same way, with an empty string for no problem.
 */
#include "app/LaunchOptions.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "engine/Application.h"
#include "engine/CharConv.h"
#include "engine/Log.h"
#include "rules/MoveLog.h"

namespace app {

namespace {

using engine::Format;

// The number must take up the whole text: parsing has to stop exactly at the end, so "1.5s" is
// refused although it starts with a valid number. The finite check keeps infinity and NaN out; a
// NaN would slip through the callers' range tests, since comparisons such as "below 0" are false
// for it.
bool ToDouble(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = engine::FromChars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(value);
}

bool ToUnsigned(std::string_view text, uint64_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = engine::FromChars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Compares the last four characters in lower case, so "a.PNG" passes. The cast matters because
// tolower is undefined for a negative char, which is what a byte of a non-ASCII name is where char
// is signed.
bool EndsWithPng(std::string_view path) {
    if (path.size() < 4) return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// 7 and 8 are the lengths of the two prefixes, so at least one character must follow the scheme.
// The scheme is matched in lower case, and the rest of the text is not looked at.
bool IsHttpUrl(std::string_view url) {
    return (url.starts_with("http://") && url.size() > 7) || (url.starts_with("https://") && url.size() > 8);
}

// Applies one flag's value to the options; returns the problem, or an empty string.
using ValueFlag =
    std::function<std::string(LaunchOptions&, const std::string& flag, const std::string& value)>;

// With positive set, 0 is refused; without it, 0 passes and only negative numbers fail. The number
// is written to out before the range is tested, so out can hold a refused value when a problem is
// returned.
std::string Seconds(const std::string& flag, const std::string& value, double& out, bool positive) {
    if (!ToDouble(value, out)) return Format("{0} expects a number of seconds, got '{1}'", flag, value);
    if (positive && out <= 0) return Format("{0} must be above 0, got '{1}'", flag, value);
    if (!positive && out < 0) return Format("{0} must not be negative, got '{1}'", flag, value);
    return {};
}

// A whole number from 0 up that fits an int.
std::string Count(const std::string& flag, const std::string& value, int& out) {
    uint64_t n = 0;
    // The limit is tested on the 64-bit number before it is narrowed; casting first could turn a
    // huge input into a small, acceptable int.
    if (!ToUnsigned(value, n) || n > 1000000)
        return Format("{0} expects a whole number from 0 to 1000000, got '{1}'", flag, value);
    out = int(n);
    return {};
}

std::string Url(const std::string& flag, const std::string& value, std::string& out) {
    if (!IsHttpUrl(value)) return Format("{0} expects an http:// or https:// URL, got '{1}'", flag, value);
    out = value;
    return {};
}

// A server's http(s) address, or "none" (kept as an empty text): no such server, the game plays offline.
std::string ServerUrl(const std::string& flag, const std::string& value, std::string& out) {
    // Clears the text instead of leaving it alone, so a later "none" also undoes an address given
    // earlier on the same command line.
    if (value == LaunchOptions::kNoServer) {
        out.clear();
        return {};
    }
    if (!IsHttpUrl(value))
        return Format("{0} expects an http:// or https:// URL or 'none', got '{1}'", flag, value);
    out = value;
    return {};
}

// An identity text the host hands to the game: not empty, no control characters (a tab or line break
// would corrupt the one-line log and analytics records it travels in).
std::string Identity(const std::string& flag, const std::string& value, std::string& out) {
    if (value.empty()) return Format("{0} expects a text", flag);
    // The cast to unsigned char is needed for UTF-8 text: where char is signed, bytes from 0x80 up
    // are negative and would count as below 0x20, so a Chinese nickname such as the default one
    // would be refused.
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return Format("{0} must not hold control characters", flag);
    out = value;
    return {};
}

// The table is built on the first call and lives until the program ends, which lets FindValueFlag
// hand out pointers into it. Order has no effect on the parse, as names are matched exactly, but a
// name entered twice would only ever reach its first handler. Lambdas that mix Format results with
// an empty "{}" need their return type spelled out, since it cannot be deduced from braces.
const std::vector<std::pair<std::string, ValueFlag>>& ValueFlags() {
    static const std::vector<std::pair<std::string, ValueFlag>>
        flags =
            {
                {"--data-dir",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v.empty()) return Format("{0} expects a folder", flag);
                     o.dataDir = v;
                     // Parse later fills dataDir with a default when it is empty, so the path
                     // alone could not tell a chosen folder from a default one.
                     o.dataDirGiven = true;
                     return {};
                 }},
                {"--host",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v == "sim")
                         o.host = HostKind::Sim;
                     else if (v == "none")
                         o.host = HostKind::None;
                     else
                         return Format("{0} expects 'sim' or 'none', got '{1}'", flag, v);
                     return {};
                 }},
                {"--edition",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v == "cash")
                         o.edition = Edition::Cash;
                     else if (v == "plain")
                         o.edition = Edition::Plain;
                     else
                         return Format("{0} expects 'cash' or 'plain', got '{1}'", flag, v);
                     return {};
                 }},
                {"--scene",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v == "main")
                         o.startScene = StartScene::Main;
                     else if (v == "game")
                         o.startScene = StartScene::Game;
                     else
                         return Format("{0} expects 'main' or 'game', got '{1}'", flag, v);
                     return {};
                 }},
                {"--size",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     // Splits at the first 'x': "720x1280" gives 720 and 1280, while "720x1280x2"
                     // leaves "1280x2" for the height, which is no whole number and is refused.
                     // The test for a missing 'x' must stay first, as the substr calls after it
                     // rely on a valid position.
                     const size_t x = v.find('x');
                     uint64_t w = 0, h = 0;
                     if (x == std::string::npos || !ToUnsigned(std::string_view(v).substr(0, x), w) ||
                         !ToUnsigned(std::string_view(v).substr(x + 1), h) || w < 200 || h < 200 ||
                         w > 4096 || h > 4096)
                         return Format("{0} expects WIDTHxHEIGHT in pixels, each from 200 to 4096, got '{1}'",
                                       flag, v);
                     // Both numbers are known to lie between 200 and 4096 here, so the casts lose
                     // nothing.
                     o.width = int(w);
                     o.height = int(h);
                     return {};
                 }},
                {"--server", [](LaunchOptions& o, const std::string& flag,
                                const std::string& v) { return ServerUrl(flag, v, o.server); }},
                {"--time-host", [](LaunchOptions& o, const std::string& flag,
                                   const std::string& v) { return ServerUrl(flag, v, o.timeHost); }},
                {"--app-version", [](LaunchOptions& o, const std::string& flag,
                                     const std::string& v) { return Identity(flag, v, o.appVersion); }},
                {"--channel", [](LaunchOptions& o, const std::string& flag,
                                 const std::string& v) { return Identity(flag, v, o.channel); }},
                {"--player-id", [](LaunchOptions& o, const std::string& flag,
                                   const std::string& v) { return Identity(flag, v, o.playerId); }},
                {"--nickname", [](LaunchOptions& o, const std::string& flag,
                                  const std::string& v) { return Identity(flag, v, o.nickname); }},
                {"--sim-wechat-key", [](LaunchOptions& o, const std::string& flag,
                                        const std::string& v) { return Identity(flag, v, o.simWechatKey); }},
                {"--avatar",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     // The empty value is dealt with before Url, which would refuse it. It also
                     // drops an avatar given by an earlier --avatar.
                     if (v.empty()) {  // no avatar
                         o.avatarUrl.clear();
                         return {};
                     }
                     return Url(flag, v, o.avatarUrl);
                 }},
                {"--seed",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (!ToUnsigned(v, o.seed))
                         return Format("{0} expects a whole number from 0 up, got '{1}'", flag, v);
                     // Tells an explicit "--seed 0" from no seed at all; without it Parse would
                     // replace a chosen 0 with the clock.
                     o.seedGiven = true;
                     return {};
                 }},
                {"--fixed-dt", [](LaunchOptions& o, const std::string& flag,
                                  const std::string& v) { return Seconds(flag, v, o.fixedDt, true); }},
                {"--quit-after",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     // Parsed into a local first because the option is an optional: it must stay
                     // unset when the flag is absent, and 0 is a valid time that differs from
                     // unset.
                     double s = 0;
                     if (auto problem = Seconds(flag, v, s, false); !problem.empty()) return problem;
                     o.quitAfter = s;
                     return {};
                 }},
                {"--debug-video-at",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     double s = 0;
                     if (auto problem = Seconds(flag, v, s, false); !problem.empty()) return problem;
                     o.debugVideoAt = s;
                     return {};
                 }},
                {"--screenshot-at",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     // Splits at the first colon, so the file name may hold further ones:
                     // "2.5:shots/a:b.png" gives 2.5 seconds and "shots/a:b.png". A text such as
                     // ":a.png" fails because the empty time is no number.
                     size_t colon = v.find(':');
                     double t = 0;
                     if (colon == std::string::npos || !ToDouble(std::string_view(v).substr(0, colon), t) ||
                         t < 0 || !EndsWithPng(std::string_view(v).substr(colon + 1)))
                         return Format("{0} expects T:FILE.png (T seconds from 0 up), got '{1}'", flag, v);
                     // Appends, so each --screenshot-at adds one more picture in command-line
                     // order, where most other flags overwrite their earlier value.
                     o.screenshots.push_back({t, v.substr(colon + 1)});
                     return {};
                 }},
                {"--autoplay-games", [](LaunchOptions& o, const std::string& flag,
                                        const std::string& v) { return Count(flag, v, o.autoplayGames); }},
                {"--autoplay-extra-moves",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) {
                     return Count(flag, v, o.autoplayExtraMoves);
                 }},
                {"--log-answer-chars", [](LaunchOptions& o, const std::string& flag,
                                          const std::string& v) { return Count(flag, v, o.logAnswerChars); }},
                {"--autoplay-careless-after",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) {
                     return Count(flag, v, o.autoplayCarelessAfter);
                 }},
                {"--autoplay-pause",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     double s = 0;
                     if (auto problem = Seconds(flag, v, s, false); !problem.empty()) return problem;
                     // The upper limit is specific to this flag; Seconds has already refused
                     // negative and non-finite values.
                     if (s > 60) return Format("{0} expects at most 60 seconds, got '{1}'", flag, v);
                     o.autoplayPause = s;
                     return {};
                 }},
                {"--autoplay-revival",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v == "watch")
                         o.autoplayWatchRevival = true;
                     else if (v == "giveup")
                         o.autoplayWatchRevival = false;
                     else
                         return Format("{0} expects 'giveup' or 'watch', got '{1}'", flag, v);
                     return {};
                 }},
                {"--shots",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v.empty()) return Format("{0} expects a folder", flag);
                     o.shotsDir = v;
                     return {};
                 }},
                {"--revival-limits",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     size_t colon = v.find(':');
                     int score = 0, seconds = 0;
                     // Count's own messages are dropped because they speak of a single number; the
                     // text returned below shows the whole pair. "500:90" becomes score 500 and 90
                     // seconds, and each half may go up to 1000000. Both halves go to locals, so
                     // the option is set only when the two are valid.
                     if (colon == std::string::npos || !Count(flag, v.substr(0, colon), score).empty() ||
                         !Count(flag, v.substr(colon + 1), seconds).empty())
                         return Format("{0} expects SCORE:SECONDS (whole numbers from 0 up), got '{1}'", flag,
                                       v);
                     o.revivalLimits = std::make_pair(score, seconds);
                     return {};
                 }},
                {"--replay",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     // Opened in binary so the text arrives byte for byte; line breaks at its very
                     // end are then cut off before the log is parsed, while those inside it stay.
                     std::ifstream in(v, std::ios::binary);
                     if (v.empty() || !in)
                         return Format("{0} expects a readable move-log file, got '{1}'", flag, v);
                     std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                     while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                     std::string error;
                     // The parse serves here only as a check, so a bad file is refused at the
                     // command line; what the options keep is the text itself.
                     if (!rules::MoveLog::Parse(text, &error))
                         return Format("{0}: {1} is no move log ({2})", flag, v, error);
                     o.replayPath = v;
                     // Besides carrying the game, a non-empty replayLog is what makes Parse choose
                     // a temporary data folder further down. Switching autoplay on here means
                     // --replay needs no --autoplay beside it.
                     o.replayLog = std::move(text);
                     o.autoplay = true;
                     return {};
                 }},
                {"--replay-speed",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     double x = 0;
                     if (!ToDouble(v, x) || x < 0.1 || x > 100)
                         return Format("{0} expects a factor from 0.1 to 100, got '{1}'", flag, v);
                     o.replaySpeed = x;
                     return {};
                 }},
                {"--export-best",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v.empty()) return Format("{0} expects a file", flag);
                     o.exportBestPath = v;
                     return {};
                 }},
                {"--input-script",
                 [](LaunchOptions& o, const std::string& flag, const std::string& v) -> std::string {
                     if (v.empty()) return Format("{0} expects a file", flag);
                     std::string error;
                     // Loaded into a local, so a script that fails to load leaves the options
                     // untouched. The loader's message is returned as it is, without the flag's
                     // name added.
                     engine::InputScript script;
                     if (!engine::InputScript::Load(v, script, error)) return error;
                     o.inputScriptPath = v;
                     o.inputScript = std::move(script);
                     return {};
                 }},
            };
    return flags;
}

// Returns a pointer into the static table, or null for an unknown name. The loop must bind by
// reference: with a copy of the pair, the returned address would point at an object that is gone
// once the loop ends.
const ValueFlag* FindValueFlag(const std::string& name) {
    for (const auto& [flag, apply] : ValueFlags())
        if (flag == name) return &apply;
    return nullptr;
}

// Counts nanoseconds instead of seconds, so that two runs started within the same second normally
// still get different seeds.
uint64_t SeedFromClock() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

// Reads the arguments from left to right, so for a flag that holds one value the last one given
// wins. It returns at the first problem or at a help flag; the data folder and seed defaults are
// then not filled in, and the options hold only what was read so far. Callers must look at the
// outcome before using them.
LaunchParse LaunchOptions::Parse(const std::vector<std::string>& args) {
    LaunchParse result;
    // A reference, so what the handlers write lands in the result that is returned.
    LaunchOptions& o = result.options;
    auto fail = [&](std::string message) {
        result.outcome = LaunchParse::Outcome::Error;
        result.message = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so "--nickname=a=b" gives the name "--nickname" and the
        // value "a=b". An argument that does not start with "--" is left whole, and an unexpected
        // one is reported as typed.
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // Flags without a value are handled before the table, so they never take the next argument
        // as theirs. A new one needs its name in this condition and a branch of its own below;
        // with the name alone it would fall through to the help outcome.
        if (name == "--help" || name == "-h" || name == "--headless" || name == "--autoplay" ||
            name == "--first-frame-exit" || name == "--cash-gallery" || name == "--greyscale-shots" ||
            name == "--autoplay-close-video-early") {
            // Tests whether a value is present, not whether it has text, so "--headless=" is
            // refused just like "--headless=1".
            if (inlineValue) return fail(Format("{0} takes no value", name));
            if (name == "--headless") {
                o.headless = true;
                continue;
            }
            if (name == "--autoplay") {
                o.autoplay = true;
                continue;
            }
            if (name == "--autoplay-close-video-early") {
                o.autoplayCloseVideoEarly = true;
                continue;
            }
            if (name == "--first-frame-exit") {
                o.firstFrameExit = true;
                continue;
            }
            if (name == "--cash-gallery") {
                o.cashGallery = true;
                continue;
            }
            if (name == "--greyscale-shots") {
                o.greyscaleShots = true;
                continue;
            }
            // Only --help and -h get this far. Arguments after them are not read, so mistakes
            // there go unreported, while a mistake before them has already ended the parse.
            result.outcome = LaunchParse::Outcome::Help;
            return result;
        }
        const ValueFlag* apply = FindValueFlag(name);
        if (!apply) {
            // The missing dash tells a stray word from a mistyped flag. The second message uses
            // the name, which leaves out any "=value" part.
            if (!arg.starts_with("-")) return fail(Format("unexpected argument '{0}'", arg));
            return fail(Format("unknown option '{0}'", name));
        }
        std::string value;
        // An inline value counts even when empty, which is how "--avatar=" reaches its handler
        // instead of taking the next argument.
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // Moves the loop on past the value, or it would be read again as a flag. The next
            // argument is taken whatever it looks like: "--quit-after -1" gives "-1" to the
            // handler, which refuses it as negative, and "--nickname --headless" sets the nickname
            // to "--headless".
            value = args[++i];
        } else {
            return fail(Format("{0} expects a value", name));
        }
        if (std::string problem = (*apply)(o, name, value); !problem.empty()) return fail(problem);
    }
    // A replay plays in a data folder of its own unless one is given, so a player's saves stay untouched;
    // the launcher deletes that folder when the replay ends.
    if (o.dataDir.empty() && !o.replayLog.empty()) {
        // The process id keeps replays running at the same time apart: process 4321 gets a folder
        // named "honeycomb-replay-4321". Only the path is put together here; the folder itself is
        // not created.
        o.dataDir =
            (std::filesystem::temp_directory_path() / Format("honeycomb-replay-{0}", getpid())).string();
        o.dataDirTemporary = true;
    }
    // Must come after the replay case: run first, it would fill dataDir and the replay would then
    // play in the player's own folder. If no per-user folder can be had either, the next line
    // falls back to the current one.
    if (o.dataDir.empty()) o.dataDir = engine::Application::PrefPath("Orvo", "Honeycomb");
    if (o.dataDir.empty()) o.dataDir = ".";
    // Left until all arguments are read, as --seed may stand anywhere. seedGiven stays false,
    // which marks the run as not reproducible.
    if (!o.seedGiven) o.seed = SeedFromClock();
    return result;
}

// Written by hand, apart from the flag table and the option defaults. A new flag or a changed
// default has to be entered here too, since nothing ties the texts together.
std::string LaunchOptions::Usage() {
    return "usage: honeycomb [options]\n"
           "\n"
           "  --headless              draw off screen (720x1280), no window or display needed\n"
           "  --greyscale-shots       write the screenshots in grey (colour-blind check)\n"
           "  --size WxH              pixels of the off-screen surface or the window (default 720x1280\n"
           "                          headless, a phone-shaped window otherwise)\n"
           "  --data-dir DIR          where saves and logs go (default: the per-user app folder)\n"
           "  --host sim|none         the phone host: simulated, or none (default sim)\n"
           "  --edition cash|plain    the edition (default plain)\n"
           "  --scene main|game       open the start screen (default) or go straight to the board\n"
           "  --server URL|none       the game server (default none: offline; make run starts one)\n"
           "  --time-host URL|none    the network time host (default none: the device clock)\n"
           "  --app-version TEXT      version name the simulated host reports (default 1.0.0)\n"
           "  --channel TEXT          release channel the simulated host reports (default default)\n"
           "  --player-id TEXT        player id the simulated host reports (default 10000001)\n"
           "  --nickname TEXT         WeChat nickname of the simulated host (default 微信用户)\n"
           "  --sim-wechat-key TEXT   key the simulated WeChat signs its logins with (the server's\n"
           "                          wechatProofKey; default none)\n"
           "  --avatar URL            WeChat avatar address of the simulated host (default none;\n"
           "                          an empty value also means none)\n"
           "  --seed N                the random seed (default: from the clock)\n"
           "  --fixed-dt S            advance exactly S seconds every frame (S > 0)\n"
           "  --input-script FILE     play timed pointer and key events (see docs/input-script.md)\n"
           "  --screenshot-at T:FILE.png\n"
           "                          write a screenshot at loop time T seconds (repeatable)\n"
           "  --quit-after S          end after S seconds of loop time\n"
           "  --debug-video-at T      development aid: at loop time T ask for a rewarded video\n"
           "                          (placement Debug); its reward logs \"debug video: reward granted\"\n"
           "  --autoplay              a self-driven player plays: start screen, tutorial, games\n"
           "  --autoplay-games N      games it plays to their game-over screen (default 1); then it\n"
           "                          presses 再来一局 and quits\n"
           "  --autoplay-extra-moves N  placements it makes in that next game before quitting,\n"
           "                          leaving it unfinished (default 0; it goes on, up to 12 more,\n"
           "                          until a clearing streak runs)\n"
           "  --log-answer-chars N    log up to N characters of each server answer (default 300;\n"
           "                          session tokens stay hidden)\n"
           "  --autoplay-careless-after N  from N placements in a game on it plays badly, so that\n"
           "                          the game ends soon (default 0: never)\n"
           "  --autoplay-pause S      game seconds it waits before each placement (default 0), so\n"
           "                          that a game lasts longer (at most 60)\n"
           "  --autoplay-close-video-early  it closes the first red-envelope video before its end,\n"
           "                          then opens the envelope again and watches to the end\n"
           "  --autoplay-revival giveup|watch  on the first revival offer (default giveup)\n"
           "  --shots DIR             the self-driven player's screenshots of the screens it passes\n"
           "  --revival-limits SCORE:SECONDS\n"
           "                          development aid: the revival is offered from this score and\n"
           "                          game time on, for this run only (default from GameSettings)\n"
           "  --first-frame-exit      log the time from start-up to the first frame shown, then quit\n"
           "  --cash-gallery          development aid: the withdraw panel, its rules and the records\n"
           "                          popup with sample values, one after another (scripts/cash-shots.sh)\n"
           "  --replay FILE           play a recorded game (a move log) back through the board, then\n"
           "                          quit; in a data folder of its own unless --data-dir is given\n"
           "  --replay-speed X        game time runs X times as fast during the replay (default 1)\n"
           "  --export-best FILE      write the best recorded game of the data folder to FILE, then quit\n"
           "  --help                  show this text\n"
           "\n"
           "A bad command line or input script exits with code 2.\n";
}

// Copies only what the frame loop needs; the other options are read from this record directly.
// Width and height pass through as 0 when --size was not given, and the seed is final only once
// Parse has run through.
engine::RunOptions LaunchOptions::ToRunOptions() const {
    engine::RunOptions run;
    run.headless = headless;
    run.width = width;
    run.greyscaleShots = greyscaleShots;
    run.height = height;
    run.fixedDt = fixedDt;
    run.screenshots = screenshots;
    run.quitAfter = quitAfter;
    run.inputScript = inputScript;
    run.seed = seed;
    return run;
}

// Works in two steps: the path must be a folder, then a small file must be writable in it. It
// leaves the folder in place when it had to create it, and reports failures as text because the
// calls use error codes in place of exceptions.
std::string LaunchOptions::CheckDataDir(const std::string& dir) {
    namespace fs = std::filesystem;
    // Two codes, so that the folder test does not overwrite why creation failed. With a parent
    // folder that may not be written, made holds the permission error while ec would only say that
    // the path does not exist.
    std::error_code made, ec;
    const fs::path folder(dir);
    // The reason the folder could not be made is the one to give (not the later "no such file").
    fs::create_directories(folder, made);
    // This test decides, not the result of the creation, so a folder that already exists is
    // accepted. The message takes the creation error first, then the test's own error, and the
    // fixed text when neither call reported one.
    if (!fs::is_directory(folder, ec))
        return Format("cannot use '{0}' as the data folder: {1}", dir,
                      made ? made.message()
                      : ec ? ec.message()
                           : std::string("it is not a folder"));
    // Permissions alone do not tell (a read-only mount, another owner's folder): write a file.
    const fs::path probe = folder / ".write-test";
    bool written = false;
    {
        // The inner block closes the file before it is removed. Truncating lets a probe file left
        // over from an interrupted run be reused.
        std::ofstream out(probe, std::ios::trunc);
        out << "ok\n";
        // The few bytes sit in the stream's buffer until flushed, so a full disk would show only
        // here. A failed open or write leaves the stream in a failed state, so this one test
        // covers all three steps.
        written = bool(out.flush());
    }
    // Whether the removal worked does not change the answer: the write alone decides if saves can
    // be kept.
    fs::remove(probe, ec);
    if (!written) return Format("cannot write in the data folder '{0}': saves would be lost", dir);
    return {};
}

// Goes from the cheapest test to the dearest: environment variables first, and a real attempt to
// open a display only when one is named.
std::string LaunchOptions::DisplayProblem() {
    // A null from getenv becomes an empty text, since building a string from null is undefined. An
    // unset variable and an empty one therefore count the same.
    auto value = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    // Comes before the display variables, so a run with a chosen driver that needs no display is
    // not refused for lacking one.
    if (!value("SDL_VIDEODRIVER").empty()) return {};
    const std::string x11 = value("DISPLAY"), wayland = value("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) return "no display found (DISPLAY and WAYLAND_DISPLAY are unset)";
    if (engine::Application::HasDisplay()) return {};
    std::string named;
    if (!wayland.empty()) named = "WAYLAND_DISPLAY=" + wayland;
    // Joins the names that are set. With both, the message ends in "WAYLAND_DISPLAY=wayland-0 nor
    // DISPLAY=:0"; with only one, there is no "nor". At least one is set here, as the case with
    // neither has already returned.
    if (!x11.empty()) named += (named.empty() ? "" : " nor ") + std::string("DISPLAY=") + x11;
    return "cannot open the display " + named;
}

// Carries over the identity texts and the data folder, but not whether a host is wanted at all:
// that choice stays in the host option. Call it after Parse, which is what gives dataDir its
// default.
HostSettings LaunchOptions::ToHostSettings() const {
    HostSettings host;
    host.dataDir = dataDir;
    // The host settings know the edition as a yes or no, so any edition other than Cash counts as
    // no.
    host.redPackEdition = edition == Edition::Cash;
    host.versionName = appVersion;
    host.channel = channel;
    host.pid = playerId;
    host.nickName = nickname;
    host.avatarUrl = avatarUrl;
    host.wechatProofKey = simWechatKey;
    return host;
}

}  // namespace app
