#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Secrets and digests from OpenSSL; the encodings are strict so a forged value never decodes.

// `bytes` random bytes from the system's generator; empty when it failed.
std::string RandomBytes(size_t bytes);
std::string Hex(std::string_view bytes);
std::string Sha256(std::string_view data);  // raw 32 bytes
// Equal length and bytes, in a time that does not depend on where they differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

std::string Base64Encode(std::string_view bytes);
// Standard alphabet with padding; anything else (whitespace, a wrong length) gives nothing.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace server
