#pragma once

// Components, objects and transforms depend on each other's templates; one header holds them.
#include "platform/engine/GameObject.h"
