#pragma once
// Receives every ad event the host reports, after the ad service has handled it; each operation takes the
// ad type (AdType).

#include <string>

class IAdListener {
public:
    virtual ~IAdListener() = default;

    virtual void OnAdLoadStart(const std::string& type) = 0;
    virtual void OnAdLoadSuccess(const std::string& type) = 0;
    virtual void OnAdLoadFailed(const std::string& type) = 0;
    virtual void OnAdShow(const std::string& type) = 0;
    virtual void OnAdShowEnd(const std::string& type) = 0;
    virtual void OnAdClose(const std::string& type) = 0;
    virtual void OnAdClick(const std::string& type) = 0;
};
