/*
 * Keeps one pointer to the network in use for the whole program; it never deletes that network.
 */
#include "platform/social/SocialNetwork.h"

namespace tc::platform {

namespace {
ISocialNetwork* current = nullptr;
}

ISocialNetwork* SocialNetworkOrNull() { return current; }

ISocialNetwork* SetSocialNetwork(ISocialNetwork* network) {
  ISocialNetwork* previous = current;
  current = network;
  return previous;
}

}  // namespace tc::platform
