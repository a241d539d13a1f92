/*
 * Runs animations that move, scale or turn a transform or call a setter over time. The factories
 * build a Tween around a function that applies a progress value and add it to a TweenClock, which
 * steps its tweens and drops the killed ones. Clocks register in a common list that AdvanceAll
 * walks from an engine Update hook: a clock with its own time source measures its own steps, the
 * others take the engine's frame time. Transforms are held by plain pointer, so Step checks the
 * target's life token before it applies anything.
 */
#include "platform/present/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace tc::platform {

namespace {

// Never destroyed: clocks that are statics elsewhere leave it during exit.
std::vector<TweenClock*>& Clocks() {
  static auto* clocks = new std::vector<TweenClock*>();
  return *clocks;
}

// The engine advances the clocks from a frame hook, installed on each engine that runs a tween.
void EnsureHook() {
  static uint64_t hooked = 0;
  Engine* engine = Engine::CurrentOrNull();
  // Engines are told apart by id, as a later one could reuse the address. With no engine nothing
  // is installed, and the next Add tries again.
  if (!engine || engine->Id() == hooked) return;
  hooked = engine->Id();
  engine->AddHook(LoopHook::Update, [] { TweenClock::AdvanceAll(Time::deltaTime); });
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

float LinearEase(float start, float end, float value) { return start + (end - start) * value; }

// ---- Tween ----

Tween& Tween::SetEase(TweenEase ease) {
  // Step and Kill call ease_ without a check, so an empty one becomes linear.
  ease_ = ease ? ease : &LinearEase;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  delay_ = std::max(0.f, seconds);
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  onStart_ = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return *this;
}

// With `complete`, jumps to the end value and runs onComplete, unless the tween has already
// finished or its target is gone. The start callback is not run, even if the tween had not begun.
void Tween::Kill(bool complete) {
  if (killed_) return;
  if (complete && !completed_ && target_.Alive()) {
    apply_(ease_(0.f, 1.f, 1.f), 1.f);
    // Both flags are set before the callback, so a Kill from inside it returns at once.
    completed_ = true;
    killed_ = true;
    if (auto fn = onComplete_) fn();
    return;
  }
  killed_ = true;
}

bool Tween::Step(float seconds) {
  if (killed_) return false;
  if (!target_.Alive()) {
    killed_ = true;
    return false;
  }
  if (completed_) return !autoKill_;
  float s = std::max(0.f, seconds);
  if (delay_ > 0.f) {
    delay_ -= s;
    if (delay_ > 0.f) return true;
    // Time left over from the delay goes into the motion: a delay of 0.1 and a step of 0.25 leave
    // 0.15.
    s = -delay_;
    delay_ = 0.f;
  }
  if (!started_) {
    started_ = true;
    if (auto fn = onStart_) fn();
    // The start callback may have killed the tween or destroyed its target.
    if (killed_ || !target_.Alive()) return false;
  }
  elapsed_ += s;
  float linear = 1.f;
  if (duration_ > 0.f) {
    const double k = elapsed_ / duration_;
    // Added-up frame times can stop a hair short of the duration. Counting that as the end keeps
    // completion from slipping a frame.
    linear = k >= 1.0 - 1e-6 ? 1.f : static_cast<float>(k);
  }
  apply_(ease_(0.f, 1.f, linear), linear);
  if (linear >= 1.f) {
    completed_ = true;
    if (autoKill_) killed_ = true;
    if (auto fn = onComplete_) fn();
  }
  return !killed_;
}

// ---- clocks ----

TweenClock::TweenClock(std::function<int64_t()> nowMs) : nowMs_(std::move(nowMs)) {
  // The list holds the bare address, so the clock must stay where it is until its destructor takes
  // it out.
  Clocks().push_back(this);
}

TweenClock::~TweenClock() { std::erase(Clocks(), this); }

TweenClock& TweenClock::Engine() {
  static TweenClock clock;
  return clock;
}

void TweenClock::Add(TweenPtr tween) {
  EnsureHook();
  tweens_.push_back(std::move(tween));
}

void TweenClock::Advance(float seconds) {
  // Tweens started by callbacks of this advance begin in it, at their start, and move from the
  // next one: a tween started when another starts keeps in step with it.
  size_t begin = 0;
  float step = seconds;
  // Goes by index and in batches, because a callback's Add can grow tweens_ and move its storage.
  // Killed tweens stay in place until the erase at the end, so the indexes hold.
  while (begin < tweens_.size()) {
    const size_t end = tweens_.size();
    for (size_t i = begin; i < end; ++i) {
      const TweenPtr t = tweens_[i];
      t->Step(step);
    }
    begin = end;
    step = 0.f;
  }
  std::erase_if(tweens_, [](const TweenPtr& t) { return t->killed_; });
}

// Marks the tweens for whoever still holds one, then lets go of them; no end value is applied and
// no callback runs.
void TweenClock::KillAll() {
  for (const TweenPtr& t : tweens_) t->killed_ = true;
  tweens_.clear();
}

void TweenClock::AdvanceAll(float engineSeconds) {
  // Walks a copy, since callbacks can create or destroy clocks. One that has left the live list is
  // skipped before it is touched; a new one waits for the next call.
  const auto clocks = Clocks();
  for (TweenClock* c : clocks) {
    if (std::find(Clocks().begin(), Clocks().end(), c) == Clocks().end()) continue;
    if (!c->nowMs_) {
      c->Advance(engineSeconds);
      continue;
    }
    const int64_t now = c->nowMs_();
    // A clock that went back (a new clock service) starts again from where it is.
    if (c->last_ < 0 || now < c->last_) {
      c->last_ = now;
      continue;
    }
    const int64_t delta = now - c->last_;
    // Kept up to date even while the clock has no tweens, so idle time is not charged to the next
    // one.
    c->last_ = now;
    if (delta > 0) c->Advance(static_cast<float>(delta) / 1000.f);
  }
}

// ---- paths ----

CatmullRomPath::CatmullRomPath(std::vector<Vector3> points, PathType type, int resolution)
    : points_(std::move(points)), type_(type) {
  if (points_.empty()) points_.push_back({});
  const size_t segments = points_.size() > 1 ? points_.size() - 1 : 0;
  const int res = std::max(1, resolution);
  // Tabulates length travelled against place on the path, both vectors sharing one index: 3 points
  // at resolution 10 give 2 × 10 samples and the start, 21 entries.
  distances_.push_back(0.f);
  samples_.emplace_back(0, 0.f);
  Vector3 prev = points_.front();
  for (size_t s = 0; s < segments; ++s) {
    for (int k = 1; k <= res; ++k) {
      const float u = static_cast<float>(k) / static_cast<float>(res);
      const Vector3 p = Segment(s, u);
      const Vector3 d = p - prev;
      length_ += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      distances_.push_back(length_);
      samples_.emplace_back(s, u);
      prev = p;
    }
  }
}

Vector3 CatmullRomPath::Segment(size_t i, float u) const {
  const size_t n = points_.size();
  const Vector3 p1 = points_[i];
  const Vector3 p2 = points_[std::min(i + 1, n - 1)];
  if (type_ == PathType::Linear) return p1 + (p2 - p1) * u;
  // The ends repeat their own point as the outer control point.
  const Vector3 p0 = points_[i == 0 ? 0 : i - 1];
  const Vector3 p3 = points_[std::min(i + 2, n - 1)];
  return SegmentPoint(p0, p1, p2, p3, u);
}

Vector3 CatmullRomPath::SegmentPoint(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return (b * 2.f + (c - a) * u + (a * 2.f - b * 5.f + c * 4.f - d) * u2 +
          (b * 3.f - a - c * 3.f + d) * u3) *
         0.5f;
}

Vector3 CatmullRomPath::At(float t) const {
  if (points_.size() == 1 || length_ <= 0.f) {
    return t >= 1.f ? points_.back() : points_.front();
  }
  const float d = std::clamp(t, 0.f, 1.f) * length_;
  const auto it = std::lower_bound(distances_.begin(), distances_.end(), d);
  if (it == distances_.begin()) return points_.front();
  if (it == distances_.end()) return points_.back();
  const auto hi = static_cast<size_t>(it - distances_.begin());
  const size_t lo = hi - 1;
  const float span = distances_[hi] - distances_[lo];
  const float k = span > 0.f ? (d - distances_[lo]) / span : 0.f;
  const auto [segHi, uHi] = samples_[hi];
  auto [segLo, uLo] = samples_[lo];
  // The lower sample is the end of the segment before. The same point is u = 0 of this one, and u
  // can be interpolated only within one segment.
  if (segLo != segHi) {
    segLo = segHi;
    uLo = 0.f;
  }
  return Segment(segHi, uLo + (uHi - uLo) * k);
}

// ---- factories ----

TweenPtr TweenFactory::Path(Transform& target, std::vector<Vector3> points, float duration,
                            PathType type, int resolution, TweenClock& clock) {
  auto t = std::make_shared<Tween>();
  auto path = std::make_shared<CatmullRomPath>(std::move(points), type, resolution);
  Transform* tr = &target;
  t->target_ = target.GetGameObject().Life();
  t->duration_ = duration;
  t->apply_ = [tr, path](float eased, float) { tr->SetPosition(path->At(eased)); };
  clock.Add(t);
  return t;
}

TweenPtr TweenFactory::PunchScale(Transform& target, Vector3 punch, float duration, int vibrato,
                                  float elasticity, TweenClock& clock) {
  auto t = std::make_shared<Tween>();
  Transform* tr = &target;
  const Vector3 start = target.LocalScale();
  const float swings = static_cast<float>(std::max(0, vibrato));
  const float elastic = std::clamp(elasticity, 0.f, 1.f);
  t->target_ = target.GetGameObject().Life();
  t->duration_ = duration;
  t->apply_ = [tr, start, punch, swings, elastic](float eased, float) {
    // Makes 2 × vibrato + 1 half waves. With vibrato 1 and elasticity 0.5, eased = 0.5 gives
    // sin(1.5π) = −1, halved by the fade and again by the elasticity to −0.25.
    float s = std::sin(kPi * eased * (2.f * swings + 1.f));
    if (swings > 0.f) s *= 1.f - eased;
    if (s < 0.f) s *= elastic;
    // sin(π) in floats is not quite 0; this restores the starting scale exactly.
    if (eased >= 1.f) s = 0.f;
    tr->SetLocalScale(start + punch * s);
  };
  clock.Add(t);
  return t;
}

TweenPtr TweenFactory::Rotate(Transform& target, Vector3 endAngles, float duration, RotateMode mode,
                              TweenClock& clock) {
  auto t = std::make_shared<Tween>();
  Transform* tr = &target;
  // The start is read when the tween starts, so a delayed one turns from where it is then.
  auto from = std::make_shared<float>(0.f);
  auto delta = std::make_shared<float>(0.f);
  auto begun = std::make_shared<bool>(false);
  const float to = endAngles.z;
  t->target_ = target.GetGameObject().Life();
  t->duration_ = duration;
  t->apply_ = [tr, from, delta, begun, to, mode](float eased, float) {
    if (!*begun) {
      *begun = true;
      *from = tr->LocalRotation();
      float d = to - *from;
      if (mode == RotateMode::Fast) {
        // Takes the shorter way round: whole turns are dropped and d is shifted into (−180, 180].
        // From 350 to 10, −340 becomes 20.
        d = std::fmod(d, 360.f);
        if (d > 180.f) d -= 360.f;
        if (d <= -180.f) d += 360.f;
      }
      *delta = d;
    }
    tr->SetLocalRotation(*from + *delta * eased);
  };
  clock.Add(t);
  return t;
}

TweenPtr TweenFactory::Float(float from, float to, float duration, std::function<void(float)> set,
                             LifeToken life, TweenClock& clock) {
  auto t = std::make_shared<Tween>();
  t->target_ = std::move(life);
  t->duration_ = duration;
  // `set` is first called by a step after the delay, not on creation, and no more once `life` has
  // ended.
  t->apply_ = [from, to, set = std::move(set)](float eased, float) {
    if (set) set(from + (to - from) * eased);
  };
  clock.Add(t);
  return t;
}

}  // namespace tc::platform
