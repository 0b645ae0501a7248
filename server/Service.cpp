/*
 * Answers the HTTP API for accounts, saved games, scores and boards from a Store, and serves the
 * web page's files beside it. Bind loads those files, sets up the HTTP server, registers Routes
 * and opens the port; Run then serves until Stop. A call under /v1/, health aside, first pays its
 * address's limiter; handlers that need an account go on through Authorize, which turns the bearer
 * token into a Caller and charges that account too. A helper that returns false has already
 * written the answer, so its caller must return at once. Handlers run on several threads and share
 * the store, limiters and verifier.
 */
#include "server/Service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/CloudStore.h"
#include "server/Crypto.h"
#include "server/Text.h"

namespace server {

namespace {

using httplib::Request;
using httplib::Response;
using Json = nlohmann::json;

constexpr size_t kTokenBytes = 32;    // 256 bits, sent as 64 hex digits
constexpr size_t kAccountBytes = 8;   // the public id, 16 hex digits
constexpr int kCreateAttempts = 4;    // ids drawn again if one is taken
constexpr int64_t kMaxBoardLimit = 100;
constexpr int64_t kDefaultTopLimit = 50;
constexpr int64_t kDefaultAroundLimit = 11;
// Caps how many entries a request may ask the store to skip.
constexpr int64_t kMaxOffset = 1000000000;
constexpr int kBusyRetryS = 2;
// A request to the kernel, which may cap it at its own limit.
constexpr int kListenBacklog = 1024;

// By default dump throws on text that is not UTF-8; replacing the bad bytes keeps such a string
// from turning the answer into an exception.
void Reply(Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void Fail(Response& res, int status, const std::string& message) {
    Reply(res, status, Json{{"error", message}});
}

void Unavailable(Response& res, const std::string& message, int retryS = 1) {
    res.set_header("Retry-After", std::to_string(retryS));
    Fail(res, 503, message);
}

Json EntryJson(const BoardEntry& e) {
    return Json{{"rank", e.rank}, {"account", e.account}, {"name", e.name}, {"value", e.value}, {"at", e.at}};
}

// Checks the form before anything is hashed or looked up. Upper-case digits are refused because
// the digest is taken over the text itself, where "AB" and "ab" differ.
bool HexToken(std::string_view t) {
    if (t.size() != kTokenBytes * 2) return false;
    for (const char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string GuestName() {
    const std::string r = RandomBytes(2);
    // Bytes 0x12 0x34 give 4660, so "Guest 5660"; the range is 1000 to 9999. Names may repeat, as
    // the id tells accounts apart. If no random bytes come, n is 0 and the name is "Guest 1000".
    const unsigned n = r.size() == 2 ? (static_cast<unsigned char>(r[0]) << 8 | static_cast<unsigned char>(r[1])) : 0;
    return "Guest " + std::to_string(1000 + n % 9000);
}

}  // namespace

// Filled by Authorize, and to be used only after that returned true.
struct Service::Caller {
    Account account;
};

// The limiters read `_options` because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so `_options` must be declared before them.
Service::Service(ServiceOptions options, std::unique_ptr<Store> store)
    : _options(std::move(options)),
      _store(std::move(store)),
      _byAddress(_options.addressRate, _options.addressBurst),
      _byAccount(_options.accountRate, _options.accountBurst),
      _signups(_options.signupRate, _options.signupBurst) {
    // Without a command `_verifier` stays null; the server still runs, and ReportScore answers 503
    // to new replays.
    if (!_options.verify.command.empty()) _verifier = std::make_unique<VerifierPool>(_options.verify);
}

// The server is told to stop before the members go, since its handlers reach them through `this`.
Service::~Service() {
    Stop();
}

// The stored times and the start of the week both come from here, so a clock set in the options
// moves them together.
int64_t Service::Now() const {
    return _options.now ? _options.now() : platform::CloudStore::Now();
}

// True means the cost has been taken from the key's bucket. False means nothing was taken and the
// 429 is already written, with the seconds until the bucket holds enough.
bool Service::Limit(RateLimiter& limiter, const std::string& key, Response& res, double cost) {
    const int wait = limiter.Take(key, cost);
    if (wait == 0) return true;
    res.set_header("Retry-After", std::to_string(wait));
    Fail(res, 429, "too many requests");
    return false;
}

bool Service::Authorize(const Request& req, Response& res, Caller& caller) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // The scheme's name is case-insensitive; the token itself is not.
    const bool bearer = header.size() > kBearer.size() &&
                        std::equal(kBearer.begin(), kBearer.end(), header.begin(), [](char a, char b) {
                            // The casts matter: tolower is undefined for a negative char, which a
                            // header byte above 127 can be.
                            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                        });
    // The length test above comes first because std::equal would read past the end of a shorter
    // header. The view points into `header`, which must outlive it. Without a bearer scheme the
    // token is empty, and HexToken refuses it.
    const std::string_view token = bearer ? std::string_view(header).substr(kBearer.size()) : std::string_view();
    if (!HexToken(token)) {
        res.set_header("WWW-Authenticate", "Bearer");
        Fail(res, 401, "a bearer token is needed");
        return false;
    }
    // The store is asked by digest, so the token itself is never handed to it.
    const std::string digest = Sha256(token);
    std::string stored;
    switch (_store->FindAccount(digest, caller.account, stored)) {
        case StoreResult::Ok:
            // The lookup's match is confirmed by a comparison whose time does not depend on where
            // the digests differ. A mismatch falls through to the same 401 as an unknown token, so
            // the two look alike to the client.
            if (ConstantTimeEqual(digest, stored)) break;
            [[fallthrough]];
        case StoreResult::NotFound:
        case StoreResult::Conflict:
        case StoreResult::Full:
            res.set_header("WWW-Authenticate", "Bearer");
            Fail(res, 401, "the token is not valid");
            return false;
        // An outage is a 503, not a 401: a client must not take it for a token that has stopped
        // working.
        case StoreResult::Failed:
            Unavailable(res, "the database is not answering");
            return false;
    }
    // Charged only once the token is proven, so requests with a wrong token cannot use up an
    // account's allowance.
    return Limit(_byAccount, caller.account.id, res);
}

void Service::ReadAccount(const Caller& caller, Response& res) {
    Reply(res, 200, Json{{"account", caller.account.id}, {"name", caller.account.name}});
}

void Service::RenameAccount(const Caller& caller, const std::string& text, Response& res) {
    const auto body = ParseJsonObject(text);
    if (!body) return Fail(res, 400, "the body is not a JSON object");
    const auto name = body->find("name");
    if (name == body->end() || !name->is_string()) return Fail(res, 400, "\"name\" is missing");
    const std::string& wanted = name->get_ref<const std::string&>();
    if (!ValidPlayerName(wanted))
        return Fail(res, 400, "a name is 1 to 20 printable characters, without control or format characters");
    switch (_store->Rename(caller.account.id, wanted)) {
        case StoreResult::Ok:
            return Reply(res, 200, Json{{"account", caller.account.id}, {"name", wanted}});
        case StoreResult::Failed:
            return Unavailable(res, "the database is not answering");
        // The account existed when Authorize read it; this covers the store no longer finding it
        // at the update.
        default:
            return Fail(res, 404, "no such account");
    }
}

void Service::ReadSave(const Caller& caller, const std::string& name, Response& res) {
    // Checked before the store is asked, so a malformed name gets a 400 and not a 404.
    if (!ValidSaveName(name)) return Fail(res, 400, "a saved game's name is letters, digits, '_', '-' and '.'");
    SaveRecord save;
    switch (_store->ReadSave(caller.account.id, name, save)) {
        case StoreResult::Ok:
            return Reply(res, 200, Json{{"version", save.version}, {"data", Base64Encode(save.data)}});
        case StoreResult::NotFound:
            return Fail(res, 404, "no saved game of that name");
        default:
            return Unavailable(res, "the database is not answering");
    }
}

void Service::WriteSave(const Caller& caller, const std::string& name, const std::string& text, Response& res) {
    if (!ValidSaveName(name)) return Fail(res, 400, "a saved game's name is letters, digits, '_', '-' and '.'");
    const auto body = ParseJsonObject(text);
    if (!body) return Fail(res, 400, "the body is not a JSON object");
    const auto base = body->find("base");
    const auto data = body->find("data");
    // The order of the tests matters: get<int64_t> would throw on a string. An unsigned number too
    // big for int64_t comes out negative and is refused here as well.
    if (base == body->end() || !base->is_number_integer() || base->get<int64_t>() < 0)
        return Fail(res, 400, "\"base\" is the version the write is based on (0 for none)");
    if (data == body->end() || !data->is_string()) return Fail(res, 400, "\"data\" is the saved game in base64");
    const std::string& encoded = data->get_ref<const std::string&>();
    // Four base64 characters carry at most three bytes, so 4000 characters count as 3000. Testing
    // this first avoids decoding a text that is far too long.
    if (encoded.size() / 4 * 3 > _options.maxSaveBytes) return Fail(res, 413, "the saved game is too large");
    const auto bytes = Base64Decode(encoded);
    if (!bytes) return Fail(res, 400, "\"data\" is not base64");
    // The limit is on the decoded bytes, so their exact count is tested too.
    if (bytes->size() > _options.maxSaveBytes) return Fail(res, 413, "the saved game is too large");
    SaveRecord current;
    switch (_store->WriteSave(caller.account.id, name, base->get<int64_t>(), *bytes, _options.maxSavesPerAccount,
                              current, Now())) {
        case StoreResult::Ok:
            return Reply(res, 200, Json{{"version", current.version}});
        // The save has moved on from `base`: a client that writes on version 3 when 4 is stored
        // gets version 4 and its data back, and can merge and write again with base 4. Nothing is
        // overwritten.
        case StoreResult::Conflict:
            return Reply(res, 409, Json{{"version", current.version}, {"data", Base64Encode(current.data)}});
        case StoreResult::Full:
            return Fail(res, 422, "too many saved games for one account");
        default:
            return Unavailable(res, "the database is not answering");
    }
}

// The cheap refusals come first, since verifying is the costly step. The client sends only the
// replay: score, plates and death are taken from the verifier's outcome, never from the request.
void Service::ReportScore(const Caller& caller, const std::string& text, Response& res) {
    const auto body = ParseJsonObject(text);
    if (!body) return Fail(res, 400, "the body is not a JSON object");
    const auto replay = body->find("replay");
    if (replay == body->end() || !replay->is_string()) return Fail(res, 400, "\"replay\" is the replay's text");
    const std::string& played = replay->get_ref<const std::string&>();
    if (played.size() > kMaxReplayBytes) return Fail(res, 413, "the replay is too large");
    // The digest of the replay's text identifies the game, whichever account sends it.
    const std::string digest = Sha256(played);
    bool known = false;
    if (_store->ReplayKnown(digest, known) != StoreResult::Ok)
        return Unavailable(res, "the database is not answering");
    if (known) return Fail(res, 409, "this game was reported already");
    // Tested after the lookup, so a game already reported gets its 409 even on a server without a
    // verifier.
    if (!_verifier) return Unavailable(res, "replays cannot be verified here", 60);

    const VerifierPool::Result verified = _verifier->Verify(played);
    switch (verified.status) {
        case VerifierPool::Status::Done:
            break;
        // Busy and Unavailable say nothing about the replay, so the client may send the same one
        // again; Failed and an outcome that is not ok are final answers about it.
        case VerifierPool::Status::Busy:
            return Unavailable(res, "too many games waiting to be verified", kBusyRetryS);
        case VerifierPool::Status::Unavailable:
            return Unavailable(res, "replays cannot be verified now", kBusyRetryS);
        case VerifierPool::Status::Failed:
            return Fail(res, 422, verified.outcome.reason);
    }
    const VerifyOutcome& o = verified.outcome;
    if (!o.ok) return Fail(res, 422, o.reason.empty() ? "the replay does not verify" : o.reason);
    // Board values must not be negative: RankCounts takes a negative old value to mean a new
    // entry, which would add to the counts without removing the old one.
    if (o.score < 0 || o.plates < 0) return Fail(res, 422, "the replay's bill is out of range");

    GameRecord game{caller.account.id, digest, Now(), o.score, o.plates, {}};
    // A game that ended in a death shows no bill: it is kept as reported, and raises nothing.
    if (!o.died) game.values = {{_options.scoreBoard, o.score}, {_options.platesBoard, o.plates}};
    switch (_store->RecordGame(game)) {
        case StoreResult::Ok:
            break;
        // Two requests with the same replay can both pass ReplayKnown while the first is being
        // verified. The store's answer here decides which one counts.
        case StoreResult::Conflict:
            return Fail(res, 409, "this game was reported already");
        default:
            return Unavailable(res, "the database is not answering");
    }
    Json ranks = Json::object();
    for (const std::string& board : {_options.scoreBoard, _options.platesBoard}) {
        BoardEntry me;
        // The game is recorded by now, so a rank that cannot be read is left out of the answer
        // instead of failing it; a retry would only get a 409. After a death the ranks are those
        // the account already had.
        if (_store->Rank(board, kAllTime, caller.account.id, me) == StoreResult::Ok) ranks[board] = me.rank;
    }
    Reply(res, 200, Json{{"score", o.score}, {"plates", o.plates}, {"ranks", ranks}});
}

// Reads what both board routes share: the name from the path's first group, then period and limit.
// On false the error is written, and the outputs may be only partly set.
bool Service::BoardQuery(const Request& req, Response& res, std::string& board, int64_t& period, int64_t& limit,
                         int64_t defaultLimit) {
    board = req.matches[1];
    if (board != _options.scoreBoard && board != _options.platesBoard) {
        Fail(res, 404, "no such board");
        return false;
    }
    const std::string p = req.has_param("period") ? req.get_param_value("period") : "all";
    if (p == "all") {
        period = kAllTime;
    } else if (p == "week") {
        // The period is a week's start, so all requests within one week read the same board.
        period = platform::CloudStore::WeekStart(Now());
    } else {
        Fail(res, 400, "period is all or week");
        return false;
    }
    limit = defaultLimit;
    if (req.has_param("limit")) {
        // ParseCount is given the upper bound; zero has to be refused separately, since a page of
        // no entries is not allowed.
        const auto l = ParseCount(req.get_param_value("limit"), kMaxBoardLimit);
        if (!l || *l < 1) {
            Fail(res, 400, "limit is 1 to " + std::to_string(kMaxBoardLimit));
            return false;
        }
        limit = *l;
    }
    return true;
}

// Called once from Bind, after `_http` exists and before the port opens. The handlers keep `this`,
// so the Service must outlive the server it runs.
void Service::Routes() {
    httplib::Server& http = *_http;
    // Whatever answers an error without a body of its own (no route, a body over the limit, a
    // request the library could not read) still answers in JSON.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
        // Answers written by Fail have a body and pass through unchanged, so their own messages
        // reach the client.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* what = res.status == 404   ? "no such resource"
                           : res.status == 413 ? "the body is too large"
                           : res.status == 400 ? "the request is malformed"
                                               : "the request failed";
        Fail(res, res.status, what);
        return httplib::Server::HandlerResponse::Handled;
    }));
    // The exception's text is kept out of the answer.
    http.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
        Fail(res, 500, "the server failed on this request");
    });
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
        // The page's files cost nothing to send again; the API's calls are what is limited.
        if (req.path == "/v1/health" || req.path.rfind("/v1/", 0) != 0)
            return httplib::Server::HandlerResponse::Unhandled;
        // Handled ends the request with the 429 that Limit wrote; Unhandled lets routing go on.
        return Limit(_byAddress, req.remote_addr, res) ? httplib::Server::HandlerResponse::Unhandled
                                                       : httplib::Server::HandlerResponse::Handled;
    });

    http.Get("/v1/health", [this](const Request&, Response& res) {
        if (_store->Healthy()) return Reply(res, 200, Json{{"ok", true}, {"schema", _store->SchemaVersion()}});
        Unavailable(res, "the database is not answering");
    });

    http.Post("/v1/accounts", [this](const Request& req, Response& res) {
        // Signing up needs no token, so a separate limiter by address holds it back, on top of the
        // general one.
        if (!Limit(_signups, req.remote_addr, res)) return;
        for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
            const std::string id = Hex(RandomBytes(kAccountBytes));
            const std::string token = Hex(RandomBytes(kTokenBytes));
            // A short result means the random source failed. Going on would give out a weak or
            // empty token, so the request ends here.
            if (id.size() != kAccountBytes * 2 || token.size() != kTokenBytes * 2)
                return Unavailable(res, "no randomness for a token");
            const Account account{id, GuestName()};
            switch (_store->CreateAccount(account, Sha256(token), Now())) {
                case StoreResult::Ok:
                    // The only answer that carries the token: the store was given just its digest,
                    // so it cannot be read back later.
                    return Reply(res, 201, Json{{"account", id}, {"token", token}, {"name", account.name}});
                case StoreResult::Conflict:
                    // Inside the switch, `continue` goes on with the for loop, which draws a new
                    // id and a new token.
                    continue;
                default:
                    return Unavailable(res, "the database is not answering");
            }
        }
        Unavailable(res, "no free account id");
    });

    // Bodies are read here, whatever their declared type: the library would read a form's type
    // (a client's default) with a limit of its own and parse it as a form.
    const size_t maxBody = _options.maxBodyBytes;
    // Wraps a handler that wants its body as one string. `maxBody` and the handler are captured by
    // value, because the routes live on after Routes returns.
    const auto withBody = [maxBody](auto handler) {
        return [maxBody, handler](const Request& req, Response& res, const httplib::ContentReader& read) {
            std::string body;
            bool over = false;
            const bool ok = read([&](const char* data, size_t n) {
                // Tested before appending, so memory stays within the limit: with a limit of 100,
                // 90 bytes held and 20 arriving stop the read, while 10 arriving still fit.
                // Returning false ends the transfer, which makes `ok` false too.
                over = body.size() + n > maxBody;
                if (!over) body.append(data, n);
                return !over;
            });
            // The library refuses a length over its limit itself, and says so in the status.
            if (over || (!ok && res.status == 413)) return Fail(res, 413, "the body is too large");
            if (!ok) return Fail(res, 400, "the body could not be read");
            handler(req, body, res);
        };
    };
    // The caller's own account, also under its id (another account's id is refused).
    const auto own = [this](const Request& req, Response& res, Caller& caller) {
        if (!Authorize(req, res, caller)) return false;
        // The prefix test has to come first: under /v1/saves/ the first group is the save's name,
        // and /v1/me has no group at all.
        if (req.path.rfind("/v1/accounts/", 0) == 0 && req.matches[1] != caller.account.id) {
            Fail(res, 403, "that is another account's");
            return false;
        }
        return true;
    };
    for (const char* path : {"/v1/me", R"(/v1/accounts/([^/]+))"}) {
        http.Get(path, [this, own](const Request& req, Response& res) {
            Caller c;
            if (own(req, res, c)) ReadAccount(c, res);
        });
        http.Put(path, withBody([this, own](const Request& req, const std::string& body, Response& res) {
            Caller c;
            if (own(req, res, c)) RenameAccount(c, body, res);
        }));
    }
    for (const char* path : {R"(/v1/saves/([^/]+))", R"(/v1/accounts/([^/]+)/saves/([^/]+))"}) {
        http.Get(path, [this, own](const Request& req, Response& res) {
            Caller c;
            // The save's name is the last group in either pattern: index 1 for the short path,
            // index 2 where the account's id comes before it.
            if (own(req, res, c)) ReadSave(c, req.matches[req.matches.size() - 1], res);
        });
        http.Put(path, withBody([this, own](const Request& req, const std::string& body, Response& res) {
            Caller c;
            if (own(req, res, c)) WriteSave(c, req.matches[req.matches.size() - 1], body, res);
        }));
    }

    http.Post("/v1/scores", withBody([this](const Request& req, const std::string& body, Response& res) {
        Caller c;
        if (!Authorize(req, res, c)) return;
        // A report takes a replay's worth of work: it counts for more than one request.
        if (!Limit(_byAccount, c.account.id, res, _options.scoreCost - 1)) return;
        ReportScore(c, body, res);
    }));

    http.Get(R"(/v1/boards/([^/]+))", [this](const Request& req, Response& res) {
        std::string board;
        int64_t period = 0;
        int64_t limit = 0;
        // No Authorize here: a board can be read without an account.
        if (!BoardQuery(req, res, board, period, limit, kDefaultTopLimit)) return;
        int64_t offset = 0;
        if (req.has_param("offset")) {
            const auto o = ParseCount(req.get_param_value("offset"), kMaxOffset);
            if (!o) return Fail(res, 400, "offset is 0 to " + std::to_string(kMaxOffset));
            offset = *o;
        }
        std::vector<BoardEntry> entries;
        int64_t total = 0;
        if (_store->Top(board, period, limit, offset, entries, total) != StoreResult::Ok)
            return Unavailable(res, "the database is not answering");
        Json list = Json::array();
        for (const BoardEntry& e : entries) list.push_back(EntryJson(e));
        Reply(res, 200, Json{{"entries", list}, {"total", total}});
    });

    http.Get(R"(/v1/boards/([^/]+)/me)", [this](const Request& req, Response& res) {
        Caller c;
        if (!Authorize(req, res, c)) return;
        std::string board;
        int64_t period = 0;
        int64_t limit = 0;
        if (!BoardQuery(req, res, board, period, limit, kDefaultAroundLimit)) return;
        std::vector<BoardEntry> entries;
        BoardEntry me;
        int64_t total = 0;
        // The caller's id comes from the token, so the path needs no account. An account without
        // an entry gets a 404, which is told apart from a database that fails.
        switch (_store->Around(board, period, c.account.id, limit, entries, me, total)) {
            case StoreResult::Ok:
                break;
            case StoreResult::NotFound:
                return Fail(res, 404, "no entry of yours on this board");
            default:
                return Unavailable(res, "the database is not answering");
        }
        Json list = Json::array();
        for (const BoardEntry& e : entries) list.push_back(EntryJson(e));
        Reply(res, 200, Json{{"entries", list}, {"rank", me.rank}, {"total", total}});
    });

    // The pattern leaves out /v1/, so an unknown API path gets the JSON 404 and is not looked up
    // among the page's files.
    if (!_options.webDir.empty())
        http.Get(R"(/(?!v1/).*)", [this](const Request& req, Response& res) { ServePage(req, res); });
}

void Service::ServePage(const Request& req, Response& res) {
    // Only files loaded by Bind can be found; the request's path is never opened on disk here.
    const StaticFiles::File* f = _web.Find(req.path);
    if (!f) return Fail(res, 404, "no such resource");
    const std::string coding = StaticFiles::Choose(req.get_header_value("Accept-Encoding"));
    const std::string& body = coding == "br" ? f->brotli : coding == "gzip" ? f->gzip : f->identity;
    // An empty body means the file has no form in that coding, so the plain one is sent.
    const bool asIs = coding.empty() || body.empty();
    // Each coding needs a tag of its own, since the bytes differ: "abc" becomes "abc-br", the
    // suffix going inside the closing quote.
    const std::string etag = asIs ? f->etag : f->etag.substr(0, f->etag.size() - 1) + "-" + coding + "\"";
    res.set_header("ETag", etag);
    res.set_header("Vary", "Accept-Encoding");
    // Names carry no version, so each visit asks again; an unchanged file costs a 304 and no body.
    res.set_header("Cache-Control", "no-cache");
    // The headers are set before this test, so a 304 carries the same ETag and caching rules as
    // the full answer.
    if (req.get_header_value("If-None-Match") == etag) {
        res.status = 304;
        return;
    }
    if (!asIs) {
        res.set_header("Content-Encoding", coding);
        // The library compresses text it sends when the client accepts it, whatever the answer
        // says already; the form made at start must go as it is. The request object is the
        // library's own, not a constant one.
        const_cast<Request&>(req).headers.erase("Accept-Encoding");
    }
    res.status = 200;
    res.set_content(asIs ? f->identity : body, f->type.c_str());
}

bool Service::Bind(std::string& error) {
    // Loaded before the socket is opened, so a bad directory fails the start before any client can
    // connect.
    if (!_options.webDir.empty() && !_web.Load(_options.webDir, error)) return false;
    _http = std::make_unique<httplib::Server>();
    const int threads = std::max(1, _options.threads);
    // The library takes ownership of the pool. A pool without threads would never answer, hence
    // the minimum of one.
    _http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    _http->set_payload_max_length(_options.maxBodyBytes);
    _http->set_read_timeout(_options.readTimeoutS, 0);
    _http->set_write_timeout(_options.writeTimeoutS, 0);
    // An idle connection holds a pool thread, so it is given up after the read timeout, or after
    // 100 requests.
    _http->set_keep_alive_timeout(_options.readTimeoutS);
    _http->set_keep_alive_max_count(100);
    // An answer's head and body go out in separate writes: without this the second waits for
    // the client's delayed acknowledgement, some 40 ms on every kept-alive request.
    _http->set_tcp_nodelay(true);
    // The library listens with a backlog of 5: a burst of clients connecting at once would have
    // their handshakes dropped and retried a second later. The socket is listened on again with
    // room for them once bound.
    _http->set_socket_options([this](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The library calls this before binding, which is the one place the socket's number is
        // seen; the second listen below needs it.
        _listenSocket = sock;
    });
    Routes();
    // Port 0 lets the system choose, and `_port` then holds the number it gave. Both ways leave -1
    // on failure.
    _port = _options.port == 0 ? _http->bind_to_any_port(_options.host)
                               : (_http->bind_to_port(_options.host, _options.port) ? _options.port : -1);
    if (_port <= 0) {
        error = "cannot listen on " + _options.host + ":" + std::to_string(_options.port);
        return false;
    }
    // Calling listen again on a listening socket only changes its backlog. The result is not
    // checked: if it fails, the library's smaller backlog stays.
    if (_listenSocket >= 0) ::listen(_listenSocket, kListenBacklog);
    return true;
}

// Blocks the calling thread while the server runs; returns at once if Bind never built a server.
void Service::Run() {
    if (_http) _http->listen_after_bind();
}

// Makes Run return, so it has to come from another thread or a handler. Does nothing before Bind.
void Service::Stop() {
    if (_http) _http->stop();
}

}  // namespace server
