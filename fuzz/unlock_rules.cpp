// Feature rules from the remote configuration: the typed records, then every expression built
// into a live condition tree, asked once and disposed.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  GameConfigController controller;
  controller.ApplyRemoteText(fuzz::Text(data, size));
  for (const UnlockRule& rule : ReadUnlockRules(controller.GetConfig())) {
    if (!rule.readError.empty()) continue;
    ExpressionBuild built = ConditionBuilder::Build(rule.expression, rule.conditions, [](bool) {});
    if (!built.root) continue;
    (void)built.root->Completed();
    built.root->Dispose();
  }
  return 0;
}
