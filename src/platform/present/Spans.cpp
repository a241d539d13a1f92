/*
 * Blends and fills runs of 32-bit pixels, and records which columns of each row are already
 * covered. The pixel loops take four at a time where SSE2 exists and finish singly, with the same
 * arithmetic on both paths so a pixel's result does not depend on its place in the run. Each row's
 * cover is a sorted list of half-open spans that neither overlap nor touch; lookups and merges
 * both rely on that order.
 */
#include "platform/present/Spans.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tc::platform {

namespace {

uint32_t BlendPixel(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  // The two exact cases must leave early: the shift divides by 256, so an opaque 255 would come
  // out as 255 * 255 >> 8 = 254.
  if (a == 0) return d;
  if (a == 255) return s;
  const uint32_t ia = 255 - a;
  const auto channel = [&](int shift, uint32_t sa) {
    return (((s >> shift) & 0xFF) * sa >> 8) + (((d >> shift) & 0xFF) * ia >> 8);
  };
  // Colour is weighted by alpha here, but alpha itself by 255. With alpha 128, a channel of 200
  // over 100 gives 100 + 49 = 149.
  return channel(24, 255) << 24 | channel(16, a) << 16 | channel(8, a) << 8 | channel(0, a);
}

}  // namespace

void BlendSpan(uint32_t* dst, const uint32_t* src, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaLane = _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0);
  const __m128i ff = _mm_set1_epi16(0xFF);
  const __m128i full = _mm_set1_epi32(255);
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i clear = _mm_cmpeq_epi32(a32, zero);
    const __m128i opaque = _mm_cmpeq_epi32(a32, full);
    if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // Each pixel's alpha in all four of its 16-bit lanes.
    const __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
    const __m128i aLo = _mm_unpacklo_epi32(a16, a16);
    const __m128i aHi = _mm_unpackhi_epi32(a16, a16);
    const auto half = [&](__m128i sw, __m128i dw, __m128i aw) {
      // The OR turns the weight in the alpha lanes into 255, as the scalar path does; the XOR
      // gives 255 - alpha.
      const __m128i sm = _mm_or_si128(aw, alphaLane);
      const __m128i dm = _mm_xor_si128(aw, ff);
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sw, sm), 8),
                           _mm_srli_epi16(_mm_mullo_epi16(dw, dm), 8));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo);
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi);
    __m128i out = _mm_packus_epi16(lo, hi);
    // In a mixed group, clear pixels keep the destination and opaque ones take the source
    // unchanged, matching the scalar early returns.
    out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(clear, opaque), out),
                       _mm_or_si128(_mm_and_si128(clear, d), _mm_and_si128(opaque, s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  for (; i < n; ++i) dst[i] = BlendPixel(src[i], dst[i]);
}

void FillSpan(uint32_t* dst, int n, uint32_t word) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi32(static_cast<int>(word));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), w);
#endif
  for (; i < n; ++i) dst[i] = word;
}

// Clearing each row keeps its storage for reuse. A negative count leaves no rows.
void RowCover::Reset(int rows) {
  rows_.resize(static_cast<size_t>(std::max(0, rows)));
  for (auto& r : rows_) r.clear();
}

// Appends the uncovered parts of [begin, end) to `open` without emptying it first. A row outside
// the range counts as wholly uncovered. With [2, 4) and [6, 8) covered, asking for [0, 10) adds
// [0, 2), [4, 6) and [8, 10).
void RowCover::Open(int row, int begin, int end, std::vector<Span>& open) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) {
    if (begin < end) open.push_back({begin, end});
    return;
  }
  for (const Span& c : rows_[static_cast<size_t>(row)]) {
    if (begin >= end) return;
    if (c.end <= begin) continue;
    if (c.begin >= end) break;
    if (c.begin > begin) open.push_back({begin, c.begin});
    begin = std::max(begin, c.end);
  }
  if (begin < end) open.push_back({begin, end});
}

void RowCover::Cover(int row, int begin, int end) {
  if (begin >= end || row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  auto& spans = rows_[static_cast<size_t>(row)];
  // The first span that reaches `begin`, and past the last one that `end` reaches.
  auto first = std::lower_bound(spans.begin(), spans.end(), begin,
                                [](const Span& s, int x) { return s.end < x; });
  auto last = first;
  while (last != spans.end() && last->begin <= end) ++last;
  // Touching spans count as reached, so covering [2, 4) between [0, 2) and [4, 6) leaves the
  // single span [0, 6). Nothing reached means a plain insert, which keeps the order.
  if (first == last) {
    spans.insert(first, Span{begin, end});
    return;
  }
  first->begin = std::min(first->begin, begin);
  // The last reached span has the largest end, and it must be read before the erase removes it.
  first->end = std::max((last - 1)->end, end);
  spans.erase(first + 1, last);
}

}  // namespace tc::platform
