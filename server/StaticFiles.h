#pragma once
// The web edition's page and its files, served by the game server beside /api so that the page and the
// API share one origin. Every file is read into memory when the server starts, from one folder; a
// request can only name a file of that list (no path from a request reaches the file system). A file
// with a pre-compressed copy beside it (NAME.br, NAME.gz) is sent compressed to a client that accepts
// it. Every answer carries an ETag and "Cache-Control: no-cache", so a second visit costs a 304 per file.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct MHD_Connection;

namespace server {

class StaticFiles {
public:
    /// Files larger than this are left out of the list (and logged).
    static constexpr size_t kMaxFileBytes = 64u << 20;
    /// Files at most; the rest of a larger folder is left out.
    static constexpr size_t kMaxFiles = 1000;

    /// Reads the regular files under `root` (symbolic links are not followed). nullptr with `error`
    /// set when the folder cannot be read or holds no index.html.
    static std::unique_ptr<StaticFiles> Load(const std::string& root, std::string& error);

    struct Answer {
        unsigned status = 404;
        const std::string* body = nullptr;  // nullptr: empty body
        std::string type;
        std::string encoding;  // Content-Encoding, or empty
        std::string etag;
    };
    /// The answer to a GET of `path` ("/" is /index.html) from a client that sent these headers (empty
    /// when absent); status 404 for a path that names no file, 304 when `ifNoneMatch` holds its ETag.
    Answer Find(std::string_view path, std::string_view acceptEncoding, std::string_view ifNoneMatch) const;
    /// Queues Find's answer on `connection` (HEAD: without the body); the libmicrohttpd result.
    int Reply(MHD_Connection* connection, std::string_view path, bool head, const std::string& date) const;

    size_t count() const { return _files.size(); }

private:
    struct Variant {
        std::string body;
        std::string etag;
    };
    struct File {
        std::string type;
        Variant plain, gzip, brotli;  // empty etag: no such copy
    };
    std::map<std::string, File, std::less<>> _files;  // by URL path, "/index.html"
};

}  // namespace server
