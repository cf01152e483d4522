/*
 * Routes the game's host calls by class name to a platform, advert or analytics handler, and each
 * handler picks its action by comparing the method string. Visible results are overlays built
 * under one lazily created root object; their callbacks go back to the game through SendToGame,
 * after the call itself has returned. One Ref per kind of screen records what is up, and both the
 * guards against a second copy and the back key decisions read those Refs. The open id is shared
 * by the login and the WeChat code, cached in memory and backed by a file in the data folder.
 */
#include "platform/sim/SimHost.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/json/Json.h"
#include "engine/ui/Button.h"
#include "platform/ConstantSetting.h"
#include "platform/sim/SimLoginDialog.h"
#include "platform/sim/SimQuestion.h"
#include "platform/sim/SimWebPage.h"

#ifdef __EMSCRIPTEN__
#include <nettle/hmac.h>
#else
#include <openssl/evp.h>
#include <openssl/hmac.h>
#endif
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Reads an argument leniently: a missing index or a null gives an empty string, an int gives its
// decimal digits and a bool gives "true" or "false". Callers therefore need no check on how many
// arguments the game passed.
std::string ArgString(const std::vector<HostValue>& args, size_t i) {
    if (i < args.size()) {
        if (auto* s = std::get_if<std::string>(&args[i])) return *s;
        if (auto* n = std::get_if<int>(&args[i])) return std::to_string(*n);
        if (auto* b = std::get_if<bool>(&args[i])) return *b ? "true" : "false";
    }
    return {};
}

// Stricter than ArgString: a missing argument, or one of another type such as the int 1 or the
// text "true", counts as false.
bool ArgBool(const std::vector<HostValue>& args, size_t i) {
    if (i < args.size())
        if (auto* b = std::get_if<bool>(&args[i])) return *b;
    return false;
}

// An unset setting reaches the game as null rather than as an empty string.
HostValue TextOrNull(const std::string& text) {
    if (text.empty()) return std::monostate{};
    return text;
}

// Accepts exactly 28 characters, the first an 'o' and the rest letters, digits, '_' or '-', which
// is the shape NewOpenId produces. OpenId uses it to decide whether the stored line can be kept.
bool ValidOpenId(const std::string& id) {
    if (id.size() != 28 || id[0] != 'o') return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Builds an 'o' followed by 27 random characters, so the result passes ValidOpenId.
std::string NewOpenId() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    std::random_device device;
    // The bounds are inclusive and sizeof counts the terminating null: 64 characters give a sizeof
    // of 65, and 65 - 2 = 63 is the last usable index.
    std::uniform_int_distribution<int> pick(0, int(sizeof(kAlphabet)) - 2);
    std::string id = "o";
    while (id.size() < 28) id += kAlphabet[pick(device)];
    return id;
}

// True when an X11 or Wayland display is named in the environment and some PATH directory contains
// xdg-open. Without either, OpenPage just logs the address.
bool HasDesktop() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // The comparison is <= so that an empty last entry is examined too: for "/bin:" the second
    // round starts at 5, equal to the size, and looks for xdg-open relative to the current
    // directory. For "/bin" the next start is 5, past the size of 4, and the loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // Passing an error code makes exists report an unreadable directory as "not found" instead
        // of throwing.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(dirs.substr(start, end - start)) / "xdg-open", ec))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

SimHost::SimHost(HostSettings settings) : _settings(std::move(settings)) {
    // The handler captures this, so the id is kept for the destructor to unregister it.
    _backHandler =
        engine::Input::AddBackHandler(engine::BackLayer::kHostOverlay, [this] { return OnBackKey(); });
}

SimHost::~SimHost() {
    // Must happen before the object goes away, or a later back key would call into a dead host.
    engine::Input::RemoveBackHandler(_backHandler);
    // The world may already be gone at shutdown, hence the check before asking for it. The
    // overlays were built under the root, so destroying it takes down whatever is still showing.
    if (engine::World::HasCurrent() && _root) engine::World::Current().Destroy(_root.Get());
}

// The class names are compared with the values in ConstantSetting, so this routing follows that
// configuration. An unknown class is logged and answered with null, the same answer a method
// without a result gives.
HostValue SimHost::Call(const std::string& className, const std::string& method,
                        const std::vector<HostValue>& args) {
    const ConstantSetting& names = ConstantSetting::Instance();
    if (className == names.ANDROID_CLASS_PLUGIN) return CallPlatform(method, args);
    if (className == names.ANDROID_CLASS_ADMANAGER) return CallAd(method, args);
    if (className == names.ANDROID_CLASS_TRACK) return CallTrack(method, args);
    engine::log::Error("sim host: no host class {0} (method {1})", className, method);
    return std::monostate{};
}

// Branches that return a value leave early; those that only act fall through to the null at the
// end. An unknown method is logged as an error but does not stop the game.
HostValue SimHost::CallPlatform(const std::string& method, const std::vector<HostValue>& args) {
    if (method == "Login") {
        ShowLogin();
    } else if (method == "GetVersionName") {
        return TextOrNull(_settings.versionName);
    } else if (method == "GetChannel") {
        return TextOrNull(_settings.channel);
    } else if (method == "GetPid") {
        return TextOrNull(_settings.pid);
    } else if (method == "getNickName") {
        return TextOrNull(_settings.nickName);
    } else if (method == "getAvatarUrl") {
        return TextOrNull(_settings.avatarUrl);
    } else if (method == "getWechatCode") {
        return TextOrNull(WechatCode());
    } else if (method == "IsRedPackVersion") {
        return _settings.redPackEdition;
    } else if (method == "ShowWebView") {
        OpenPage(ArgString(args, 0));
    } else if (method == "ShowUserAgreement") {
        // The method name doubles as the key of the page in the asset; the URL is used only if no
        // such page is found.
        ShowPage(method, ConstantSetting::Instance().USER_AGREEMENT_URL);
    } else if (method == "ShowPrivacyPolicy") {
        ShowPage(method, ConstantSetting::Instance().PRIVACY_POLICY_URL);
    } else if (method == "DoVibrate") {
        engine::log::Info("sim host: vibrate {0} ms", ArgString(args, 0));
    } else if (method == "SetCustomValue") {
        // Setting the same name again replaces the earlier value.
        _customValues[ArgString(args, 0)] = ArgString(args, 1);
        engine::log::Info("sim host: custom value {0} = {1}", ArgString(args, 0), ArgString(args, 1));
    } else if (method == "OnBackPressed") {
        AskQuit();
    } else if (method == "Logout" || method == "AgreePrivacyPolicy" || method == "GoGameCenter" ||
               method == "GoGameComment" || method == "HideLoadingView") {
        engine::log::Info("sim host: {0}", method);
    } else {
        engine::log::Error("sim host: platform class has no method {0}", method);
    }
    return std::monostate{};
}

HostValue SimHost::CallAd(const std::string& method, const std::vector<HostValue>& args) {
    using Kind = SimAdOverlay::Kind;
    if (method == "IsVideoReady" || method == "IsBannerReady") return true;
    if (method == "ShowVideo") {
        // The video slot is checked here because ShowAd exempts rewarded videos from its own
        // check.
        if (_video) {
            engine::log::Info("sim host: a rewarded video is already playing; ShowVideo ignored");
            return std::monostate{};
        }
        ShowAd(Kind::RewardedVideo, "Video", ArgString(args, 0), _settings.videoSeconds);
    } else if (method == "ShowInterstitial") {
        ShowAd(Kind::Closable, "Interstitial", ArgString(args, 0), 0);
    } else if (method == "ShowOptimizedInter") {
        double now = engine::World::Current().time().realtimeSinceStartup;
        // Example: after an advert at 100 s, a call at 120 s is skipped and leaves the stored time
        // alone, while one at 130 s passes because 30 < 30 is false. The initial -1e9 lets the
        // first call through.
        if (now - _lastOptimizedInter < kOptimizedInterGap) {
            engine::log::Info("sim host: optimized interstitial ({0}) skipped by frequency",
                              ArgString(args, 0));
            return std::monostate{};
        }
        _lastOptimizedInter = now;
        ShowAd(Kind::Closable, "Interstitial", ArgString(args, 0), 0);
    } else if (method == "ShowNative") {
        ShowAd(Kind::Closable, "Native", ArgString(args, 0), 0);
    } else if (method == "ShowVideoInterstitial") {
        ShowAd(Kind::Closable, "VideoInterstitial", "", 0);
    } else if (method == "ShowSplash" || method == "ShowHotSplash") {
        ShowAd(Kind::Splash, "Splash", method == "ShowSplash" ? "Splash" : "HotSplash", kSplashSeconds);
    } else if (method == "LoadVideo") {
        // Nothing is really loaded, so start and success are reported back to back, in the order a
        // real load would give.
        SendToGame("AdManager", "OnAdLoadStart", "Video");
        SendToGame("AdManager", "OnAdLoadSuccess", "Video");
    } else if (method == "ShowBanner") {
        // A second ShowBanner changes nothing, not even the top or bottom position; the game has
        // to hide the banner first.
        if (_banner) return std::monostate{};
        SimAdOverlay::Options options;
        options.kind = Kind::Banner;
        options.adType = "Banner";
        options.top = ArgBool(args, 0);
        _banner = SimAdOverlay::Show(Root(), options, [](const std::string& m, const std::string& type) {
            SendToGame("AdManager", m, type);
        });
    } else if (method == "HideBanner") {
        if (_banner) _banner->Remove();
        _banner = nullptr;
    } else {
        engine::log::Error("sim host: ad class has no method {0}", method);
    }
    return std::monostate{};
}

HostValue SimHost::CallTrack(const std::string& method, const std::vector<HostValue>& args) {
    if (method == "track" || method == "userSet" || method == "userAdd")
        AppendAnalytics(method, ArgString(args, 0));
    else
        engine::log::Error("sim host: analytics class has no method {0}", method);
    return std::monostate{};
}

// Creates the root on first use, and again when the Ref no longer holds a live object. Surviving
// scene loads keeps an open overlay in place while the game changes scenes.
engine::Transform* SimHost::Root() {
    if (!_root) {
        engine::World& world = engine::World::Current();
        _root = world.CreateObject("SimHost");
        world.DontDestroyOnLoad(_root.Get());
    }
    return &_root->transform();
}

void SimHost::ShowAd(SimAdOverlay::Kind kind, const std::string& adType, const std::string& situation,
                     float seconds) {
    // One non-video advert at a time, whereas a rewarded video may start while another advert is
    // up. Banners do not pass through here and so never block an advert.
    if (kind != SimAdOverlay::Kind::RewardedVideo && _ad) {
        engine::log::Info("sim host: an advert is already up; {0} ({1}) skipped", adType, situation);
        return;
    }
    SimAdOverlay::Options options;
    options.kind = kind;
    options.adType = adType;
    options.situation = situation;
    options.seconds = seconds;
    SimAdOverlay* overlay = SimAdOverlay::Show(
        Root(), options,
        [](const std::string& m, const std::string& type) { SendToGame("AdManager", m, type); });
    if (kind == SimAdOverlay::Kind::RewardedVideo)
        _video = overlay;
    else
        _ad = overlay;
}

void SimHost::ShowLogin() {
    // Nothing here clears _login afterwards: the check relies on the Ref reading as empty once the
    // dialog has destroyed itself.
    if (_login) return;
    // The id is fetched before the player answers, so its file can be created even if the login is
    // then refused. The callbacks work on copies of these three strings and do not need the host.
    std::string openId = OpenId();
    std::string nickName = _settings.nickName;
    std::string avatarUrl = _settings.avatarUrl;
    _login = SimLoginDialog::Show(
        Root(), nickName,
        [openId, nickName, avatarUrl] {
            // OnLogin goes first, and the profile follows as a JSON object in text form.
            SendToGame("PlatformManager", "OnLogin", openId);
            nlohmann::ordered_json data;
            data["kNickName"] = nickName;
            data["kAvatarUrl"] = avatarUrl;
            SendToGame("PlatformManager", "OnSetCustomData", data.dump());
        },
        [] { SendToGame("PlatformManager", "OnLoginCancel", ""); });
}

void SimHost::AskQuit() {
    if (_quit) return;
    _quit = SimQuestion::Show(Root(), "退出游戏？", "确定要退出蜂巢消消乐吗？", "取消", "退出", [] {
        engine::log::Info("sim host: {0}", "the player quits from the back key");
        // Runs only when the player agrees, possibly much later, so the world is checked again at
        // that moment.
        if (engine::World::HasCurrent()) engine::World::Current().RequestQuit();
    });
}

void SimHost::ShowPage(const std::string& method, const std::string& url) {
    std::optional<SimWebPage::Page> page = SimWebPage::Find(method);
    if (!page) {
        OpenPage(url);
        return;
    }
    // The earlier page is closed first, since _page can track just one.
    if (_page) _page->Close();
    _page = SimWebPage::Show(Root(), *page);
}

// Returning true consumes the key. The quit question is tested first, so with a page open as well,
// one press dismisses the question and the next closes the page. The banner is not consulted, so
// the key still reaches the game under it.
bool SimHost::OnBackKey() {
    if (_quit) {
        _quit->Dismiss();
        _quit = nullptr;
    } else if (_page) {
        _page->Close();
        _page = nullptr;
    } else if (_ad && _ad->options().kind == SimAdOverlay::Kind::Closable && _ad->closeButton()) {
        _ad->closeButton()->Click();  // back closes an interstitial, as its close button does
    } else if (!_video && !_ad && !_login) {
        // A splash, a rewarded video or the login dialog fails this test, so the key is swallowed
        // without closing anything.
        return false;  // nothing of the host's is up: the key is the game's
    }
    return true;
}

// Computes the HMAC with whichever library the build has; both branches leave the bytes in digest
// and their number in length for the shared hex step.
std::string SimHost::WechatCode() {
    if (_settings.wechatProofKey.empty()) return {};
    const std::string openId = OpenId();
    const std::string& key = _settings.wechatProofKey;
#ifdef __EMSCRIPTEN__
    // The web edition's libraries have nettle for it (web-deps.sh) in place of OpenSSL.
    unsigned char digest[SHA256_DIGEST_SIZE];
    const unsigned int length = SHA256_DIGEST_SIZE;
    hmac_sha256_ctx context;
    hmac_sha256_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    hmac_sha256_update(&context, openId.size(), reinterpret_cast<const uint8_t*>(openId.data()));
    hmac_sha256_digest(&context, length, digest);
#else
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(openId.data()), openId.size(), digest,
             &length) == nullptr)
        return {};
#endif
    static const char kDigits[] = "0123456789abcdef";
    std::string code;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x0a becomes "0a" and the 32 bytes of SHA-256 always give
        // 64 characters.
        code.push_back(kDigits[digest[i] >> 4]);
        code.push_back(kDigits[digest[i] & 0x0F]);
    }
    return code;
}

// Looks in memory, then in the file, and only then makes a new id, so later calls in a run return
// the same one even when the file cannot be written.
std::string SimHost::OpenId() {
    if (!_openId.empty()) return _openId;
    namespace fs = std::filesystem;
    fs::path file = fs::path(_settings.dataDir) / kOpenIdFileName;
    std::string stored;
    if (std::ifstream in(file); in) std::getline(in, stored);
    if (ValidOpenId(stored)) return _openId = stored;
    // A missing or empty file is the normal first run and stays silent; the warning is for a first
    // line that fails ValidOpenId.
    if (!stored.empty()) engine::log::Warn("sim host: {0} holds no open id; making a new one", file.string());
    _openId = NewOpenId();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::trunc);
    out << _openId << '\n';
    if (!out) engine::log::Warn("sim host: cannot write {0}; the open id lasts this run only", file.string());
    return _openId;
}

void SimHost::OpenPage(const std::string& url) {
    if (url.empty() || !HasDesktop()) {
        engine::log::Info("sim host: web page {0}", url);
        return;
    }
    std::string quoted = "'";
    // A single quote cannot be escaped inside a single-quoted shell string, so each one closes the
    // string, adds \' and reopens it: it's becomes 'it'\''s'.
    for (char c : url) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    engine::log::Info("sim host: opening {0}", url);
    // The trailing & puts xdg-open in the background, so the game does not wait for the browser.
    if (std::system(("xdg-open " + quoted + " >/dev/null 2>&1 &").c_str()) != 0)
        engine::log::Warn("sim host: xdg-open failed for {0}", url);
}

void SimHost::AppendAnalytics(const std::string& method, const std::string& text) {
    namespace fs = std::filesystem;
    nlohmann::ordered_json line;
    line["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    line["method"] = method;
    // The last argument turns exceptions off: bad JSON comes back as a discarded value. So {"a":1}
    // is stored as an object, while plain abc is stored as the string "abc".
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    line["data"] = parsed.is_discarded() ? nlohmann::ordered_json(text) : parsed;
    fs::path file = fs::path(_settings.dataDir) / kAnalyticsFileName;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Append mode keeps the records of earlier runs, and dump() without indentation puts each
    // record on a single line.
    std::ofstream out(file, std::ios::app);
    out << line.dump() << '\n';
    if (!out) engine::log::Warn("sim host: cannot append to {0}", file.string());
}
