// What the page jobs print of records that have kept cards: the address
// whole, as the card holds it where the record's fields cut it, and a
// country line for an address abroad. The full-screen program's pages
// print the records alone.
#ifndef QUORBEL_JOBS_PRINTED_ADDRESSES_H
#define QUORBEL_JOBS_PRINTED_ADDRESSES_H

#include <cstdint>
#include <string>
#include <vector>

#include "sheets/page_build.h"

struct PageSettings;

// The sender's country, ISO 3166 alpha-2: the settings' country, else the
// locale's territory, else US.
std::string sender_country(const PageSettings& settings);

// The addresses of those of `records` (numbers in the list opened) that
// have a kept card (contacts/card_address.h), with a country line only when
// the card's country is not `home`: the card's country as written, or the
// country's English name when the card gives only its code.
PrintedAddresses printed_addresses(const std::vector<uint16_t>& records, const std::string& home);

#endif  // QUORBEL_JOBS_PRINTED_ADDRESSES_H
