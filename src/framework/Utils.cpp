/*
 * Abbreviates numbers, finds an element's root canvas and starts delayed calls. ConvertToSymbol
 * picks the symbol first, then rounds with RoundHalfEven and formats with General, so rounding
 * never moves a value on to the next symbol.
 */
#include "framework/Utils.h"

#include <cmath>

#include "engine/CharConv.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"

namespace OrvoFramework {

namespace {
std::vector<std::string> BuildSymbols() {
    std::vector<std::string> symbols{"", "K", "M", "B", "T"};
    for (char first = 'A'; first <= 'Z'; ++first)
        for (char second = 'A'; second <= 'Z'; ++second) symbols.push_back(std::string{first, second});
    return symbols;
}

// Halves go to the even digit, as .NET's Math.Round(value, decimals) does: scale, round, scale back.
double RoundHalfEven(double value, int decimals) {
    // With 1 decimal, 2.25 scales to 22.5, rounds to 22 and comes back as 2.2.
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    double rounded = std::nearbyint(scaled);  // the default rounding mode rounds halves to even
    return rounded / scale;
}

// The shortest text that reads back as the same double, as .NET's general format writes it.
std::string General(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";  // also for -0, which a person would not write
    char buffer[64];
    auto [end, ec] = engine::ToChars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}
}  // namespace

const std::vector<std::string>& Utils::GetCombineSymbols() {
    static const std::vector<std::string> symbols = BuildSymbols();
    return symbols;
}

std::string Utils::ConvertToSymbol(double data, int decimalPlaces) {
    const auto& symbols = GetCombineSymbols();
    size_t i = 0;
    double magnitude = std::fabs(data);
    // Comparisons with NaN are false, so the negated test below would run on to the last symbol;
    // the guard leaves NaN with the empty one.
    if (!std::isnan(magnitude))
        while (i + 1 < symbols.size() && !(magnitude < std::pow(1000.0, double(i + 1)))) ++i;
    double value = data / std::pow(1000.0, double(i));
    // The test uses the signed `data`: -1500 is scaled to -1.5 and rounded to -2, giving "-2K"
    // whatever `decimalPlaces` is. Rounding can also reach 1000 under the same symbol: 999,999
    // with 1 decimal gives "1000K".
    value = RoundHalfEven(value, data < 1000 ? 0 : std::max(0, decimalPlaces));
    return General(value) + symbols[i];
}

float Utils::Pow(float f, int p) {
    float result = 1;
    for (int i = 0; i < p; ++i) result *= f;
    return result;
}

engine::Canvas* Utils::GetRootCanvas(const engine::GameObject* element) {
    if (!element) return nullptr;
    engine::Canvas* nearest = element->GetComponentInParent<engine::Canvas>();
    return nearest ? nearest->rootCanvas() : nullptr;
}

namespace {
// Parameters are taken by value because the coroutine goes on after DelayInvoke has returned;
// references could dangle during the wait.
engine::Routine Delayed(float time, std::function<void()> call, bool unscale) {
    if (unscale)
        co_await engine::WaitRealtime(time);
    else
        co_await engine::WaitSeconds(time);
    if (call) call();
}
}  // namespace

engine::RoutineHandle Utils::DelayInvoke(engine::Component* component, float time, std::function<void()> call,
                                         bool unscale) {
    if (!component) {
        engine::log::Warn("Utils.DelayInvoke: no component to run the call on");
        return {};
    }
    return component->StartRoutine(Delayed(time, std::move(call), unscale));
}

}  // namespace OrvoFramework
