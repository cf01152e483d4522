/*
 * Turns the public request forms into calls of Start and, once an exchange has finished, passes
 * its answer to the one callback that fits. Post and Get fill the plain callback and
 * DownloadPicture the picture callback; HandOverAnswer later chooses its path by which of the two
 * is set.
 */
#include "engine/net/HttpClientShared.h"

#include "engine/GraphicsDevice.h"
#include "engine/Texture.h"
#include "engine/net/EncodedTexture.h"

#include <utility>

namespace engine {

void HandOverAnswer(const HttpClient::Callback& callback, const HttpClient::PictureCallback& pictureCallback,
                    HttpResponse& response, const std::shared_ptr<DecodedPicture>& picture) {
    if (pictureCallback) {
        std::shared_ptr<Texture> texture;
        // An exchange that already failed skips this block, so its own error reaches the callback
        // with a null texture.
        if (response.ok && picture) {
            GraphicsDevice* device = GraphicsDevice::Current();
            if (device && picture->width > 0 && picture->height > 0)
                texture =
                    device->CreateTexture(picture->width, picture->height, picture->rgba.data(), "picture");
            if (!texture) {
                // Only `ok` and `error` change: an answer with status 200 and a picture 0 pixels
                // wide arrives as status 200, not ok, "cannot create texture".
                response.ok = false;
                response.error = device ? "cannot create texture" : "no graphics device";
            }
        }
        pictureCallback(std::move(texture), response);
    } else if (callback) {
        callback(response);
    }
}

// The request forms over the platform's own Start.

HttpClient::RequestId HttpClient::Post(std::string url, std::string body, std::string headerName,
                                       std::string headerValue, Callback callback, double timeoutSeconds) {
    Headers headers;
    // An empty name must leave the list empty, because the list form fails an exchange whose
    // header has no name.
    if (!headerName.empty()) headers.emplace_back(std::move(headerName), std::move(headerValue));
    return Post(std::move(url), std::move(body), std::move(headers), std::move(callback), timeoutSeconds);
}

HttpClient::RequestId HttpClient::Post(std::string url, std::string body, Headers headers, Callback callback,
                                       double timeoutSeconds) {
    return Start(std::move(url), true, std::move(body), std::move(headers), timeoutSeconds,
                 std::move(callback), nullptr);
}

HttpClient::RequestId HttpClient::Get(std::string url, Callback callback, double timeoutSeconds) {
    return Start(std::move(url), false, {}, {}, timeoutSeconds, std::move(callback), nullptr);
}

HttpClient::RequestId HttpClient::DownloadPicture(std::string url, PictureCallback callback,
                                                  double timeoutSeconds, PictureFilter filter) {
    // HandOverAnswer knows a picture exchange by its non-empty picture callback, so a caller who
    // passes none gets one that does nothing.
    if (!callback) callback = [](std::shared_ptr<Texture>, const HttpResponse&) {};
    return Start(std::move(url), false, {}, {}, timeoutSeconds, nullptr, std::move(callback),
                 std::move(filter));
}

}  // namespace engine
