/*
 * Passes loading progress on to the events set up in scene data: the overall value on every call,
 * the label's text and percentage only when there is a label.
 */
#include "app/LoadingView.h"

#include <string>

#include "platform/engine/Archive.h"
#include "runtime/TimerUtils.h"

namespace tc {

void LoadingView::OnProgressChanged(float commonProgress, std::string_view customLoadingText,
                                    float customOperationProgress) {
  onProgressChanged.Invoke(commonProgress);
  const bool labelled = !customLoadingText.empty();
  // Sent before the early return, so listeners also learn that a label has gone.
  showCustomLoadingText.Invoke(labelled);
  if (!labelled) return;
  // The configured label is a text key; a label that is none shows as written.
  updateCustomProgressText.Invoke(TimerUtils::Text(customLoadingText, customLoadingText));
  // P2 multiplies by 100: 0.125 becomes "12.50 %".
  onCustomOperationProgressChanged.Invoke({FormatArg(Format("{0:P2}", customOperationProgress))});
}

void LoadingView::Serialize(platform::Archive& a) {
  a.Field("onProgressChanged", onProgressChanged)
      .Field("onCustomOperationProgressChanged", onCustomOperationProgressChanged)
      .Field("showCustomLoadingText", showCustomLoadingText)
      .Field("updateCustomProgressText", updateCustomProgressText);
}

}  // namespace tc
