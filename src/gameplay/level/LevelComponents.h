#pragma once

namespace tc {

// Makes level play's components (and the field's) known to scene data, and tells the field
// how a level ends and what it reads of the configuration.
void RegisterLevelComponents();

// Teaches the level-file reader level play's own kinds of features (clue items and their
// targets); tools that read level files call it too.
void RegisterLevelFeatureKinds();

}  // namespace tc
