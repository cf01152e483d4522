/*
 * Keeps the process's one host in an owning pointer and passes the host's messages on to the
 * world. Select builds a host and installs it; until a host is installed, Current gives nullptr.
 */
#include "platform/HostPlugin.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "platform/sim/SimHost.h"
#ifdef __ANDROID__
#include "platform/android/AndroidJniHost.h"
#endif

namespace {
std::unique_ptr<HostPlugin> g_host;
}

HostPlugin* HostPlugin::Current() {
    return g_host.get();
}

void HostPlugin::SetCurrent(std::unique_ptr<HostPlugin> host) {
    // The previous host is destroyed here, so a pointer taken from Current earlier dangles
    // afterwards; fetch it anew for each use.
    g_host = std::move(host);
}

std::unique_ptr<HostPlugin> HostPlugin::Create(std::string_view kind, const HostSettings& settings) {
#ifdef __ANDROID__
    (void)kind;
    (void)settings;
    return std::make_unique<AndroidJniHost>();
#else
    if (kind == "sim") return std::make_unique<SimHost>(settings);
    // "none" gets past both tests without a warning, while a name such as "Sim" warns and then
    // gives the same nullptr.
    if (kind != "none") engine::log::Warn("host '{0}' is unknown; running without a host", std::string(kind));
    return nullptr;
#endif
}

void HostPlugin::Select(std::string_view kind, const HostSettings& settings) {
    SetCurrent(Create(kind, settings));
    engine::log::Info("host plug-in: {0}", g_host ? std::string(kind) : std::string("none"));
}

void HostPlugin::SendToGame(const std::string& objectName, const std::string& method,
                            const std::string& argument) {
    if (!engine::World::HasCurrent()) {
        engine::log::Warn("host message {0}.{1} dropped: no world", objectName, method);
        return;
    }
    engine::World::Current().SendMessage(objectName, method, argument);
}
