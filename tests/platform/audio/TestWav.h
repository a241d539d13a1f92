#pragma once

#include <cstdint>
#include <string>

namespace tc::testing {

// The bytes of a silent 16-bit mono WAV file lasting `seconds` at `rate` frames a second.
inline std::string SilentWav(double seconds, int rate = 8000) {
  const auto frames = static_cast<uint32_t>(seconds * rate + 0.5);
  const uint32_t dataBytes = frames * 2;
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(dataBytes);
  out.append(dataBytes, '\0');
  return out;
}

}  // namespace tc::testing
