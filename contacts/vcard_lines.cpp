/*
 * Joins the physical lines of a vCard into content lines and splits a line's parameters from its
 * value. Joining moves the reader past each further line it takes and builds the result in
 * reader.logical. Splitting walks the line once as a small state machine and hands each parameter
 * to apply_param, which fills VcardParams. The views given out point into the line, so they last
 * only as long as its text.
 */
#include "contacts/vcard_lines.h"

#include <cstring>

#include "contacts/text_util.h"

namespace {

// Whether the parameters before the first ':' ask for quoted-printable.
bool says_quoted_printable(std::string_view line) {
  std::string_view head = line.substr(0, line.find(':'));
  // QUOTED-PRINTABLE is 16 characters long; adding to i, not subtracting from the size, keeps a
  // shorter head from wrapping round.
  for (size_t i = 0; i + 16 <= head.size(); ++i)
    if (ascii_upper(head[i]) == 'Q' && starts_nocase(head.substr(i), "QUOTED-PRINTABLE")) return true;
  return false;
}

// The bytes each state of splitting a content line stops at.
struct StopTable {
  bool stops[256] = {};
  constexpr StopTable(const char* bytes) {
    // The cast matters: where char is signed, a UTF-8 byte would give a negative index.
    for (; *bytes != 0; ++bytes) stops[static_cast<unsigned char>(*bytes)] = true;
  }
};
constexpr StopTable kParamNameStops("=;:");
// The quote is a stop here so that a ';' or ':' inside quotes does not end the value.
constexpr StopTable kParamValueStops("\";:");

const char* skip_to(const char* at, const char* end, const StopTable& table) {
  while (at < end && !table.stops[static_cast<unsigned char>(*at)]) ++at;
  return at;
}

// A parameter's name without its blanks and quotes.
std::string_view bare(std::string_view text) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) text = trim_blanks(text);
  // The size check keeps a lone quote from being taken as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

void apply_type(std::string_view type, VcardParams& p) {
  type = bare(type);
  if (equals_ascii_nocase(type, "PREF")) {
    // 0 means no preference given; otherwise the lower number wins, and a plain PREF counts as 1.
    if (p.preference == 0 || p.preference > 1) p.preference = 1;
  } else if (equals_ascii_nocase(type, "HOME")) {
    p.home = true;
  } else if (equals_ascii_nocase(type, "CELL") || equals_ascii_nocase(type, "MOBILE")) {
    p.cell = true;
  } else if (equals_ascii_nocase(type, "B") || equals_ascii_nocase(type, "BASE64")) {
    p.base64 = true;
  } else if (equals_ascii_nocase(type, "QUOTED-PRINTABLE")) {
    p.quoted_printable = true;
  }
}

// One parameter; a bare one (2.1's ";HOME;PREF") has no name.
void apply_param(std::string_view name, std::string_view value, VcardParams& p) {
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) name = trim_blanks(name);
  if (name.empty() || equals_ascii_nocase(name, "TYPE")) {
    // 3.0 lists several types with commas.
    std::string_view rest = value, type;
    while (next_piece(rest, ',', type)) apply_type(type, p);
  } else if (equals_ascii_nocase(name, "PREF")) {
    int n = 0;
    // Characters other than digits are skipped, and digits stop counting once n reaches 1000, so
    // it cannot overflow: 12345 gives 1234.
    for (char c : value)
      if (c >= '0' && c <= '9' && n < 1000) n = n * 10 + (c - '0');
    if (n > 0 && (p.preference == 0 || n < p.preference)) p.preference = n;
  } else if (equals_ascii_nocase(name, "ENCODING")) {
    // ENCODING shares apply_type because 2.1 may also write the encoding as a bare parameter.
    apply_type(value, p);
  } else if (equals_ascii_nocase(name, "CHARSET")) {
    p.charset = trim_blanks(value);
  } else if (equals_ascii_nocase(name, "X-APPLE-OMIT-YEAR")) {
    p.omit_year = trim_blanks(value);
  }
}

// The states of splitting ";param=value,value;param:value" after the name.
enum class ParamState { Name, Value, QuotedValue };

}  // namespace

std::string_view unfold_content_line(ContactReader& r, VcardVersion version, std::string_view physical) {
  bool qp = says_quoted_printable(physical);
  // An '=' at the end may be mere base64 padding, so without quoted-printable it joins nothing.
  if (!continues(r) && !qp) return physical;
  r.logical.assign(physical.data(), physical.size());
  for (;;) {
    // Tested before the folding rule, because a blank that begins the line after a soft break
    // belongs to the value. At the end of the text the '=' stays.
    if (qp && !r.logical.empty() && r.logical.back() == '=' && r.at < r.end) {
      r.logical.pop_back();
      physical = take_line(r);
      r.logical.append(physical.data(), physical.size());
    } else if (continues(r)) {
      physical = take_line(r);
      // continues saw a blank or tab here, so the line is not empty. "Ann" then " Lee" gives
      // "AnnLee" in 3.0, "Ann Lee" in 2.1.
      if (version != VcardVersion::V21) physical.remove_prefix(1);
      r.logical.append(physical.data(), physical.size());
    } else {
      return r.logical;
    }
  }
}

bool split_param_list(std::string_view line, const char* at, VcardParams& params, std::string_view& value) {
  const char* end = line.data() + line.size();
  // Called with `at` on the ':'; the value may be empty.
  auto rest_is_value = [&] {
    value = std::string_view(at + 1, static_cast<size_t>(end - at - 1));
    return true;
  };
  const char* piece = ++at;
  std::string_view param_name;
  // ";TYPE=HOME;PREF:x" goes Name, Value, Name: TYPE with HOME, then PREF without a name, then the
  // value x.
  ParamState state = ParamState::Name;
  while (at < end) {
    switch (state) {
      case ParamState::Name:
        at = skip_to(at, end, kParamNameStops);
        if (at == end) return false;
        if (*at == '=') {
          param_name = std::string_view(piece, static_cast<size_t>(at - piece));
          piece = ++at;
          state = ParamState::Value;
          break;
        }
        apply_param(std::string_view(), std::string_view(piece, static_cast<size_t>(at - piece)), params);
        if (*at == ':') return rest_is_value();
        piece = ++at;
        break;
      case ParamState::Value:
        at = skip_to(at, end, kParamValueStops);
        if (at == end) return false;
        if (*at == '"') {
          ++at;
          state = ParamState::QuotedValue;
          break;
        }
        apply_param(param_name, std::string_view(piece, static_cast<size_t>(at - piece)), params);
        if (*at == ':') return rest_is_value();
        piece = ++at;
        state = ParamState::Name;
        break;
      case ParamState::QuotedValue:
        at = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)));
        if (at == nullptr) return false;
        // Back to Value with `piece` unmoved, so the parameter keeps its quotes and any text after
        // them.
        ++at;
        state = ParamState::Value;
        break;
    }
  }
  // Reached when the line ends just after a stop, as "TEL;" does; parameters already applied stay
  // in params.
  return false;
}
