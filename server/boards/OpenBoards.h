#pragma once
// The boards a server ranks on, chosen by their address (the --boards flag): "memory" (the default, this
// process only) or "redis://HOST:PORT[/N]" (shared by several server instances).

#include "server/boards/Boards.h"

#include <memory>
#include <string>

namespace server {

/// Whether `address` names a kind of boards this server knows; `error` says why not.
bool IsBoardsAddress(const std::string& address, std::string& error);
/// The boards `address` names; nullptr with `error` when they cannot be opened.
std::unique_ptr<Boards> OpenBoards(const std::string& address, std::string& error);

}  // namespace server
