#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// The fatal errors that stop the game and open the Error window.
enum class ErrorCode : int32_t {
  None = 0,
  ParseGameStateError = 1,
  OnNimbrelGameDataError = 2,
  OnGameStateError = 3,
  OnNimbrelPlayerDataError = 4,
  OnServerConnectionError = 5,
  AssetBundleNetworkError = 6,
  BundleIsNotStreamedScene = 7,
  BundleLoadingFromStreamingAssetsWasNotStarted = 8,
  AssetBundleRequestCreateonError = 9,
  AssetErrorGettingManifest = 10,
  // A level whose layout no deal can make playable: nothing can be played in its place.
  LevelCannotBeDealt = 11,
  // The service kept refusing to save the player's progress (a full disk, a read-only file).
  GameStateNotSaved = 12,
};

inline constexpr EnumName<ErrorCode> kErrorCodeNames[] = {
    {ErrorCode::None, "None"},
    {ErrorCode::ParseGameStateError, "ParseGameStateError"},
    {ErrorCode::OnNimbrelGameDataError, "OnNimbrelGameDataError"},
    {ErrorCode::OnGameStateError, "OnGameStateError"},
    {ErrorCode::OnNimbrelPlayerDataError, "OnNimbrelPlayerDataError"},
    {ErrorCode::OnServerConnectionError, "OnServerConnectionError"},
    {ErrorCode::AssetBundleNetworkError, "AssetBundleNetworkError"},
    {ErrorCode::BundleIsNotStreamedScene, "BundleIsNotStreamedScene"},
    {ErrorCode::BundleLoadingFromStreamingAssetsWasNotStarted,
     "BundleLoadingFromStreamingAssetsWasNotStarted"},
    {ErrorCode::AssetBundleRequestCreateonError, "AssetBundleRequestCreateonError"},
    {ErrorCode::AssetErrorGettingManifest, "AssetErrorGettingManifest"},
    {ErrorCode::LevelCannotBeDealt, "LevelCannotBeDealt"},
    {ErrorCode::GameStateNotSaved, "GameStateNotSaved"},
};
constexpr EnumTable<ErrorCode> EnumTableOf(ErrorCode) { return {"ErrorCode", kErrorCodeNames}; }

// A fatal error: the application drops its flows and opens the Error window.
struct EvFatalErrorHappened {
  ErrorCode code = ErrorCode::None;
};

}  // namespace tc
