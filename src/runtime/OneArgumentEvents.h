#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/BindableEvent.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector.h"
#include "runtime/Format.h"

namespace tc {

struct ConsumableDesc;

// The one-argument events components hand values through; their handlers are bound in scene
// and prepared-object data, or added in code.
class BoolEvent : public platform::BindableEvent<bool> {};
class StringEvent : public platform::BindableEvent<std::string> {};
// Format arguments of a localised text.
class ObjectsArrayEvent : public platform::BindableEvent<std::vector<FormatArg>> {};
class FloatEvent : public platform::BindableEvent<float> {};
class IntEvent : public platform::BindableEvent<int32_t> {};
class ConsumableDescEvent : public platform::BindableEvent<const ConsumableDesc*> {};
class ObjectEvent : public platform::BindableEvent<platform::GameObject*> {};
class TransformEvent : public platform::BindableEvent<platform::Transform*> {};
class Vector2Event : public platform::BindableEvent<platform::Vector2> {};
class Vector3Event : public platform::BindableEvent<platform::Vector3> {};

}  // namespace tc
