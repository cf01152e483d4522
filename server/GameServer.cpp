#include "server/GameServer.h"

#include "server/DemoAvatar.h"
#include "server/Scrambler.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {

GameServer::GameServer(const std::string& dbPath, ServerConfig config, const Clock& clock)
    : _config(config),
      _clock(clock),
      _service(dbPath, std::move(config), clock),
      _http(std::make_unique<httplib::Server>()) {
    _logSink = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

    _http->set_payload_max_length(kMaxBody);
    _http->set_keep_alive_max_count(kKeepAliveRequests);
    // An answer leaves as header and body writes; without this the second waits for the client's
    // delayed acknowledgement (tens of milliseconds) on a keep-alive connection.
    _http->set_tcp_nodelay(true);
    // Keep-alive connections hold a worker each while open; enough workers that many clients at once
    // never wait behind each other (the database itself is behind one lock).
    _http->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    _http->Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(Answer(req.body), "application/json;charset=utf-8");
    });
    // The demo players' pictures (DemoPlayers gives them these addresses).
    _http->Get(R"(/avatar/\d+\.png)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string png = DemoAvatar::Png(DemoAvatar::IdOfPath(req.path));
        if (png.empty()) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(png, "image/png");
    });
    _http->Get(".*",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // A body over the limit is refused by the HTTP layer with 413 before any handler runs; the game
    // expects an answer with a negative "ec" instead.
    _http->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 413 && req.method == "POST") {
            res.status = 200;
            Json answer = Json::object();
            answer["ec"] = ec::kBadBody;
            std::string text = json::Write(answer);
            if (_config.scramble) text = scrambler::ScrambleAnswer(text, _config.decryptKey);
            res.set_content(text, "application/json;charset=utf-8");
            if (_logSink) _logSink("action=- playerid=- ec=-100 (body too large)");
        }
    });
    _http->set_post_routing_handler([this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Date", HttpDate(_clock.NowMs()));
    });
}

GameServer::~GameServer() {
    Stop();
}

void GameServer::SetLogSink(std::function<void(const std::string&)> sink) {
    _logSink = std::move(sink);
}

std::string GameServer::Answer(const std::string& body) {
    Json answer;
    std::string action = "-", playerId = "-";
    if (body.size() > kMaxBody) {
        answer = Json{{"ec", ec::kBadBody}};
    } else {
        std::string text = _config.scramble ? scrambler::ScrambleRequest(body, _config.encryptKey) : body;
        auto request = json::Parse(text);
        if (!request || !request->is_object()) {
            answer = Json{{"ec", ec::kBadBody}};
        } else {
            if (auto a = json::String(*request, "action")) action = a->substr(0, 40);
            if (auto id = json::Int(*request, "playerid")) playerId = std::to_string(*id);
            answer = _service.Handle(*request);
        }
    }
    if (_logSink) {
        std::string line =
            "action=" + action + " playerid=" + playerId + " ec=" + std::to_string(answer.value("ec", 0));
        if (auto status = json::Int(answer, "status")) line += " status=" + std::to_string(*status);
        _logSink(line);
    }
    std::string text = json::Write(answer);
    return _config.scramble ? scrambler::ScrambleAnswer(text, _config.decryptKey) : text;
}

bool GameServer::Bind(const std::string& host, int port) {
    if (!_service.ok()) return false;
    if (port == 0) {
        _port = _http->bind_to_any_port(host);
        return _port > 0;
    }
    if (!_http->bind_to_port(host, port)) return false;
    _port = port;
    return true;
}

bool GameServer::Start(const std::string& host, int port) {
    if (_thread.joinable() || !Bind(host, port)) return false;
    _thread = std::thread([this] { _http->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so Start() returns only once it does.
    while (!_http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool GameServer::Run(const std::string& host, int port) {
    return Bind(host, port) && Serve();
}

bool GameServer::Serve() {
    return _http->listen_after_bind();
}

void GameServer::Stop() {
    _http->stop();
    if (_thread.joinable()) _thread.join();
}

std::string GameServer::HttpDate(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                  parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    return text;
}

}  // namespace server
