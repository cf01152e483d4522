// Yardstick for the game's peak memory: a minimal SDL2 + SDL_ttf program (no engine) that opens the
// Chinese font, draws one text into a 720 x 1280 software target, presents and quits.
// usage: ref-memory
#include <SDL.h>
#include <SDL_ttf.h>

#include "RefCommon.h"

int main() {
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0 || TTF_Init() != 0) return 1;
    std::string fontPath = ref::ChineseFontPath();
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 40);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!font || !renderer) return 1;
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "蜂巢消消乐 12345", SDL_Color{255, 255, 255, 255});
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, text);
    SDL_Rect dst{100, 300, text->w, text->h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(text);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
