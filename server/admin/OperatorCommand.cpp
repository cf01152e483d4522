/*
 * Carries out the operator subcommands add, remove and list directly against the store. Arguments
 * and, for add, the password are checked first; only then is the store opened and the work done in
 * one transaction, with the audit entry beside the change it records. Listings go to `out`, while
 * prompts and messages go to `err`, so a listing can be piped on its own.
 */
#include "server/admin/OperatorCommand.h"

#include "server/admin/OperatorPassword.h"
#include "server/store/OpenStore.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace server::admin {

namespace {

// Gives nullopt only when nothing could be read; an empty line is an empty string. The trailing
// '\r' is dropped so that a password piped with CRLF line ends equals the same one typed.
std::optional<std::string> ReadLine(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// One line from the terminal without echo.
std::optional<std::string> Ask(const char* prompt, std::istream& in, std::FILE* err) {
    std::fputs(prompt, err);
    std::fflush(err);
    termios saved{};
    // tcgetattr fails when standard input is not a terminal, and the echo changes are then
    // skipped. The settings belong to STDIN_FILENO whatever `in` is, so hiding the input works
    // only if `in` reads standard input.
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt
        // do not become part of the answer.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<std::string> line = ReadLine(in);
    // Runs whether or not a line was read; otherwise the shell would be left without echo after
    // end of input.
    if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", err);
    return line;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Explicit ASCII ranges keep the answer independent of the locale. Tabs and line breaks are
// refused, which keeps a name within its own column in the tab-separated listing.
bool IsOperatorName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Returns 0 on success, 1 when the operator to remove does not exist, 2 for bad arguments or an
// unusable password, and 3 when the store or the hashing fails.
int RunOperatorCommand(const std::vector<std::string>& args, std::istream& in, bool interactive,
                       std::FILE* out, std::FILE* err) {
    const char* usage =
        "usage: honeycomb-server operator add NAME [--role viewer|reviewer] [--db FILE | --store ADDRESS]\n"
        "       honeycomb-server operator remove NAME [--db FILE | --store ADDRESS]\n"
        "       honeycomb-server operator list [--db FILE | --store ADDRESS]\n";
    if (args.empty()) {
        std::fputs(usage, err);
        return 2;
    }
    const std::string& verb = args[0];
    std::string name, role = "viewer", dbPath = "honeycomb-server.db", store = "sqlite";
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Both spellings are caught, "--password X" and "--password=X", and the command stops
        // before it reads or opens anything.
        if (arg == "--password" || arg.rfind("--password=", 0) == 0) {
            std::fputs(
                "honeycomb-server: a password is never taken on the command line (other users see it, "
                "shell histories keep it); type it when asked, or pipe it to standard input\n",
                err);
            return 2;
        }
        if (arg == "--role" || arg == "--db" || arg == "--store") {
            if (i + 1 >= args.size()) {
                std::fprintf(err, "honeycomb-server: %s needs a value\n", arg.c_str());
                return 2;
            }
            // Advancing i consumes the value, so the loop does not see it as an argument of its
            // own. When an option is repeated, the last value wins.
            const std::string& value = args[++i];
            if (arg == "--role") role = value;
            if (arg == "--db") dbPath = value;
            if (arg == "--store") store = value;
        } else if (name.empty() && arg.rfind("--", 0) != 0) {
            // Only the first bare word becomes the name; a second one falls through to the unknown
            // argument error.
            name = arg;
        } else {
            std::fprintf(err, "honeycomb-server: unknown argument %s\n%s", arg.c_str(), usage);
            return 2;
        }
    }
    if ((verb == "add" || verb == "remove") && !IsOperatorName(name)) {
        std::fputs("honeycomb-server: an operator's name is 1 to 32 letters, digits, '.', '_' or '-'\n", err);
        return 2;
    }
    if (verb != "add" && verb != "remove" && verb != "list") {
        std::fputs(usage, err);
        return 2;
    }
    if (role != "viewer" && role != "reviewer") {
        std::fputs("honeycomb-server: --role is viewer or reviewer\n", err);
        return 2;
    }
    std::string password;
    if (verb == "add") {
        // Piped input is a single line with no confirmation; the second prompt below is for
        // people, who cannot see what they typed.
        std::optional<std::string> first = interactive ? Ask("Password: ", in, err) : ReadLine(in);
        if (!first) {
            std::fputs("honeycomb-server: no password was given\n", err);
            return 2;
        }
        if (interactive) {
            std::optional<std::string> again = Ask("Password again: ", in, err);
            if (!again || *again != *first) {
                std::fputs("honeycomb-server: the two passwords differ\n", err);
                return 2;
            }
        }
        if (first->size() < kMinPasswordLength || first->size() > kMaxPasswordLength) {
            std::fprintf(err, "honeycomb-server: a password has %zu to %zu characters\n", kMinPasswordLength,
                         kMaxPasswordLength);
            return 2;
        }
        password = *first;
    }
    std::string error;
    if (!IsStoreAddress(store, error)) {
        std::fprintf(err, "honeycomb-server: %s\n", error.c_str());
        return 2;
    }
    auto opened = OpenStore(store, {dbPath, false, {}, {}}, error);
    // Opening can fail in two ways: no object, with the reason in `error`, or an object that
    // carries its own error. The message is taken from whichever applies.
    if (!opened || !opened->error().empty()) {
        std::fprintf(err, "honeycomb-server: cannot use the store: %s\n",
                     opened ? opened->error().c_str() : error.c_str());
        return 3;
    }
    auto connection = opened->Connect();
    if (!connection) {
        std::fprintf(err, "honeycomb-server: cannot use the store: %s\n", opened->error().c_str());
        return 3;
    }
    try {
        // Begin is inside the try so that its StoreError, too, ends in the rollback and exit code
        // 3.
        connection->Begin();
        int code = 0;
        const std::int64_t now = NowMs();
        if (verb == "add") {
            std::optional<std::string> hash = HashPassword(password);
            if (!hash) throw StoreError("the password could not be hashed");
            // Has to be read before SaveOperator, after which the name would be found in either
            // case and the audit entry would always say "changed".
            const bool existed = connection->LoadOperator(name).has_value();
            // Adding an existing name saves a new hash and this command's role. Running add for a
            // reviewer without --role therefore saves the default, viewer.
            connection->SaveOperator({name, role, *hash, now});
            // The actor "(command line)" cannot be confused with an operator, since IsOperatorName
            // refuses parentheses and spaces.
            connection->AppendAudit(
                {0, now, "(command line)", existed ? "operator changed" : "operator added", name, "", role});
            std::fprintf(err, "honeycomb-server: operator %s (%s) %s\n", name.c_str(), role.c_str(),
                         existed ? "changed" : "added");
        } else if (verb == "remove") {
            if (connection->RemoveOperator(name)) {
                connection->AppendAudit({0, now, "(command line)", "operator removed", name, "", ""});
                std::fprintf(err, "honeycomb-server: operator %s removed\n", name.c_str());
            } else {
                std::fprintf(err, "honeycomb-server: there is no operator %s\n", name.c_str());
                // Not an exception: the transaction, which has changed nothing, still commits, and
                // only the exit code reports the missing name.
                code = 1;
            }
        } else {
            for (const OperatorRow& row : connection->ListOperators())
                std::fprintf(out, "%s\t%s\n", row.name.c_str(), row.role.c_str());
        }
        // A failed commit is turned into a StoreError so that it shares the rollback, message and
        // exit code of other store failures.
        if (!connection->Commit()) throw StoreError("the change could not be committed");
        return code;
    } catch (const StoreError& failure) {
        connection->Rollback();
        std::fprintf(err, "honeycomb-server: the store failed: %s\n", failure.what());
        return 3;
    }
}

}  // namespace server::admin
