#pragma once
// A frame-rate overlay: "FPS:xx.xx" averaged over half a second of real time, in a small text at the
// top left of the screen, red below 20, yellow below 25, green otherwise.

#include <string>

#include "engine/Math.h"
#include "framework/VelaSingleton.h"

namespace engine {
class Text;
}

namespace OrvoFramework {

class UIFps : public VelaSingleton<UIFps> {
public:
    /// How the text is drawn.
    struct GuiStyle {
        engine::Color textColor = engine::Color::White();
        int fontSize = 14;
    };

    /// Real seconds between two refreshes of the text.
    float timerInterval = 0.5f;
    /// Draw the text every frame.
    bool isShow = true;
    float leftTimer = 0;
    int frames = 0;
    /// Sum of the frame rates of the frames since the last refresh.
    float accum = 0;
    std::string textData;
    GuiStyle guiStyle;
    /// The text's rectangle in screen pixels from the top left: x, y, width, height.
    engine::Rect posSize;

    /// Resets the timer, the style (red, size 20) and the rectangle (0, 30, 150, 100).
    void Init() override;

protected:
    void OnAwake() override;
    void Update() override;

private:
    void Show();

    engine::Ref<engine::Text> _text;
};

}  // namespace OrvoFramework
