// Messages from the publishing service's native side: the method on the first line, the
// payload after it.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/sdk/Nimbrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  auto [method, payload] = fuzz::SplitFirstLine(fuzz::Text(data, size));
  platform::Nimbrel::Instance().ReceiveMessage(std::move(method), std::move(payload));
  return 0;
}
