#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tc {

// One JSON line as the headless commands print their results: ", " and ": " between the
// parts, the members in the order they were set; a text that is not UTF-8 is kept readable.
std::string PrintJsonLine(const nlohmann::ordered_json& j);

}  // namespace tc
