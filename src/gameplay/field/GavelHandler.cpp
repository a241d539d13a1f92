/*
 * Runs the gavel power-up: one tap on a free tile removes it and a partner of the same symbol. A
 * SyncGavel request switches the mode on, stops the level time and starts listening for taps. A
 * tap that finds a partner leads to Execute, which smashes the first tile, reports the match, ends
 * the mode and then removes the partner after a pause. Deactivate undoes the activation and is
 * shared by a finished smash, the start of level completion and unsubscribing.
 */
#include "gameplay/field/GavelHandler.h"

#include "runtime/Choreography.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpTimers.h"
#include "gameplay/field/PowerUpVideoCounters.h"
#include "gameplay/field/Tile.h"
#include "gameplay/field/TileMatchingController.h"

namespace tc {

void GavelHandler::SubscribeToEvents(Field& f) {
  FieldEventHandler::SubscribeToEvents(f);
  EventManager::Subscribe<&GavelHandler::OnPowerUpAd>(this);
}

void GavelHandler::UnsubscribeFromEvents() {
  FieldEventHandler::UnsubscribeFromEvents();
  EventManager::Unsubscribe<&GavelHandler::OnPowerUpAd>(this);
  Deactivate();
}

void GavelHandler::OnEvent(SyncGavel& request) {
  // A second request while the mode is on returns without setting executed, so it does not count
  // as carried out.
  if (gavelActive) return;
  gavelActive = true;
  EventManager::Subscribe<&GavelHandler::OnStartLevelCompletion>(this);
  if (const auto& open = PowerUpLink::GetWindows().openGavel) open();
  timeStopHelper.Start(PowerUpLink::Config().gavelTimeStopDuration);
  EventManager::Broadcast(EvToggleMode{Mode::GavelActive, true});
  EventManager::Subscribe<&GavelHandler::OnTileClick>(this);
  request.executed = true;
}

// The flag is cleared before anything is broadcast, so a nested or repeated call returns at once
// and the closing steps run once per activation.
void GavelHandler::Deactivate() {
  if (!gavelActive) return;
  gavelActive = false;
  EventManager::Unsubscribe<&GavelHandler::OnStartLevelCompletion>(this);
  EventManager::Unsubscribe<&GavelHandler::OnTileClick>(this);
  timeStopHelper.Complete();
  EventManager::Broadcast(EvToggleMode{Mode::GavelActive, false});
  if (const auto& close = PowerUpLink::GetWindows().closeGavel) close();
}

void GavelHandler::OnStartLevelCompletion(const EvStartLevelCompletion&) { Deactivate(); }

void GavelHandler::OnPowerUpAd(EvPowerUpAd& request) {
  PowerUpVideoCounters::For(Consumables::Gavel).Answer(request);
}

void GavelHandler::OnTileClick(const EvTileClick& ev) {
  Tile* tile = ev.tile;
  if (!tile || !field) return;
  if (tile->TopOverlapped()) {
    tile->Shake();
    return;
  }
  // A tile whose symbol has no partner left cannot be smashed: the gavel waits for another
  // tap, as for a covered tile.
  Tile* partner = field->SelectPair(*tile);
  if (!partner) {
    tile->Shake();
    return;
  }
  // Taps are cut off as soon as a pair is chosen, while the mode itself stays on until the smash
  // lands. Otherwise another tap during the animation could start a second pair.
  EventManager::Unsubscribe<&GavelHandler::OnTileClick>(this);
  tile->Bubbling();
  Execute(*tile, *partner);
}

void GavelHandler::Execute(Tile& first, Tile& partner) {
  Level* level = field ? field->level : nullptr;
  if (!level) return;
  FieldChoreographyPlayingOn();
  // Both tiles are marked right away, although the partner stays on the field until the pause has
  // passed.
  first.ScheduledForRemoving = true;
  partner.ScheduledForRemoving = true;
  // Only done after SelectPair has found the partner, because Init gives the tile the gavel option
  // in place of its own.
  if (const auto& mark = partner.Settings().gavelTileOption) partner.Init(mark, partner.tileSet);

  if (first.IsOnField) level->UnregisterTile(first);
  first.StartMatching();
  const int32_t interval = field->fieldSettings ? field->fieldSettings->gavelInterval : 1000;
  // Runs after the effect, so the tiles and the level are captured with life tokens that are
  // checked before they are touched.
  auto continuation = [this, &first, &partner, level, interval, life = Life(),
                       firstLife = first.Life(), partnerLife = partner.Life(),
                       levelLife = level->Life()] {
    if (!life.Alive() || !levelLife.Alive() || !firstLife.Alive()) return;
    EventManager::Broadcast(EvTilesMatched{TilePair(&first, &partner), MatchReason::Gavel});
    Deactivate();
    auto removePartner = [&partner, level, partnerLife, levelLife] {
      if (partnerLife.Alive() && levelLife.Alive()) {
        // A partner with tiles in front of it is handed to a TileRemover instead of being smashed
        // here.
        if (level->fieldGrid && !level->fieldGrid->GetForwardTiles(partner).empty()) {
          TileRemover::Attach(partner, *level);
        } else {
          // This On is paired with the Off in the completion callback; the Off below belongs to
          // the On at the start of Execute.
          FieldChoreographyPlayingOn();
          if (partner.IsOnField) level->UnregisterTile(partner);
          partner.StartMatching();
          partner.DisappearAndDestroyByGavel([] { FieldChoreographyPlayingOff(); });
        }
      }
      FieldChoreographyPlayingOff();
    };
    // Skipping, the pause between the two smashes goes too.
    if (SkipChoreographies()) {
      removePartner();
    } else {
      StartLevelTimer(*level, TimerType::GameChoreographyGraphic, interval,
                      std::move(removePartner));
    }
  };
  if (SkipChoreographies()) {
    // Nothing to animate: the smash lands at once.
    continuation();
    first.DisappearAndDestroyByGavel(nullptr);
    return;
  }
  first.GavelEffect(std::move(continuation));
}

}  // namespace tc
