// The web edition's files as the game server serves them: only files of the folder, compressed copies
// for clients that take them, revalidation by ETag.
#include "server/StaticFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own with plain files, compressed copies and things that must not
// be served. Load() then reads that folder, and the tests ask the result for paths without any
// HTTP server.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("static-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that broke off may have left under the same name.
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        Write(root / "index.html", "<html>page</html>");
        Write(root / "game.wasm", "plain wasm");
        // Not real compressed data. Each copy has a text of its own, so the body of an answer
        // tells which copy was chosen.
        Write(root / "game.wasm.gz", "gzip wasm");
        Write(root / "game.wasm.br", "brotli wasm");
        Write(root / "sub" / "a.json", "{}");
        // A compressed copy with no plain file beside it. It must be reachable neither as
        // orphan.js nor under its own name.
        Write(root / "orphan.js.gz", "no plain file");
        // Lies next to the folder, not in it, and can be reached from inside only through
        // link.txt.
        outside = root.string() + "-outside.txt";
        Write(outside, "secret");
        fs::create_symlink(outside, root / "link.txt");
    }
    void TearDown() override {
        fs::remove_all(root);
        // Removing the folder deletes the link but not its target, so the target goes separately.
        fs::remove(outside);
    }
    // The stream is a temporary. It closes at the end of the statement, so the text is on disk
    // before Load() reads it.
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    std::unique_ptr<server::StaticFiles> Load() {
        std::string error;
        auto files = server::StaticFiles::Load(root.string(), error);
        EXPECT_TRUE(files) << error;
        return files;
    }
    fs::path root;
    fs::path outside;
};

TEST_F(StaticFilesTest, AnswersOnlyFilesOfTheFolder) {
    auto files = Load();
    ASSERT_TRUE(files);
    struct Case {
        const char* path;
        unsigned status;
        const char* body;
    } cases[] = {
        {"/", 200, "<html>page</html>"},   {"/index.html?seed=1", 200, "<html>page</html>"},
        {"/sub/a.json", 200, "{}"},        {"/game.wasm", 200, "plain wasm"},
        {"/../outside.txt", 404, nullptr}, {"/sub/../index.html", 404, nullptr},
        {"/link.txt", 404, nullptr},  // a symbolic link out of the folder is not followed
        {"/orphan.js", 404, nullptr},      {"/orphan.js.gz", 404, nullptr},
        {"/game.wasm.br", 404, nullptr},   {"index.html", 404, nullptr},
        {"/missing", 404, nullptr},
    };
    // The query after "?" does not take part in the lookup, and a path without its leading slash
    // finds nothing.
    for (const Case& c : cases) {
        auto answer = files->Find(c.path, "", "");
        EXPECT_EQ(answer.status, c.status) << c.path;
        // Cases without a body check the status alone.
        if (c.body) {
            ASSERT_NE(answer.body, nullptr) << c.path;
            EXPECT_EQ(*answer.body, c.body) << c.path;
        }
    }
    EXPECT_EQ(files->Find("/game.wasm", "", "").type, "application/wasm");
}

TEST_F(StaticFilesTest, SendsTheCompressedCopyTheClientAccepts) {
    auto files = Load();
    ASSERT_TRUE(files);
    struct Case {
        const char* accept;
        const char* encoding;
        const char* body;
    } cases[] = {
        {"", "", "plain wasm"},
        {"gzip", "gzip", "gzip wasm"},
        {"gzip, deflate, br", "br", "brotli wasm"},
        {"br;q=0, gzip", "gzip", "gzip wasm"},
        {"identity", "", "plain wasm"},
        {"xbr, gzipx", "", "plain wasm"},
    };
    // Brotli wins when both are accepted, even when listed last. "br;q=0" refuses it, and names
    // count only as whole words, so "xbr" is not "br".
    for (const Case& c : cases) {
        auto answer = files->Find("/game.wasm", c.accept, "");
        EXPECT_EQ(answer.encoding, c.encoding) << c.accept;
        ASSERT_NE(answer.body, nullptr);
        EXPECT_EQ(*answer.body, c.body) << c.accept;
    }
}

TEST_F(StaticFilesTest, AKnownEtagIsAnsweredNotModified) {
    auto files = Load();
    ASSERT_TRUE(files);
    auto first = files->Find("/game.wasm", "br", "");
    ASSERT_EQ(first.status, 200u);
    // The ETag goes back exactly as it came, quotes included, and with the same accepted encoding.
    EXPECT_EQ(files->Find("/game.wasm", "br", first.etag).status, 304u);
    // The gzip copy has an ETag of its own: the brotli one does not validate it.
    EXPECT_EQ(files->Find("/game.wasm", "gzip", first.etag).status, 200u);
    EXPECT_EQ(files->Find("/game.wasm", "br", "\"other\"").status, 200u);
}

TEST_F(StaticFilesTest, AFolderWithoutAPageIsRefused) {
    fs::remove(root / "index.html");
    std::string error;
    EXPECT_FALSE(server::StaticFiles::Load(root.string(), error));
    // The message has to name the file that is missing.
    EXPECT_NE(error.find("index.html"), std::string::npos);
    EXPECT_FALSE(server::StaticFiles::Load((root / "nothing").string(), error));
}

}  // namespace
