#include "server/boards/OpenBoards.h"

#include "server/boards/RankBoards.h"
#include "server/boards/RedisBoards.h"

namespace server {

bool IsBoardsSpec(const std::string& spec, std::string& error) {
    if (spec == "memory" || spec.rfind("redis://", 0) == 0) return true;
    error = "--boards needs memory or redis://HOST:PORT[/N]";
    return false;
}

std::unique_ptr<Boards> OpenBoards(const std::string& spec, std::string& error) {
    if (!IsBoardsSpec(spec, error)) return nullptr;
    if (spec == "memory") return std::make_unique<RankBoards>();
    auto options = RedisBoards::ParseUrl(spec, error);
    if (!options) return nullptr;
    // A Redis that does not answer yet is no reason to refuse to start: the boards are rebuilt once it
    // does, and until then a rankGet answers -4.
    return std::make_unique<RedisBoards>(*options);
}

}  // namespace server
