/*
 * Fills the component registry with the application's component types, each under a text name, so
 * that objects described in data can be built from those names. One call runs the registration of
 * the other modules first and then adds the application's own types to the shared registry. Some
 * types also expose member functions by name. It has to run before any template or scene that uses
 * these names is built.
 */
#include "app/AppComponents.h"

#include "app/ApplicationController.h"
#include "app/ApplicationVersionView.h"
#include "app/AudioActions.h"
#include "app/AudioOnOffHandler.h"
#include "app/GameSound.h"
#include "app/LevelGameSound.h"
#include "app/LoadingView.h"
#include "app/MusicManager.h"
#include "app/ParticleEffectController.h"
#include "app/PlaySoundBase.h"
#include "app/ShellServices.h"
#include "app/SimpleSceneLoader.h"
#include "app/SoundManager.h"
#include "gameplay/level/LevelComponents.h"
#include "gameplay/profile/ProfileComponents.h"
#include "platform/ads/LocalAdScreen.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/services/GameServices.h"
#include "platform/social/LocalSocialDialog.h"
#include "platform/store/LocalPurchaseSheet.h"
#include "runtime/RuntimeComponents.h"
#include "services/ServicesComponents.h"
#include "ui/UiComponents.h"

namespace tc {

void RegisterAppComponents() {
  RegisterRuntimeComponents();
  RegisterUiComponents();
  RegisterServicesComponents();
  RegisterLevelComponents();
  RegisterProfileComponents();
  platform::RegisterGameServicesComponents();
  platform::RegisterLocalAdComponents();
  platform::RegisterLocalStoreComponents();
  platform::RegisterLocalSocialComponents();
  auto& registry = platform::ComponentRegistry::Instance();
  // The name is a plain string that the compiler doesn't check against the class. Renaming a class
  // leaves the string valid, while changing the string breaks data that uses it.
  registry.Register<LoadingView>("LoadingView");
  // Method adds to the registration that Register has just returned, so it must stay chained to
  // its own type. The member function is a template argument, so a missing function fails to
  // compile, but the quoted name is not checked.
  registry.Register<SimpleSceneLoader>("SimpleSceneLoader")
      .Method<&SimpleSceneLoader::StartLoading>("StartLoading");
  registry.Register<ActiveSceneController>("ActiveSceneController");
  registry.Register<MusicManager>("MusicManager");
  registry.Register<SoundManager>("SoundManager");
  registry.Register<AudioActions>("AudioActions")
      .Method<&AudioActions::ToggleMusic>("ToggleMusic")
      .Method<&AudioActions::ToggleSound>("ToggleSound")
      .Method<&AudioActions::PlayAudioEvent>("PlayAudioEvent");
  registry.Register<SoundOnOffHandler>("SoundOnOffHandler");
  registry.Register<MusicOnOffHandler>("MusicOnOffHandler");
  registry.Register<GameSound>("GameSound");
  registry.Register<LevelGameSound>("LevelGameSound").Method<&LevelGameSound::PlaySound>("PlaySound");
  registry.Register<PlaySoundOnEnable>("PlaySoundOnEnable");
  registry.Register<PlaySoundOnStart>("PlaySoundOnStart");
  registry.Register<ApplicationController>("ApplicationController");
  registry.Register<NimbrelGDPRController>("NimbrelGDPRController");
  registry.Register<ButtonTapHandler>("ButtonTapHandler");
  registry.Register<AppleSignInActions>("AppleSignInActions");
  // Each of the three effects has its own name, so data picks one by naming the method, without
  // passing a number.
  registry.Register<ParticleEffectController>("ParticleEffectController")
      .Method<&ParticleEffectController::PlayWindowParticleEffect1>("PlayWindowParticleEffect1")
      .Method<&ParticleEffectController::PlayWindowParticleEffect2>("PlayWindowParticleEffect2")
      .Method<&ParticleEffectController::PlayWindowParticleEffect3>("PlayWindowParticleEffect3");
  registry.Register<ApplicationVersionView>("ApplicationVersionView");
}

}  // namespace tc
