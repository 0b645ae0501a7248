/*
 * Serves a small web page from a temporary directory and checks both what is sent and what is held
 * back. SetUp() lays out the files before starting the server, with one file outside the page's
 * directory and a link to it inside. Get() fetches without decompressing, so the tests see
 * encodings and sizes as they travel; Call() is used for the API beside the page.
 */
#include <brotli/decode.h>
#include <unistd.h>

#include <fstream>

#include "tests/server/ServerFixture.h"

namespace test {
namespace {

class PageTest : public ServerTest {
  protected:
    // The directories come first, as opening a file for writing does not create them, and the
    // server starts once the files are in place.
    void SetUp() override {
        std::filesystem::create_directories(dir / "page" / "assets");
        Write("page/index.html", "<!doctype html><title>Sushi</title>" + std::string(2000, ' '));
        Write("page/sushi-counter.js", std::string(5000, 'x'));
        Write("page/assets/a.svg", "<svg/>");
        Write("secret.txt", "not for the page");
        // The link lies inside the page but leads out of it, so checking the path's text alone
        // would not catch it.
        std::filesystem::create_symlink(dir / "secret.txt", dir / "page" / "link.txt");
        server::ServiceOptions o = Defaults();
        o.webDir = (dir / "page").string();
        Start(o);
    }
    void Write(const std::string& rel, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text is on file
        // when the call returns.
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    httplib::Result Get(const std::string& path, const httplib::Headers& h = {}) {
        httplib::Client client("127.0.0.1", port);
        client.set_decompress(false);  // to see the bytes as sent
        return client.Get(path, h);
    }
};

TEST_F(PageTest, ThePageIsServedCompressedAsAskedAndRevalidatedFor304) {
    auto plain = Get("/");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(plain->body.rfind("<!doctype html>", 0), 0u);

    auto br = Get("/sushi-counter.js", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(br);
    EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(br->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_LT(br->body.size(), 100u);
    std::string out(5000, '\0');
    // Goes in as the room available and comes out as the number of bytes written. Output longer
    // than 5000 would not fit and would fail the call.
    size_t n = out.size();
    ASSERT_EQ(BrotliDecoderDecompress(br->body.size(), reinterpret_cast<const uint8_t*>(br->body.data()), &n,
                                      reinterpret_cast<uint8_t*>(out.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    EXPECT_EQ(out.substr(0, n), std::string(5000, 'x'));

    // A quality of 0 rules brotli out, though the server can produce it, and gzip is left.
    auto gz = Get("/sushi-counter.js", {{"Accept-Encoding", "gzip, br;q=0"}});
    ASSERT_TRUE(gz);
    EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
    // Each encoding has its own tag, so a copy cached in one is not taken for the other.
    EXPECT_NE(gz->get_header_value("ETag"), br->get_header_value("ETag"));

    // A second visit: the same tag, nothing to download.
    auto again = Get("/sushi-counter.js", {{"Accept-Encoding", "gzip, deflate, br"},
                                           {"If-None-Match", br->get_header_value("ETag")}});
    // The tag sent back is the brotli one, together with the same Accept-Encoding, so it matches
    // what would be sent again.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    auto nested = Get("/assets/a.svg");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->status, 200);
    EXPECT_EQ(nested->body, "<svg/>");
}

TEST_F(PageTest, OnlyThePagesOwnFilesAreServedAndTheApiStaysJson) {
    // Plain and encoded climbs, a climb from a subdirectory, the link, a missing file, and a name
    // that would become index.html if cut at its NUL.
    for (const std::string path : {"/../secret.txt", "/%2e%2e/secret.txt", "/link.txt",
                                   "/assets/../../secret.txt", "/nothing.html", "/index.html%00.txt"}) {
        auto r = Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_TRUE(r->status == 404 || r->status == 400) << path << " " << r->status;
        // Checked apart from the status, so an error reply may not carry the file's text either.
        EXPECT_EQ(r->body.find("not for the page"), std::string::npos) << path;
    }
    // An unknown path under /v1 gets the API's JSON error even with a page being served.
    EXPECT_EQ(Call("GET", "/v1/nothing").body["error"], "no such resource");
    EXPECT_EQ(Call("GET", "/v1/health").status, 200);
}

}  // namespace
}  // namespace test
