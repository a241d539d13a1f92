#include "ui/windows/CmdUpdatePackages.h"

#include "platform/sdk/Nimbrel.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

CmdUpdatePackages::~CmdUpdatePackages() { Dispose(); }

void CmdUpdatePackages::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  auto& sdk = platform::Nimbrel::Instance();
  // Listening first: a service that answers inside the call is heard too.
  sdk.PackagesCallbacks.OnPackagesAvailable.Add(this, [this] { MarkComplete(); });
  sdk.PackagesCallbacks.OnPackagesNotAvailable.Add(this, [this] { MarkComplete(); });
  sdk.GetAllPackages();
}

void CmdUpdatePackages::MarkComplete() {
  // Reporting may dispose this command; it is freed only after we return.
  RetireScope scope;
  if (completed_) return;
  completed_ = true;
  Executor* executor = executorOrNull_;
  Dispose();
  if (executor) executor->ValidateCompletion();
}

void CmdUpdatePackages::Dispose() {
  auto& sdk = platform::Nimbrel::Instance();
  sdk.PackagesCallbacks.OnPackagesAvailable.Remove(this);
  sdk.PackagesCallbacks.OnPackagesNotAvailable.Remove(this);
  executorOrNull_ = nullptr;
}

}  // namespace tc
