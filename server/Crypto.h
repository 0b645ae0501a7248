#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Base64.h"

namespace server {

// Secrets and digests from OpenSSL; the encodings are strict so a forged value never decodes.

// `bytes` random bytes from the system's generator; empty when it failed.
std::string RandomBytes(size_t bytes);
std::string Hex(std::string_view bytes);
std::string Sha256(std::string_view data);  // raw 32 bytes
// Equal length and bytes, in a time that does not depend on where they differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// Standard alphabet with padding; anything else (whitespace, a wrong length) gives nothing.
using eng::Base64Decode;
using eng::Base64Encode;

}  // namespace server
