/*
 * Takes a tapped star's rating, announces it, opens the link that belongs to it and closes the
 * window. A star hands its number to RateTheApp on its parent window, which accepts the first
 * rating in range, sets the toggles, broadcasts two events and asks UrlForRating for a store page
 * or a mailto link. The configured addresses are checked there; an empty result opens nothing, yet
 * the rating still counts. Cancelling broadcasts a click without a rating and leaves rated_ as it
 * was.
 */
#include "services/RateTheAppWindow.h"

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/http/UrlOpener.h"
#include "platform/present/Widgets.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/Localization.h"
#include "services/RemoteStatistics.h"

namespace tc {

namespace {

// Leaves out "?" and "&", so the "?subject=" joined on later is what begins the link's query part.
bool MailCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

}  // namespace

void RateTheAppWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("stars", stars);
}

bool RateTheAppWindow::IsPlainMailAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view domain = address.substr(at + 1);
  if (domain.empty() || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
      domain.back() == '.') {
    return false;
  }
  for (char c : address) {
    if (c != '@' && !MailCharacter(c)) return false;
  }
  return true;
}

std::string RateTheAppWindow::UrlForRating(int32_t rating, const RateTheAppGameConfig& config) {
  if (rating >= config.minRate) {
    // The address comes with the remote configuration: only a secure store page is opened.
    if (!platform::IsHttpsUrl(config.androidUrl)) {
      LogUtils::LogErrorFormat("RateTheApp: not an https store page, not opened: {0}",
                               config.androidUrl);
      return {};
    }
    return config.androidUrl;
  }
  if (!IsPlainMailAddress(config.supportEmail)) {
    LogUtils::LogErrorFormat("RateTheApp: not a plain mail address, no mail opened: {0}",
                             config.supportEmail);
    return {};
  }
  const std::string text = LocalizationWrapper::GetLocalization(config.mailTopic, "NO TRANSLATION");
  const std::string subject = Format(text, rating);
  // A literal "+" is escaped, so every "+" left stands for a space; mail clients want "%20".
  std::string encoded;
  // A subject "3 + 1" leaves UrlEncode as "3+%2b+1" and ends as "3%20%2b%201".
  for (char c : RemoteStatistics::UrlEncode(subject)) encoded += c == '+' ? std::string("%20") : std::string(1, c);
  return "mailto:" + config.supportEmail + "?subject=" + encoded;
}

void RateTheAppWindow::RateTheApp(int32_t rating) {
  if (rated_) return;
  if (rating < 1 || rating > static_cast<int32_t>(stars.size())) {
    LogUtils::LogErrorFormat("RateTheApp: no star for a rating of {0}", rating);
    return;
  }
  // Set before the toggles and events below, so a second call made while they run returns at the
  // first check.
  rated_ = true;
  for (size_t i = 0; i < stars.size(); ++i) {
    if (auto* toggle = stars[i].Get<platform::Toggle>(*this)) {
      // With a rating of 3, indexes 0, 1 and 2 are switched on and the rest off.
      toggle->SetIsOn(static_cast<int32_t>(i) < rating);
    }
  }
  EventManager::Broadcast(EvRateTheApp{rating});
  EventManager::Broadcast(EvRateUIElementClick{"starRate", "rateThisApp", "inGameScreen", rating});
  const std::string url = UrlForRating(rating, GameConfigController::Current().GetConfig().rateTheApp);
  if (!url.empty()) platform::IUrlOpener::Current().Open(url);
  Close();
}

void RateTheAppWindow::CancelRateTheApp() {
  EventManager::Broadcast(EvRateUIElementClick{"cancel", "rateThisApp", "inGameScreen", std::nullopt});
  Close();
}

void RateTheAppStar::Tap() {
  if (auto* window = GetComponentInParent<RateTheAppWindow>()) window->RateTheApp(rating);
}

}  // namespace tc
