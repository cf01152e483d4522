/*
 * Turns a finished request into the call its requester waits for. A picture callback takes
 * precedence and gets a texture made from the decoded pixels; a plain callback gets the response
 * as it stands.
 */
#include "engine/net/HttpAnswer.h"

#include "engine/GraphicsDevice.h"
#include "engine/Texture.h"
#include "engine/net/EncodedTexture.h"

#include <utility>

namespace engine {

void HandOverAnswer(const HttpClient::Callback& callback, const HttpClient::PictureCallback& pictureCallback,
                    HttpResponse& response, const std::shared_ptr<DecodedPicture>& picture) {
    if (pictureCallback) {
        std::shared_ptr<Texture> texture;
        if (response.ok && picture) {
            GraphicsDevice* device = GraphicsDevice::Current();
            if (device && picture->width > 0 && picture->height > 0)
                texture =
                    device->CreateTexture(picture->width, picture->height, picture->rgba.data(), "picture");
            // No device, a zero width or height, or a failed creation turns the good answer into a
            // failure.
            if (!texture) {
                response.ok = false;
                response.error = device ? "cannot create texture" : "no graphics device";
            }
        }
        pictureCallback(std::move(texture), response);
    } else if (callback) {
        callback(response);
    }
}

}  // namespace engine
