#pragma once
// A profile as a small JSON document an engineer can read and edit.

#include "qc/QcProfile.h"

#include <string>

namespace tavik {

std::string ProfileToJson(const QcProfile& profile);

// Fields left out keep their defaults. On a malformed document or a field of the
// wrong type: false, with a message naming the field.
bool ProfileFromJson(const std::string& text, QcProfile& profile, std::string& error);

bool LoadProfile(const std::string& path, QcProfile& profile, std::string& error);

} // namespace tavik
