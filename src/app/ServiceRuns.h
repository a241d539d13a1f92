#pragma once

#include <functional>

#include "app/Headless.h"

namespace tc {

namespace platform {
class Engine;
class LocalStore;
class NimbrelLocalService;
}  // namespace platform

// Buys options.buy through the purchase handler once the publishing service is up, then
// prints {"sku", "result", "error", "transactionId", "granted", "confirmed"}. The exit code.
int RunPurchase(platform::Engine& engine, platform::NimbrelLocalService& service,
                platform::LocalStore& store, const HeadlessOptions& options,
                const std::function<bool()>& picture);

// Asks for one rewarded video and prints {"result", "loadAttempts", "retryDelaysS"}.
int RunRewardedAd(platform::Engine& engine, const HeadlessOptions& options,
                  const std::function<bool()>& picture);

}  // namespace tc
