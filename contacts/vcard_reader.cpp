// vCard 2.1, 3.0 and 4.0, read in the order the format is built: content
// lines unfolded and split (vcard_lines.h), each property then found by
// name (vcard_properties.h) and its value decoded and taken apart
// (vcard_values.h). This file is the card around them: BEGIN, VERSION and
// END, and what a line outside a card or without a value means.
#include "contacts/vcard_reader.h"

#include <cstring>

#include "contacts/text_util.h"
#include "contacts/vcard_lines.h"
#include "contacts/vcard_properties.h"
#include "contacts/vcard_values.h"

namespace {

constexpr const char* kNoColon = "a line with no ':' between property name and value";

bool blank(std::string_view line) { return trim_blanks(line).empty(); }

// The value after the first ':' from `at`, without looking at what lies
// between: for a property of which only whether it has a value counts.
bool value_after(const char* at, const char* end, std::string_view& value) {
  const char* colon = at < end ? static_cast<const char*>(std::memchr(at, ':', static_cast<size_t>(end - at))) : nullptr;
  if (colon == nullptr) return false;
  value = std::string_view(colon + 1, static_cast<size_t>(end - colon - 1));
  return true;
}

VcardVersion version_of(std::string_view value) {
  std::string_view v = trim_blanks(value);
  return v == "2.1" ? VcardVersion::V21 : v == "4.0" ? VcardVersion::V40 : VcardVersion::V30;
}

// Hands a property's value to its handler: a binary value (a photo) is
// left out, a quoted-printable one decoded from its character set first.
void take_value(ContactReader& r, const VcardProperty& property, const VcardParams& params, std::string_view value,
                bool stable, Contact& c) {
  if (params.base64) return;
  if (params.quoted_printable) {
    r.value.clear();
    append_quoted_printable_text(value, params.charset, r.scratch, r.value);
    value = r.value;
    stable = false;
  }
  property.handler(r, VcardValue{params, value, stable}, c);
}

}  // namespace

ReadStep read_vcard(ContactReader& r, Contact& c) {
  bool in_card = false;
  r.has_label = false;
  VcardVersion version = VcardVersion::V30;
  int first = 0;
  std::string_view line;
  auto malformed = [&](int at, const char* what) {
    read_failed(r, at, what);
    return ReadStep::Malformed;
  };
  const char* card_start = nullptr;
  for (const char* line_start = r.at; next_content_line(r, version, first, line); line_start = r.at) {
    if (line.empty() || ((line[0] == ' ' || line[0] == '\t') && blank(line))) continue;
    std::string_view name, value;
    const char* name_end = take_property_name(line, name);
    if (name_end == nullptr) return malformed(first, in_card ? kNoColon : "text outside a card");
    const char* line_end = line.data() + line.size();
    const VcardProperty* property = find_vcard_property(name);
    if (in_card && (property == nullptr || property->role == VcardRole::Presence)) {
      // Nothing of it goes into the record: its parameters are not read.
      if (!value_after(name_end, line_end, value)) return malformed(first, kNoColon);
      if (property != nullptr && !blank(value)) c.lost |= property->lost;
      continue;
    }
    VcardParams params;
    if (!split_params(line, name_end, params, value))
      return malformed(first, in_card ? kNoColon : "text outside a card");
    VcardRole role = property != nullptr ? property->role : VcardRole::Presence;
    if (role == VcardRole::Begin) {
      if (in_card) return malformed(first, "BEGIN inside a card that has no END:VCARD yet");
      if (!equals_ascii_nocase(trim_blanks(value), "VCARD")) return malformed(first, "BEGIN of something that is not a vCard");
      in_card = true;
      c.line = first;
      card_start = line_start;
      version = VcardVersion::V30;
      continue;
    }
    if (!in_card) return malformed(first, role == VcardRole::End ? "END:VCARD without BEGIN:VCARD" : "text outside a card");
    switch (role) {
      case VcardRole::End:
        if (r.has_label && c.addresses.empty()) {
          ContactAddress a;
          address_from_label(r.label, a);
          c.addresses.push_back(a);
        }
        c.source = std::string_view(card_start, static_cast<size_t>(r.at - card_start));
        // Quorbel writes its own properties on the first card of an export,
        // and on every card of a record in a category: the file is its own.
        r.quorbel_file = r.quorbel_file || c.has_exact_birthday || c.has_category_numbers || c.has_category_names;
        c.quorbel_own = r.quorbel_file;
        return ReadStep::Contact;
      case VcardRole::Version: version = version_of(value); break;
      default: take_value(r, *property, params, value, line.data() != r.logical.data(), c); break;
    }
  }
  if (in_card) return malformed(c.line, "the card begun here has no END:VCARD");
  return ReadStep::End;
}
