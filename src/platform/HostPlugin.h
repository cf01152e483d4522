#pragma once
// The one seam between the game and the app that hosts it on a phone: the game calls a static method of a
// named host class with a few arguments and may get one value back; the host answers later by sending a
// string to a method of a named game object (engine::World::SendMessage), which the world delivers on the
// main thread at the next frame.
//
// Which host runs is chosen once by the launcher (SetCurrent / Select). No host at all ("none") is the
// desktop without a phone: the callers then take their "off a phone" paths.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// A value crossing the seam: nothing (no result, or a host null), a boolean, an integer or a string.
using HostValue = std::variant<std::monostate, bool, int, std::string>;

/// What the simulated host answers for the app's identity queries; the launcher fills it from its flags.
struct HostSettings {
    std::string dataDir = ".";  ///< where the host keeps its files (open id, analytics log)
    std::string versionName = "1.0.0";
    std::string channel = "default";
    std::string pid = "10000001";
    std::string nickName = "微信用户";
    std::string avatarUrl;
    /// Key under which the simulated WeChat signs its logins ("getWechatCode"), the reference server's
    /// `wechatProofKey`; empty gives no proof.
    std::string wechatProofKey;
    bool redPackEdition = true;  ///< "IsRedPackVersion": the cash-reward edition (--edition cash)
    /// Seconds a simulated rewarded video runs before it counts as watched.
    float videoSeconds = 5;
};

class HostPlugin {
public:
    virtual ~HostPlugin() = default;

    /// Calls static method `method` of host class `className`. Returns the host's result, or monostate
    /// for a method without one or a null answer. Unknown classes or methods are logged (error) and give
    /// monostate. Main thread only.
    virtual HostValue Call(const std::string& className, const std::string& method,
                           const std::vector<HostValue>& args) = 0;

    /// The host of this process, or nullptr when none runs.
    static HostPlugin* Current();
    /// Installs `host` (nullptr: none), replacing and deleting the previous one.
    static void SetCurrent(std::unique_ptr<HostPlugin> host);
    /// Builds the host named by the launcher flag --host: "sim" gives the simulated phone host, "none"
    /// gives nullptr. On Android every name gives the JNI host. An unknown name is logged and gives none.
    static std::unique_ptr<HostPlugin> Create(std::string_view kind, const HostSettings& settings);
    /// SetCurrent(Create(kind, settings)).
    static void Select(std::string_view kind, const HostSettings& settings);

    /// Sends `argument` to `method` of the game object `objectName` through the world's message queue
    /// (delivered at the next frame on the main thread). Hosts answer through this.
    static void SendToGame(const std::string& objectName, const std::string& method,
                           const std::string& argument);
};
