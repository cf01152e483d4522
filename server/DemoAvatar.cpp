#include "server/DemoAvatar.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace server {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// Background and pattern colours, picked by the id; bright and friendly like the game's blocks.
constexpr std::array<std::array<Rgb, 2>, 8> kPalettes = {{
    {{{255, 236, 200}, {242, 140, 32}}},
    {{{214, 236, 255}, {52, 156, 245}}},
    {{{214, 250, 226}, {46, 190, 104}}},
    {{{255, 222, 236}, {243, 60, 141}}},
    {{{234, 220, 255}, {138, 43, 238}}},
    {{{255, 246, 204}, {214, 160, 20}}},
    {{{210, 246, 246}, {22, 160, 170}}},
    {{{255, 226, 214}, {226, 84, 60}}},
}};

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void Put32(std::string& out, std::uint32_t v) {
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Whether the point (x, y) lies inside the pointy-top hexagon of circumradius r centred at (cx, cy).
bool InHex(float x, float y, float cx, float cy, float r) {
    const float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    const float apothem = r * 0.8660254f;
    return dx <= apothem && dy <= r - dx * 0.5773503f;
}

// A quarter of the way from `a` to `b`: the unlit cells, a faint outline of the pattern.
Rgb Blend(Rgb a, Rgb b) {
    return {std::uint8_t((a.r * 3 + b.r) / 4), std::uint8_t((a.g * 3 + b.g) / 4),
            std::uint8_t((a.b * 3 + b.b) / 4)};
}

}  // namespace

std::string DemoAvatar::Png(std::int64_t id) {
    if (id < 1 || id > kMaxId) return {};
    const std::uint64_t bits = Mix(std::uint64_t(id));
    const auto& palette = kPalettes[bits % kPalettes.size()];
    const Rgb back = palette[0], face = palette[1];

    // A honeycomb of 7 cells (a centre and its ring); the pattern lights the centre or not and the ring
    // in mirrored pairs, so each picture is symmetric like a badge.
    constexpr float kCell = 17;
    const float c = kSize / 2.f;
    std::array<std::array<float, 2>, 7> centres{};
    centres[0] = {c, c};
    for (int i = 0; i < 6; ++i) {
        const float angle = 3.14159265f / 6 + float(i) * 3.14159265f / 3;
        centres[size_t(i) + 1] = {c + 2 * kCell * 0.8660254f * std::cos(angle),
                                  c + 2 * kCell * 0.8660254f * std::sin(angle)};
    }
    std::array<bool, 7> lit{};
    lit[0] = (bits >> 8) & 1;
    // Mirror about the vertical axis: cells (1,3), (4,6) pair up; 2 and 5 stand alone.
    lit[1] = lit[3] = (bits >> 9) & 1;
    lit[4] = lit[6] = (bits >> 10) & 1;
    lit[2] = (bits >> 11) & 1;
    lit[5] = (bits >> 12) & 1;
    int count = 0;
    for (bool on : lit) count += on;
    if (count < 3) lit[0] = lit[2] = lit[5] = true;

    std::string raw;
    raw.reserve(size_t(kSize) * (kSize * 3 + 1));
    for (int y = 0; y < kSize; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < kSize; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // A gentle top-to-bottom lightening of the background.
            const float shade = 0.92f + 0.08f * float(y) / kSize;
            Rgb colour{std::uint8_t(back.r * shade), std::uint8_t(back.g * shade),
                       std::uint8_t(back.b * shade)};
            for (size_t i = 0; i < centres.size(); ++i) {
                if (!InHex(px, py, centres[i][0], centres[i][1], kCell - 1.5f)) continue;
                colour = lit[i] ? face : Blend(back, face);
            }
            raw.push_back(char(colour.r));
            raw.push_back(char(colour.g));
            raw.push_back(char(colour.b));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
                  Z_BEST_SPEED) != Z_OK)
        return {};

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Put32(header, kSize);
    Put32(header, kSize);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    Chunk(png, "IEND", {});
    return png;
}

std::string DemoAvatar::Path(std::int64_t id) {
    return "/avatar/" + std::to_string(id) + ".png";
}

std::int64_t DemoAvatar::IdOfPath(const std::string& path) {
    static const std::string kPrefix = "/avatar/", kSuffix = ".png";
    if (path.size() <= kPrefix.size() + kSuffix.size() || path.compare(0, kPrefix.size(), kPrefix) != 0 ||
        path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return 0;
    const char* begin = path.data() + kPrefix.size();
    const char* end = path.data() + path.size() - kSuffix.size();
    std::int64_t id = 0;
    auto [ptr, error] = std::from_chars(begin, end, id);
    if (error != std::errc() || ptr != end || id < 1 || id > kMaxId) return 0;
    return id;
}

}  // namespace server
