// Profile pictures from outside. Targets: a picture over the limits (a decompression bomb in
// each format meant, a JPEG scanned over and over, an SVG) refused in under 0.1 ms and with no
// picture-sized memory (sdl_peak_bytes, what SDL and SDL_image held at the most while it ran,
// stays under 64 KB); and a frame while the decoder works through 1024 x 1024 pictures costing
// what an idle frame costs, where decoding one on the main thread would take several
// milliseconds of that frame.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuietLog.h"
#include "platform/engine/Engine.h"
#include "platform/present/PictureDecoder.h"
#include "platform/present/PictureSprites.h"

namespace {

using tc::platform::DecodePicture;
using tc::platform::PictureDecoder;
using tc::platform::PictureLimits;

// SDL's own allocations, counted with a size header so that frees are counted too.
std::atomic<size_t> sdlHeld{0};
std::atomic<size_t> sdlPeak{0};
constexpr size_t kHeader = 16;

void Held(ptrdiff_t change) {
  const size_t now = sdlHeld.fetch_add(static_cast<size_t>(change)) + static_cast<size_t>(change);
  size_t peak = sdlPeak.load();
  while (now > peak && !sdlPeak.compare_exchange_weak(peak, now)) {
  }
}
void* CountedMalloc(size_t n) {
  auto* p = static_cast<char*>(std::malloc(n + kHeader));
  if (!p) return nullptr;
  std::memcpy(p, &n, sizeof n);
  Held(static_cast<ptrdiff_t>(n));
  return p + kHeader;
}
void CountedFree(void* q) {
  if (!q) return;
  char* p = static_cast<char*>(q) - kHeader;
  size_t n = 0;
  std::memcpy(&n, p, sizeof n);
  Held(-static_cast<ptrdiff_t>(n));
  std::free(p);
}
void* CountedCalloc(size_t count, size_t size) {
  void* p = CountedMalloc(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}
void* CountedRealloc(void* q, size_t n) {
  if (!q) return CountedMalloc(n);
  char* p = static_cast<char*>(q) - kHeader;
  size_t old = 0;
  std::memcpy(&old, p, sizeof old);
  void* fresh = CountedMalloc(n);
  if (fresh) std::memcpy(fresh, q, old < n ? old : n);
  CountedFree(q);
  return fresh;
}
// Before SDL allocates anything in this program.
const bool kCounting =
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, CountedFree) == 0;

std::string Written(int side) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
  // Stripes, so that the file is not all one run.
  for (int y = 0; y < side; ++y) {
    auto* row = static_cast<uint32_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * (s->pitch / 4);
    for (int x = 0; x < side; ++x) {
      row[x] = static_cast<uint32_t>(((x / 7) ^ (y / 5)) * 2654435761u);
    }
  }
  std::vector<char> buffer(static_cast<size_t>(side) * side * 5 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  IMG_SavePNG_RW(s, rw, 0);
  const auto size = static_cast<size_t>(SDL_RWtell(rw));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return std::string(buffer.data(), size);
}

void Be32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    f[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
  }
}

std::string Bomb(int kind) {
  switch (kind) {
    case 0: {  // a PNG declaring 50000 x 50000
      std::string f = Written(8);
      Be32(f, 16, 50000);
      Be32(f, 20, 50000);
      return f;
    }
    case 1: {  // a 64-byte BMP declaring 32639 x 32639
      std::string f(64, '\0');
      f[0] = 'B';
      f[1] = 'M';
      f[14] = 40;
      f[18] = static_cast<char>(0x7f);
      f[19] = static_cast<char>(0x7f);
      f[22] = static_cast<char>(0x7f);
      f[23] = static_cast<char>(0x7f);
      return f;
    }
    case 2: {  // a GIF screen of 65535 x 65535
      static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff,
                                          0,   0,   0,   ',', 0,   0,   0,    0,    1,    0,
                                          1,   0,   0,   2,   2,   'D', 1,    0,    ';'};
      return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    case 3: {  // a JPEG of 5000 scans
      std::string f(
          "\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01",
          21);
      const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x55", 11);
      for (int i = 0; i < 5000; ++i) f += scan;
      return f + "\xFF\xD9";
    }
    default:
      return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6000\" height=\"6000\"/>";
  }
}

void BM_RefuseOverTheLimits(benchmark::State& state) {
  const std::string file = Bomb(static_cast<int>(state.range(0)));
  std::string why;
  sdlPeak = sdlHeld.load();
  const size_t before = sdlHeld.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodePicture(file, PictureLimits{}, &why));
  }
  state.counters["sdl_peak_bytes"] = static_cast<double>(sdlPeak.load() - before);
  state.counters["counting"] = kCounting ? 1 : 0;
  state.SetLabel(why.substr(0, 48));
}
BENCHMARK(BM_RefuseOverTheLimits)->DenseRange(0, 4)->ArgName("kind");

// What a frame would pay if it decoded a picture itself.
void BM_DecodeOnTheCallingThread(benchmark::State& state) {
  const std::string file = Written(1024);
  std::string why;
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(file, PictureLimits{}, &why));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeOnTheCallingThread)->Unit(benchmark::kMillisecond);

// A frame of an engine with a few hundred objects, while the decoder is kept busy (range 1)
// or idle (range 0); each frame hands over what has come, as the application's does.
void BM_FrameWhileDecoding(benchmark::State& state) {
  const bool busy = state.range(0) != 0;
  const std::string file = Written(1024);
  tc::platform::Engine engine;
  for (int i = 0; i < 300; ++i) tc::platform::GameObject::Create("object" + std::to_string(i));
  PictureDecoder decoder;
  int decoded = 0;
  const auto keep = [&decoded](PictureDecoder::Result&& r) { decoded += r.picture ? 1 : 0; };
  for (auto _ : state) {
    if (busy && decoder.InFlight() < 2) decoder.Decode(file, PictureLimits{}, keep);
    engine.Frame(1.f / 60.f);
    decoder.Pump();
  }
  state.counters["decoded"] = decoded;
}
BENCHMARK(BM_FrameWhileDecoding)->Arg(0)->Arg(1)->ArgName("busy")->Unit(benchmark::kMicrosecond);

}  // namespace

TC_QUIET_BENCHMARK_MAIN();
