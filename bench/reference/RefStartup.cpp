// Yardstick for the game's start-up: a plain SDL program (no engine) that starts SDL with video, audio
// (SDL_mixer) and the Chinese font, decodes the PNG pictures it is given (the game's start screen's), makes
// each a texture, draws them all and one text, presents that first frame and says so on stderr. The time
// to that line is the figure; the program then quits. Headless (software renderer on a 720 x 1280
// surface) with --headless, else in a window with an accelerated renderer and vsync.
// usage: ref-startup [--headless] PICTURE...
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "RefCommon.h"

int main(int argc, char** argv) {
    int first = 1;
    const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    if (headless) ++first;
    Uint32 systems = SDL_INIT_EVENTS | SDL_INIT_TIMER | SDL_INIT_AUDIO | (headless ? 0 : SDL_INIT_VIDEO);
    if (SDL_Init(systems) != 0) return 1;
    bool sound = Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (TTF_Init() != 0) return 1;
    std::string fontPath = ref::ChineseFontPath();
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 40);
    if (!font) return 1;

    SDL_Window* window = nullptr;
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (headless) {
        target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
    } else {
        window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800, 0);
        if (window)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer) return 1;
    std::vector<SDL_Texture*> pictures;
    for (int i = first; i < argc; ++i) {
        SDL_Surface* loaded = IMG_Load(argv[i]);
        if (!loaded) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[i], IMG_GetError());
            return 1;
        }
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        pictures.push_back(SDL_CreateTextureFromSurface(renderer, argb));
        SDL_FreeSurface(argb);
    }
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "蜂巢消消乐", SDL_Color{255, 255, 255, 255});
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, text);
    SDL_SetRenderDrawColor(renderer, 40, 20, 80, 255);
    SDL_RenderClear(renderer);
    int y = 0;
    for (SDL_Texture* picture : pictures) {
        int w = 0, h = 0;
        SDL_QueryTexture(picture, nullptr, nullptr, &w, &h);
        SDL_Rect at{0, y % 1280, w, h};
        SDL_RenderCopy(renderer, picture, nullptr, &at);
        y += 60;
    }
    SDL_Rect dst{100, 300, text->w, text->h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    std::fprintf(stderr, "first frame shown (%zu pictures, sound %s)\n", pictures.size(),
                 sound ? "on" : "off");

    for (SDL_Texture* picture : pictures) SDL_DestroyTexture(picture);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(text);
    SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (target) SDL_FreeSurface(target);
    TTF_CloseFont(font);
    TTF_Quit();
    if (sound) Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
