#include "sync/card_merge.h"

#include "contacts/card.h"
#include "contacts/card_merge.h"
#include "contacts/contact_writer.h"
#include "store/record_text.h"
#include "sync/field_merge.h"

std::string card_uid(std::string_view text) {
  Card card;
  std::string error;
  return parse_card(text, card, error) ? card_uid(card) : std::string();
}

std::string card_of_record(const AddressRecord& record, const CategoryTable& table, const std::string& uid) {
  std::string out;
  write_vcard(record, table, false, false, uid, out);
  return out;
}

namespace {

// The record's changes since `base` in the card read, and the category
// numbers Quorbel put on a card it made following the record.
void merge_and_mark(Card& card, const AddressRecord& base, const AddressRecord& now, const CategoryTable& table) {
  merge_record_into_card(card, base, now, table);
  if (find_card_property(card, "X-QUORBEL-CATEGORIES") != nullptr) mark_quorbel_categories(card, now, table, false);
}

}  // namespace

std::string merge_record_into_card(std::string_view text, const AddressRecord& base, const AddressRecord& now,
                                   const CategoryTable& table) {
  if (same_record_content(base, now)) return std::string(text);
  Card card;
  std::string error;
  // A card that cannot be read is left as the server has it.
  if (!parse_card(text, card, error)) return std::string(text);
  merge_and_mark(card, base, now, table);
  return card_text(card, card.version == VcardVersion::V40, std::string_view());
}

std::string card_for_upload(std::string_view text, const AddressRecord& base, const AddressRecord& now,
                            const CategoryTable& table, const std::string& uid) {
  Card card;
  std::string error;
  if (!parse_card(text, card, error)) return card_of_record(now, table, uid);
  merge_and_mark(card, base, now, table);
  if (card_uid(card) != uid) set_card_uid(card, uid);
  return card_text(card, card.version == VcardVersion::V40, uid);
}
