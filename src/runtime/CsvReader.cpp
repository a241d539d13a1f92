/*
 * Splits comma-separated text into a column-first grid and appends quoted records to files.
 * SplitCsvGrid cuts the text at every '\n' before SplitCsvLine sees it, so a quoted field ends
 * within its line. Escape doubles the quotes that ReadQuoted folds back into one.
 */
#include "runtime/CsvReader.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/engine/Archive.h"

namespace tc {

namespace {

bool EndsField(char c) { return c == ',' || c == '\r' || c == '\n'; }

// A quoted field starting at `pos` (on its opening quote): its text with doubled quotes read
// back as one, and the position after the closing quote. Nothing when it is never closed.
std::optional<std::string> ReadQuoted(std::string_view line, size_t& pos) {
  std::string text;
  size_t p = pos + 1;
  while (p < line.size()) {
    if (line[p] != '"') {
      text += line[p++];
    } else if (p + 1 < line.size() && line[p + 1] == '"') {
      text += '"';
      p += 2;
    } else {
      // pos moves only on success, so a failed read leaves the caller at the opening quote.
      pos = p + 1;
      return text;
    }
  }
  return std::nullopt;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

}  // namespace

std::vector<std::string> CsvReader::SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    // A separator here means nothing came before it: in a,,b the first comma goes with a, the
    // second yields the empty field, then b is read.
    if (EndsField(line[pos])) {
      fields.emplace_back();
      // The comma belongs to the empty field; a line break does not, and is stepped over.
      ++pos;
      continue;
    }
    if (line[pos] == '"') {
      size_t after = pos;
      if (auto quoted = ReadQuoted(line, after)) {
        fields.push_back(std::move(*quoted));
        pos = after;
        if (pos < line.size() && line[pos] == ',') ++pos;
        continue;
      }
      // Never closed: a plain field that keeps its quote.
    }
    const size_t start = pos;
    while (pos < line.size() && !EndsField(line[pos])) ++pos;
    fields.emplace_back(line.substr(start, pos - start));
    if (pos < line.size() && line[pos] == ',') ++pos;
  }
  return fields;
}

CsvReader::Grid CsvReader::SplitCsvGrid(std::string_view csvText, std::string_view source) {
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = csvText.find('\n', start);
    lines.push_back(SplitCsvLine(csvText.substr(start, end == std::string_view::npos ? end : end - start)));
    // Text after the last break counts as a line even when empty, so "a\n" makes two lines and
    // empty text makes one.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  size_t width = 0;
  for (const auto& fields : lines) width = std::max(width, fields.size());
  // Dividing the limit avoids a product that could overflow. The extra column and line are
  // counted: 1023 columns by 1023 lines gives 1024 > 1048576 / 1024, which is false and passes,
  // while 1024 columns are refused.
  if ((width + 1) > kMaxGridCells / (lines.size() + 1)) {
    throw platform::DataError(std::string(source) + ": " + std::to_string(width) + " columns by " +
                              std::to_string(lines.size()) + " lines is more than the " +
                              std::to_string(kMaxGridCells) + " cells a table may have");
  }

  Grid grid(width + 1, std::vector<std::optional<std::string>>(lines.size() + 1));
  for (size_t y = 0; y < lines.size(); ++y) {
    for (size_t x = 0; x < lines[y].size(); ++x) grid[x][y] = std::move(lines[y][x]);
  }
  return grid;
}

bool CsvReader::AppendFile(const std::string& filePath, std::string_view content) {
  std::ofstream out(filePath, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in fail().
  out.close();
  return !out.fail();
}

bool CsvReader::AppendCSVFile(const std::string& filePath, std::string_view key,
                              std::string_view value) {
  // The break comes first, so the record starts on its own line even when the file does not end in
  // one.
  return AppendFile(filePath, "\n\"" + Escape(key) + "\",\"" + Escape(value) + "\"");
}

}  // namespace tc
