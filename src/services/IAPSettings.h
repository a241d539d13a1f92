#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Archive.h"

namespace tc {

// One product of a list.
struct ProductDesc {
  std::string id;
  std::string icon;  // sprite name
  std::string title;  // text key of the title shown for the product
  void Serialize(platform::Archive& a) { a.Field("id", id).Field("icon", icon).Field("title", title); }
};

// The two product lists, from data/config/iap_settings.json.
struct IAPSettings {
  static constexpr const char* kDefaultPath = "config/iap_settings.json";

  // Registered with the store on every platform.
  std::vector<ProductDesc> googleProducts;
  // Icons and titles on platforms other than Android.
  std::vector<ProductDesc> appleProducts;

  void Serialize(platform::Archive& a);
  static IAPSettings Parse(std::string_view text, std::string_view source);
};

// What keeps a listed product from being sold and granted: every product of the Android list
// needs a store product and a service package of the same id. One text per problem.
std::vector<std::string> IapProductProblems(const IAPSettings& settings,
                                            const std::vector<std::string>& storeProducts,
                                            const std::vector<std::string>& servicePackages);

}  // namespace tc
