// Yardstick for the game's start-up: a plain SDL program (no engine) that starts SDL with video, audio
// (SDL_mixer) and the Chinese font, draws one text and presents one frame, then quits. Headless (software
// renderer on a 720 x 1280 surface) with --headless, else in a window with an accelerated renderer and vsync.
// usage: ref-startup [--headless]
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>

#include "RefCommon.h"

int main(int argc, char** argv) {
    bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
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
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "蜂巢消消乐", SDL_Color{255, 255, 255, 255});
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, text);
    SDL_SetRenderDrawColor(renderer, 40, 20, 80, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst{100, 300, text->w, text->h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    std::printf("first frame shown (sound %s)\n", sound ? "on" : "off");
    std::fflush(stdout);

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
