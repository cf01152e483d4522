/*
 * Builds the JSON for each analytics report and hands it to TrackingManager, keeping no state of
 * its own. Reports take three routes: Track for something that happened, UserSet for a value that
 * replaces the earlier one, and UserAdd for an amount added to a counter. ReportLoss combines all
 * three for a lost game.
 */
#include "platform/TrackHelper.h"

#include "platform/TrackingManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Wraps a single property in an object: One("guide_step", 3) gives {"guide_step":3}.
engine::OrderedJson One(const char* key, engine::OrderedJson value) {
    engine::OrderedJson object = engine::OrderedJson::object();
    object[key] = std::move(value);
    return object;
}

}  // namespace

void TrackHelper::Track(const std::string& eid) {
    TrackingManager::Track(eid);
}

void TrackHelper::Guide(int guide_step) {
    engine::OrderedJson properties = One("guide_step", guide_step);
    TrackingManager::Track("guide", properties);
    // The event records that a step was reached, while the user property keeps just the latest
    // step, since each set replaces the one before.
    TrackingManager::UserSet(properties);
}

engine::OrderedJson TrackHelper::GameOverProperties(const GameOverStats& stats) {
    engine::OrderedJson p = engine::OrderedJson::object();
    // Whole seconds cut toward zero: a game lost within its first second reports 0. A negative or
    // non-finite duration (a clock fault) reports 0 rather than an undefined conversion.
    float duration = std::isfinite(stats.duration) && stats.duration > 0 ? stats.duration : 0.0f;
    // The cap keeps the value within the range of long long, outside which the cast would be
    // undefined. A duration of 83.9 is reported as 83, and 0.7 as 0.
    p["duration"] = static_cast<long long>(std::min(duration, 1e15f));
    p["step"] = stats.step;
    p["crush"] = stats.crush;
    p["lots_crush2"] = stats.lots_crush2;
    p["lots_crush3"] = stats.lots_crush3;
    p["lots_crush4"] = stats.lots_crush4;
    p["score"] = stats.score;
    p["refreshItem"] = stats.refreshItem;
    p["is_revival"] = stats.is_revival;
    p["is_first"] = stats.is_first;
    // This key and the next differ from their field names, so renaming a field must leave the
    // reported key alone.
    p["combo_count"] = stats.comboCnt;
    p["combo_max"] = stats.comboMax;
    return p;
}

void TrackHelper::GameOver(const GameOverStats& stats) {
    TrackingManager::Track("game_over", GameOverProperties(stats));
}

void TrackHelper::ReportLoss(long long total_score, long long top_score, const GameOverStats& stats) {
    TotalScore(total_score);
    BestScore(top_score);
    // An increment, not a total: calling ReportLoss twice for the same loss would count two games.
    TotalGame(1);
    GameOver(stats);
}

void TrackHelper::GetCash(int cash_lv, const std::string& sit) {
    engine::OrderedJson p = engine::OrderedJson::object();
    p["cash_situation"] = sit;
    p["cash_lv"] = cash_lv;
    TrackingManager::Track("getCash", p);
}

// Shares the event name "getCash" with GetCash; the property names tell the two apart. Widening
// keeps the float's rounding, so 0.3f is reported as about 0.3000000119.
void TrackHelper::GetRedPacket(float red_value, const std::string& red_type) {
    engine::OrderedJson p = engine::OrderedJson::object();
    p["red_value"] = static_cast<double>(red_value);
    p["red_type"] = red_type;
    TrackingManager::Track("getCash", p);
}

void TrackHelper::CurrentCrush(float current_crush) {
    TrackingManager::UserSet(One("current_cash", static_cast<double>(current_crush)));
}

void TrackHelper::CurrentCrushLv(int current_crushLv) {
    TrackingManager::UserSet(One("current_cashLv", current_crushLv));
}

void TrackHelper::TotalScore(long long total_score) {
    TrackingManager::UserSet(One("total_score", total_score));
}

void TrackHelper::BestScore(long long top_score) {
    TrackingManager::UserSet(One("top_score", top_score));
}

void TrackHelper::TotalGame(int total_game) {
    TrackingManager::UserAdd(One("total_game", total_game));
}

// The argument is the number to add, not the running total, so one more video is reported as 1.
void TrackHelper::RewardVideoTimes(int reward_video_times) {
    TrackingManager::UserAdd(One("reward_video_times", reward_video_times));
}

void TrackHelper::InterstitialTimes(int interstitial_times) {
    TrackingManager::UserAdd(One("interstitial_times", interstitial_times));
}

void TrackHelper::SplashTimes(int splash_times) {
    TrackingManager::UserAdd(One("splash_times", splash_times));
}
