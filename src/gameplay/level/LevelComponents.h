#pragma once

namespace tc {

// Makes level play's components (and the field's) known to scene data, and tells the field
// how a level ends and what it reads of the configuration.
void RegisterLevelComponents();

}  // namespace tc
