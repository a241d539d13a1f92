// Comma-separated tables.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/engine/Archive.h"
#include "runtime/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  const std::string_view text = fuzz::Text(data, size);
  // Only the grid splitter may refuse input by throwing DataError; the line splitter below runs
  // outside the try and must accept any text.
  try {
    (void)CsvReader::SplitCsvGrid(text);
  } catch (const platform::DataError&) {
  }
  (void)CsvReader::SplitCsvLine(text);
  return 0;
}
