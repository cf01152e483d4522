// The desktop's loop: frames in a loop of its own, waiting between them as the pace says.
#include <SDL.h>

#include <algorithm>

#include "engine/Application.h"

namespace engine {

int Application::Run(const Setup& setup) {
    if (!Begin(setup)) return 1;
    for (;;) {
        LoopTurn turn = Turn();
        if (turn.quit) break;
        // Without working vsync a window would spin as fast as it can draw: the wait holds it to the rate.
        // The slower paces end at the first event.
        if (turn.wait <= 0) continue;
        int ms = std::max(1, int(turn.wait * 1000));
        if (turn.wakeOnEvent)
            SDL_WaitEventTimeout(nullptr, ms);
        else
            SDL_Delay(Uint32(ms));
    }
    return End();
}

}  // namespace engine
