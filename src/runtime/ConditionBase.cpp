/*
 * Holds one process-wide controller pointer that is not owned here and stays null until SetCurrent
 * stores one.
 */
#include "runtime/ConditionBase.h"

namespace tc {

namespace {
IConditionController* gCurrent = nullptr;
}  // namespace

IConditionController* IConditionController::CurrentOrNull() { return gCurrent; }

IConditionController* IConditionController::SetCurrent(IConditionController* controller) {
  IConditionController* previous = gCurrent;
  gCurrent = controller;
  return previous;
}

}  // namespace tc
