#pragma once

#include <functional>

#include "app/Headless.h"

namespace tc {

namespace platform {
class Engine;
}
class RunContext;

// Connects the social account as a player would once the map is up: agrees to the server's
// profile when asked, keeps this device's side of a merge, collects the connect reward, then
// reads the friends and the app requests. Each question is answered once it has been on
// screen for a moment, so that a picture can catch it. One JSON line:
// {"status", "asked", "merge", "restarted", "reward", "friends", "listed", "deleted"}.
int RunSocialLogin(platform::Engine& engine, RunContext& context, const HeadlessOptions& options,
                   const std::function<bool()>& picture);

// The same login, then takes every app request ("all") or sends a life to every friend who
// plays ("friends"). One JSON line: {"taken", "sent", "refused", "deleted", "lives": [before,
// after]}.
int RunTakeGifts(platform::Engine& engine, RunContext& context, const HeadlessOptions& options,
                 const std::function<bool()>& picture);

}  // namespace tc
