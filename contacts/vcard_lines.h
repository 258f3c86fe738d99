// vCard's first two stages (RFC 6350 section 3.2, the same in 2.1 and 3.0):
// physical lines unfolded into content lines, then each content line split
// into its group, name, parameters and value. The value stays as the file
// writes it; vcard_values.h decodes and unescapes it.
#ifndef QUORBEL_CONTACTS_VCARD_LINES_H
#define QUORBEL_CONTACTS_VCARD_LINES_H

#include <cstdint>
#include <string_view>

#include "contacts/contact.h"
#include "contacts/reader_state.h"
#include "contacts/text_util.h"

// 3.0 and 4.0 drop the one blank that begins a continuation line; 2.1
// keeps it.
enum class VcardVersion { V21, V30, V40 };

// Whether the next physical line goes on the one before: it begins with a
// blank or a tab.
inline bool continues(const ContactReader& reader) {
  return reader.at < reader.end && (*reader.at == ' ' || *reader.at == '\t');
}

// The content line that begins with `physical` and that a continuation or
// a soft line break goes on: assembled in reader.logical.
std::string_view unfold_content_line(ContactReader& reader, VcardVersion version, std::string_view physical);

// The next content line, unfolded: a view of the text itself when nothing
// continues it, else assembled in reader.logical. `first` is the line it
// began on. False at the end of the text. A line goes on after a line that
// begins with a blank or a tab, and, in a quoted-printable value, after a
// soft line break ("=" at its end). Inline for the line nothing continues,
// which most are.
inline bool next_content_line(ContactReader& reader, VcardVersion version, int& first, std::string_view& line) {
  if (reader.at >= reader.end) return false;
  first = reader.line;
  std::string_view physical = take_line(reader);
  bool soft = !physical.empty() && physical.back() == '=';
  line = continues(reader) || soft ? unfold_content_line(reader, version, physical) : physical;
  return true;
}

// What the parameters of one property say, as far as the mapping cares.
struct VcardParams {
  Preference preference = 0;
  bool home = false;
  bool cell = false;
  bool quoted_printable = false;
  bool base64 = false;
  std::string_view charset;
  std::string_view omit_year;  // Apple's X-APPLE-OMIT-YEAR: the year that stands for none
};

// What a byte of a content line's start is to its name: part of it (0),
// the end of a group before it (1), or its end (2).
struct NameBytes {
  uint8_t kind[256];
  constexpr NameBytes() : kind{} {
    kind[static_cast<unsigned char>('.')] = 1;
    kind[static_cast<unsigned char>(';')] = 2;
    kind[static_cast<unsigned char>(':')] = 2;
  }
};
inline constexpr NameBytes kNameBytes{};

// The property name at the start of a content line, its group ("item1.")
// left out and its blanks trimmed; gives where the name ends (at its ';'
// or ':'), or nullptr when neither comes. Inline: every line has one.
inline const char* take_property_name(std::string_view line, std::string_view& name) {
  const char* name_start = line.data();
  const char* end = line.data() + line.size();
  for (const char* at = name_start; at < end; ++at) {
    uint8_t kind = kNameBytes.kind[static_cast<unsigned char>(*at)];
    if (kind == 0) continue;
    if (kind == 1) {
      name_start = at + 1;  // what came before was the group
      continue;
    }
    name = std::string_view(name_start, static_cast<size_t>(at - name_start));
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) name = trim_blanks(name);
    return at;
  }
  return nullptr;
}

// The parameters after the ';' where a name ended, and the value. False
// when the line has no ':' outside quotes.
bool split_param_list(std::string_view line, const char* semicolon, VcardParams& params, std::string_view& value);

// The parameters from where the name ended, and the value. False when the
// line has no ':' outside quotes. Inline for a line without parameters,
// which most are.
inline bool split_params(std::string_view line, const char* name_end, VcardParams& params, std::string_view& value) {
  if (*name_end != ':') return split_param_list(line, name_end, params, value);
  const char* end = line.data() + line.size();
  value = std::string_view(name_end + 1, static_cast<size_t>(end - name_end - 1));
  return true;
}

#endif  // QUORBEL_CONTACTS_VCARD_LINES_H
