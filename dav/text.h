// Server text made safe to show, and text made safe to send.
#ifndef QUORBEL_DAV_TEXT_H
#define QUORBEL_DAV_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace dav {

// `text` as it may be printed on a terminal: valid UTF-8 is kept, except
// control characters (C0, DEL, C1) and the bidirectional overrides, which
// become \xNN or \u{NNNN}; every byte that is not valid UTF-8 becomes \xNN.
// At most about `limit` bytes of it, then "...".
std::string visible(std::string_view text, size_t limit = 200);

// A display name to hand on: control characters, bidirectional overrides
// and invalid UTF-8 each become one '?', and at most `limit` bytes are kept
// (cut on a character boundary).
std::string display_text(std::string_view text, size_t limit = 256);

// `text` escaped for an XML element's content.
std::string xml_escaped(std::string_view text);

// 1,048,576 as "1 MiB", 1,500 as "1500 bytes".
std::string size_text(unsigned long long bytes);

// Writes `text` into `out` (of `size` bytes), cut on a UTF-8 boundary.
void copy_message(char* out, size_t size, std::string_view text);

}  // namespace dav

#endif  // QUORBEL_DAV_TEXT_H
