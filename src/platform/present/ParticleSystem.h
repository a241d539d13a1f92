#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/engine/Random.h"
#include "platform/present/Renderers.h"

namespace tc::platform {

// A range a value is drawn from for each particle.
struct FloatRange {
  float min = 1.f;
  float max = 1.f;
  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const;
};

struct ParticleBurst {
  float time = 0.f;
  int count = 10;
  void Serialize(Archive& a);
};

// Sprites emitted from the object's position, each living its lifetime while it moves, falls,
// grows and fades. The main module gives the emission's duration and whether it loops; a
// non-looping system stops emitting after it and is alive while particles remain. Particles
// live in the object's space, so effects follow what they sit on. Each system draws from its
// own random sequence, so effects never disturb the game's.
class ParticleSystem : public Renderer {
 public:
  // Main module.
  float duration = 1.f;
  bool loop = false;
  bool playOnAwake = true;
  FloatRange startLifetime{0.6f, 1.f};
  FloatRange startSpeed{1.f, 2.f};
  FloatRange startSize{0.1f, 0.2f};
  FloatRange startRotation{0.f, 0.f};
  Color startColor = Color::White();
  float gravity = 0.f;  // world units per second², downward
  int maxParticles = 200;
  float simulationSpeed = 1.f;
  // Emission.
  float rateOverTime = 10.f;
  std::vector<ParticleBurst> bursts;
  // Shape: directions within `arc` degrees around `angle` (0 is up), from a circle of `radius`.
  float radius = 0.f;
  float angle = 0.f;
  float arc = 360.f;
  // Over the lifetime.
  Color endColor{1.f, 1.f, 1.f, 0.f};
  float endSize = 1.f;  // multiplies the start size at the end of life
  SpriteRef sprite{"circle"};

  void Play(bool withChildren = true);
  // Freezes emission and particles where they are; Play resumes.
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  bool IsAlive(bool withChildren = true) const;
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsPaused() const { return paused_; }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }
  float SystemTime() const { return time_; }

  // One step of `seconds` of simulation (the engine gives it the frame's game time).
  void Simulate(float seconds);

  void Collect(const WorldView& view) override;
  void Serialize(Archive& a) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  struct Particle {
    Vector2 position;
    Vector2 velocity;
    float age = 0.f;
    float lifetime = 1.f;
    float size = 0.1f;
    float rotation = 0.f;
  };
  template <class F>
  void ForEach(bool withChildren, F&& fn);
  template <class F>
  void ForEach(bool withChildren, F&& fn) const;
  void Emit(int count);
  bool Emitting() const;

  std::vector<Particle> particles_;
  Random random_;
  float time_ = 0.f;
  float emitDebt_ = 0.f;
  size_t nextBurst_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  bool stopped_ = false;
};

// Destroys its object after `seconds` of game time (the engine's scaled time).
class TimedDestroy : public Component {
 public:
  float seconds = 0.f;
  static TimedDestroy* Schedule(GameObject& object, float seconds);

 protected:
  void Awake() override;
  void Update() override;

 private:
  float start_ = 0.f;
};

}  // namespace tc::platform
