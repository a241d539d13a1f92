#include "services/IAPSettings.h"

#include <set>

namespace tc {

void IAPSettings::Serialize(platform::Archive& a) {
  a.Field("googleProducts", googleProducts).Field("appleProducts", appleProducts);
  if (!a.IsReading()) return;
  for (const auto* list : {&googleProducts, &appleProducts}) {
    std::set<std::string> seen;
    for (const auto& p : *list) {
      if (p.id.empty()) a.Fail(list == &googleProducts ? "googleProducts" : "appleProducts", "a product has no id");
      if (!seen.insert(p.id).second) {
        a.Fail(list == &googleProducts ? "googleProducts" : "appleProducts",
               "the product " + p.id + " is listed twice");
      }
    }
  }
}

IAPSettings IAPSettings::Parse(std::string_view text, std::string_view source) {
  IAPSettings s;
  platform::FromJson(platform::ParseJson(text, source), s, source);
  return s;
}

}  // namespace tc
