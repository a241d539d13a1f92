/*
 * Reads the two product lists from JSON text, refusing an entry without an id or with a repeated
 * one, and compares the Google list with the ids that the store and the service offer.
 */
#include "services/IAPSettings.h"

#include <algorithm>
#include <set>

namespace tc {

void IAPSettings::Serialize(platform::Archive& a) {
  a.Field("googleProducts", googleProducts).Field("appleProducts", appleProducts);
  if (!a.IsReading()) return;
  // Each list gets its own set, so one id may stand in both lists, but only once in either.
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

std::vector<std::string> IapProductProblems(const IAPSettings& settings,
                                            const std::vector<std::string>& storeProducts,
                                            const std::vector<std::string>& servicePackages) {
  const auto has = [](const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  std::vector<std::string> problems;
  for (const auto& p : settings.googleProducts) {
    if (!has(storeProducts, p.id)) problems.push_back("the store sells no product " + p.id);
    // Both checks run for each product, so an id missing from both sides yields two texts. An
    // empty result means nothing is missing.
    if (!has(servicePackages, p.id)) problems.push_back("the service has no package for " + p.id);
  }
  return problems;
}

}  // namespace tc
