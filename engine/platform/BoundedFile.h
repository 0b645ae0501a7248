#pragma once
#include <cstddef>
#include <string>

namespace eng {

// Small files of outside bytes (settings, the device's account) read without ever blocking or
// swallowing a device: a FIFO, a device or a link to one is refused, and so is anything larger
// than `maxBytes`. Each refusal is one log line naming `what`.
enum class BoundedRead { Ok, Missing, Refused };
BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& out, const char* what);

}  // namespace eng
