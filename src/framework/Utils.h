#pragma once
// The framework's small utility operations: number abbreviation, random picks and shuffles, searches and
// delayed calls. Random draws come from engine::Random(), so a seeded run repeats them.

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/device/Random.h"

namespace engine {
class Canvas;
}

namespace OrvoFramework {

class Utils {
public:
    /// The 681 number symbols: "", "K", "M", "B", "T", then "AA", "AB", … "ZZ".
    static const std::vector<std::string>& GetCombineSymbols();

    /// `data` abbreviated by powers of 1000 with the matching symbol: 1500 with 1 decimal gives "1.5K",
    /// 2,000,000 "2M". The value is rounded half to even to `decimalPlaces` decimals, or to none when
    /// `data` is below 1000 (every negative number included), and written in the shortest general form
    /// ("1.5", "1000", never "1.50").
    static std::string ConvertToSymbol(double data, int decimalPlaces);

    /// `f` multiplied by itself `p` times; 1 when p ≤ 0.
    static float Pow(float f, int p);

    /// The nearest canvas at or above `element`, or its root canvas when it is nested; nullptr when none.
    static engine::Canvas* GetRootCanvas(const engine::GameObject* element);

    /// The first T on `object` or its ancestors, nearest first; nullptr for a null object.
    template <class T>
    static T* FindInParents(const engine::GameObject* object) {
        return object ? object->GetComponentInParent<T>() : nullptr;
    }

    /// The first element for which `predicate` holds, in list order, or T{}.
    template <class T, class Pred>
    static T GFind(const std::vector<T>& list, Pred&& predicate) {
        for (const T& item : list)
            if (predicate(item)) return item;
        return T{};
    }

    /// One element chosen uniformly at random; the empty value for an empty collection.
    template <class C>
    static typename C::value_type GetRandom(const C& collection) {
        if (collection.empty()) return typename C::value_type{};
        auto it = collection.begin();
        std::advance(it, engine::Random().Range(0, int(std::size(collection))));
        return *it;
    }
    /// As above; the empty value for a null collection.
    template <class C>
    static typename C::value_type GetRandom(const C* collection) {
        return collection ? GetRandom(*collection) : typename C::value_type{};
    }

    /// A new list with the elements of `list` in random order; `list` is left unchanged.
    template <class T>
    static std::vector<T> ListRandom(const std::vector<T>& list) {
        std::vector<T> out = list;
        for (int i = int(out.size()) - 1; i > 0; --i)
            std::swap(out[i], out[engine::Random().Range(0, i + 1)]);
        return out;
    }
    /// As above; nullopt for a null list.
    template <class T>
    static std::optional<std::vector<T>> ListRandom(const std::vector<T>* list) {
        if (!list) return std::nullopt;
        return ListRandom(*list);
    }

    /// Runs `call` after `time` seconds (real time when `unscale`, else game time) on a timed routine of
    /// `component`, so it is dropped when that object is deactivated or destroyed. An empty handle when
    /// `component` is null or inactive.
    static engine::RoutineHandle DelayInvoke(engine::Component* component, float time,
                                             std::function<void()> call, bool unscale = false);
};

}  // namespace OrvoFramework
