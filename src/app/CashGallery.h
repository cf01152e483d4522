#pragma once
// --cash-gallery: a development aid for screenshots of the cash screens. On the game scene it fills the
// tier list, the player record and the records list with sample values (a withdrawn, a ready and a
// locked tier; tier and weekly-reward records) and opens, at fixed loop times, the withdraw panel (2 s),
// its withdrawal animation (3.5 s), the rules popup (5 s) and the records popup (7 s). The sample values
// stay in memory: nothing is saved or sent for them.

namespace engine {
class World;
}

namespace app {

/// Loop times at which the gallery's screens are complete, for --screenshot-at.
struct CashGalleryTimes {
    static constexpr double kPanel = 3.0;
    static constexpr double kAnimation = 3.8;
    static constexpr double kRules = 6.0;
    static constexpr double kRecords = 8.5;
};

/// Adds the gallery to `world` (it survives scene loads).
void AddCashGallery(engine::World& world);

}  // namespace app
