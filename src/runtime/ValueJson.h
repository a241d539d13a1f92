#pragma once

#include <nlohmann/json_fwd.hpp>

namespace tc {

struct VectorInt3;
struct VectorInt2;
struct SizeInt3;
struct Size3;

// Cells are written as [x, y, z] and read from that or from {"x", "y", "z"}; sizes are records
// keyed by their field names. An absent key keeps the default; a wrong shape throws
// nlohmann::json::type_error naming what was expected, for the loader to report.
void to_json(nlohmann::json& j, const VectorInt3& v);
void from_json(const nlohmann::json& j, VectorInt3& v);
void to_json(nlohmann::json& j, const VectorInt2& v);
void from_json(const nlohmann::json& j, VectorInt2& v);
void to_json(nlohmann::json& j, const SizeInt3& s);
void from_json(const nlohmann::json& j, SizeInt3& s);
void to_json(nlohmann::json& j, const Size3& s);
void from_json(const nlohmann::json& j, Size3& s);

}  // namespace tc
