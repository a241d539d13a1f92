#pragma once

#include <string_view>

#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// The loading screen's progress: one overall bar that every loading command fills its share
// of, and an optional labelled bar for a download.
class LoadingView : public platform::Component {
 public:
  FloatEvent onProgressChanged;
  ObjectsArrayEvent onCustomOperationProgressChanged;  // {"12.50 %"}
  BoolEvent showCustomLoadingText;
  StringEvent updateCustomProgressText;

  // An empty label hides the labelled bar.
  void OnProgressChanged(float commonProgress, std::string_view customLoadingText,
                         float customOperationProgress);

  void Serialize(platform::Archive& a) override;
};

}  // namespace tc
