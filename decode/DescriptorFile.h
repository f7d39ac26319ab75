#pragma once
// Reading a report descriptor from a file's contents, and printing its role
// fields as JSON lines, for `tavik-decode --describe`.

#include "link/hid/DigitizerMap.h"
#include "link/pen/DescriptorDecoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// The descriptor bytes in `content`: a recording's "R:" line, hex text (bytes
// of one or two hex digits, optionally "0x"-prefixed, separated by blanks or
// commas; '#' starts a comment) or, when the content is not text, the raw
// bytes. False with `error` set when text is neither.
bool ReadDescriptorBytes(std::string_view content, std::vector<std::uint8_t>& bytes, std::string& error);

// One JSON object, without a line end:
// {"report":2,"role":"x","offset":8,"size":16,"logicalMin":0,"logicalMax":32767,...}
std::string RoleFieldJson(const RoleField& field);

// One JSON object for an array of pad buttons: {"report":3,"role":"button",
// "array":true,"offset":8,"size":8,"count":2,...,"buttons":[1,2,3,4]}, the
// buttons being those the values from logicalMin on name (0: none).
std::string ButtonArrayJson(const ButtonArrayField& field);

// The members of a decoded event's JSON object, without the braces:
// "kind":1,...,"penId":0 and, for pen events, the extra axes the tablet reports.
std::string DecodedEventMembers(const DecodedEvent& decoded);

} // namespace tavik
