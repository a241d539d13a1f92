#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

// Comma-separated text. A field is empty, quoted ("a, ""b""" reads a, "b") or plain (up to the
// next comma or line break, quotes kept as they are).
class CsvReader {
 public:
  // Cells indexed [column][line]; one column and one line more than the text needs, and every
  // cell the text does not fill is absent.
  using Grid = std::vector<std::vector<std::optional<std::string>>>;

  // The grid is as wide as the longest line for every line, so a short text can ask for a
  // huge one: past this many cells it is refused.
  static constexpr size_t kMaxGridCells = size_t{1} << 20;

  // Throws platform::DataError naming `source` when the grid would exceed kMaxGridCells.
  static Grid SplitCsvGrid(std::string_view csvText, std::string_view source = "CSV text");
  static std::vector<std::string> SplitCsvLine(std::string_view line);

  // Appends content to the file, creating it; false on any failure.
  static bool AppendFile(const std::string& filePath, std::string_view content);
  // Appends a line break and the record "key","value", quotes inside doubled; false on any
  // failure.
  static bool AppendCSVFile(const std::string& filePath, std::string_view key,
                            std::string_view value);
};

}  // namespace tc
