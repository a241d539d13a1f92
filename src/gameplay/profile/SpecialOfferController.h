#pragma once

#include <memory>
#include <vector>

#include "gameplay/profile/SpecialOffer.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"

namespace tc {

// The icon templates of the offers, one per offer id (the id of the template's icon).
class SpecialOffersSettings : public platform::Component {
 public:
  std::vector<platform::TemplateRef> icons;

  // The first template whose icon has that id; null when none.
  std::shared_ptr<const platform::Template> FindIcon(SpecialOfferId id) const;

  void Serialize(platform::Archive& a) override;
};

// Builds one offer per configured special offer when it starts and drops them all when it
// goes.
class SpecialOfferController : public platform::Component {
 public:
  const std::vector<std::unique_ptr<SpecialOffer>>& Offers() const { return offers_; }
  // The offer with that id; null when it is not configured or has no icon template.
  SpecialOffer* FindOffer(SpecialOfferId id) const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void DisposeOffers();

  std::vector<std::unique_ptr<SpecialOffer>> offers_;
};

}  // namespace tc
