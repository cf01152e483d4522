#pragma once
// Something with an opacity that tweens and animations can change: sprites, UI graphics, fading groups.

namespace engine {

class Fadeable {
public:
    virtual ~Fadeable() = default;
    virtual float alpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

}  // namespace engine
