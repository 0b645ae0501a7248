/*
 * Reads a whole regular file into a string under a size cap, checking the opened descriptor rather
 * than the path, so the file examined is the file read.
 */
#include "engine/platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"

namespace eng {

BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out, const char* what) {
    out.clear();
    // O_NONBLOCK keeps the open of a FIFO with no writer from hanging before fstat can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return BoundedRead::Missing;
        Log::Warning("cannot read %s '%s': %s", what, path.c_str(), std::strerror(errno));
        return BoundedRead::Refused;
    }
    const auto refuse = [&](const char* fmt) {
        Log::Warning(fmt, what, path.c_str(), maxBytes);
        ::close(fd);
        // A read that fails halfway has already appended bytes, so a refusal hands back an empty
        // string, not a cut one.
        out.clear();
        return BoundedRead::Refused;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse("%s '%s' is not a regular file");
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return refuse("%s '%s' is larger than %zu bytes");
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse("cannot read %s '%s'");
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > maxBytes) return refuse("%s '%s' is larger than %zu bytes");  // grew as we read
    }
    ::close(fd);
    return BoundedRead::Ok;
}

}  // namespace eng
