#pragma once
// Players' pictures for the leaderboard rows, downloaded once and kept by player id for the life of the
// app (the first picture stored for an id wins). Downloads go through the engine's HTTP client: the
// picture is decoded, scaled to kSide and cut to a circle on the client's worker thread, so a large
// picture costs the frame only its upload. A service object that survives scene changes; main thread.

#include "engine/Texture.h"
#include "engine/net/HttpClient.h"
#include "framework/VelaSingleton.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {
struct DecodedPicture;
}

namespace Puzzle {

class AvatarCache : public OrvoFramework::VelaSingleton<AvatarCache> {
public:
    /// Width and height of every stored picture, in pixels.
    static constexpr int kSide = 128;
    /// A download that has not finished by then counts as failed.
    static constexpr double kTimeoutSeconds = 10;

    using Ticket = engine::HttpClient::RequestId;
    /// Runs with the stored picture of the player when its download succeeded.
    using Done = std::function<void(const engine::Sprite& picture)>;

    /// The stored picture of `playerId`, or nullptr.
    const engine::Sprite* Find(int playerId) const;
    /// Downloads `url` for `playerId`. On success the picture is stored under the id (unless one is
    /// already) and `done` gets the stored one; on any failure the error is logged and `done` does not
    /// run. Returns the ticket to Cancel with (0 when nothing was started: an empty address).
    Ticket Download(int playerId, const std::string& url, Done done);
    /// Drops a download: its `done` will not run. Unknown and finished tickets are ignored.
    void Cancel(Ticket ticket);
    /// Downloads started and not yet finished or cancelled.
    size_t pendingCount() const;

    /// Scales `picture` to kSide × kSide (area-averaged when shrinking, so a large photo stays smooth,
    /// centre-cropped to a square first) and clears everything outside the inscribed circle, with a
    /// one-pixel soft edge. Any thread.
    static void MakeRound(engine::DecodedPicture& picture);

protected:
    void OnDestroy() override;

private:
    std::unique_ptr<engine::HttpClient> _http;
    std::map<int, engine::Sprite> _pictures;
};

}  // namespace Puzzle
