/*
 * Sends the server broken, oversized and half-finished requests and checks that it refuses them
 * and carries on. Call() serves where the HTTP is sound and the content is not; Raw() and a bare
 * socket serve where the HTTP itself is malformed or cut short. Many of the tests end with an
 * ordinary request, to show that stored data is untouched or that the server still answers. The
 * last test needs no server and checks the Base64 functions directly.
 */
#include <poll.h>

#include "server/Crypto.h"
#include "server/Text.h"
#include "tests/server/ServerFixture.h"

namespace test {
namespace {

TEST_F(ServerTest, MalformedOrDeepJsonIsRefusedAndChangesNothing) {
    Start();
    const Player p = NewPlayer();
    // Balanced and valid as JSON, so it cannot be refused for its syntax. The object after it also
    // has the right key, which leaves its value as the reason.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::string deepObject =
        R"({"name":)" + std::string(100000, '[') + "1" + std::string(100000, ']') + "}";
    // The body with a NUL is given a length, since a plain literal would end at that byte.
    const std::string bodies[] = {"",
                                  "{",
                                  "null",
                                  "\"name\"",
                                  R"({"name": "x",})",
                                  R"({"name": "x"} trailing)",
                                  deep,
                                  deepObject,
                                  std::string("{\"name\":\"a\0b\"}", 15),
                                  "{\"name\":\"\xff\"}"};
    for (const std::string& body : bodies) {
        // Three endpoints get each body, so the rule does not hang on one handler. Messages are
        // cut to 40 characters because the longest body has over 200000.
        EXPECT_EQ(Call("PUT", "/v1/me", p.token, body).status, 400) << body.substr(0, 40);
        EXPECT_EQ(Call("POST", "/v1/scores", p.token, body).status, 400) << body.substr(0, 40);
        EXPECT_EQ(Call("PUT", "/v1/saves/SavedGame", p.token, body).status, 400) << body.substr(0, 40);
    }
    EXPECT_EQ(Call("GET", "/v1/me", p.token).body["name"], p.name);
    EXPECT_EQ(Call("GET", "/v1/saves/SavedGame", p.token).status, 404);
    // Depth inside strings is only text.
    EXPECT_EQ(Call("PUT", "/v1/me", p.token, Json{{"name", "[[[[[[[[[[[["}}).status, 200);
}

TEST_F(ServerTest, BodiesOverTheLimitAre413) {
    server::ServiceOptions o = Defaults();
    // 65536 bytes, while the replay below alone has 102400.
    o.maxBodyBytes = 64 * 1024;
    o.readTimeoutS = 1;  // the library answers a length it will not read once the read gives up
    Start(o);
    const Player p = NewPlayer();
    const std::string big = Json{{"replay", std::string(100 * 1024, 'x')}}.dump();
    EXPECT_EQ(Call("POST", "/v1/scores", p.token, big).status, 413);
    // This body has no name either, yet the answer is 413 and not 400: size is judged before
    // content.
    EXPECT_EQ(Call("PUT", "/v1/me", p.token, big).status, 413);
    // A length that says more than will ever come is refused before it is read.
    EXPECT_EQ(Raw("PUT /v1/me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.token +
                  "\r\nContent-Length: 99999999999\r\n\r\n{"),
              413);
    EXPECT_EQ(Call("GET", "/v1/me", p.token).body["name"], p.name);
}

TEST_F(ServerTest, ReplaysOverTheirOwnLimitAre413) {
    Start();
    const Player p = NewPlayer();
    // One byte over, the smallest replay that has to be refused.
    const std::string replay(server::kMaxReplayBytes + 1, 'x');
    EXPECT_EQ(Call("POST", "/v1/scores", p.token, Json{{"replay", replay}}).status, 413);
}

TEST_F(ServerTest, HostileSaveNamesNeverReachTheStore) {
    Start();
    const Player p = NewPlayer();
    // A valid save, so a refusal can come just from the name in the path.
    const Json body{{"base", 0}, {"data", "eA=="}};
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"quote", "/v1/saves/a'b"},
        {"SQL", "/v1/saves/x';DELETE%20FROM%20saves;--"},
        {"dot dot", "/v1/saves/.."},
        {"hidden", "/v1/saves/.profile"},
        {"encoded slash", "/v1/saves/..%2F..%2Fetc%2Fpasswd"},
        {"backslash", "/v1/saves/a%5Cb"},
        {"NUL", "/v1/saves/Saved%00Game"},
        {"not UTF-8", "/v1/saves/%C0%AF"},
        {"too long", "/v1/saves/" + std::string(65, 'a')},
    };
    for (const auto& c : cases) {
        const Reply put = Call("PUT", c.path, p.token, body);
        // Both codes will do, as either way the name was refused; what matters is that it is an
        // error with a JSON body.
        EXPECT_TRUE(put.status == 400 || put.status == 404) << c.what << " " << put.status;
        EXPECT_TRUE(put.body.contains("error")) << c.what;
        const Reply get = Call("GET", c.path, p.token);
        EXPECT_TRUE(get.status == 400 || get.status == 404) << c.what << " " << get.status;
    }
    // None was stored under another name either: the account's one free slot count is untouched.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Call("PUT", "/v1/saves/S" + std::to_string(i), p.token, body).status, 200);
}

TEST_F(ServerTest, RawGarbageGetsA4xxAndTheServerGoesOn) {
    Start();
    // In turn: no proper request line, an unknown HTTP version, control bytes in the path, a path
    // and then a header of 20000 letters, and a chunk size that is not hex. A status of 0 is
    // accepted beside a 4xx; a 5xx or a success fails.
    for (const std::string& request :
         {std::string("GARBAGE\r\n\r\n"), std::string("GET /v1/health HTTP/9.9\r\n\r\n"),
          std::string("GET /v1/\x01\x02 HTTP/1.1\r\n\r\n"),
          std::string("GET " + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n"),
          std::string("GET /v1/me HTTP/1.1\r\nAuthorization: Bearer ") + std::string(20000, 'a') + "\r\n\r\n",
          std::string("POST /v1/accounts HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")}) {
        const int status = Raw(request);
        EXPECT_TRUE(status == 0 || (status >= 400 && status < 500)) << status;
    }
    EXPECT_EQ(Call("GET", "/v1/health").status, 200);
}

TEST_F(ServerTest, ASlowClientIsDropped) {
    server::ServiceOptions o = Defaults();
    o.readTimeoutS = 1;
    Start(o);
    // A bare socket, because an HTTP client would send a complete request.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // MSG_NOSIGNAL below keeps a connection already closed by the server from killing the test
    // process with SIGPIPE.
    const std::string half = "GET /v1/health HTTP/1.1\r\nHost: x\r\n";  // and never the blank line
    ::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
    pollfd pf{fd, POLLIN, 0};
    // The wait is 30 seconds against a read timeout of one, so a slow machine does not fail. A
    // closed connection makes the socket readable as well as data does.
    ASSERT_EQ(::poll(&pf, 1, 30000), 1);  // the server closed it (or answered 4xx) long before
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero bytes mean that the server closed. Otherwise the reply starts with HTTP/1.1 and a
    // space, nine characters, so index 9 holds the first digit of the status; n > 9 makes sure it
    // was received.
    EXPECT_TRUE(n == 0 || (n > 9 && buf[9] == '4'));
    ::close(fd);
    EXPECT_EQ(Call("GET", "/v1/health").status, 200);
}

TEST(ServerText, Base64IsStrict) {
    // Lengths 0 to 3 go through each kind of padding: none, two signs, one, none. Empty input
    // decodes to an empty string, which is not a failure.
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                     std::string("\0\xff\x10", 3), std::string(1000, '\x7f')}) {
        EXPECT_EQ(server::Base64Decode(server::Base64Encode(bytes)), bytes);
    }
    // YQ== is the proper form of the letter a. YR== differs just in bits that decoding throws
    // away, so accepting it would give one value two spellings. The rest have wrong padding or
    // length, white space, or the URL alphabet's - and _.
    for (const char* bad :
         {"a", "ab=", "a===", "ab=c", "YQ==YQ==", "YR==", "YWI=\n", " YQ==", "Y Q==", "YQ-_"})
        EXPECT_FALSE(server::Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace test
