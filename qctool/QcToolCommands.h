#pragma once
// tavik-qc's commands, writing to the streams given so they run the same in tests.

#include <ostream>
#include <string>
#include <vector>

namespace tavik {

// Exit statuses.
constexpr int kQcPass = 0;
constexpr int kQcFail = 1;
constexpr int kQcBadInput = 2;
constexpr int kQcRecordsUnavailable = 3;
constexpr int kQcIncomplete = 4; // the station could not see the whole unit: retest it

// args without the program name.
int RunQcTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tavik
