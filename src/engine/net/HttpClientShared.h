#pragma once
// What both HTTP clients (libcurl on the desktop, fetch in the browser) share: the request forms, which
// each client's Start carries out, and what is done on the main thread with an exchange that has finished.

#include <memory>

#include "engine/net/HttpClient.h"

namespace engine {

/// Calls the exchange's callback with its answer. For a picture the decoded pixels (when the exchange
/// succeeded) become a texture first; without a graphics device, or when no texture is made, the answer
/// turns into a failure that says which.
void HandOverAnswer(const HttpClient::Callback& callback, const HttpClient::PictureCallback& pictureCallback,
                    HttpResponse& response, const std::shared_ptr<DecodedPicture>& picture);

}  // namespace engine
