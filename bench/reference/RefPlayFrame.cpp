// Yardstick for the game's play frame: a plain SDL program (no engine) that draws a screen like the
// board in play on the headless software target (720 x 1280): an opaque background, the board plate, 61
// cells, 36 placed blocks, three slot pads with their pieces, the score plaque, icons, five texts and
// eight sparkles, 133 copies a frame, each picture prepared once at the size it is drawn. Prints the median
// and 99th percentile of a frame (clear, copies, present) over the frames it draws. usage: ref-play-frame
// ASSET_DIR [FRAMES]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

Picture Text(SDL_Renderer* renderer, TTF_Font* font, const char* utf8) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8, SDL_Color{255, 255, 255, 255});
    Picture p;
    p.texture = SDL_CreateTextureFromSurface(renderer, s);
    p.w = s->w;
    p.h = s->h;
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
    return p;
}

int copies = 0;
void Copy(SDL_Renderer* renderer, const Picture& p, float cx, float cy) {
    SDL_FRect dst{cx - p.w * 0.5f, cy - p.h * 0.5f, float(p.w), float(p.h)};
    SDL_RenderCopyF(renderer, p.texture, nullptr, &dst);
    ++copies;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ASSET_DIR [FRAMES]\n", argv[0]);
        return 2;
    }
    std::string art = std::string(argv[1]) + "/art/";
    int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1200;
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
    Picture slot = Load(renderer, art + "board/slot_back.png", 220, 220, false);
    Picture score = Load(renderer, art + "ui/score_plate.png", 280, 100, false);
    const char* icons[] = {"icon_settings", "icon_refresh", "icon_crown", "icon_cash", "icon_redpack"};
    std::vector<Picture> icon;
    for (const char* i : icons) icon.push_back(Load(renderer, art + "ui/" + i + ".png", 48, 48, false));
    Picture dot = Load(renderer, art + "fx/particle_dot.png", 32, 32, false);
    Picture texts[] = {Text(renderer, font, "12345"), Text(renderer, font, "最高分 67890"),
                       Text(renderer, font, "连击 x3"), Text(renderer, font, "0.30元"),
                       Text(renderer, font, "蜂巢消消乐")};

    // The 61 cells of a side-5 hexagon board, rows of 5..9..5, 72 px pitch, 62.35 px row spacing.
    std::vector<SDL_FPoint> cells;
    for (int row = 0; row < 9; ++row) {
        int n = 9 - std::abs(row - 4);
        for (int i = 0; i < n; ++i)
            cells.push_back({360 + (i - (n - 1) * 0.5f) * 72, 560 + (row - 4) * 62.35f});
    }
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    for (int f = 0; f < frames; ++f) {
        auto start = std::chrono::steady_clock::now();
        copies = 0;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        Copy(renderer, bg, 360, 640);
        Copy(renderer, plate, 360, 560);
        for (const SDL_FPoint& p : cells) Copy(renderer, cell, p.x, p.y);
        for (size_t i = 0; i < 36; ++i)
            Copy(renderer, blocks[(i * 7) % 5], cells[(i * 5) % 61].x, cells[(i * 5) % 61].y);
        for (int s = 0; s < 3; ++s) {
            float x = 130 + s * 230.f, y = 1030;
            Copy(renderer, slot, x, y);
            for (int b = 0; b < 4; ++b)
                Copy(renderer, small[size_t(s + b) % 5], x - 22 + (b % 2) * 43, y - 19 + (b / 2) * 37);
        }
        Copy(renderer, score, 360, 130);
        for (size_t i = 0; i < icon.size(); ++i) Copy(renderer, icon[i], 60 + float(i) * 150, 60);
        for (size_t i = 0; i < 5; ++i) Copy(renderer, texts[i], 360, 130 + float(i) * 40);
        for (int i = 0; i < 8; ++i) Copy(renderer, dot, 90 + float(i) * 75, 1180);
        SDL_RenderPresent(renderer);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("frame_p50_ms=%.3f frame_p99_ms=%.3f frames=%d copies=%d\n", ref::Percentile(ms, 0.5),
                ref::Percentile(ms, 0.99), frames, copies);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
