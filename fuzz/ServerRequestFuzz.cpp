// Fuzz target: the reference server's request handler. One input is one request: its first line is the
// "Authorization" header value, the rest the POST body. A header "SESSION" stands for the live session of
// player 1 (made at start-up), so the fuzzer reaches the actions behind the session gate. The first
// byte's low bit picks a server that accepts headerless requests (allowSessionless) or one that does not.

#include "server/Clock.h"
#include "server/GameServer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Target {
    std::unique_ptr<server::ManualClock> clock;
    std::unique_ptr<server::GameServer> server;
    std::string session;
};

Target Make(const std::string& dir, bool sessionless) {
    Target target;
    target.clock = std::make_unique<server::ManualClock>(1'772'589'600'000);
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.sessions.allowSessionless = sessionless;
    config.sessions.wechatProofKey = "fuzz-proof-key";
    target.server = std::make_unique<server::GameServer>(dir + (sessionless ? "/open.db" : "/gated.db"),
                                                         std::move(config), *target.clock);
    target.server->SetLogSink({});
    target.server->service().SetWarningSink([](const std::string&) {});
    std::string login = target.server->Answer(
        R"({"action":"login","playerid":0,"version":105,"channel":"fuzz"})", "", "127.0.0.1");
    auto answer = server::json::Parse(login);
    if (answer) target.session = server::json::String(*answer, "session").value_or("");
    return target;
}

Target& Get(bool sessionless) {
    static std::string dir = [] {
        // In the temporary folder scripts/fuzz.sh gives (TMPDIR) and deletes after the run.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "honeycomb-fuzz-server-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    static Target gated = Make(dir, false);
    static Target open = Make(dir, true);
    return sessionless ? open : gated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Target& target = Get((data[0] & 1) != 0);
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t newline = input.find('\n');
    std::string header(newline == std::string_view::npos ? std::string_view() : input.substr(0, newline));
    std::string body(newline == std::string_view::npos ? input : input.substr(newline + 1));
    if (header == "SESSION") header = "Bearer " + target.session;
    target.server->Answer(body, header, "127.0.0.1");
    target.clock->Advance(1'000);  // time moves on, slowly enough that the session stays live
    return 0;
}
