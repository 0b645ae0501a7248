/*
 * Reads a folder into memory once, then answers request paths and Accept-Encoding headers without
 * going back to the disk. Load walks the folder and keeps each file's bytes, content type, tag and
 * compressed forms in _files, keyed by URL path. Find is a lookup in that map, and Choose picks a
 * coding from the header alone. Load clears and refills the map without a lock, so it has to
 * finish before other threads call Find.
 */
#include "server/StaticFiles.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "server/Crypto.h"

namespace server {

namespace {

namespace fs = std::filesystem;

std::string TypeOf(const fs::path& p) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ogg", "audio/ogg"},
        {".txt", "text/plain; charset=utf-8"},
        {".webmanifest", "application/manifest+json"},
    };
    // The extension includes its dot and is matched by exact case, so "A.PNG" and a name with no
    // extension both get application/octet-stream.
    const auto it = kTypes.find(p.extension().string());
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

bool ReadAll(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in) || in.eof();
}

std::string Gzip(const std::string& in) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own wrapper.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete
    // without growing the buffer.
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::string Brotli(const std::string& in) {
    // n goes in as the room in the buffer and comes back as the bytes written, hence the resize at
    // the end.
    size_t n = BrotliEncoderMaxCompressedSize(in.size());
    if (n == 0) return {};
    std::string out(n, '\0');
    if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                               reinterpret_cast<const uint8_t*>(in.data()), &n, reinterpret_cast<uint8_t*>(out.data())))
        return {};
    out.resize(n);
    return out;
}

}  // namespace

bool StaticFiles::Load(const std::string& dir, std::string& error) {
    _files.clear();
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec || !fs::is_directory(root)) {
        error = "--web: cannot read the folder '" + dir + "'";
        return false;
    }
    size_t total = 0;
    // Links are not followed: only what lies in the folder itself is served.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file()) continue;
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        if (ext == ".gz" || ext == ".br") continue;  // a form of the file beside it
        File f;
        f.type = TypeOf(p);
        if (!ReadAll(p, f.identity)) continue;
        // ReadAll leaves the string empty when there is no such file, so a missing or empty
        // FILE.gz is made here instead.
        if (!ReadAll(fs::path(p.string() + ".gz"), f.gzip) || f.gzip.empty()) f.gzip = Gzip(f.identity);
        if (!ReadAll(fs::path(p.string() + ".br"), f.brotli) || f.brotli.empty()) f.brotli = Brotli(f.identity);
        total += f.identity.size() + f.gzip.size() + f.brotli.size();
        // All three forms count towards the limit. Files stored before the refusal stay in the
        // map.
        if (total > kMaxTotalBytes) {
            error = "--web: the folder holds more than the server keeps in memory";
            return false;
        }
        f.etag = "\"" + Hex(Sha256(f.identity)).substr(0, 32) + "\"";
        _files["/" + fs::relative(p, root).generic_string()] = std::move(f);
    }
    if (ec) {
        error = "--web: " + ec.message();
        return false;
    }
    return true;
}

const StaticFiles::File* StaticFiles::Find(const std::string& path) const {
    // The path must equal a key exactly. The pointer returned is into the map and lasts until the
    // next Load.
    const auto it = _files.find(path == "/" ? "/index.html" : path);
    return it == _files.end() ? nullptr : &it->second;
}

std::string StaticFiles::Choose(const std::string& accept) {
    bool br = false;
    bool gzip = false;
    std::istringstream parts(accept);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const size_t semi = part.find(';');
        std::string name = part.substr(0, semi);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        // "q=0" refuses a coding; any other weight accepts it.
        const std::string params = semi == std::string::npos ? "" : part.substr(semi + 1);
        const size_t q = params.find("q=");
        // With "br;q=0, gzip;q=0.5", br is skipped and the answer is "gzip".
        const bool refused = q != std::string::npos && std::strtod(params.c_str() + q + 2, nullptr) <= 0.0;
        if (refused) continue;
        br = br || name == "br";
        gzip = gzip || name == "gzip";
    }
    // Weights do not rank the codings: br wins whenever it is accepted, so "gzip;q=1, br;q=0.1"
    // gives "br".
    return br ? "br" : gzip ? "gzip" : "";
}

}  // namespace server
