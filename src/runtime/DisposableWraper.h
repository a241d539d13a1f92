#pragma once

#include <memory>

#include "platform/engine/Component.h"

namespace tc {

// Ties a disposable (a timer, usually) to an object: destroying the component or its object
// disposes it.
class DisposableWraper : public platform::Component {
 public:
  ~DisposableWraper() override;

  // Takes the disposable over. One held before is disposed first: replacing must not leave
  // the earlier one running.
  template <class T>
  void Init(std::unique_ptr<T> disposable) {
    Hold(std::make_unique<Held<std::unique_ptr<T>>>(std::move(disposable)));
  }
  template <class T>
  void Init(std::shared_ptr<T> disposable) {
    Hold(std::make_unique<Held<std::shared_ptr<T>>>(std::move(disposable)));
  }

  // Disposes and forgets the held disposable and destroys this component (not its object).
  // Does nothing when nothing is held.
  void Dispose();
  bool Holds() const { return held_ != nullptr; }

 protected:
  void OnDestroy() override { Dispose(); }

 private:
  struct Holder {
    virtual ~Holder() = default;
    virtual void Dispose() = 0;
  };
  template <class P>
  struct Held : Holder {
    explicit Held(P p) : ptr(std::move(p)) {}
    void Dispose() override {
      if (ptr) ptr->Dispose();
    }
    P ptr;
  };

  void Hold(std::unique_ptr<Holder> holder);

  std::unique_ptr<Holder> held_;
};

}  // namespace tc
