#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"

namespace tc {

// Level files are JSON whose keys are the level's field names, cells [x, y, z]. The two
// settings records may be given in place or as the name of a settings file under the data
// folder ("field/generation/easy" is data/field/generation/easy.json), so levels can share
// them. Reading checks what the level's rules leave to the data: a grid of at least one
// cell, every footprint inside it and no two objects on one cell. On an error the target is
// left as it was and the message names the file and the field.
class LevelFile {
 public:
  // Far above every shipped layout (22 x 16 x 5 cells and 144 tiles at most) and the benchmark's
  // synthetic one (24 x 24 x 6, 500 tiles), and small enough that a grid stays within 2 MB.
  static constexpr int32_t kMaxWidth = 128;
  static constexpr int32_t kMaxHeight = 128;
  static constexpr int32_t kMaxDepth = 16;
  static constexpr size_t kMaxTiles = 2048;
  static constexpr size_t kMaxFeatures = 256;
  // Level and settings files; the largest shipped one has 13 kB.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  // Whether the layout's start flags must be the free-tile rule's: the flags tool reads files
  // whose flags it is about to work out.
  enum class StartFlags { Checked, Unchecked };

  static bool Load(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                   Level& out, std::string& error, StartFlags flags = StartFlags::Checked);
  static bool Read(const nlohmann::json& j, const std::filesystem::path& dataDir, LevelData& out,
                   std::string& error, StartFlags flags = StartFlags::Checked);
  // The keys a level file may hold, in the level's field order.
  static std::span<const std::string_view> Keys();

  // Features of kinds the field does not know itself (level play's clue items) are made by
  // the reader registered for their "type"; the field then reads their cell and box.
  using FeatureReader = std::function<std::unique_ptr<FieldObject>(const nlohmann::json&)>;
  static void RegisterFeatureKind(const std::string& type, FeatureReader reader);

  // The data file an asset name stands for; nothing for a name that could leave the data
  // folder or is not made of letters, digits, '_', '-' and '/' between parts.
  static std::optional<std::filesystem::path> AssetPath(const std::filesystem::path& dataDir,
                                                        const std::string& name);
  // A data file as text; refused with a message naming it when it is missing, a folder, no
  // plain file, larger than kMaxFileBytes or unreadable.
  static bool ReadTextFile(const std::filesystem::path& file, std::string& out, std::string& error);
  // A data file as JSON, through the shared checked parser; a layout or feature list past its
  // limit is refused while the text is parsed.
  static bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out,
                           std::string& error);
  // The same for text already read; `source` names it in messages.
  static bool ParseText(std::string_view text, const std::string& source, nlohmann::json& out,
                        std::string& error);
  // A settings record in place, or read from the asset a text names.
  static nlohmann::json ResolveAsset(const nlohmann::json& value,
                                     const std::filesystem::path& dataDir);

  // Level files as the tools write them: one key per line, and lists of records (the
  // layout) one record per line.
  static std::string Format(const nlohmann::ordered_json& j);

  // Every level file of a folder, in name order; a file given alone stands for itself.
  static std::vector<std::filesystem::path> LevelFiles(const std::filesystem::path& fileOrFolder);
};

// The settings every field reads: the tile sets, the tiles' own settings.
struct FieldContent {
  std::unique_ptr<FieldSettings> fieldSettings = std::make_unique<FieldSettings>();
  std::unique_ptr<TileSettings> tileSettings = std::make_unique<TileSettings>();

  // data/field/field_settings.json and data/field/tile_settings.json; tile sets may be
  // named by their asset.
  static bool Load(const std::filesystem::path& dataDir, FieldContent& out, std::string& error);
};

void from_json(const nlohmann::json& j, PredefinedTileInfo& p);
void from_json(const nlohmann::json& j, TileInfo& t);
void from_json(const nlohmann::json& j, PredefinedTutorialInfo& p);
void from_json(const nlohmann::json& j, TutorialInfo& t);

}  // namespace tc
