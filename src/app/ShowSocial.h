#pragma once

#include <functional>
#include <string>

#include "ui/WindowID.h"

namespace tc {

// Windows that show friends: the inbox, and the level windows with their leaderboard.
bool ShowsFriends(WindowID id);

// Logs the player in with the social network's stand-in over the main menu and waits until
// the friends, the app requests and the friends' scores are in. False, with `error`, when the
// login does not end in the social state.
bool ConnectForPicture(const std::function<void()>& frame, std::string& error);

// True while a row's or window's picture is still coming.
bool AnyAvatarWaiting();

// Frames until every row's picture has come from the picture server (or failed).
void WaitForAvatars(const std::function<void()>& frame);

// Leaves the stand-in logged out, so that the next game of the run starts as a guest.
void DisconnectAfterPicture(const std::function<void()>& frame);

}  // namespace tc
