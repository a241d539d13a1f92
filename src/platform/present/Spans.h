#pragma once

#include <cstdint>
#include <vector>

namespace tc::platform {

// Pixels are ARGB8888 words, straight alpha, as SDL's surfaces of that format hold them.

// Blends `n` pixels of `src` over `dst` with the very rounding of SDL's blit for this format
// (each channel (s × a >> 8) + (d × (255 − a) >> 8), alpha with 255 for a; a fully opaque
// pixel is copied, a fully clear one leaves the target), so pictures keep their bytes.
void BlendSpan(uint32_t* dst, const uint32_t* src, int n);

// Sets `n` pixels to `word`.
void FillSpan(uint32_t* dst, int n, uint32_t word);

// The columns [begin, end) of one row.
struct Span {
  int begin = 0;
  int end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// What opaque pictures already cover, row by row, while a frame is walked front to back: what
// they cover needs no drawing under them.
class RowCover {
 public:
  void Reset(int rows);
  // Appends to `open` the parts of [begin, end) on `row` that nothing covers, left to right.
  void Open(int row, int begin, int end, std::vector<Span>& open) const;
  // [begin, end) on `row` is covered from now on.
  void Cover(int row, int begin, int end);

 private:
  std::vector<std::vector<Span>> rows_;  // sorted, neither overlapping nor touching
};

}  // namespace tc::platform
