#pragma once

namespace tc {

// Makes the user interface's components known to scene and prepared-object data.
void RegisterUiComponents();

}  // namespace tc
