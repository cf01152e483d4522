#pragma once
// The ad type names that travel between the game and the host plug-in in both directions: the host names
// the ad of each event with one of them.

struct AdType {
    static constexpr const char* Banner = "Banner";
    static constexpr const char* Interstitial = "Interstitial";
    static constexpr const char* VideoInterstitial = "VideoInterstitial";
    /// The rewarded video.
    static constexpr const char* Video = "Video";
    static constexpr const char* Splash = "Splash";
    static constexpr const char* Native = "Native";
};
