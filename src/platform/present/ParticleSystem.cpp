/*
 * Emits and moves particles, then draws them as sprites. Update runs Simulate, which first ages,
 * moves and removes the living particles and then emits new ones from the bursts and the steady
 * rate; Collect draws what is there. Play, Pause and Stop mainly set flags that Simulate reads, so
 * particles already out live on after a Stop unless it clears them. TimedDestroy stands apart and
 * removes its object after a set time.
 */
#include "platform/present/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace tc::platform {

namespace {

constexpr float kPi = 3.14159265358979f;

// Seeds differ per system but follow creation order, so runs repeat.
uint64_t NextSeed() {
  static uint64_t seed = 0x5eed;
  return ++seed;
}

float Draw(Random& r, const FloatRange& range) { return r.Range(range.min, range.max); }

}  // namespace

void FloatRange::ReadFrom(const Json& j, const ReadSite& site) {
  if (j.is_number()) {
    ReadValue(j, min, site);
    max = min;
    return;
  }
  std::vector<float> v;
  ReadValue(j, v, site);
  if (v.size() != 2) site.Fail("expected a number or [min, max]");
  min = v[0];
  max = v[1];
}

void FloatRange::WriteTo(Json& j) const {
  if (min == max) {
    j = min;
  } else {
    j = Json::array({min, max});
  }
}

void ParticleBurst::Serialize(Archive& a) { a.Field("time", time).Field("count", count); }

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetGameObject().GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& fn) const {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetGameObject().GetComponentsInChildren<ParticleSystem>(true)) {
    fn(static_cast<const ParticleSystem&>(*p));
  }
}

void ParticleSystem::Awake() { random_.Seed(NextSeed()); }

void ParticleSystem::Start() {
  // A Stop before Start wins over playOnAwake.
  if (playOnAwake && !playing_ && !stopped_) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    // Leaving a pause keeps the clock, the emission debt and the burst position, so the effect
    // goes on where it stood.
    if (p.paused_) {
      p.paused_ = false;
      return;
    }
    if (p.playing_) return;
    p.playing_ = true;
    p.stopped_ = false;
    p.time_ = 0.f;
    p.emitDebt_ = 0.f;
    p.nextBurst_ = 0;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) {
    // An idle system isn't marked, or the next Play would only lift the pause and start nothing.
    if (p.playing_ || !p.particles_.empty()) p.paused_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForEach(withChildren, [clear](ParticleSystem& p) {
    p.playing_ = false;
    p.paused_ = false;
    p.stopped_ = true;
    if (clear) p.particles_.clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

bool ParticleSystem::Emitting() const { return playing_ && (loop || time_ < duration); }

bool ParticleSystem::IsAlive(bool withChildren) const {
  bool alive = false;
  ForEach(withChildren, [&](const ParticleSystem& p) {
    if (p.Emitting() || !p.particles_.empty()) alive = true;
  });
  return alive;
}

void ParticleSystem::Emit(int count) {
  // Once maxParticles is reached the rest of the count is dropped, not saved for later.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    // Angle 0 points up and larger angles turn counter-clockwise: 90 sends a particle left. The
    // draws share one generator, so reordering them changes how a seeded run looks.
    const float dir = (angle + random_.Range(-arc * 0.5f, arc * 0.5f)) * kPi / 180.f;
    const float from = (random_.Range(0.f, 360.f)) * kPi / 180.f;
    // The square root spreads particles evenly over the disc; without it they crowd the middle. A
    // draw of 0.25 gives half the radius, which encloses a quarter of the area.
    const float r = radius * std::sqrt(random_.Value());
    p.position = {r * std::cos(from), r * std::sin(from)};
    const float speed = Draw(random_, startSpeed);
    p.velocity = {-std::sin(dir) * speed, std::cos(dir) * speed};
    // Kept above zero because Collect divides by it.
    p.lifetime = std::max(0.01f, Draw(random_, startLifetime));
    p.size = Draw(random_, startSize);
    p.rotation = Draw(random_, startRotation);
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float seconds) {
  if (paused_ || seconds <= 0.f) return;
  const float dt = seconds * simulationSpeed;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position = p.position + p.velocity * dt;
  }
  // Done before emission, so expired particles free their places under maxParticles.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!Emitting()) return;
  const float before = time_;
  time_ += dt;
  float windowEnd = time_;
  // A single run emits only up to its duration: a step from 0.9 to 1.1 with duration 1 counts as
  // 0.1 seconds.
  if (!loop) windowEnd = std::min(time_, duration);
  while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= windowEnd) {
    if (bursts[nextBurst_].time >= before || before == 0.f) Emit(bursts[nextBurst_].count);
    ++nextBurst_;
  }
  // Fractions of a particle carry over, so short frames don't lower the rate. Rate 10 and windows
  // of 0.25 seconds give 2.5, emitting 2 and keeping 0.5, then 3.0, emitting 3.
  emitDebt_ += rateOverTime * (windowEnd - before);
  const int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  Emit(n);
  // With duration 2, a clock at 2.1 wraps to 0.1. Bursts due in that first 0.1 are fired here,
  // since the next step looks from 0.1 onwards and would skip them.
  if (loop && duration > 0.f && time_ >= duration) {
    time_ = std::fmod(time_, duration);
    nextBurst_ = 0;
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= time_) {
      Emit(bursts[nextBurst_].count);
      ++nextBurst_;
    }
  }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Collect(const WorldView& view) {
  if (particles_.empty()) return;
  const Transform& t = GetTransform();
  const Vector3 origin = t.Position();
  const Vector3 scale = t.LossyScale();
  for (const Particle& p : particles_) {
    const float k = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    const Color c{startColor.r + (endColor.r - startColor.r) * k,
                  startColor.g + (endColor.g - startColor.g) * k,
                  startColor.b + (endColor.b - startColor.b) * k,
                  startColor.a + (endColor.a - startColor.a) * k};
    // endSize is a factor on the starting size: size 2 with endSize 0.5 is drawn at 1.5 halfway
    // through its life.
    const float size = p.size * (1.f + (endSize - 1.f) * k);
    const Vector3 at{origin.x + p.position.x * scale.x, origin.y + p.position.y * scale.y,
                     origin.z};
    view.sink.Sprite(sprite.Id(), view.Rect(at, size * scale.x, size * scale.y), c, p.rotation);
  }
}

void ParticleSystem::Serialize(Archive& a) {
  Renderer::Serialize(a);
  a.Field("duration", duration)
      .Field("loop", loop)
      .Field("playOnAwake", playOnAwake)
      .Field("startLifetime", startLifetime)
      .Field("startSpeed", startSpeed)
      .Field("startSize", startSize)
      .Field("startRotation", startRotation)
      .Field("startColor", startColor)
      .Field("gravity", gravity)
      .Field("maxParticles", maxParticles)
      .Field("simulationSpeed", simulationSpeed)
      .Field("rateOverTime", rateOverTime)
      .Field("bursts", bursts)
      .Field("radius", radius)
      .Field("angle", angle)
      .Field("arc", arc)
      .Field("endColor", endColor)
      .Field("endSize", endSize)
      .Field("sprite", sprite);
  if (a.IsReading()) {
    if (!(duration >= 0.f)) a.Fail("duration", "must not be negative");
    // Simulate stops at the first burst that isn't due, so the list must be in time order.
    std::sort(bursts.begin(), bursts.end(),
              [](const ParticleBurst& x, const ParticleBurst& y) { return x.time < y.time; });
  }
}

TimedDestroy* TimedDestroy::Schedule(GameObject& object, float seconds) {
  auto* d = object.AddComponent<TimedDestroy>();
  // Changing seconds later moves the deadline, since Update compares it afresh with the time
  // passed.
  if (d) d->seconds = seconds;
  return d;
}

void TimedDestroy::Awake() { start_ = Time::time; }

void TimedDestroy::Update() {
  if (Time::time - start_ >= seconds) platform::Destroy(&GetGameObject());
}

}  // namespace tc::platform
