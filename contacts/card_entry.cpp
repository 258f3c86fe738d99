/*
 * Gathers an entry from a record's kept card. The card is parsed and the record's edits are merged
 * into it first, since the name, note, phones and other fields are then read from that merged
 * copy. A card that can't be parsed gives an empty entry with from_card false.
 */
#include "contacts/card_entry.h"

#include "contacts/card.h"
#include "contacts/card_address.h"
#include "contacts/card_merge.h"
#include "contacts/card_view.h"

CardEntry card_entry(std::string_view text, const AddressRecord& base, const AddressRecord& record,
                     const CategoryTable& table) {
  CardEntry entry;
  Card card;
  std::string error;
  if (!parse_card(text, card, error)) return entry;
  merge_record_into_card(card, base, record, table);
  entry.from_card = true;
  entry.name = card_full_name(card);
  // This takes the text as it was kept, not the merged card, because card_address compares base
  // with the record itself.
  entry.whole = card_address(text, base, record, &entry.lines);
  entry.note = card_first_text(card, "NOTE", "\n");
  for (const CardEmail& e : card_emails(card))
    if (!e.address.empty()) entry.emails.push_back(e.address);
  // The first number of each kind; a number of no kind is the home one.
  for (const CardPhone& p : card_phones(card)) {
    // The order of the tests decides: a type holding both "work" and "fax" goes to fax, not
    // work_phone. A second number for a filled slot is kept only in phones.
    std::string& into = p.type.find("fax") != std::string::npos      ? entry.fax
                        : p.type.find("mobile") != std::string::npos ? entry.mobile
                        : p.type.find("work") != std::string::npos   ? entry.work_phone
                                                                     : entry.home_phone;
    if (into.empty()) into = p.number;
    auto has = [&p](const char* word) { return p.type.find(word) != std::string::npos; };
    const char* label = has("fax") ? (has("work") ? "Work Fax" : has("home") ? "Home Fax" : "Other Fax")
                        : has("mobile") ? "Mobile"
                        : has("pager")  ? "Pager"
                        : has("work")   ? "Work"
                        : has("home")   ? "Home"
                        : has("main")   ? "Main"
                                        : "";
    entry.phones.emplace_back(label, p.number);
  }
  entry.nickname = card_first_text(card, "NICKNAME");
  std::vector<std::string> n = card_components(card, "N");
  // N runs family, given, middle, prefix, suffix, so a prefix needs four components and a suffix
  // five.
  if (n.size() > 3) entry.prefix = n[3];
  if (n.size() > 4) entry.suffix = n[4];
  std::vector<std::string> org = card_components(card, "ORG");
  if (!org.empty()) entry.organisation = org[0];
  entry.job_title = card_first_text(card, "TITLE");
  entry.website = card_first_text(card, "URL");
  entry.columns = card_columns(card);
  return entry;
}
