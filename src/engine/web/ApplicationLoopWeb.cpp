// The browser's loop: the page's animation frames call in, and a frame runs only once the pace's wait
// is over (or, on a wait that ends at an event, an event has come), so a still board is not drawn at the
// display's rate. The loop is set up without emscripten's simulated infinite loop: Run returns, and the
// Application (on the heap) lives on with nothing on the stack below the frames.
#include <SDL.h>
#include <emscripten.h>

#include "engine/Application.h"

namespace engine {

namespace {
struct BrowserLoop;
BrowserLoop* gLoop = nullptr;

struct BrowserLoop {
    Application* application = nullptr;
    double dueAt = 0;  // performance clock (ms) at which the next pass is due
    bool wakeOnEvent = false;
};
}  // namespace

int Application::Run(const Setup& setup) {
    if (!Begin(setup)) return 1;
    static BrowserLoop loop;
    loop.application = this;
    gLoop = &loop;
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto& l = *static_cast<BrowserLoop*>(arg);
            const double now = emscripten_get_now();
            if (now < l.dueAt && !(l.wakeOnEvent && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))) return;
            LoopTurn turn = l.application->Turn();
            if (turn.quit) {
                emscripten_cancel_main_loop();
                l.application->End();
                return;
            }
            // An animation frame comes every ~16 ms; a wait shorter than half of one is no wait.
            l.dueAt = turn.wait < 0.008 ? 0 : now + turn.wait * 1000;
            l.wakeOnEvent = turn.wakeOnEvent;
        },
        &loop, 0, 0);
    return 0;
}

void Application::PageVisible(bool visible) {
    SDL_Event e{};
    e.type = visible ? SDL_APP_DIDENTERFOREGROUND : SDL_APP_DIDENTERBACKGROUND;
    HandleEvent(&e);
}

}  // namespace engine

// Called by the page (index.html).
extern "C" {
/// The page was hidden (0) or shown again (1). Handled at once: a hidden page gets no more frames, and
/// the game saves its unfinished round as it does when the desktop's window goes to the background.
EMSCRIPTEN_KEEPALIVE void honeycomb_page_visible(int visible) {
    if (engine::gLoop && engine::gLoop->application) engine::gLoop->application->PageVisible(visible != 0);
}
/// The back gesture: the game's back key, as Escape is.
EMSCRIPTEN_KEEPALIVE void honeycomb_back_key() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    e.key.keysym.sym = SDLK_AC_BACK;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}
}
