/*
 * Runs the HTTP client against a real local server and checks what is sent, what comes back and
 * when callbacks run. The client works in the background and keeps finished exchanges until the
 * test thread delivers them, through `World::DeliverPosted` or, without a world, `Poll`. Most
 * tests therefore start requests and then loop in `WaitFor`, either delivering or watching
 * `ReadyCount`. A gate in the fixture holds one answer back, which makes the order of finishing,
 * time-outs, cancelling and destruction repeatable. The last tests follow a picture through
 * decoding, an optional filter and the upload.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/EncodedTexture.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "support/TestFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/GraphicsDevice.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "engine/time/DateTime.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// A real HTTP server on 127.0.0.1 and a free port, answering on its own threads. "/gated" holds its
// answer until the test opens the gate (or the fixture does, at the end).
class HttpClientTest : public ::testing::Test {
protected:
    // A copy of one request, because the server's own object is not ours to keep after the handler
    // returns.
    struct Received {
        std::string method, path, body;
        std::multimap<std::string, std::string> headers;  // names lower-cased
    };

    // The routes are registered before the server starts to listen. Handlers run on server
    // threads, so those that change fixture state take a lock.
    void SetUp() override {
        _server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("ok", "text/plain");
        });
        _server.Get("/headers", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Date", "Tue, 22 Dec 2026 08:05:09 GMT");
            res.set_header("X-Empty", "");
            res.set_content("{}", "application/json");
        });
        _server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/headers");
            // Marks the intermediate answer, so a test can tell whether its headers leak into the
            // final one.
            res.set_header("X-Before-Redirect", "1");
        });
        _server.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fast", "text/plain");
        });
        _server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server broke", "text/plain");
        });
        _server.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(_gateMutex);
            // The predicate covers both a gate that is already open and spurious wake-ups. The
            // limit keeps a gate that is never opened from blocking a server thread for good.
            _gateCv.wait_for(lock, std::chrono::seconds(10), [this] { return _gateOpen; });
            res.set_content("gated", "text/plain");
        });
        _server.Get("/picture.png", [this](const httplib::Request&, httplib::Response& res) {
            // Read without a lock: a test has to fill `_picture` before it sends the request.
            res.set_content(_picture, "image/png");
        });
        _server.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>not a picture</html>", "text/html");
        });
        // Binding happens here and not on the thread, so the port is known and `Url` is valid as
        // soon as SetUp ends.
        _port = _server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(_port, 0);
        // The listening call blocks until stop(), hence a thread of its own.
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // A stop() that comes before the listening loop has started is lost and the join never returns.
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override {
        // Comes first: a handler still waiting at the gate would otherwise hold up the shutdown
        // for as long as ten seconds. stop() then ends the listening loop, which lets the join
        // return.
        OpenGate();
        _server.stop();
        _thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

    void OpenGate() {
        // The flag changes under the mutex; otherwise a handler that had just checked it but was
        // not yet asleep could miss the notification. The gate stays open afterwards, so opening
        // it twice does no harm.
        std::lock_guard lock(_gateMutex);
        _gateOpen = true;
        _gateCv.notify_all();
    }

    void Record(const httplib::Request& req) {
        Received r{req.method, req.path, req.body, {}};
        for (auto& [name, value] : req.headers) {
            std::string lower = name;
            // The cast is needed because tolower is undefined for negative values, which a plain
            // char may hold.
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            r.headers.emplace(lower, value);
        }
        // Locked just for the push; the copy is built beforehand.
        std::lock_guard lock(_receivedMutex);
        _received.push_back(std::move(r));
    }
    std::vector<Received> TakeReceived() {
        std::lock_guard lock(_receivedMutex);
        // Moving the list out leaves it empty, so the next call returns only requests that came
        // later.
        return std::move(_received);
    }

    // Calls `step` every few milliseconds until it returns true; false after `seconds`.
    template <class Step>
    static bool WaitFor(Step step, double seconds = 5) {
        // A steady clock, so a change of the system time cannot cut the wait short. `step` runs at
        // least once, and the deadline is looked at only after it has returned false.
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!step()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string _picture;

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _gateMutex;
    std::condition_variable _gateCv;
    // Guarded by `_gateMutex`.
    bool _gateOpen = false;
    std::mutex _receivedMutex;
    // Guarded by `_receivedMutex`; server threads append while the test thread takes.
    std::vector<Received> _received;
};

}  // namespace

TEST_F(HttpClientTest, PostSendsTheBodyAndTheOneHeaderExactly) {
    std::string binary = "中文 \"quoted\" ";
    // The explicit length keeps the leading NUL, so a body passed on as a C string would arrive
    // cut off.
    binary += std::string("\0\x01\xff", 3);
    binary += std::string(1100000, 'x');  // large enough for curl's own "Expect: 100-continue"
    struct Case {
        std::string headerName, headerValue, body;
        std::set<std::string> sentHeaders;  // besides what HTTP itself needs
    } cases[] = {
        {"Content-Type",
         "application/json;charset=utf-8",
         R"({"action":"login","playerid":0,"version":105,"channel":"default"})",
         {"content-type"}},
        {"X-Token", "abc 123", binary, {"x-token"}},
        {"Content-Type", "application/json;charset=utf-8", "", {"content-type"}},
        {"", "", "no header", {}},
    };
    // While a world exists, its `DeliverPosted` runs the callbacks on the calling thread, so the
    // locals they capture need no lock.
    World world;
    HttpClient client;
    for (const Case& c : cases) {
        HttpResponse answer;
        bool done = false;
        client.Post(Url("/echo"), c.body, c.headerName, c.headerValue, [&](const HttpResponse& r) {
            answer = r;
            done = true;
        });
        // Delivers on each pass, since `done` can become true only inside a delivery.
        ASSERT_TRUE(WaitFor([&] {
            world.DeliverPosted();
            return done;
        })) << c.headerName;
        EXPECT_TRUE(answer.ok) << answer.error;
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "ok");
        EXPECT_EQ(answer.error, "");

        std::vector<Received> got = TakeReceived();
        // Exactly one request: a silent repeat would show here.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].method, "POST");
        EXPECT_EQ(got[0].body, c.body);
        std::set<std::string> names;
        // Skips what HTTP needs and the "remote_" and "local_" entries that httplib adds on the
        // server side. Whatever is left counts as sent by the client, so a stray "expect", or
        // curl's default content type in the case without a header, fails the comparison.
        for (auto& [name, value] : got[0].headers)
            if (name != "host" && name != "accept" && name != "content-length" &&
                name.rfind("remote_", 0) != 0 && name.rfind("local_", 0) != 0)
                names.insert(name);
        EXPECT_EQ(names, c.sentHeaders) << c.headerName;
        if (!c.headerName.empty()) {
            std::string lower = c.headerName;
            for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            auto it = got[0].headers.find(lower);
            // Asserted before the iterator is dereferenced below.
            ASSERT_NE(it, got[0].headers.end());
            EXPECT_EQ(it->second, c.headerValue);
        }
        auto length = got[0].headers.find("content-length");
        ASSERT_NE(length, got[0].headers.end());
        // The length counts bytes, not characters, and is expected even for the empty body, as
        // "0".
        EXPECT_EQ(length->second, std::to_string(c.body.size()));
    }
}

TEST_F(HttpClientTest, GetReturnsTheFinalAnswersHeaders) {
    World world;
    HttpClient client;
    std::map<std::string, HttpResponse> answers;
    // Both requests are in flight together and may finish in either order, so answers are filed by
    // path. `path` is captured by value because the loop variable is gone by the time of delivery.
    for (const char* path : {"/headers", "/redirect"})
        client.Get(Url(path), [&answers, path](const HttpResponse& r) { answers[path] = r; });
    ASSERT_TRUE(WaitFor([&] {
        world.DeliverPosted();
        return answers.size() == 2;
    }));
    // The redirect is followed, so both paths must give the same final answer.
    for (auto& [path, r] : answers) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "{}");
        EXPECT_EQ(r.Header("DATE"), "Tue, 22 Dec 2026 08:05:09 GMT");
        // Header lookup ignores case.
        EXPECT_EQ(r.Header("date"), r.Header("Date"));
        EXPECT_EQ(r.Header("X-Empty"), "");  // present, without a value
        // An absent header gives nullopt, unlike one that is present but empty.
        EXPECT_EQ(r.Header("Missing"), std::nullopt);
        EXPECT_EQ(r.Header("X-Before-Redirect"), std::nullopt);  // headers of the redirect answer are gone
        DateTime date;
        // The date is read as UTC, so the comparison does not depend on the machine's time zone.
        ASSERT_TRUE(DateTime::TryParse(*r.Header("Date"), date, DateTimeStyles::AdjustToUniversal));
        EXPECT_EQ(date, DateTime(2026, 12, 22, 8, 5, 9, 0, DateTimeKind::Utc));
    }
}

TEST_F(HttpClientTest, FailuresEndWithAnErrorText) {
    struct Case {
        std::string url, headerName;
        // 0 when no HTTP answer was received.
        long status;
        std::string error;  // exact when it is ours; otherwise only non-empty
        std::string body;
    } cases[] = {
        {Url("/broken"), "", 500, "HTTP 500", "server broke"},
        {Url("/nowhere"), "", 404, "HTTP 404", ""},
        {"http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/", "", 0, "", ""},
        {"ftp://127.0.0.1/file", "", 0, "", ""},
        {"not a url", "", 0, "", ""},
        {Url("/echo"), "X-Evil\r\nInjected", 0, "invalid request header \"X-Evil\r\nInjected\"", ""},
    };
    World world;
    HttpClient client;
    // An answer with an error status keeps its number and its body, as "/broken" shows. A line
    // break in a header name would start a second header line, so such a request ends with an
    // error text of the client's own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpResponse answer;
        bool done = false;
        auto record = [&](const HttpResponse& r) {
            answer = r;
            done = true;
        };
        // An empty header name selects GET; a row that names a header goes out as POST.
        if (c.headerName.empty())
            client.Get(c.url, record);
        else
            client.Post(c.url, "{}", c.headerName, "v", record);
        ASSERT_TRUE(WaitFor([&] {
            world.DeliverPosted();
            return done;
        }));
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.status, c.status);
        // Checked for each row, because the exact text is compared only where the table gives one.
        EXPECT_FALSE(answer.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(answer.error, c.error);
        }
        EXPECT_EQ(answer.body, c.body);
    }
    // "/echo" is the route that records, so an empty list shows that the POST did not reach it.
    EXPECT_TRUE(TakeReceived().empty());  // the request with a broken header was never sent
}

TEST_F(HttpClientTest, SilentServerEndsAsFailureAtTheTimeOut) {
    World world;
    HttpClient client;
    HttpResponse answer;
    bool done = false;
    auto started = Clock::now();
    // The gate stays shut during this test, and TearDown releases the waiting handler.
    client.Get(
        Url("/gated"),
        [&](const HttpResponse& r) {
            answer = r;
            done = true;
        },
        0.3);
    ASSERT_TRUE(WaitFor([&] {
        world.DeliverPosted();
        return done;
    }));
    double waited = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_FALSE(answer.ok);
    // No status line arrived, so the status stays 0 and only the error text tells what happened.
    EXPECT_EQ(answer.status, 0);
    EXPECT_NE(answer.error.find("timed out"), std::string::npos) << answer.error;
    // The lower bound shows that the client really waited; it lies a little under 0.3 to allow for
    // timer inaccuracy.
    EXPECT_GE(waited, 0.25);
    EXPECT_LT(waited, 3.0);  // the server would have held its answer for 10 s
}

TEST_F(HttpClientTest, CompletionsRunOnlyOnDeliveryInFinishingOrder) {
    World world;
    HttpClient client;
    std::vector<std::string> order;
    std::set<std::thread::id> threads;
    auto note = [&](const HttpResponse& r) {
        order.push_back(r.body);
        threads.insert(std::this_thread::get_id());
    };
    // Started first but finishes last, so order of starting and order of finishing differ.
    client.Get(Url("/gated"), note);
    client.Get(Url("/fast"), note);
    // Waits without delivering until "/fast" has finished. Opening the gate earlier would let the
    // two answers race and make the order a matter of chance.
    ASSERT_TRUE(WaitFor([&] { return client.ReadyCount() == 1; }));
    OpenGate();
    ASSERT_TRUE(WaitFor([&] { return client.ReadyCount() == 2; }));
    EXPECT_TRUE(order.empty()) << "no callback runs before the delivery phase";
    // Finished exchanges still count as pending until their callbacks have run.
    EXPECT_EQ(client.pendingCount(), 2u);

    world.DeliverPosted();
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "gated"}));
    // A set with this one id proves that no callback ran on another thread.
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(HttpClientTest, WithoutAWorldPollDelivers) {
    HttpClient client;
    std::string body;
    client.Get(Url("/fast"), [&](const HttpResponse& r) { body = r.body; });
    ASSERT_TRUE(WaitFor([&] { return client.ReadyCount() == 1; }));
    // The exchange is finished, yet nothing has called back, since neither a world nor `Poll` has
    // delivered it.
    EXPECT_EQ(body, "");
    client.Poll();
    EXPECT_EQ(body, "fast");
}

TEST_F(HttpClientTest, CancelledExchangeNeverCallsBack) {
    World world;
    HttpClient client;
    std::vector<std::string> calls;
    // Notes the error text when there is no body, so a callback made for an aborted exchange would
    // show up in the list too.
    auto note = [&](const HttpResponse& r) { calls.push_back(r.body.empty() ? r.error : r.body); };
    HttpClient::RequestId slow = client.Get(Url("/gated"), note);
    HttpClient::RequestId finished = client.Get(Url("/fast"), note);
    // One ready exchange means "/fast" is finished while "/gated" still waits, which gives the two
    // states that the cancels below need.
    ASSERT_TRUE(WaitFor([&] { return client.ReadyCount() == 1; }));
    client.Cancel(slow);      // still running: aborted
    client.Cancel(finished);  // finished, not yet delivered: dropped
    client.Cancel(12345);     // unknown: ignored
    OpenGate();
    // A further request shows that the client still works after the cancels, and gives the loop
    // below something to wait for.
    client.Get(Url("/fast"), note);
    ASSERT_TRUE(WaitFor([&] {
        world.DeliverPosted();
        return !calls.empty();
    }));
    // A second delivery, so that a late callback from a cancelled exchange would still be caught.
    world.DeliverPosted();
    EXPECT_EQ(calls, (std::vector<std::string>{"fast"}));
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsEverythingInFlight) {
    World world;
    int calls = 0;
    {
        HttpClient client;
        client.Get(Url("/gated"), [&](const HttpResponse&) { ++calls; });
        client.Post(Url("/echo"), "x", "Content-Type", "text/plain", [&](const HttpResponse&) { ++calls; });
        // The ready one must be the POST, since the gate is still shut.
        ASSERT_TRUE(WaitFor([&] { return client.ReadyCount() == 1; }));
    }  // one exchange still waiting for its answer, one finished but not delivered
    // The world outlives the client, so anything already posted for it must come to nothing. The
    // gate then opens, and the held answer has no one left to go to.
    world.DeliverPosted();
    OpenGate();
    world.DeliverPosted();
    EXPECT_EQ(calls, 0);

    // A callback may destroy the client; the other finished exchanges are then dropped.
    auto owned = std::make_unique<HttpClient>();
    for (int i = 0; i < 3; ++i)
        owned->Get(Url("/fast"), [&](const HttpResponse&) {
            // Counts before the reset, because destroying the client may also destroy the lambda
            // that is running.
            ++calls;
            owned.reset();
        });
    // All three are finished before the first delivery, so two are left to drop. Nothing is
    // delivered inside this loop, so `owned` is still set whenever the step uses it.
    ASSERT_TRUE(WaitFor([&] { return owned->ReadyCount() == 3; }));
    world.DeliverPosted();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owned, nullptr);
    // A second delivery must not bring back the dropped ones.
    world.DeliverPosted();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, DownloadPictureDecodesIntoATexture) {
    // Makes a real PNG without a stored sample: a 4 by 3 picture cleared to red is saved, read
    // back as bytes and handed to the server. The file can go before the request is sent.
    auto device = GraphicsDevice::CreateHeadless(4, 3);
    ASSERT_TRUE(device);
    device->Clear(Color{1, 0, 0, 1});
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("honeycomb-picture-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(device->SavePng(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    _picture = bytes.str();
    std::filesystem::remove(file);

    World world;
    HttpClient client;
    std::map<std::string, std::pair<std::shared_ptr<Texture>, HttpResponse>> results;
    // Three outcomes: a picture, an answer that succeeds but holds no picture, and an HTTP error.
    for (const char* path : {"/picture.png", "/page.html", "/nowhere.png"})
        client.DownloadPicture(Url(path),
                               [&results, path](std::shared_ptr<Texture> t, const HttpResponse& r) {
                                   results[path] = {std::move(t), r};
                               });
    // Waits for one entry per path; failed downloads must call back as well.
    ASSERT_TRUE(WaitFor([&] {
        world.DeliverPosted();
        return results.size() == 3;
    }));

    auto& [picture, ok] = results["/picture.png"];
    ASSERT_TRUE(picture) << ok.error;
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(picture->width(), 4);
    EXPECT_EQ(picture->height(), 3);
    std::vector<uint8_t> pixels = device->ReadTexturePixels(*picture);
    // Four bytes per pixel: 4 × 3 × 4 = 48. The size is asserted before the first four are read.
    ASSERT_EQ(pixels.size(), 4u * 3u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));

    auto& [none, page] = results["/page.html"];
    EXPECT_FALSE(none);
    // The download itself succeeded, but `ok` also requires that the content decodes.
    EXPECT_FALSE(page.ok);
    // Finding the text at position 0 makes this a prefix check, which leaves the rest of the
    // message free.
    EXPECT_EQ(page.error.rfind("cannot decode picture", 0), 0u) << page.error;

    auto& [missing, notFound] = results["/nowhere.png"];
    EXPECT_FALSE(missing);
    // The HTTP error is reported as it is, not replaced by a decoding error.
    EXPECT_EQ(notFound.error, "HTTP 404");
}

TEST_F(HttpClientTest, APictureFilterRunsOffTheMainThreadBeforeTheUpload) {
    auto device = GraphicsDevice::CreateHeadless(4, 3);
    ASSERT_TRUE(device);
    device->Clear(Color{0, 1, 0, 1});
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("honeycomb-filter-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(device->SavePng(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    _picture = bytes.str();
    std::filesystem::remove(file);

    World world;
    HttpClient client;
    const std::thread::id main = std::this_thread::get_id();
    // Atomic because the filter writes it on another thread while this one is running.
    std::atomic<bool> offMain{false};
    std::shared_ptr<Texture> result;
    bool done = false;
    // The callback runs on delivery like the others, while the filter gets the decoded pixels
    // earlier, in the background. It must not use anything bound to the main thread, and what it
    // captures by reference has to live until it has run.
    client.DownloadPicture(
        Url("/picture.png"),
        [&](std::shared_ptr<Texture> t, const HttpResponse&) {
            result = std::move(t);
            done = true;
        },
        HttpClient::kDefaultTimeoutSeconds,
        [&](DecodedPicture& picture) {
            offMain = std::this_thread::get_id() != main;
            // Keeps the first row only.
            picture.height = 1;
            // The buffer has to match the new size, 4 × 1 × 4 = 16 bytes, so height and pixels
            // change together.
            picture.rgba.resize(size_t(picture.width) * 4);
        });
    ASSERT_TRUE(WaitFor([&] {
        world.DeliverPosted();
        return done;
    }));
    ASSERT_TRUE(result);
    EXPECT_TRUE(offMain);
    EXPECT_EQ(result->width(), 4);
    // A height of 1 instead of 3 shows that the texture was made from the filtered pixels, not
    // from the picture as downloaded.
    EXPECT_EQ(result->height(), 1);
    std::vector<uint8_t> pixels = device->ReadTexturePixels(*result);
    ASSERT_EQ(pixels.size(), 4u * 1u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
}
