/*
 * Gives the special offers fixed numeric ids and pairs each id with its text name. Generic enum
 * code reaches the names through EnumTableOf, and the name table has to be kept in step with the
 * enum by hand.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// The special offers the remote configuration can name; 1 is a retired starter pack.
enum class SpecialOfferId : int32_t {
  None = 0,
  Obsolete_StarterPack = 1,
  Specialoffer1 = 2,
  Specialoffer2 = 3,
  Specialoffer3 = 4,
  // This entry sits among the numbered offers, so a value can't be worked out from the number in a
  // name: Specialoffer3 is 4, one more, but Specialoffer4 is 6, two more.
  StarterPack_2_0 = 5,
  Specialoffer4 = 6,
  Specialoffer5 = 7,
  Specialoffer6 = 8,
  Specialoffer7 = 9,
  Specialoffer8 = 10,
  Specialoffer9 = 11,
  Specialoffer10 = 12,
  Specialoffer11 = 13,
  Specialoffer12 = 14,
  Specialoffer13 = 15,
  Specialoffer14 = 16,
  Specialoffer15 = 17,
  Specialoffer16 = 18,
  Specialoffer17 = 19,
  Specialoffer18 = 20,
  Specialoffer19 = 21,
  Specialoffer20 = 22,
};

// One row for each enumerator, in the same order. The compiler doesn't report a missing row, so a
// new offer has to be added in both places.
inline constexpr EnumName<SpecialOfferId> kSpecialOfferIdNames[] = {
    {SpecialOfferId::None, "None"},
    {SpecialOfferId::Obsolete_StarterPack, "Obsolete_StarterPack"},
    {SpecialOfferId::Specialoffer1, "Specialoffer1"},
    {SpecialOfferId::Specialoffer2, "Specialoffer2"},
    {SpecialOfferId::Specialoffer3, "Specialoffer3"},
    {SpecialOfferId::StarterPack_2_0, "StarterPack_2_0"},
    {SpecialOfferId::Specialoffer4, "Specialoffer4"},
    {SpecialOfferId::Specialoffer5, "Specialoffer5"},
    {SpecialOfferId::Specialoffer6, "Specialoffer6"},
    {SpecialOfferId::Specialoffer7, "Specialoffer7"},
    {SpecialOfferId::Specialoffer8, "Specialoffer8"},
    {SpecialOfferId::Specialoffer9, "Specialoffer9"},
    {SpecialOfferId::Specialoffer10, "Specialoffer10"},
    {SpecialOfferId::Specialoffer11, "Specialoffer11"},
    {SpecialOfferId::Specialoffer12, "Specialoffer12"},
    {SpecialOfferId::Specialoffer13, "Specialoffer13"},
    {SpecialOfferId::Specialoffer14, "Specialoffer14"},
    {SpecialOfferId::Specialoffer15, "Specialoffer15"},
    {SpecialOfferId::Specialoffer16, "Specialoffer16"},
    {SpecialOfferId::Specialoffer17, "Specialoffer17"},
    {SpecialOfferId::Specialoffer18, "Specialoffer18"},
    {SpecialOfferId::Specialoffer19, "Specialoffer19"},
    {SpecialOfferId::Specialoffer20, "Specialoffer20"},
};
// The argument is unnamed because only its type matters: it picks this overload among the
// EnumTableOf functions of other enums.
constexpr EnumTable<SpecialOfferId> EnumTableOf(SpecialOfferId) {
  return {"SpecialOfferId", kSpecialOfferIdNames};
}

}  // namespace tc
