#pragma once
// A profile's fingerprint for records: which profile, to the byte of its judged content,
// a unit was held to, whatever the file's name or layout.

#include "qc/QcProfile.h"

#include <string>

namespace tavik {

// SHA-256 of the profile's canonical JSON, as 64 lower-case hex digits.
std::string ProfileHash(const QcProfile& profile);

std::string Sha256Hex(const std::string& bytes);

} // namespace tavik
