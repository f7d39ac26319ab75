#pragma once
// `tavik-decode --describe FILE`: the role fields of a report descriptor, one
// JSON object per line. Returns the exit status: 0, 1 when the file cannot be
// read, 2 when it holds no well-formed descriptor.

namespace tavik {

int RunDescribe(const char* file);

} // namespace tavik
