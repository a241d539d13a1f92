/*
 * Fills the component registry with the presentation types, so that data can name them. Each
 * Register call ties a string to a C++ class, and each chained Method ties a string to a member
 * function that an event in the data can call. The strings are the contract with that data: a
 * class may be renamed freely, but changing its string breaks whatever refers to it. The call that
 * installs the software world capture is made along the way.
 */
#include "platform/present/PresentComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/CanvasScaler.h"
#include "platform/present/EventSystem.h"
#include "platform/present/HoleShade.h"
#include "platform/present/ImageEffects.h"
#include "platform/present/ObjectSwitch.h"
#include "platform/present/ParticleSystem.h"
#include "platform/present/Renderers.h"
#include "platform/present/Skeleton.h"
#include "platform/present/Widgets.h"

namespace tc::platform {

void RegisterPresentComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<RectTransform>("RectTransform").Method<&RectTransform::SetActive>("SetActive");
  r.Register<Canvas>("Canvas");
  r.Register<CanvasScaler>("CanvasScaler");
  r.Register<CanvasGroup>("CanvasGroup")
      .Method<&CanvasGroup::SetAlpha>("SetAlpha")
      .Method<&CanvasGroup::SetInteractable>("SetInteractable")
      .Method<&CanvasGroup::SetBlocksRaycasts>("SetBlocksRaycasts");
  // The name in data and the C++ name may differ: "SetEnabled" here reaches SetRaycasterEnabled,
  // and on Image it reaches SetImageEnabled.
  r.Register<GraphicRaycaster>("GraphicRaycaster")
      .Method<&GraphicRaycaster::SetRaycasterEnabled>("SetEnabled");
  r.Register<RectMask2D>("RectMask2D");
  r.Register<ObjectSwitch>("ObjectSwitch")
      .Method<&ObjectSwitch::Show>("Show")
      .Method<&ObjectSwitch::Hide>("Hide");
  r.Register<BlurEffect>("BlurEffect");
  // Not a registration: this is a setup step that comes with the call, so leaving out
  // RegisterPresentComponents leaves it out as well.
  InstallSoftwareWorldCapture();
  r.Register<ColorCorrectionCurves>("ColorCorrectionCurves");
  // SetAlpha is inherited from Graphic but listed here and again for Text, because methods are
  // named per registered type. The same goes for SetInteractable, which Button, Toggle and
  // InputField take from Selectable.
  r.Register<Image>("Image")
      .Method<&Image::SetSprite>("SetSprite")
      .Method<&Image::SetFillAmount>("SetFillAmount")
      .Method<&Image::SetImageEnabled>("SetEnabled")
      .Method<&Graphic::SetAlpha>("SetAlpha");
  r.Register<HoleShade>("HoleShade");
  r.Register<ShadeHole>("ShadeHole");
  r.Register<Text>("Text").Method<&Text::SetText>("SetText").Method<&Graphic::SetAlpha>("SetAlpha");
  r.Register<Shadow>("Shadow");
  r.Register<Button>("Button").Method<&Button::Press>("Press").Method<&Selectable::SetInteractable>(
      "SetInteractable");
  // Both setters are offered, so data can choose whether setting the toggle notifies its
  // listeners.
  r.Register<Toggle>("Toggle")
      .Method<&Toggle::SetIsOn>("SetIsOn")
      .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .Method<&Selectable::SetInteractable>("SetInteractable");
  r.Register<ToggleGroup>("ToggleGroup");
  r.Register<InputField>("InputField")
      .Method<&InputField::SetText>("SetText")
      .Method<&Selectable::SetInteractable>("SetInteractable");
  r.Register<ScrollRect>("ScrollRect")
      .Method<&ScrollRect::SetHorizontalNormalizedPosition>("SetHorizontalNormalizedPosition")
      .Method<&ScrollRect::SetVerticalNormalizedPosition>("SetVerticalNormalizedPosition")
      .Method<&Component::SetEnabled>("SetEnabled");
  r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  r.Register<GridLayoutGroup>("GridLayoutGroup");
  r.Register<ContentSizeFitter>("ContentSizeFitter");
  r.Register<SpriteRenderer>("SpriteRenderer").Method<&SpriteRenderer::SetSprite>("SetSprite");
  r.Register<MeshRenderer>("MeshRenderer");
  r.Register<TextMesh>("TextMesh").Method<&TextMesh::SetText>("SetText");
  r.Register<SortingGroup>("SortingGroup");
  r.Register<BoxCollider2D>("BoxCollider2D");
  // Data gives a trigger by its name, hence the ByName method behind the plain "SetTrigger".
  r.Register<Animator>("Animator").Method<&Animator::SetTriggerByName>("SetTrigger");
  r.Register<SkeletonAnimation>("SkeletonAnimation");
  r.Register<SkeletonGraphic>("SkeletonGraphic").Method<&SkeletonGraphic::SetSkin>("SetSkin");
  r.Register<BoneFollowerGraphic>("BoneFollowerGraphic");
  r.Register<ParticleSystem>("ParticleSystem");
}

}  // namespace tc::platform
