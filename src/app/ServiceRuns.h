#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "app/Headless.h"

namespace tc {

namespace platform {
class Engine;
class LocalStore;
class NimbrelLocalService;
class NimbrelStore;
}  // namespace platform

// Every balance of the service's account by name.
std::map<std::string, int64_t> ServiceBalances(platform::NimbrelStore& store);

// Buys options.buy through the purchase handler once the publishing service is up, then
// prints {"sku", "result", "error", "transactionId", "granted", "confirmed"}. The exit code.
int RunPurchase(platform::Engine& engine, platform::NimbrelLocalService& service,
                platform::LocalStore& store, const HeadlessOptions& options,
                const std::function<bool()>& picture);

// Asks for one rewarded video and prints {"result", "loadAttempts", "retryDelaysS"}.
int RunRewardedAd(platform::Engine& engine, const HeadlessOptions& options,
                  const std::function<bool()>& picture);

}  // namespace tc
