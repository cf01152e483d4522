/*
 * Keeps one round picture per player id in a map that Find reads and Download fills. Download
 * hands the client two functions: MakeRound, which reshapes the decoded pixels, and an answer
 * handler, which stores the finished texture as a sprite and passes the stored one on. The client
 * is made by the first download, so Cancel and pendingCount also work without one.
 */
#include "puzzle/ranking/AvatarCache.h"

#include "engine/Log.h"
#include "engine/net/EncodedTexture.h"

#include <algorithm>
#include <cmath>

namespace Puzzle {

const engine::Sprite* AvatarCache::Find(int playerId) const {
    // Nothing removes entries, and a map insertion does not move the others, so the returned
    // pointer stays valid as long as the cache lives.
    auto found = _pictures.find(playerId);
    return found == _pictures.end() ? nullptr : &found->second;
}

AvatarCache::Ticket AvatarCache::Download(int playerId, const std::string& url, Done done) {
    if (url.empty()) return 0;
    if (!_http) _http = std::make_unique<engine::HttpClient>();
    return _http->DownloadPicture(
        url,
        [this, playerId, url, done = std::move(done)](std::shared_ptr<engine::Texture> texture,
                                                      const engine::HttpResponse& response) {
            if (!texture) {
                engine::log::Warn("AvatarCache: picture of player {0} from {1} failed: {2}", playerId, url,
                                  response.error);
                return;
            }
            // The first picture stored for a player stays, so every row shows the same one.
            auto [slot, added] = _pictures.try_emplace(playerId, engine::Sprite::FromTexture(texture, 100));
            (void)added;
            if (done) done(slot->second);
        },
        kTimeoutSeconds, &AvatarCache::MakeRound);
}

void AvatarCache::Cancel(Ticket ticket) {
    if (_http && ticket != 0) _http->Cancel(ticket);
}

size_t AvatarCache::pendingCount() const {
    return _http ? _http->pendingCount() : 0;
}

void AvatarCache::OnDestroy() {
    // The client must go before the World that delivers its answers.
    _http.reset();
}

void AvatarCache::MakeRound(engine::DecodedPicture& picture) {
    const int w = picture.width, h = picture.height;
    // A picture without size or with too few bytes is left as it is, because the loops below index
    // rgba without further checks.
    if (w <= 0 || h <= 0 || picture.rgba.size() < size_t(w) * size_t(h) * 4) return;
    const int side = std::min(w, h);
    const float x0 = float(w - side) / 2, y0 = float(h - side) / 2;
    // For a 512 × 256 picture, side is 256, x0 is 128 and scale is 2, so target pixel (0, 0)
    // averages source columns 128 to 129 and rows 0 to 1.
    const float scale = float(side) / float(kSide);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    const float centre = float(kSide) / 2, radius = float(kSide) / 2 - 0.5f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The source box this pixel covers (at least one source pixel).
            const float sx0 = x0 + float(x) * scale, sy0 = y0 + float(y) * scale;
            const int ax = std::clamp(int(sx0), 0, w - 1), ay = std::clamp(int(sy0), 0, h - 1);
            // The lower bound ax + 1 keeps the box from being empty when a small picture is
            // enlarged; ax is at most w - 1, so the bounds stay in order.
            const int bx = std::clamp(int(std::ceil(sx0 + scale)), ax + 1, w),
                      by = std::clamp(int(std::ceil(sy0 + scale)), ay + 1, h);
            float sum[4] = {0, 0, 0, 0};
            for (int sy = ay; sy < by; ++sy)
                for (int sx = ax; sx < bx; ++sx) {
                    const uint8_t* p = &picture.rgba[(size_t(sy) * size_t(w) + size_t(sx)) * 4];
                    // Colours are weighted by alpha so transparent pixels do not darken the edge.
                    const float a = p[3];
                    sum[0] += p[0] * a;
                    sum[1] += p[1] * a;
                    sum[2] += p[2] * a;
                    sum[3] += a;
                }
            const float n = float((bx - ax) * (by - ay));
            uint8_t* q = &out[(size_t(y) * kSide + size_t(x)) * 4];
            const float alpha = sum[3] / n;
            // A fully transparent box has no weight to divide by and becomes black.
            for (int c = 0; c < 3; ++c) q[c] = sum[3] > 0 ? uint8_t(std::lround(sum[c] / sum[3])) : 0;
            const float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            // The radius is 63.5, so a pixel centre up to 63 from the middle keeps its alpha, one
            // at 63.5 keeps half and one at 64 or more is cleared.
            const float edge = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.f, 1.f);
            q[3] = uint8_t(std::lround(alpha * edge));
        }
    }
    picture.width = picture.height = kSide;
    picture.rgba = std::move(out);
}

}  // namespace Puzzle
