#include "server/boards/OpenBoards.h"

#include "server/boards/RankBoards.h"
#include "server/boards/RedisBoards.h"

namespace server {

bool IsBoardsAddress(const std::string& address, std::string& error) {
    if (address == "memory" || address.rfind("redis://", 0) == 0) return true;
    error = "--boards needs memory or redis://HOST:PORT[/N]";
    return false;
}

std::unique_ptr<Boards> OpenBoards(const std::string& address, std::string& error) {
    if (!IsBoardsAddress(address, error)) return nullptr;
    if (address == "memory") return std::make_unique<RankBoards>();
    auto options = RedisBoards::ParseUrl(address, error);
    if (!options) return nullptr;
    // A Redis that does not answer yet is no reason to refuse to start: the boards are rebuilt once it
    // does, and until then a rankGet answers -4.
    return std::make_unique<RedisBoards>(*options);
}

}  // namespace server
