/*
 * Builds the merged record by starting from a copy of the list's and walking a table of text
 * fields, laying the server's bytes over those it wins. Values are compared as text but copied at
 * full field width, so leftovers past a terminating 0 never count as a change. Categories are
 * settled after the loop, by bit arithmetic.
 */
#include "sync/field_merge.h"

#include <cstddef>
#include <cstring>

#include "contacts/transliterate.h"
#include "platform/cp437.h"
#include "store/record_text.h"

namespace {

struct Field {
  const char* name;
  size_t offset, width;
};

// A text field absent from this table would silently keep the list's value and never be reported
// as a conflict.
constexpr Field kFields[] = {
    {"last name", offsetof(AddressRecord, last_name), sizeof AddressRecord::last_name},
    {"first name", offsetof(AddressRecord, first_name), sizeof AddressRecord::first_name},
    {"middle name", offsetof(AddressRecord, middle_name), sizeof AddressRecord::middle_name},
    {"address", offsetof(AddressRecord, address), sizeof AddressRecord::address},
    {"city", offsetof(AddressRecord, city), sizeof AddressRecord::city},
    {"state", offsetof(AddressRecord, state), sizeof AddressRecord::state},
    {"zip code", offsetof(AddressRecord, zip_code), sizeof AddressRecord::zip_code},
    {"phone", offsetof(AddressRecord, phone_number), sizeof AddressRecord::phone_number},
    {"birthday", offsetof(AddressRecord, birthday), sizeof AddressRecord::birthday},
    {"notes", offsetof(AddressRecord, notes), sizeof AddressRecord::notes},
};

const char* at(const AddressRecord& r, const Field& f) { return reinterpret_cast<const char*>(&r) + f.offset; }
std::string_view text(const AddressRecord& r, const Field& f) { return field_text(at(r, f), f.width); }

std::string shown(const AddressRecord& r, const Field& f) {
  std::string out;
  append_field_utf8(at(r, f), f.width, out);
  return out;
}

}  // namespace

FieldMerge merge_fields(const AddressRecord* base, const AddressRecord& local, const AddressRecord& server,
                        ConflictPolicy policy) {
  FieldMerge m;
  m.merged = local;
  const bool same = same_record_content(local, server);
  m.local_changed = base ? !same_record_content(*base, local) : !same;
  m.server_changed = base ? !same_record_content(*base, server) : !same;
  char* out = reinterpret_cast<char*>(&m.merged);
  for (const Field& f : kFields) {
    // With no base the list counts as having changed every field, so any difference from the
    // server falls through to the conflict below.
    bool l = base ? text(*base, f) != text(local, f) : true;
    bool s = base ? text(*base, f) != text(server, f) : text(local, f) != text(server, f);
    if (!s) continue;  // the list's value stands
    if (!l || text(local, f) == text(server, f)) {
      std::memcpy(out + f.offset, at(server, f), f.width);
      continue;
    }
    m.conflicts.push_back({f.name, shown(local, f), shown(server, f)});
    // Stop and Local need no copy: `merged` already holds the list's value.
    if (policy == ConflictPolicy::Server) std::memcpy(out + f.offset, at(server, f), f.width);
  }
  // A category the one side changed takes that side's bit.
  if (base) {
    // XOR marks the bits each side flipped. With base 3, list 2 and server 7, the flips are 1 and
    // 4, and 3 ^ 5 gives 6: one category dropped, one added.
    CategoryMask from_local = base->categories ^ local.categories;
    CategoryMask from_server = base->categories ^ server.categories;
    m.merged.categories = static_cast<CategoryMask>(base->categories ^ (from_local | from_server));
  } else {
    m.merged.categories = static_cast<CategoryMask>(local.categories | server.categories);
  }
  m.merged.reserved = local.reserved;
  return m;
}
