#pragma once

#include <cstdint>

namespace tc {

// Four bytes in one int32; byte 0 is the least significant.
class BitUtils {
 public:
  static constexpr int32_t PackBytesToInt(uint8_t byte3, uint8_t byte2, uint8_t byte1,
                                          uint8_t byte0) {
    return static_cast<int32_t>(static_cast<uint32_t>(byte3) << 24 |
                                static_cast<uint32_t>(byte2) << 16 |
                                static_cast<uint32_t>(byte1) << 8 | static_cast<uint32_t>(byte0));
  }
  // Byte number byteIndex AND 3.
  static constexpr uint8_t GetByte(int32_t source, int byteIndex) {
    return static_cast<uint8_t>(static_cast<uint32_t>(source) >> Shift(byteIndex));
  }
  // source with byte number byteIndex AND 3 replaced.
  static constexpr int32_t SetByte(int32_t source, int byteIndex, uint8_t value) {
    const int shift = Shift(byteIndex);
    const uint32_t cleared = static_cast<uint32_t>(source) & ~(0xFFu << shift);
    return static_cast<int32_t>(cleared | static_cast<uint32_t>(value) << shift);
  }

 private:
  static constexpr int Shift(int byteIndex) { return (byteIndex & 3) * 8; }
};

}  // namespace tc
