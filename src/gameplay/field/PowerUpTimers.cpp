/*
 * Runs a timed step by giving a Timer to a DisposableWraper component added to the level's object;
 * when the time is up, the holder is disposed of and then the completion runs.
 */
#include "gameplay/field/PowerUpTimers.h"

#include <memory>

#include "gameplay/field/Level.h"
#include "platform/engine/GameObject.h"
#include "runtime/DisposableWraper.h"
#include "runtime/Timer.h"

namespace tc {

void StartLevelTimer(Level& level, TimerType type, int64_t ms, std::function<void()> onComplete,
                     std::function<void(TimerInfo&)> onUpdate) {
  if (!level.TransformOrNull()) {
    if (onComplete) onComplete();
    return;
  }
  auto* holder = level.GetGameObject().AddComponent<DisposableWraper>();
  if (!holder) return;
  auto timer = std::make_unique<Timer>(
      type, ms,
      [holder, life = holder->Life(), onComplete = std::move(onComplete)] {
        // Disposing the holder frees this callable: keep what it runs.
        const std::function<void()> then = onComplete;
        // The holder may already be gone, so its life is checked before the call.
        if (life.Alive()) holder->Dispose();
        if (then) then();
      },
      std::move(onUpdate));
  holder->Init(std::move(timer));
}

}  // namespace tc
