/*
 * Passes the application's version text to the bound callbacks once, when the component starts, as
 * a one-element argument list.
 */
#include "app/ApplicationVersionView.h"

#include "app/ApplicationController.h"
#include "platform/engine/Archive.h"

namespace tc {

void ApplicationVersionView::Serialize(platform::Archive& a) {
  a.Field("updateVersion", updateVersion);
}

void ApplicationVersionView::Start() {
  updateVersion.Invoke({FormatArg(std::string(ApplicationController::ApplicationVersion()))});
}

}  // namespace tc
