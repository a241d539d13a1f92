#include "app/LoadingView.h"

#include <string>

#include "platform/engine/Archive.h"

namespace tc {

void LoadingView::OnProgressChanged(float commonProgress, std::string_view customLoadingText,
                                    float customOperationProgress) {
  onProgressChanged.Invoke(commonProgress);
  const bool labelled = !customLoadingText.empty();
  showCustomLoadingText.Invoke(labelled);
  if (!labelled) return;
  updateCustomProgressText.Invoke(std::string(customLoadingText));
  onCustomOperationProgressChanged.Invoke({FormatArg(Format("{0:P2}", customOperationProgress))});
}

void LoadingView::Serialize(platform::Archive& a) {
  a.Field("onProgressChanged", onProgressChanged)
      .Field("onCustomOperationProgressChanged", onCustomOperationProgressChanged)
      .Field("showCustomLoadingText", showCustomLoadingText)
      .Field("updateCustomProgressText", updateCustomProgressText);
}

}  // namespace tc
