#pragma once
// A private service for one benchmark run (scripts/pg-local.sh or scripts/redis-local.sh, started in a
// temporary folder of its own), stopped and its folder deleted however the run ends: at exit, and also
// on SIGINT, SIGTERM, SIGHUP and SIGABRT (an uncaught exception ends in abort), where destructors of
// statics never run. Only SIGKILL leaves it behind.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

class PrivateService {
public:
    /// Makes /tmp/PREFIX-XXXXXX and runs `SCRIPT start` on it.
    PrivateService(std::string script, const std::string& prefix) : _script(std::move(script)) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        _dir = pattern;
        Register(this);
        _started = Run("start");
    }
    ~PrivateService() { Stop(); }
    PrivateService(const PrivateService&) = delete;
    PrivateService& operator=(const PrivateService&) = delete;

    bool started() const { return _started; }
    const std::string& dir() const { return _dir; }

    /// Stops the service and deletes its folder; once.
    void Stop() {
        if (_dir.empty() || _stopped) return;
        _stopped = true;
        Run("stop");
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
        Unregister(this);
    }

private:
    static constexpr int kMost = 4;
    static std::array<PrivateService*, kMost>& All() {
        static std::array<PrivateService*, kMost> all{};
        return all;
    }

    // Runs the script with only async-signal-safe calls, so that a signal handler may use it too.
    bool Run(const char* command) const {
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDOUT_FILENO);
            execl(_script.c_str(), _script.c_str(), command, _dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    void RemoveFolder() const {
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/rm", "rm", "-rf", "--", _dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
    }

    static void OnSignal(int signal) {
        for (PrivateService*& service : All()) {
            if (service == nullptr || service->_stopped) continue;
            service->_stopped = true;
            service->Run("stop");
            service->RemoveFolder();
            service = nullptr;
        }
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    static void Register(PrivateService* service) {
        static const bool handlers = [] {
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) std::signal(signal, OnSignal);
            return true;
        }();
        (void)handlers;
        for (PrivateService*& slot : All()) {
            if (slot == nullptr) {
                slot = service;
                return;
            }
        }
    }
    static void Unregister(PrivateService* service) {
        for (PrivateService*& slot : All())
            if (slot == service) slot = nullptr;
    }

    std::string _script, _dir;
    bool _started = false;
    volatile bool _stopped = false;
};

}  // namespace benchsupport
