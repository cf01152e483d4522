/*
 * Serves a folder of web files from memory. Load reads the folder once, pairs each file with its
 * .br and .gz copies under one request path and gives every copy its own ETag. Find then picks the
 * copy that suits the request's headers and decides between a full answer, a 304 and a miss, and
 * Reply turns that into a libmicrohttpd response. Responses point into the loaded bytes instead of
 * copying them, so the StaticFiles object must stay unchanged and outlive the responses it has
 * queued.
 */
#include "server/StaticFiles.h"

#include <microhttpd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace server {

namespace {

// Compares the end of the name, case included, so "A.PNG" falls through to the general binary
// type.
std::string TypeOf(std::string_view name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html;charset=utf-8"}, {".js", "text/javascript;charset=utf-8"},
        {".wasm", "application/wasm"},        {".data", "application/octet-stream"},
        {".json", "application/json"},        {".png", "image/png"},
        {".css", "text/css;charset=utf-8"},   {".ico", "image/x-icon"},
    };
    for (const auto& [suffix, type] : kTypes) {
        const std::string_view s(suffix);
        if (name.size() >= s.size() && name.substr(name.size() - s.size()) == s) return type;
    }
    return "application/octet-stream";
}

// A strong validator from the bytes: their length and a 64-bit FNV-1a hash.
std::string EtagOf(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[48];
    // The quotes are part of the tag, as HTTP wants them. The result is never empty, even for an
    // empty file, so Load and Find can use an empty etag to mean that a copy does not exist. At
    // most 35 characters are written, which fits the buffer.
    std::snprintf(text, sizeof text, "\"%zx-%016llx\"", bytes.size(), static_cast<unsigned long long>(hash));
    return text;
}

// Whether an Accept-Encoding header lists `coding` (without q=0).
bool Accepts(std::string_view header, std::string_view coding) {
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(',', at);
        if (end == std::string_view::npos) end = header.size();
        std::string_view item = header.substr(at, end - at);
        at = end + 1;
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        const size_t semicolon = item.find(';');
        std::string_view name = item.substr(0, semicolon);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Names must match exactly: "*" or "GZIP" does not select gzip. The first entry with the
        // right name decides.
        if (name != coding) continue;
        if (semicolon != std::string_view::npos) {
            std::string_view params = item.substr(semicolon + 1);
            // When nothing but blanks follows the semicolon, find_first_not_of gives npos, and min
            // turns that into removing all of them.
            params.remove_prefix(std::min(params.find_first_not_of(' '), params.size()));
            // Tells a zero weight from a small one. "q=0" and "q=0.000" hold nothing but the
            // characters q, =, 0 and the point, so the coding is refused; "q=0.5" has a 5 and is
            // accepted.
            if (params.rfind("q=0", 0) == 0 && params.find_first_not_of("q=0.", 0) == std::string_view::npos)
                return false;
        }
        return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<StaticFiles> StaticFiles::Load(const std::string& root, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolves links in the root itself, so the relative paths below are taken from the real
    // folder.
    const fs::path base = fs::canonical(root, ec);
    if (ec || !fs::is_directory(base, ec)) {
        error = "cannot read the web folder " + root;
        return nullptr;
    }
    auto files = std::make_unique<StaticFiles>();
    size_t seen = 0;
    for (auto it = fs::recursive_directory_iterator(base, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_regular_file follows links, so a link to a file would pass the first test; the second
        // one leaves it out. Linked folders are not entered either, as the iterator's default
        // options do not follow them.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        // Compressed copies and files skipped for their size count too. The directory order is
        // unspecified, so which files are left out beyond the limit is not predictable.
        if (++seen > kMaxFiles) {
            std::fprintf(stderr, "honeycomb-server: %s holds more than %zu files; the rest are not served\n",
                         root.c_str(), kMaxFiles);
            break;
        }
        const auto size = it->file_size(ec);
        if (ec || size > kMaxFileBytes) {
            std::fprintf(stderr, "honeycomb-server: %s is not served (unreadable or too large)\n",
                         it->path().c_str());
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Builds the key in the form of a request path, with a leading slash and forward slashes,
        // such as "/js/app.js".
        std::string rel = "/" + fs::relative(it->path(), base, ec).generic_string();
        Variant variant{bytes.str(), {}};
        variant.etag = EtagOf(variant.body);
        // Cuts the suffix off `rel` when it is there and leaves `rel` alone otherwise, so a
        // successful call also produces the key of the plain file: "/app.js.br" becomes "/app.js".
        auto strip = [&rel](std::string_view suffix) {
            if (rel.size() <= suffix.size() ||
                rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) != 0)
                return false;
            rel.resize(rel.size() - suffix.size());
            return true;
        };
        if (strip(".br")) {
            // The plain file may come later in the walk. operator[] creates the entry for
            // whichever copy is met first, and the others join it.
            files->_files[rel].brotli = std::move(variant);
        } else if (strip(".gz")) {
            files->_files[rel].gzip = std::move(variant);
        } else {
            File& file = files->_files[rel];
            // Set from the plain name alone; the compressed copies share this type, and their
            // coding is announced separately.
            file.type = TypeOf(rel);
            file.plain = std::move(variant);
        }
    }
    // A compressed copy without its plain file is not served.
    std::erase_if(files->_files, [](const auto& entry) { return entry.second.plain.etag.empty(); });
    // Find maps "/" to this entry. The check follows the clean-up above, so an index.html.br by
    // itself does not satisfy it.
    if (!files->_files.count("/index.html")) {
        error = "the web folder " + root + " holds no index.html";
        return nullptr;
    }
    return files;
}

StaticFiles::Answer StaticFiles::Find(std::string_view path, std::string_view acceptEncoding,
                                      std::string_view ifNoneMatch) const {
    Answer answer;
    // The query goes first, so that "/?x=1" becomes "/" and then "/index.html".
    if (const size_t query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
    if (path == "/") path = "/index.html";
    // The path is just a key in the map filled by Load; it is never opened on disk. Files added
    // after the start are therefore not found.
    auto it = _files.find(path);
    if (it == _files.end()) return answer;
    const File& file = it->second;
    const Variant* chosen = &file.plain;
    // Brotli wins whenever the client accepts it, whatever weights the header gives to the two
    // codings.
    if (!file.brotli.etag.empty() && Accepts(acceptEncoding, "br")) {
        chosen = &file.brotli;
        answer.encoding = "br";
    } else if (!file.gzip.etag.empty() && Accepts(acceptEncoding, "gzip")) {
        chosen = &file.gzip;
        answer.encoding = "gzip";
    }
    answer.type = file.type;
    answer.etag = chosen->etag;
    // Searching for the tag inside the header covers lists and weak W/ forms as well. The quotes
    // keep one tag from matching the tail of a longer one. A tag from another coding of the same
    // file does not match, so the full body is sent.
    if (!ifNoneMatch.empty() && ifNoneMatch.find(chosen->etag) != std::string_view::npos) {
        answer.status = 304;
        return answer;
    }
    answer.status = 200;
    // Points into _files, with no copy made.
    answer.body = &chosen->body;
    return answer;
}

int StaticFiles::Reply(MHD_Connection* connection, std::string_view path, bool head,
                       const std::string& date) const {
    auto header = [connection](const char* name) {
        const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
        return std::string_view(value ? value : "");
    };
    const Answer answer =
        Find(path, header(MHD_HTTP_HEADER_ACCEPT_ENCODING), header(MHD_HTTP_HEADER_IF_NONE_MATCH));
    // The files stay in memory for the server's life: the response points at them.
    const std::string* body = answer.status == 200 && !head ? answer.body : nullptr;
    // MHD_RESPMEM_PERSISTENT makes the library neither copy nor free the buffer, so the const_cast
    // does not lead to a write. HEAD, 304 and 404 get an empty body.
    MHD_Response* response = body ? MHD_create_response_from_buffer(
                                        body->size(), const_cast<char*>(body->data()), MHD_RESPMEM_PERSISTENT)
                                  : MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response == nullptr) return MHD_NO;
    if (answer.status != 404) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.type.c_str());
        MHD_add_response_header(response, MHD_HTTP_HEADER_ETAG, answer.etag.c_str());
        // "no-cache" lets the browser keep the file but makes it ask again before each use, which
        // is what leads to the 304 answers.
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
        // Tells caches that the body depends on this header, so a brotli copy is not handed to a
        // client that cannot read it.
        MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, "Accept-Encoding");
        if (!answer.encoding.empty())
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_ENCODING, answer.encoding.c_str());
    } else {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_DATE, date.c_str());
    const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
    // Gives up this function's reference. A queued response holds its own until it is sent, and
    // one that failed to queue is freed here.
    MHD_destroy_response(response);
    return queued;
}

}  // namespace server
