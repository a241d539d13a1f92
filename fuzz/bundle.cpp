// Downloaded bundles, their manifests and the version hashes they name.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "app/CmdLoadSceneFromAssetBundleOperation.h"
#include "platform/http/BundleCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  // The same text goes to four independent readers. There is no try block, so each must report bad
  // input by its result; a throw would end the run.
  const std::string_view text = fuzz::Text(data, size);
  (void)platform::AssetBundle::Parse(text);
  (void)CmdLoadSceneFromAssetBundleOperation::HashFromManifest(text);
  (void)platform::BundleHash::Parse(text);
  (void)platform::BundleCache::IsSafeName(text);
  return 0;
}
