/*
 * Routes both static calls through one slot that starts out with the built-in recorder.
 */
#include "platform/engine/Clipboard.h"

namespace tc::platform {

namespace {

// Stands before the slot, which is constructed from it.
RecordingClipboard gBuiltIn;
ServiceSlot<IClipboard> gSlot(gBuiltIn);

}  // namespace

IClipboard& IClipboard::Current() { return gSlot.Current(); }

IClipboard* IClipboard::SetCurrent(IClipboard* clipboard) { return gSlot.Install(clipboard); }

}  // namespace tc::platform
