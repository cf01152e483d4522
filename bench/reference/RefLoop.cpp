// Yardstick for the game's windowed CPU use: a plain SDL program (no engine) with a 450 x 800 window that
// clears, draws the pictures it is given (the start screen's background and title) scaled to the window,
// and presents FPS frames a second (vsync, and a delay in case vsync does not hold) for the given seconds.
// usage: ref-loop SECONDS [FPS [PICTURE...]]
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const double fps = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 60;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (!renderer) return 1;
    std::vector<SDL_Texture*> pictures;
    for (int i = 3; i < argc; ++i) {
        SDL_Texture* t = IMG_LoadTexture(renderer, argv[i]);
        if (!t) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[i], IMG_GetError());
            return 1;
        }
        pictures.push_back(t);
    }
    const double frequency = double(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    long frames = 0;
    for (bool quit = false; !quit;) {
        Uint64 frameStart = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        SDL_SetRenderDrawColor(renderer, 40, 20, 80, 255);
        SDL_RenderClear(renderer);
        for (SDL_Texture* t : pictures) SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        ++frames;
        double spent = double(SDL_GetPerformanceCounter() - frameStart) / frequency;
        if (spent < 1.0 / fps - 0.001) SDL_Delay(Uint32((1.0 / fps - spent) * 1000));
        if (double(SDL_GetPerformanceCounter() - start) / frequency >= seconds) quit = true;
    }
    std::printf("frames=%ld\n", frames);
    for (SDL_Texture* t : pictures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
