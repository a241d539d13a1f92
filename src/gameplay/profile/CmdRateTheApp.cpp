/*
 * Queues one of two rating requests on an internal executor and, behind it, the step that marks
 * this command complete and asks the outer executor to check for completion.
 */
#include "gameplay/profile/CmdRateTheApp.h"

#include <memory>
#include <utility>

#include "platform/services/InAppReview.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"
#include "ui/CmdWindow.h"

namespace tc {

void CmdRateTheApp::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  RetireScope scope;
  if (platform::InAppReview::CanRequestInAppReview()) {
    executorInternal_.AddCommand(
        std::make_unique<CmdInvokeAction<>>([] { platform::InAppReview::RequestInAppReview(); }));
  } else {
    executorInternal_.AddCommand(CmdWindow::Show(WindowID::RateTheAppWindow, true));
  }
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { MarkComplete(); }));
}

void CmdRateTheApp::MarkComplete() {
  completed_ = true;
  // The pointer is cleared before the call, so a second MarkComplete, or one after Dispose,
  // notifies nobody.
  if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
}

void CmdRateTheApp::Dispose() {
  executorOrNull_ = nullptr;
  RetireScope scope;
  executorInternal_.Dispose();
}

}  // namespace tc
