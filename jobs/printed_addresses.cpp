/*
 * Looks up the kept card of each record number and builds an address from the card, its base and
 * the record, then replaces the country with country_line's answer. Numbers without a kept card,
 * and repeated numbers, add nothing to the result. An empty country means no country line.
 */
#include "jobs/printed_addresses.h"

#include "contacts/card_address.h"
#include "contacts/country.h"
#include "jobs/job.h"
#include "platform/text.h"
#include "sheets/settings.h"
#include "store/kept_cards.h"
#include "store/record.h"

std::string sender_country(const PageSettings& settings) {
  return settings.country.empty() ? system_country() : settings.country;
}

namespace {

// The country line of an address's country; "" at home.
std::string country_line(const std::string& country, const std::string& home) {
  if (country.empty()) return "";
  const char* code = country_code(country);
  if (code == nullptr) return country;
  if (equals_ascii_nocase(code, home)) return "";
  // A code ("CA", "GBR", "U.K.") is written out.
  size_t letters = 0;
  // Dots and spaces do not count as letters: "U.K." has 2 and is written out, "Peru" has 4 and
  // stays as written.
  for (char c : country) letters += c != '.' && c != ' ';
  if (letters <= 3) {
    const char* name = country_name(code);
    if (name != nullptr) return name;
  }
  return country;
}

}  // namespace

PrintedAddresses printed_addresses(const std::vector<uint16_t>& records, const std::string& home) {
  PrintedAddresses whole;
  for (uint16_t n : records) {
    if (whole.count(n) != 0) continue;
    const KeptCard* kept = job_kept_card(n);
    if (kept == nullptr) continue;
    AddressParts parts = card_address(kept->card, *kept->base, *record_slot(n));
    parts.country = country_line(parts.country, home);
    whole.emplace(n, std::move(parts));
  }
  return whole;
}
