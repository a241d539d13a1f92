#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace tc::platform {

// The local store's purchase sheet: the product and its price, with buy and cancel. In the
// game window a person answers it; headless the store answers by its file while it is shown.
class LocalPurchaseSheet : public Component {
 public:
  static constexpr const char* kTemplate = "store/PurchaseSheet";

  // Set by the store when it shows the sheet: true when the person buys.
  std::function<void(bool buy)> onAnswer;

  void Show(const std::string& product, const std::string& price);

  // Button actions.
  void Buy() { Answer(true); }
  void Cancel() { Answer(false); }

 private:
  void Answer(bool buy);
  bool answered_ = false;
};

void RegisterLocalStoreComponents();

}  // namespace tc::platform
