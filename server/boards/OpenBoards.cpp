#include "server/boards/OpenBoards.h"

#include "server/boards/RankBoards.h"

namespace server {

bool IsBoardsSpec(const std::string& spec, std::string& error) {
    if (spec == "memory" || spec.rfind("redis://", 0) == 0) return true;
    error = "--boards needs memory or redis://HOST:PORT[/N]";
    return false;
}

std::unique_ptr<Boards> OpenBoards(const std::string& spec, std::string& error) {
    if (!IsBoardsSpec(spec, error)) return nullptr;
    if (spec == "memory") return std::make_unique<RankBoards>();
    // Redis: RedisBoards opens here once it is built in.
    error = "this server is built without Redis boards";
    return nullptr;
}

}  // namespace server
