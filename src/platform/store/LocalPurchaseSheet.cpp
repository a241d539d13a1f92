/*
 * Puts the product and price into the sheet's texts and passes one button press on to the store
 * through onAnswer; registration makes the component and its two button actions known by name.
 */
#include "platform/store/LocalPurchaseSheet.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"

namespace tc::platform {

void LocalPurchaseSheet::Show(const std::string& product, const std::string& price) {
  SetTextAt(GetTransform(), "Sheet/Product", product);
  SetTextAt(GetTransform(), "Sheet/Price", price);
}

void LocalPurchaseSheet::Answer(bool buy) {
  // Nothing clears answered_, so a Cancel after a Buy is dropped.
  if (answered_) return;
  answered_ = true;
  // The answer may destroy this sheet; copy it out first.
  const auto answer = onAnswer;
  if (answer) answer(buy);
}

void RegisterLocalStoreComponents() {
  ComponentRegistry::Instance()
      .Register<LocalPurchaseSheet>("LocalPurchaseSheet")
      .Method<&LocalPurchaseSheet::Buy>("Buy")
      .Method<&LocalPurchaseSheet::Cancel>("Cancel");
}

}  // namespace tc::platform
