/*
 * Turns the JSON of a level file into a LevelData, checks it, and lays such JSON out again as
 * text. A load runs from bytes to a parsed tree to a LevelData filled key by key, and then through
 * checks on the whole level: footprints, an even tile count and, on request, the stored start
 * flags. Helpers report a problem by throwing, and the public functions turn the exception into an
 * error text and false, handing over their result only on success. Settings may be written in
 * place or named as files of their own, and further feature kinds can be registered before levels
 * are read. The two field settings files load through the same helpers.
 */
#include "gameplay/field/LevelFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "gameplay/field/FieldObject.h"
#include "gameplay/field/FieldTemplatesCheck.h"
#include "gameplay/field/JsonRead.h"
#include "gameplay/field/LevelFlags.h"
#include "runtime/ValueJson.h"

namespace tc {

namespace fs = std::filesystem;
using fieldjson::ReadKey;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Rethrown with the key it came from, so the message names the field.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "[i]", built piece by piece: GCC 12 at -O3 warns falsely about "[" + std::to_string(i).
std::string IndexKey(size_t i) {
  std::string key(1, '[');
  key += std::to_string(i);
  key += ']';
  return key;
}

// Runs one read and puts its key in front of whatever goes wrong inside, so nested calls build a
// path from the inside out. With Field("layout") around Field("[3]"), a failure "bad cell" becomes
// "[3]: bad cell" and then "layout[3]: bad cell".
template <class Fn>
void Field(const std::string& key, Fn&& read) {
  try {
    // FieldError is itself a std::exception, so its handler has to come first; otherwise a path
    // already begun would be joined with ": " as if it were plain message text.
    read();
  } catch (const FieldError& e) {
    const std::string inner = e.what();
    // An index sticks directly to the name before it, while a named inner key is set off with a
    // dot.
    throw FieldError(key + (inner.front() == '[' ? "" : ".") + inner);
  } catch (const std::exception& e) {
    throw FieldError(key + ": " + e.what());
  }
}

// Adds no path of its own, unlike Field: what ReadKey throws reaches the catch in Read as it is.
template <class T>
void Key(const json& j, const std::string& key, T& out) {
  ReadKey(j, key, out);
}

void ReadBox(const json& j, AxisBox& box) {
  ReadKey(j, "center", box.center);
  ReadKey(j, "extents", box.extents);
}

// The map lives inside the function so that it is built on first use. A registration made during
// static initialisation in another source file therefore finds it ready. No lock guards it, so
// registering must not overlap with reading levels.
std::map<std::string, LevelFile::FeatureReader>& FeatureKinds() {
  static std::map<std::string, LevelFile::FeatureReader> kinds;
  return kinds;
}

// {"template": "features/case_seal", "cell": [x, y, z]}: a prepared object that exists, at a
// cell of the level's grid.
LevelObjectDesc ReadCarriedObject(const json& j, const LevelData& level, const fs::path& dataDir) {
  // The level passed in must already hold its checked fieldCellSize, because the cell is measured
  // against it below.
  if (!j.is_object()) throw std::invalid_argument("expected an object");
  LevelObjectDesc desc;
  ReadKey(j, "template", desc.prefab);
  ReadKey(j, "cell", desc.cell);
  // The name comes from the level file: it may only name a prepared object of the game's own
  // templates folder, never a file beside or above it.
  const fs::path name(desc.prefab);
  // On Windows a name such as "C:x" counts as relative and still has a root name, which is why
  // both are tested. The name is examined part by part, so "features/case_seal" passes and
  // "features/../x" does not.
  const bool inside = !desc.prefab.empty() && name.is_relative() && !name.has_root_name() &&
                      std::none_of(name.begin(), name.end(), [](const fs::path& part) {
                        return part == ".." || part == ".";
                      });
  if (!inside) throw std::invalid_argument("template: " + desc.prefab + " is not a name under templates/");
  const fs::path file = dataDir / "templates" / (desc.prefab + ".json");
  if (!fs::is_regular_file(file)) {
    throw std::invalid_argument("template: no prepared object templates/" + desc.prefab + ".json");
  }
  const SizeInt3& size = level.fieldCellSize;
  const VectorInt3& c = desc.cell;
  // Cells count from zero, so a grid 2 wide accepts x = 0 and x = 1. Only the one cell is tested;
  // how far the object reaches from it is not considered here.
  if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size.width || c.y >= size.height || c.z >= size.depth) {
    throw std::invalid_argument("cell: " + ToString(c) + " is outside the level's grid");
  }
  return desc;
}

// Builds one feature from its "type", which must be present because at() throws without it. The
// built-in names are matched first, so a kind registered under one of them is never asked.
std::unique_ptr<FieldObject> ReadFeature(const json& j) {
  const std::string type = j.at("type").get<std::string>();
  std::unique_ptr<FieldObject> obj;
  if (type == "EmbeddedFieldObject" || type == "HiddenItem") {
    auto embedded = type == "HiddenItem" ? std::make_unique<HiddenItem>()
                                         : std::make_unique<EmbeddedFieldObject>();
    ReadKey(j, "size", embedded->size);
    const SizeInt3& s = embedded->size;
    // Zero sides are allowed and make a feature that claims no cells. A negative side has to stop
    // here, since the range test in CheckFootprints would let it through: its lower bound only
    // gets easier to meet as the extent falls.
    if (s.width < 0 || s.height < 0 || s.depth < 0) {
      throw std::invalid_argument("size: " + ToString(VectorInt3(s)) + " has a negative side");
    }
    ReadKey(j, "fixedZCoord", embedded->fixedZCoord);
    obj = std::move(embedded);
  } else if (type == "FieldBounds") {
    obj = std::make_unique<FieldBounds>();
  } else if (const auto kind = FeatureKinds().find(type); kind != FeatureKinds().end()) {
    obj = kind->second(j);
    if (!obj) throw std::invalid_argument("a \"" + type + "\" cannot be made");
  } else {
    throw std::invalid_argument("unknown feature type \"" + type +
                                "\" (EmbeddedFieldObject, HiddenItem or FieldBounds)");
  }
  // The shared keys are read after the object exists, for registered kinds too, so a registered
  // reader can leave them alone.
  ReadKey(j, "CellCoord", obj->CellCoord);
  if (j.contains("localBounds")) ReadBox(j["localBounds"], obj->localBounds);
  return obj;
}

// The same keys that Read looks up. Read does not consult this list, so a new key has to be added
// in both places. The views point at string literals, which keeps the span from Keys() valid for
// the whole run.
constexpr std::string_view kKeys[] = {
    "storyPoints",
    "timeToCompleteInSeconds",
    "scoresForStars",
    "specialTiles",
    "hasKey",
    "rewardBoxType",
    "mysteryBoxRewards",
    "timeBonusCoef",
    "type",
    "isTimedChallengeTrailLevel",
    "levelGoal",
    "hideBackground",
    "caseForOpeningOnComplete",
    "musicTheme",
    "musicThemeAtEndOfLevel",
    "overrideMusicThemeOnTimeLeft",
    "percentageOfTimeLeftForMusicSwitch",
    "overrideMusicThemeOnTilesLeft",
    "percentageOfTilesLeftForMusicSwitch",
    "fieldCellSize",
    "layout",
    "features",
    "tutorialInfos",
    "predefinedLayoutIndex",
    "tileSetSettings",
    "fieldGenerationSettings",
    "levelFeatureView",
    "difficultyModificator",
    "objects",
};

// Bounds the grid before anything is sized by it: CheckFootprints allocates one flag per cell and
// converts the sides to size_t, where a negative side would turn into a huge number.
void CheckGridSize(const SizeInt3& size) {
  if (size.width <= 0 || size.height <= 0 || size.depth <= 0) {
    throw FieldError("fieldCellSize: every side must be at least one cell");
  }
  if (size.width > LevelFile::kMaxWidth || size.height > LevelFile::kMaxHeight ||
      size.depth > LevelFile::kMaxDepth) {
    throw FieldError("fieldCellSize: " + ToString(VectorInt3(size)) + " is larger than " +
                     ToString(VectorInt3(LevelFile::kMaxWidth, LevelFile::kMaxHeight,
                                         LevelFile::kMaxDepth)) +
                     ", the largest grid a level may have");
  }
}

// Works on the JSON itself, so an oversized list is refused before any tile or feature is built
// from it. ParseText applies the same limits to text, but Read accepts a tree from any caller.
void CheckCounts(const json& j) {
  auto count = [&](const char* key) -> size_t {
    const auto it = j.find(key);
    // A missing key or a wrong type counts as zero here; the read of that key later reports
    // "expected an array".
    return it != j.end() && it->is_array() ? it->size() : 0;
  };
  const size_t tiles = count("layout");
  if (tiles > LevelFile::kMaxTiles) {
    throw FieldError("layout: " + std::to_string(tiles) + " tiles, more than the " +
                     std::to_string(LevelFile::kMaxTiles) + " a level may have");
  }
  if (count("features") > LevelFile::kMaxFeatures) {
    throw FieldError("features: more than the " + std::to_string(LevelFile::kMaxFeatures) +
                     " a level may have");
  }
}

// Every footprint inside the grid and no cell claimed twice. Each footprint is checked against
// the grid's sides before its cells are visited, so no authored number makes this run long.
void CheckFootprints(const LevelData& level) {
  const SizeInt3 size = level.fieldCellSize;
  std::vector<bool> taken(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) *
                          static_cast<size_t>(size.depth));
  auto claim = [&](const std::string& what, const VectorInt3& corner, const SizeInt3& footprint) {
    // A footprint with an empty side covers no cell, so it skips the grid test as well; for such a
    // feature the loose distance test below is the only limit.
    if (footprint.width == 0 || footprint.height == 0 || footprint.depth == 0) return;
    // The footprint runs from corner - footprint + 1 up to the corner, on every axis.
    const auto inside = [](int64_t c, int64_t extent, int64_t side) {
      return c < side && c - extent + 1 >= 0;
    };
    if (!inside(corner.x, footprint.width, size.width) ||
        !inside(corner.y, footprint.height, size.height) ||
        !inside(corner.z, footprint.depth, size.depth)) {
      throw FieldError(what + ": cell " + ToString(corner) + " lies outside fieldCellSize");
    }
    FieldGrid::ForEachCell(corner, footprint, [&](const VectorInt3& c) {
      // Cells are numbered along x, then y, then z. In a 4 x 4 x 2 grid the cell (1, 2, 1) gets 1
      // + 4 * (2 + 4 * 1) = 25, the last one being 31.
      const size_t index = static_cast<size_t>(c.x) +
                           static_cast<size_t>(size.width) *
                               (static_cast<size_t>(c.y) +
                                static_cast<size_t>(size.height) * static_cast<size_t>(c.z));
      if (taken[index]) throw FieldError(what + ": cell " + ToString(c) + " is already taken");
      taken[index] = true;
      return true;
    });
  };
  // Features claim their cells before the tiles do, so a tile lying on a feature is reported under
  // the tile's index.
  for (size_t i = 0; i < level.features.size(); ++i) {
    const FieldObject& f = *level.features[i];
    const VectorInt3& c = f.CellCoord;
    // A bounds marker takes no cell, but its cell still places it.
    if (std::abs(int64_t{c.x}) > LevelFile::kMaxWidth ||
        std::abs(int64_t{c.y}) > LevelFile::kMaxHeight ||
        std::abs(int64_t{c.z}) > LevelFile::kMaxDepth) {
      throw FieldError("features" + IndexKey(i) + ": cell " + ToString(c) +
                       " lies far outside any grid");
    }
    claim("features" + IndexKey(i), c, f.Size());
  }
  for (size_t i = 0; i < level.layout.size(); ++i) {
    // A tile takes 2 x 2 cells on one layer, with its cell as the highest corner.
    claim("layout" + IndexKey(i), level.layout[i].cell, SizeInt3(2, 2, 1));
  }
}

void CheckPairs(const LevelData& level) {
  if (level.layout.empty()) throw FieldError("layout: no tiles");
  if (level.layout.size() % 2 != 0) {
    throw FieldError("layout: " + std::to_string(level.layout.size()) +
                     " tiles; tiles leave in pairs, so a layout needs an even number");
  }
}

// Compares the three stored flags of each tile with a fresh computation and stops at the first
// difference. Results and tiles are matched by index, so Compute has to answer in layout order.
void CheckStartFlags(const LevelData& level) {
  const std::vector<LevelFlags::Flags> rule = LevelFlags::Compute(level);
  for (size_t i = 0; i < rule.size(); ++i) {
    const TileInfo& t = level.layout[i];
    const LevelFlags::Flags stored{t.blocked, t.topBlocked, t.topOverlapped};
    if (stored == rule[i]) continue;
    auto text = [](const LevelFlags::Flags& f) {
      return std::string("blocked ") + (f.blocked ? "true" : "false") + ", topBlocked " +
             (f.topBlocked ? "true" : "false") + ", topOverlapped " +
             (f.topOverlapped ? "true" : "false");
    };
    throw FieldError("layout" + IndexKey(i) + ": the tile at " + ToString(t.cell) +
                     " starts with " + text(stored) + " but the free-tile rule gives " +
                     text(rule[i]) + " (tilecase level-flags FILE writes them)");
  }
}

// Tells whether an object is short enough in structure for a single line: plain values and flat
// arrays only. {"cell": [1, 2, 0]} qualifies; {"a": [[1]]} does not, and neither does a record
// with an object in it, even an empty one.
bool SimpleRecord(const ordered_json& v) {
  for (const auto& item : v) {
    if (item.is_object()) return false;
    if (item.is_array() && std::any_of(item.begin(), item.end(),
                                       [](const ordered_json& e) { return e.is_structured(); })) {
      return false;
    }
  }
  return true;
}

// Writes a value and everything under it on one line. Keys go through json().dump() to be quoted
// and escaped, and ordered_json keeps them in the order they already have.
void WriteCompact(const ordered_json& v, std::ostream& out) {
  if (v.is_object()) {
    out << '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      out << (first ? "" : ", ") << json(it.key()).dump() << ": ";
      WriteCompact(it.value(), out);
      first = false;
    }
    out << '}';
  } else if (v.is_array()) {
    out << '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out << ", ";
      WriteCompact(v[i], out);
    }
    out << ']';
  } else {
    out << v.dump();
  }
}

// Chooses between one line and several. The outermost object is always broken up unless empty,
// inner objects only when SimpleRecord refuses them. An array made up entirely of objects or
// arrays gets one line per entry, however deep the entry goes, so a layout reads as one tile per
// line.
void WritePretty(const ordered_json& v, int indent, std::ostream& out) {
  const std::string pad(static_cast<size_t>(indent) + 2, ' ');
  // Each recursion adds 2, so an indent of 0 marks the outermost value alone.
  if (v.is_object() && !v.empty() && (indent == 0 || !SimpleRecord(v))) {
    out << "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      out << (first ? "" : ",\n") << pad << json(it.key()).dump() << ": ";
      WritePretty(it.value(), indent + 2, out);
      first = false;
    }
    out << '\n' << std::string(static_cast<size_t>(indent), ' ') << '}';
  } else if (v.is_array() && !v.empty() &&
             std::all_of(v.begin(), v.end(),
                         [](const ordered_json& e) { return e.is_structured(); })) {
    out << "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out << (i ? ",\n" : "") << pad;
      WriteCompact(v[i], out);
    }
    out << '\n' << std::string(static_cast<size_t>(indent), ' ') << ']';
  } else {
    WriteCompact(v, out);
  }
}

}  // namespace

void from_json(const json& j, PredefinedTileInfo& p) {
  ReadKey(j, "pairingIndex", p.pairingIndex);
  ReadKey(j, "tileType", p.tileType);
  ReadKey(j, "IsPuzzle", p.IsPuzzle);
  ReadKey(j, "turnsCount", p.turnsCount);
}

// The get<TileInfo>() in Read finds this overload through argument-dependent lookup, so it has to
// stay in the same namespace as the type.
void from_json(const json& j, TileInfo& t) {
  ReadKey(j, "cell", t.cell);
  ReadKey(j, "origin", t.origin);
  ReadKey(j, "blocked", t.blocked);
  ReadKey(j, "topBlocked", t.topBlocked);
  ReadKey(j, "topOverlapped", t.topOverlapped);
  ReadKey(j, "tileType", t.tileType);
  ReadKey(j, "predefinedInfos", t.predefinedInfos);
}

void from_json(const json& j, PredefinedTutorialInfo& p) {
  ReadKey(j, "pairingIndex", p.pairingIndex);
  ReadKey(j, "anchorId", p.anchorId);
  ReadKey(j, "tileSuitType", p.tileSuitType);
}

void from_json(const json& j, TutorialInfo& t) { ReadKey(j, "tutorialInfo", t.tutorialInfo); }

// Maps a name such as "field/easy" to dataDir/field/easy.json, or gives no result. Only letters,
// digits, '_', '-' and single slashes between parts are accepted; with no dot, backslash or colon
// allowed, a name can neither climb out of dataDir nor bring its own extension.
std::optional<fs::path> LevelFile::AssetPath(const fs::path& dataDir, const std::string& name) {
  // The loop would miss a trailing slash, as it judges a part only when the next slash arrives.
  // The empty test has to come first because front() and back() need a character.
  if (name.empty() || name.front() == '/' || name.back() == '/') return std::nullopt;
  bool partStart = true;
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (c == '/') {
      // A slash with no character since the last one means an empty part, as in "a//b".
      if (partStart) return std::nullopt;
      partStart = true;
      continue;
    }
    if (!word) return std::nullopt;
    partStart = false;
  }
  return dataDir / (name + ".json");
}

// Reads a whole file into memory, or explains why not and leaves out untouched. The file system
// calls take an error code, so these failures come back as text instead of exceptions.
bool LevelFile::ReadTextFile(const fs::path& file, std::string& out, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    error = file.string() + ": no such file";
    return false;
  }
  if (fs::is_directory(status)) {
    error = file.string() + ": is a folder, not a file";
    return false;
  }
  // A device or a pipe could feed the reader for ever.
  if (!fs::is_regular_file(status)) {
    error = file.string() + ": is not a plain file";
    return false;
  }
  const std::uintmax_t bytes = fs::file_size(file, ec);
  if (ec || bytes > kMaxFileBytes) {
    error = file.string() + ": " + (ec ? "its size cannot be read" :
                                    std::to_string(bytes) + " bytes, more than the " +
                                        std::to_string(kMaxFileBytes) + " a data file may have");
    return false;
  }
  // Binary mode keeps the number of characters read equal to the size on disk, also where text
  // mode would translate line endings; the comparison below depends on that.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  std::string text(static_cast<size_t>(bytes), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that became shorter after its size was taken gives fewer bytes than expected and is
  // refused rather than passed on padded with zeros.
  if (in.bad() || static_cast<std::uintmax_t>(in.gcount()) != bytes) {
    error = file.string() + ": cannot be read";
    return false;
  }
  out = std::move(text);
  return true;
}

bool LevelFile::ReadJsonFile(const fs::path& file, json& out, std::string& error) {
  std::string text;
  return ReadTextFile(file, text, error) && ParseText(text, file.string(), out, error);
}

bool LevelFile::ParseText(std::string_view text, const std::string& source, json& out,
                          std::string& error) {
  // Entries past the limits are refused while parsing, before the tree holds them all.
  std::string topKey;
  size_t entries = 0;
  const json::parser_callback_t limit = [&](int depth, json::parse_event_t event, json& value) {
    // Keys of the outermost object arrive at depth 1, and the entries of an array under such a key
    // at depth 2. Each new top-level key restarts the count.
    if (depth == 1 && event == json::parse_event_t::key) {
      topKey = value.is_string() ? value.get<std::string>() : std::string();
      // An object or array entry raises both a start and an end event, so the end is skipped to
      // count it once. Keys at this depth belong to a top-level object's members and are not
      // entries.
      entries = 0;
    } else if (depth == 2 && event != json::parse_event_t::key &&
               event != json::parse_event_t::object_end && event != json::parse_event_t::array_end) {
      const size_t most = topKey == "layout" ? kMaxTiles : topKey == "features" ? kMaxFeatures : 0;
      // A limit of 0 stands for a key that is not counted. The count goes up before the
      // comparison, so exactly the permitted number passes and the next entry throws.
      if (most && ++entries > most) {
        throw platform::DataError(source + ": " + topKey + ": more than the " +
                                  std::to_string(most) + " entries a level may have");
      }
    }
    return true;
  };
  try {
    out = platform::ParseJsonAs<json>(text, source, limit);
  } catch (const platform::DataError& e) {
    error = e.what();
    return false;
  }
  return true;
}

// Lets a setting be written in place or shared: a string is taken as the name of a file under
// dataDir, anything else is returned unchanged. The lookup goes one step only, so a string found
// inside the named file is not followed. Failures are thrown for the surrounding Field to put the
// key in front.
json LevelFile::ResolveAsset(const json& value, const fs::path& dataDir) {
  if (!value.is_string()) return value;
  const std::string name = value.get<std::string>();
  const auto path = AssetPath(dataDir, name);
  if (!path) throw std::invalid_argument("\"" + name + "\" is not a settings name");
  json asset;
  std::string error;
  if (!ReadJsonFile(*path, asset, error)) throw std::invalid_argument(error);
  return asset;
}

std::span<const std::string_view> LevelFile::Keys() { return kKeys; }

void LevelFile::RegisterFeatureKind(const std::string& type, FeatureReader reader) {
  // Registering a type again replaces the earlier reader.
  FeatureKinds()[type] = std::move(reader);
}

bool LevelFile::Read(const json& j, const fs::path& dataDir, LevelData& out, std::string& error,
                     StartFlags flags) {
  // Everything is collected in a local level and moved out at the end, so a failure at any key
  // leaves the caller's data as it was.
  LevelData level;
  try {
    if (!j.is_object()) throw FieldError("a level file holds one object");
    Key(j, "storyPoints", level.storyPoints);
    Key(j, "timeToCompleteInSeconds", level.timeToCompleteInSeconds);
    Key(j, "scoresForStars", level.scoresForStars);
    Key(j, "specialTiles", level.specialTiles);
    Key(j, "hasKey", level.hasKey);
    Key(j, "rewardBoxType", level.rewardBoxType);
    Field("mysteryBoxRewards", [&] {
      if (j.contains("mysteryBoxRewards"))
        platform::FromJson(j["mysteryBoxRewards"], level.mysteryBoxRewards, "");
    });
    Key(j, "timeBonusCoef", level.timeBonusCoef);
    Key(j, "type", level.type);
    Key(j, "isTimedChallengeTrailLevel", level.isTimedChallengeTrailLevel);
    Key(j, "levelGoal", level.levelGoal);
    Key(j, "hideBackground", level.hideBackground);
    Key(j, "caseForOpeningOnComplete", level.caseForOpeningOnComplete);
    Key(j, "musicTheme", level.musicTheme);
    Key(j, "musicThemeAtEndOfLevel", level.musicThemeAtEndOfLevel);
    Key(j, "overrideMusicThemeOnTimeLeft", level.overrideMusicThemeOnTimeLeft);
    Key(j, "percentageOfTimeLeftForMusicSwitch", level.percentageOfTimeLeftForMusicSwitch);
    Key(j, "overrideMusicThemeOnTilesLeft", level.overrideMusicThemeOnTilesLeft);
    Key(j, "percentageOfTilesLeftForMusicSwitch", level.percentageOfTilesLeftForMusicSwitch);
    Key(j, "fieldCellSize", level.fieldCellSize);
    // Has to come before "objects" is read and before CheckFootprints runs, since both rely on
    // sane grid sides.
    CheckGridSize(level.fieldCellSize);
    CheckCounts(j);
    Field("layout", [&] {
      if (!j.contains("layout")) return;
      const json& entries = j["layout"];
      if (!entries.is_array()) throw std::invalid_argument("expected an array");
      for (size_t i = 0; i < entries.size(); ++i) {
        Field(IndexKey(i), [&] { level.layout.push_back(entries[i].get<TileInfo>()); });
      }
    });
    Field("features", [&] {
      if (!j.contains("features")) return;
      if (!j["features"].is_array()) throw std::invalid_argument("expected an array");
      for (size_t i = 0; i < j["features"].size(); ++i) {
        Field(IndexKey(i), [&] { level.features.push_back(ReadFeature(j["features"][i])); });
      }
    });
    Key(j, "tutorialInfos", level.tutorialInfos);
    Key(j, "predefinedLayoutIndex", level.predefinedLayoutIndex);
    Field("tileSetSettings", [&] {
      if (j.contains("tileSetSettings")) {
        level.tileSetSettings = ResolveAsset(j["tileSetSettings"], dataDir).get<TileSetSettings>();
      }
    });
    Field("fieldGenerationSettings", [&] {
      if (j.contains("fieldGenerationSettings")) {
        level.fieldGenerationSettings =
            ResolveAsset(j["fieldGenerationSettings"], dataDir).get<FieldGenerationSettings>();
      }
    });
    Key(j, "levelFeatureView", level.levelFeatureView);
    Field("objects", [&] {
      if (!j.contains("objects")) return;
      if (!j["objects"].is_array()) throw std::invalid_argument("expected an array");
      for (size_t i = 0; i < j["objects"].size(); ++i) {
        Field(IndexKey(i), [&] { level.objects.push_back(ReadCarriedObject(j["objects"][i], level, dataDir)); });
      }
    });
    Field("difficultyModificator", [&] {
      // An explicit null means the same as leaving the key out: the level has no modificator.
      if (j.contains("difficultyModificator") && !j["difficultyModificator"].is_null()) {
        level.difficultyModificator =
            ResolveAsset(j["difficultyModificator"], dataDir).get<FieldDifficultyModificator>();
      }
    });
    // The whole-level checks come last because they need layout and features complete. The flag
    // check follows the other two, so the free-tile rule is computed only for a layout whose tiles
    // lie inside the grid without sharing cells.
    CheckFootprints(level);
    CheckPairs(level);
    if (flags == StartFlags::Checked) CheckStartFlags(level);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  out = std::move(level);
  return true;
}

bool LevelFile::Load(const fs::path& file, const fs::path& dataDir, Level& out,
                     std::string& error, StartFlags flags) {
  json j;
  if (!ReadJsonFile(file, j, error)) return false;
  if (!Read(j, dataDir, out, error, flags)) {
    // ReadJsonFile puts the path in its own messages, whereas Read knows nothing of the file, so
    // the path is added only here.
    error = file.string() + ": " + error;
    return false;
  }
  // The level's name is the file name without its extension, not a value from the JSON, so
  // renaming the file renames the level.
  out.name = file.stem().string();
  return true;
}

std::string LevelFile::Format(const ordered_json& j) {
  std::ostringstream out;
  WritePretty(j, 0, out);
  out << '\n';
  return out.str();
}

// A path that is not a folder is returned as it stands, even when nothing exists there; the
// failure then shows up when it is read. A folder gives its own .json files without descending
// into subfolders.
std::vector<fs::path> LevelFile::LevelFiles(const fs::path& fileOrFolder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(fileOrFolder)) {
    files.push_back(fileOrFolder);
    return files;
  }
  for (const auto& entry : fs::directory_iterator(fileOrFolder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  }
  // Directory iteration promises no order, so sorting makes each run visit the levels in the same
  // sequence.
  std::sort(files.begin(), files.end());
  return files;
}

bool FieldContent::Load(const fs::path& dataDir, FieldContent& out, std::string& error) {
  // Built aside and moved out only after both files are read and checked, so a failed load keeps
  // the caller's previous content. Both settings pointers must be set by default construction,
  // because they are filled in place.
  FieldContent content;
  json fieldJson;
  json tileJson;
  if (!LevelFile::ReadJsonFile(dataDir / "field" / "field_settings.json", fieldJson, error))
    return false;
  if (!LevelFile::ReadJsonFile(dataDir / "field" / "tile_settings.json", tileJson, error))
    return false;
  try {
    Field("field_settings", [&] { content.fieldSettings->Read(fieldJson, dataDir); });
    Field("tile_settings", [&] { from_json(tileJson, *content.tileSettings); });
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // Needs both settings read, as it checks them together against the data folder. Any returned
  // text is the reason for refusal.
  if (std::string why = CheckFieldTemplates(*content.fieldSettings, *content.tileSettings, dataDir);
      !why.empty()) {
    error = "field settings: " + why;
    return false;
  }
  out = std::move(content);
  return true;
}

}  // namespace tc
