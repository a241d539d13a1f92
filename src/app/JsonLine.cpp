/*
 * Walks a JSON value recursively, spacing objects and arrays by hand and leaving scalars to the
 * library's dump: {"a":[1,2]} prints as {"a": [1, 2]}.
 */
#include "app/JsonLine.h"

namespace tc {

std::string PrintJsonLine(const nlohmann::ordered_json& j) {
  if (j.is_object()) {
    std::string out = "{";
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it != j.begin()) out += ", ";
      out += nlohmann::ordered_json(it.key()).dump() + ": " + PrintJsonLine(it.value());
    }
    return out + "}";
  }
  if (j.is_array()) {
    std::string out = "[";
    for (size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + PrintJsonLine(j[i]);
    return out + "]";
  }
  // The default handler would throw on invalid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tc
