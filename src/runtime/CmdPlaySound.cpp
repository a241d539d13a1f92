/*
 * Starts the sound and reports completion in the same call.
 */
#include "runtime/CmdPlaySound.h"

#include "runtime/Executor.h"

namespace tc {

void CmdPlaySound::Execute(Executor& executor) {
  sound_.Play();
  completed_ = true;
  executor.ValidateCompletion();
}

}  // namespace tc
