/*
 * Turns failure reasons into names and back, holds the pointer to the current store, and writes
 * and reads receipts as JSON. Both directions of the naming share one table per enum, and
 * ParseReceipt reads the same keys that MakeReceipt writes, so a change to a key must be made in
 * both.
 */
#include "platform/store/Store.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

namespace tc::platform {

namespace {

// The size must equal the number of rows: a row left empty would hold a null name, which ParseIn
// would compare with. A reason without a row prints as "Unknown" and cannot be parsed.
constexpr std::array<std::pair<PurchaseFailureReason, const char*>, 8> kPurchaseReasons{{
    {PurchaseFailureReason::PurchasingUnavailable, "PurchasingUnavailable"},
    {PurchaseFailureReason::ExistingPurchasePending, "ExistingPurchasePending"},
    {PurchaseFailureReason::ProductUnavailable, "ProductUnavailable"},
    {PurchaseFailureReason::SignatureInvalid, "SignatureInvalid"},
    {PurchaseFailureReason::UserCancelled, "UserCancelled"},
    {PurchaseFailureReason::PaymentDeclined, "PaymentDeclined"},
    {PurchaseFailureReason::DuplicateTransaction, "DuplicateTransaction"},
    {PurchaseFailureReason::Unknown, "Unknown"},
}};

constexpr std::array<std::pair<InitializationFailureReason, const char*>, 3> kInitReasons{{
    {InitializationFailureReason::PurchasingUnavailable, "PurchasingUnavailable"},
    {InitializationFailureReason::NoProductsAvailable, "NoProductsAvailable"},
    {InitializationFailureReason::AppNotKnown, "AppNotKnown"},
}};

template <class Table, class E>
const char* NameIn(const Table& table, E value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return "Unknown";
}

// The match is exact, including case. On false, out keeps its value; Conclude relies on this to
// fall back to Unknown.
template <class Table, class E>
bool ParseIn(const Table& table, std::string_view text, E& out) {
  for (const auto& [v, name] : table) {
    if (text == name) {
      out = v;
      return true;
    }
  }
  return false;
}

IStore* current = nullptr;

}  // namespace

const char* ToString(PurchaseFailureReason reason) { return NameIn(kPurchaseReasons, reason); }
bool ParsePurchaseFailureReason(std::string_view text, PurchaseFailureReason& out) {
  return ParseIn(kPurchaseReasons, text, out);
}
const char* ToString(InitializationFailureReason reason) { return NameIn(kInitReasons, reason); }
bool ParseInitializationFailureReason(std::string_view text, InitializationFailureReason& out) {
  return ParseIn(kInitReasons, text, out);
}

IStore* IStore::CurrentOrNull() { return current; }
// Gives back the store set before, so a caller can put it back later. Ownership does not pass: the
// old store is not deleted.
IStore* IStore::SetCurrent(IStore* store) { return std::exchange(current, store); }

ReceiptInfo ParseReceipt(std::string_view receipt) {
  ReceiptInfo info;
  // With exceptions off, broken text gives a discarded value, which is no object, so the result
  // stays empty.
  const auto j = nlohmann::json::parse(receipt, nullptr, false);
  if (!j.is_object()) return info;
  const auto text = [](const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  info.store = text(j, "Store");
  info.transactionId = text(j, "TransactionID");
  if (const auto p = j.find("Payload"); p != j.end() && p->is_object()) {
    info.token = text(*p, "purchaseToken");
    // Only a whole number counts: 1000 is taken, while "1000" in quotes leaves 0. Each field
    // stands alone, so a missing time does not cost the token.
    if (const auto t = p->find("purchaseTime"); t != p->end() && t->is_number_integer()) {
      info.purchaseTimeMs = t->get<int64_t>();
    }
  }
  return info;
}

std::string MakeReceipt(std::string_view store, std::string_view transactionId,
                        std::string_view token, int64_t purchaseTimeMs) {
  return nlohmann::json{{"Store", store},
                        {"TransactionID", transactionId},
                        {"Payload", {{"purchaseToken", token}, {"purchaseTime", purchaseTimeMs}}}}
      .dump();
}

}  // namespace tc::platform
