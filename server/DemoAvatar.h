#pragma once
// Pictures for the demo players: a small PNG per player id, drawn from the id alone (a soft two-tone
// background with a symmetric pattern of honeycomb cells), so every demo player has a face of its own
// and the game's avatar download has something real to fetch. Served under /avatar/<id>.png.

#include <cstdint>
#include <string>

namespace server {

class DemoAvatar {
public:
    /// Width and height of every picture, in pixels.
    static constexpr int kSize = 96;
    /// Largest id a picture is drawn for; larger ids (and ids below 1) get none.
    static constexpr std::int64_t kMaxId = 100'000'000;

    /// The PNG file of player `id`'s picture; empty for an id outside 1..kMaxId.
    static std::string Png(std::int64_t id);
    /// The path it is served under, relative to the server's root ("/avatar/42.png").
    static std::string Path(std::int64_t id);
    /// Reads the id of a served path; 0 when the text is not such a path (or the id is out of range).
    static std::int64_t IdOfPath(const std::string& path);
};

}  // namespace server
