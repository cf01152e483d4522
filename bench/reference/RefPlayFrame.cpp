// Yardstick for the game's play frame: a plain SDL program (no engine) that plays the game's own scripted
// play again, frame for frame, on the headless software target (720 x 1280), with SDL's renderer. The
// script is the game's log of a self-driven run: its "autoplay: placed frames A-B ..." lines say when each
// piece was picked up and dropped, the cells it filled and the lines it cleared, with their places on
// screen. Each frame updates and draws what the game shows then: the background, the board plate, 61 cells,
// the placed blocks, the three offered pieces in their slots (the dragged one following the finger to its
// cells), the score plaque, icons and texts, a landing puff for every dropped block (a widening ring and
// seven sparks), and for every cleared line its flash (three additive copies turned to the line's axis),
// the shards of its blocks (turned, spinning, falling, fading) and its sparkles. Effects live, grow and fade
// as the game's do. Pictures are scaled once to the size they are drawn at; turned, tinted and additive
// copies go through SDL_RenderCopyExF. Prints the frames drawn and how many copies the last frame made.
// usage: ref-play-frame ASSET_DIR SCRIPT FRAMES
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RefCommon.h"

namespace {

struct Picture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
};

// The file scaled once to w x h (when it differs), as a texture with blending on unless `opaque`.
Picture Load(SDL_Renderer* renderer, const std::string& path, int w, int h, bool opaque) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), IMG_GetError());
        std::exit(1);
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb->w != w || argb->h != h) {
        SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(argb, nullptr, sized, nullptr);
        SDL_FreeSurface(argb);
        argb = sized;
    }
    Picture p;
    p.texture = SDL_CreateTextureFromSurface(renderer, argb);
    p.w = w;
    p.h = h;
    SDL_SetTextureBlendMode(p.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(argb);
    return p;
}

Picture Text(SDL_Renderer* renderer, TTF_Font* font, const std::string& utf8) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    Picture p;
    p.texture = SDL_CreateTextureFromSurface(renderer, s);
    p.w = s->w;
    p.h = s->h;
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
    return p;
}

int copies = 0;

// A copy of `p` centred at (cx, cy) at `scale` of its size, turned by `angle` degrees, tinted.
void Copy(SDL_Renderer* renderer, const Picture& p, float cx, float cy, float scale = 1, double angle = 0,
          SDL_Color tint = {255, 255, 255, 255}) {
    const float w = float(p.w) * scale, h = float(p.h) * scale;
    SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
    SDL_SetTextureColorMod(p.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(p.texture, tint.a);
    if (angle == 0 && scale == 1)
        SDL_RenderCopyF(renderer, p.texture, nullptr, &dst);
    else
        SDL_RenderCopyExF(renderer, p.texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    ++copies;
}

struct Cell {
    int id = 0;
    float x = 0, y = 0;
};

// One placement of the script.
struct Placement {
    long pickUp = 0, drop = 0;
    int slot = 0, colour = 0;
    std::vector<Cell> cells;
    std::vector<std::vector<Cell>> lines;
};

// "12@144,865" into a cell.
Cell ParseCell(const std::string& word) {
    Cell c;
    std::sscanf(word.c_str(), "%d@%f,%f", &c.id, &c.x, &c.y);
    return c;
}

std::vector<Placement> ReadScript(const std::string& path) {
    std::vector<Placement> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("autoplay: placed frames ");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 24));
        Placement p;
        std::string frames, word;
        words >> frames;
        if (std::sscanf(frames.c_str(), "%ld-%ld", &p.pickUp, &p.drop) != 2) continue;
        words >> word >> p.slot >> word >> p.colour >> word;  // slot S colour C cells
        while (words >> word && word != "lines") p.cells.push_back(ParseCell(word));
        while (words >> word) {
            std::vector<Cell> cells;
            for (size_t from = 0; from <= word.size();) {
                size_t to = word.find('/', from);
                if (to == std::string::npos) to = word.size();
                cells.push_back(ParseCell(word.substr(from, to - from)));
                from = to + 1;
            }
            p.lines.push_back(std::move(cells));
        }
        out.push_back(std::move(p));
    }
    return out;
}

// A particle: place and speed in pixels (per second), turn and spin in degrees, size as a scale of its
// picture, colour, and the time it has lived of its lifetime.
struct Particle {
    const Picture* picture = nullptr;
    bool additive = false;
    float x = 0, y = 0, vx = 0, vy = 0, gravity = 0;
    float angle = 0, spin = 0;
    float size0 = 1, size1 = 1;  // scale at birth and at death, linear between
    float age = 0, life = 1;
    float fadeFrom = 0;  // fraction of the life after which it fades to nothing
    float alpha = 1;
    SDL_Color colour{255, 255, 255, 255};
};

constexpr SDL_Color kFaces[5] = {{0x34, 0x9C, 0xF5, 255},
                                 {0x3E, 0xEE, 0x80, 255},
                                 {0xF2, 0x8C, 0x20, 255},
                                 {0xF3, 0x3C, 0x8D, 255},
                                 {0x8A, 0x2B, 0xEE, 255}};

SDL_Color Lighter(SDL_Color c, float t) {
    auto mix = [t](Uint8 v) { return Uint8(float(v) + (255 - float(v)) * t); };
    return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ASSET_DIR SCRIPT FRAMES\n", argv[0]);
        return 2;
    }
    const std::string art = std::string(argv[1]) + "/art/";
    const std::vector<Placement> script = ReadScript(argv[2]);
    const long frames = std::max(1L, std::atol(argv[3]));
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0 || TTF_Init() != 0) return 1;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    std::string fontPath = ref::ChineseFontPath();
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 40);
    if (!renderer || !font) return 1;

    Picture bg = Load(renderer, art + "ui/bg_game.png", 720, 1280, true);
    Picture plate = Load(renderer, art + "board/board_back.png", 720, 640, false);
    Picture cell = Load(renderer, art + "board/cell_empty.png", 72, 83, false);
    const char* colours[] = {"blue", "green", "orange", "pink", "purple"};
    std::vector<Picture> blocks, small;
    for (const char* c : colours) {
        blocks.push_back(Load(renderer, art + "block/block_" + c + ".png", 72, 83, false));
        small.push_back(Load(renderer, art + "block/block_" + c + ".png", 43, 50, false));
    }
    Picture slotBack = Load(renderer, art + "board/slot_back.png", 220, 220, false);
    Picture score = Load(renderer, art + "ui/score_plate.png", 280, 100, false);
    const char* icons[] = {"icon_settings", "icon_refresh", "icon_crown", "icon_cash", "icon_redpack"};
    std::vector<Picture> icon;
    for (const char* i : icons) icon.push_back(Load(renderer, art + "ui/" + i + ".png", 48, 48, false));
    Picture flash = Load(renderer, art + "fx/line_flash.png", 650, 80, false);
    Picture shard = Load(renderer, art + "fx/particle_hex.png", 24, 28, false);
    Picture star = Load(renderer, art + "fx/particle_star.png", 32, 32, false);
    Picture ring = Load(renderer, art + "fx/ring.png", 64, 64, false);
    for (const Picture* p : {&flash, &star, &ring}) SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_ADD);
    Picture texts[] = {Text(renderer, font, "0"), Text(renderer, font, "最高分 67890"),
                       Text(renderer, font, "连击 x3"), Text(renderer, font, "0.30元"),
                       Text(renderer, font, "蜂巢消消乐")};

    // The 61 cells of the side-5 board as the game lays it out: rows of 5..9..5, 72 px apart, 62 px between
    // rows, the middle row at y 740.
    std::vector<SDL_FPoint> cells;
    for (int row = 0; row < 9; ++row) {
        int n = 9 - std::abs(row - 4);
        for (int i = 0; i < n; ++i)
            cells.push_back({360 + (float(i) - float(n - 1) * 0.5f) * 72, 740 + float(row - 4) * 62});
    }
    std::map<int, std::pair<SDL_FPoint, int>> placed;  // block id: place and colour
    std::vector<Particle> particles;
    std::mt19937 random(7);
    auto between = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const float slotX[3] = {130, 360, 590}, slotY = 1080;
    int points = 0;
    size_t next = 0;  // the first placement not dropped yet
    constexpr float dt = 1.f / 60;
    for (long f = 0; f < frames; ++f) {
        copies = 0;
        // Update: drops of this frame, then the effects.
        for (; next < script.size() && script[next].drop <= f; ++next) {
            const Placement& p = script[next];
            const SDL_Color face = kFaces[size_t(p.colour) % 5];
            for (const Cell& c : p.cells) {
                placed[c.id] = {{c.x, c.y}, p.colour};
                particles.push_back({&ring,
                                     true,
                                     c.x,
                                     c.y,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0.55f * 1.72f,
                                     1.25f * 1.72f,
                                     0,
                                     0.38f,
                                     0,
                                     0.9f,
                                     {255, 244, 208, 255}});
                for (int k = 0; k < 7; ++k) {
                    const float a = between(0, 6.2832f), speed = between(80, 180);
                    const float s = between(0.1f, 0.2f) * 100 / 32;
                    particles.push_back({&star,
                                         true,
                                         c.x + 28 * std::cos(a),
                                         c.y + 28 * std::sin(a),
                                         speed * std::cos(a),
                                         speed * std::sin(a),
                                         0,
                                         between(0, 90),
                                         0,
                                         s,
                                         0.2f * s,
                                         0,
                                         between(0.25f, 0.45f),
                                         0.6f,
                                         1,
                                         {255, 224, 138, 255}});
                }
            }
            for (const std::vector<Cell>& line : p.lines) {
                for (const Cell& c : line) placed.erase(c.id);
                const Cell& a = line.front();
                const Cell& b = line.back();
                const float cx = (a.x + b.x) * 0.5f, cy = (a.y + b.y) * 0.5f;
                const float angle = std::atan2(b.y - a.y, b.x - a.x) * 57.29578f;
                const float length = float(line.size()) * 72 + 60, scale = length / 650;
                const SDL_Color light = Lighter(face, 0.25f);
                // Streak (its height grows with it), glow and white core (of a constant height).
                particles.push_back({&flash, true, cx, cy, 0, 0, 0, angle, 0, 0.55f * scale, 1.12f * scale, 0,
                                     0.55f, 0.45f, 0.6f, light});
                particles.push_back({&flash, true, cx, cy, 0, 0, 0, angle, 0, 0.6f * scale, 1.05f * scale, 0,
                                     0.5f, 0.1f, 1, face});
                particles.push_back({&flash,
                                     true,
                                     cx,
                                     cy,
                                     0,
                                     0,
                                     0,
                                     angle,
                                     0,
                                     0.96f * 0.45f * scale,
                                     0.96f * 0.45f * scale,
                                     0,
                                     0.32f,
                                     0.12f,
                                     1,
                                     {255, 255, 255, 255}});
                const float ux = std::cos(angle / 57.29578f), uy = std::sin(angle / 57.29578f);
                for (int side = -1; side <= 1; side += 2)
                    for (size_t k = 0; k < line.size() * 3; ++k) {
                        const float along = between(-0.5f, 0.5f) * float(line.size()) * 72;
                        const float out = between(-0.96f, 0.96f), speed = between(120, 340);
                        const float nx = -uy * float(side), ny = ux * float(side);
                        const float vx = (nx * std::cos(out) - ny * std::sin(out)) * speed;
                        const float vy = (nx * std::sin(out) + ny * std::cos(out)) * speed;
                        const float s = between(0.16f, 0.3f) * 100 / 28;
                        particles.push_back({&shard, false, cx + ux * along, cy + uy * along, vx, vy, 343,
                                             between(0, 360), between(-420, 420), s, 0.35f * s, 0,
                                             between(0.45f, 0.85f), 0.45f, 1,
                                             Lighter(face, between(0, 0.45f))});
                    }
                for (size_t k = 0; k < line.size() * 3; ++k) {
                    const float along = between(-0.5f, 0.5f) * float(line.size()) * 72;
                    const float a = between(0, 6.2832f), speed = between(20, 130);
                    const float s = between(0.14f, 0.34f) * 100 / 32;
                    particles.push_back({&star, true, cx + ux * along, cy + uy * along, speed * std::cos(a),
                                         speed * std::sin(a), 0, between(0, 90), 0, s, 0, 0,
                                         between(0.35f, 0.7f), 0.5f, 1, Lighter(face, between(0, 0.6f))});
                }
                points += int(line.size()) * 10;
            }
            points += int(p.cells.size());
            SDL_DestroyTexture(texts[0].texture);
            texts[0] = Text(renderer, font, std::to_string(points));
        }
        for (Particle& p : particles) {
            p.age += dt;
            p.vy += p.gravity * dt;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.angle += p.spin * dt;
        }
        std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });

        // Draw.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        Copy(renderer, bg, 360, 640);
        Copy(renderer, plate, 360, 740);
        for (const SDL_FPoint& c : cells) Copy(renderer, cell, c.x, c.y);
        for (const auto& [id, block] : placed)
            Copy(renderer, blocks[size_t(block.second) % 5], block.first.x, block.first.y);
        // Each slot shows the next piece the script takes from it; a piece picked up moves to its cells.
        for (int s = 0; s < 3; ++s) {
            Copy(renderer, slotBack, slotX[s], slotY);
            for (size_t k = next; k < script.size(); ++k) {
                const Placement& p = script[k];
                if (p.slot != s) continue;
                float cx = 0, cy = 0;
                for (const Cell& c : p.cells)
                    cx += c.x / float(p.cells.size()), cy += c.y / float(p.cells.size());
                const float t =
                    p.pickUp <= f ? float(f - p.pickUp) / float(std::max(1L, p.drop - p.pickUp)) : -1;
                for (const Cell& c : p.cells) {
                    if (t < 0)
                        Copy(renderer, small[size_t(p.colour) % 5], slotX[s] + (c.x - cx) * 0.6f,
                             slotY + (c.y - cy) * 0.6f);
                    else
                        Copy(renderer, blocks[size_t(p.colour) % 5], slotX[s] + (c.x - slotX[s]) * t,
                             slotY - 100 + (c.y - slotY + 100) * t);
                }
                break;
            }
        }
        Copy(renderer, score, 360, 130);
        for (size_t i = 0; i < icon.size(); ++i) Copy(renderer, icon[i], 60 + float(i) * 150, 60);
        for (size_t i = 0; i < 5; ++i) Copy(renderer, texts[i], 360, 130 + float(i) * 40);
        for (const Particle& p : particles) {
            const float t = p.age / p.life;
            const float fade = t < p.fadeFrom ? 1 : 1 - (t - p.fadeFrom) / (1 - p.fadeFrom);
            SDL_Color c = p.colour;
            c.a = Uint8(std::clamp(p.alpha * fade, 0.f, 1.f) * 255);
            Copy(renderer, *p.picture, p.x, p.y, p.size0 + (p.size1 - p.size0) * t, p.angle, c);
        }
        SDL_RenderPresent(renderer);
    }
    std::printf("frames=%ld placements=%zu copies_last_frame=%d\n", frames, next, copies);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
