#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tc::platform::testing {

// Small good pictures of each format a profile picture may be, and bad ones made from them:
// headers that declare more pixels than the file could ever hold (decompression bombs),
// endless progressive scans, and things that are no picture at all.
class PictureFiles {
 public:
  enum class Kind { Png, Jpeg, Bmp };

  // A width × height picture of one colour, written by SDL_image in that format.
  static std::string Written(Kind kind, int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0x4a, 0x90, 0xd9, 0xff));
    std::vector<char> buffer(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 4096);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    switch (kind) {
      case Kind::Png:
        IMG_SavePNG_RW(s, rw, 0);
        break;
      case Kind::Jpeg:
        IMG_SaveJPG_RW(s, rw, 0, 90);
        break;
      case Kind::Bmp:
        SDL_SaveBMP_RW(s, rw, 0);
        break;
    }
    const auto size = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buffer.data(), size);
  }
  // A 1 × 1 GIF (SDL_image writes none).
  static std::string Gif() {
    static const unsigned char bytes[] = {'G', 'I', 'F',  '8',  '9',  'a', 1,   0, 1,   0,    0x80,
                                          0,   0,   0xff, 0xff, 0xff, 0,   0,   0, '!', 0xf9, 4,
                                          1,   0,   0,    0,    0,    ',', 0,   0, 0,   0,    1,
                                          0,   1,   0,    0,    2,    2,   'D', 1, 0,   ';'};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
  }

  // The same file, its header declaring width × height.
  static std::string Declaring(Kind kind, std::string file, uint32_t width, uint32_t height) {
    switch (kind) {
      case Kind::Png:
        Be32(file, 16, width);
        Be32(file, 20, height);
        break;
      case Kind::Jpeg: {
        const size_t sof = FindSof(file);
        Be16(file, sof + 3, height);
        Be16(file, sof + 5, width);
        break;
      }
      case Kind::Bmp:
        Le32(file, 18, width);
        Le32(file, 22, height);
        break;
    }
    return file;
  }
  // The GIF's logical screen declaring width × height, or only its image (a small screen).
  static std::string GifDeclaring(uint16_t width, uint16_t height, bool imageOnly) {
    std::string file = Gif();
    const size_t at = imageOnly ? 27 + 5 : 6;  // the image descriptor's size, or the screen's
    file[at] = static_cast<char>(width & 0xff);
    file[at + 1] = static_cast<char>(width >> 8);
    file[at + 2] = static_cast<char>(height & 0xff);
    file[at + 3] = static_cast<char>(height >> 8);
    return file;
  }
  // A JPEG whose picture is scanned again and again: `scans` scan headers, each with a byte of
  // data, in place of its own data.
  static std::string ScannedOver(int scans) {
    const std::string good = Written(Kind::Jpeg, 16, 16);
    const size_t sos = good.find("\xFF\xDA");
    std::string file = good.substr(0, sos);
    const std::string header("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    for (int i = 0; i < scans; ++i) file += header + std::string(1, '\x55');
    return file + "\xFF\xD9";
  }
  static std::string Svg(int width, int height) {
    return "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>";
  }

 private:
  static size_t FindSof(const std::string& f) {
    for (size_t i = 2; i + 1 < f.size(); ++i) {
      const auto m = static_cast<uint8_t>(f[i + 1]);
      if (static_cast<uint8_t>(f[i]) == 0xFF && m >= 0xC0 && m <= 0xC3) return i + 2;
    }
    return 0;
  }
  static void Be16(std::string& f, size_t at, uint32_t v) {
    f[at] = static_cast<char>((v >> 8) & 0xff);
    f[at + 1] = static_cast<char>(v & 0xff);
  }
  static void Be32(std::string& f, size_t at, uint32_t v) {
    Be16(f, at, v >> 16);
    Be16(f, at + 2, v & 0xffff);
  }
  static void Le32(std::string& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      f[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
  }
};

}  // namespace tc::platform::testing
