// Yardstick for the game's peak memory: a minimal SDL2 + SDL_ttf + SDL_image program (no engine) that
// holds the same art as the game: every PNG under ASSET_DIR/art (a 20 s game opens all but a few small
// ones) decoded into a texture of a 720 x 1280 software target, and the Chinese font; draws each picture
// and one text, presents and quits.
// usage: ref-memory ASSET_DIR
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RefCommon.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ASSET_DIR\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0 || TTF_Init() != 0) return 1;
    std::string fontPath = ref::ChineseFontPath();
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 40);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!font || !renderer) return 1;
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(argv[1]) + "/art", error))
        if (entry.path().extension() == ".png") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<SDL_Texture*> pictures;
    for (const std::string& file : files) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) {
            std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), IMG_GetError());
            return 1;
        }
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        pictures.push_back(SDL_CreateTextureFromSurface(renderer, argb));
        SDL_FreeSurface(argb);
    }
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "蜂巢消消乐 12345", SDL_Color{255, 255, 255, 255});
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, text);
    SDL_RenderClear(renderer);
    for (SDL_Texture* picture : pictures) SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_Rect dst{100, 300, text->w, text->h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    std::printf("pictures=%zu\n", pictures.size());
    for (SDL_Texture* picture : pictures) SDL_DestroyTexture(picture);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(text);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
