#pragma once

namespace tc {

// Makes the field's components known to scene and prepared-object data.
void RegisterFieldComponents();

}  // namespace tc
