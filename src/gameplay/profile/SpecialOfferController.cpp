/*
 * Matches configured special offers with icon templates and owns the resulting SpecialOffer
 * objects. Start builds them from a copy of the configuration, using the SpecialOffersSettings
 * component to find each icon, and OnDestroy disposes of them.
 */
#include "gameplay/profile/SpecialOfferController.h"

#include "gameplay/level/GameConfig.h"
#include "runtime/LogUtils.h"

namespace tc {

std::shared_ptr<const platform::Template> SpecialOffersSettings::FindIcon(SpecialOfferId id) const {
  for (const platform::TemplateRef& ref : icons) {
    const auto data = ref.Get();
    if (!data || data->Roots().empty()) continue;
    // Only the components of the template's first root are searched, and an "id" setting counts
    // only if it is an integer.
    for (const platform::ComponentDesc& component : data->Roots().front().components) {
      const auto it = component.settings.find("id");
      if (it != component.settings.end() && it->is_number_integer() &&
          it->get<int64_t>() == static_cast<int64_t>(id)) {
        return data;
      }
    }
  }
  return nullptr;
}

void SpecialOffersSettings::Serialize(platform::Archive& a) { a.Field("icons", icons); }

SpecialOffer* SpecialOfferController::FindOffer(SpecialOfferId id) const {
  for (const auto& offer : offers_) {
    if (offer->Desc().id == id) return offer.get();
  }
  return nullptr;
}

void SpecialOfferController::Start() {
  const auto* settings = GetComponent<SpecialOffersSettings>();
  // A copy: a new remote configuration must not pull the list from under the offers.
  const std::vector<SpecialOfferGameConfig> configured =
      GameConfigController::Current().GetConfig().specialOffers;
  for (const SpecialOfferGameConfig& desc : configured) {
    auto icon = settings ? settings->FindIcon(desc.id) : nullptr;
    // An offer without an icon is never built, so it does not track conditions or purchases
    // either. If the settings component is absent, this skips every offer.
    if (!icon) {
      LogTemplate::ErrorFormat("Special offer icon not found {0}", desc.id);
      continue;
    }
    offers_.push_back(std::make_unique<SpecialOffer>(std::move(icon), desc));
  }
}

void SpecialOfferController::OnDestroy() { DisposeOffers(); }

void SpecialOfferController::DisposeOffers() {
  // Disposing here ends the subscriptions and countdowns; the Dispose in each destructor then
  // returns at once.
  for (auto& offer : offers_) offer->Dispose();
  offers_.clear();
}

}  // namespace tc
