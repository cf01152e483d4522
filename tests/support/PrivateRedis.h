/*
 * Runs a Redis server through an external script, takes its address from the file the script
 * leaves in the folder, and sends it single commands, each over its own hiredis connection. When
 * the folder or the server can't be made, the constructor reports nothing and url() stays empty.
 */
#pragma once
// A Redis of one test's own (scripts/redis-local.sh in a temporary folder), so that the test may flush
// or stop it; stopped and removed with the object.

#include "server/boards/RedisBoards.h"

#include <hiredis/hiredis.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace server {

class PrivateRedis {
public:
    PrivateRedis() {
        // mkdtemp overwrites the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/honeycomb-redis-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        // Set before the start, so the destructor also cleans up after a start that failed.
        _dir = pattern;
        if (std::system((std::string(HONEYCOMB_REDIS_LOCAL) + " start " + _dir + " >/dev/null").c_str()) ==
            0) {
            std::ifstream in(_dir + "/redis.url");
            std::getline(in, _url);
        }
    }
    ~PrivateRedis() {
        if (_dir.empty()) return;
        Stop();
        std::filesystem::remove_all(_dir);
    }
    // The destructor calls this again after a test's own call; url() keeps its value.
    void Stop() { std::system((std::string(HONEYCOMB_REDIS_LOCAL) + " stop " + _dir).c_str()); }
    const std::string& url() const { return _url; }

    /// Runs one command; its answer's text or integer, or "error ..." .
    std::string Command(const std::vector<std::string>& args) const {
        std::string error;
        auto options = RedisBoards::ParseUrl(_url, error);
        if (!options) return "error " + error;
        redisContext* context = redisConnect(options->host.c_str(), options->port);
        if (context == nullptr || context->err != 0) {
            // A failed connection still returns a context, which has to be freed.
            if (context != nullptr) redisFree(context);
            return "error connect";
        }
        // Explicit lengths let arguments hold spaces or zero bytes; the pointers borrow from
        // `args`.
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const auto& arg : args) {
            argv.push_back(arg.c_str());
            lengths.push_back(arg.size());
        }
        auto* reply = static_cast<redisReply*>(
            redisCommandArgv(context, static_cast<int>(args.size()), argv.data(), lengths.data()));
        // Integer 3 gives "3"; a nil or array reply has no `str` and gives "".
        std::string text = reply == nullptr                     ? "error io"
                           : reply->type == REDIS_REPLY_INTEGER ? std::to_string(reply->integer)
                           : reply->str != nullptr              ? std::string(reply->str, reply->len)
                                                                : "";
        if (reply != nullptr && reply->type == REDIS_REPLY_ERROR) text = "error " + text;
        if (reply != nullptr) freeReplyObject(reply);
        redisFree(context);
        return text;
    }

private:
    std::string _dir, _url;
};

}  // namespace server
