#pragma once
#include <map>
#include <string>

namespace server {

// The built browser page, served beside the API (--web DIR): every file is read once at start,
// with its gzip and brotli forms (FILE.gz and FILE.br beside it when the build made them, else
// made here once), so a request can only ever name a file that was there, and nothing is
// compressed per request.
class StaticFiles {
  public:
    struct File {
        std::string type;  // Content-Type
        std::string etag;  // of the identity bytes; a form's own tag adds its coding
        std::string identity, gzip, brotli;
    };
    static constexpr size_t kMaxTotalBytes = 256 * 1024 * 1024;

    // False with `error` when the folder cannot be read or holds more than kMaxTotalBytes.
    bool Load(const std::string& dir, std::string& error);
    // The file for a request path ("/" is "/index.html"); nothing for any other.
    const File* Find(const std::string& path) const;
    size_t size() const { return _files.size(); }

    // The coding to send for an Accept-Encoding header: "br", "gzip" or "" (as is).
    static std::string Choose(const std::string& acceptEncoding);

  private:
    std::map<std::string, File> _files;
};

}  // namespace server
