/*
 * Reads and writes the small text files of the sync folder and stores kept cards beside them.
 * Readers load a file whole through read_text, check its first line and then parse line by line;
 * writers build the full text in memory and hand it to write_text. Fields are separated by blanks,
 * so texts pass through esc on the way out and unesc on the way in. Writers make the folder when
 * it is missing, while readers take a missing file as an empty result.
 */
#include "sync/sync_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>

#include "platform/file_beside.h"
#include "platform/io.h"
#include "store/data_file.h"
#include "store/identity.h"

namespace {

constexpr const char* kAccountMagic = "QUORBEL SYNC ACCOUNT 1";
constexpr const char* kStateMagic = "QUORBEL SYNC STATE 1";
// 64 * 2^20 = 67,108,864 bytes, the most that read_text will allocate for one file.
constexpr size_t kStateMax = 64u << 20;

// A missing file counts as success with `missing` set, which lets callers tell a first run from a
// file that cannot be read.
bool read_text(const std::string& path, std::string& text, bool& missing, std::string& why) {
  missing = false;
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return true;
    }
    why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kStateMax) {
    close(fd);
    why = path + ": not a sync file, or too large for one";
    return false;
  }
  text.resize(static_cast<size_t>(st.st_size));
  ssize_t n = read_full(fd, text.data(), text.size());
  // Saved before close, which may change errno.
  int e = errno;
  close(fd);
  if (n < 0 || static_cast<size_t>(n) != text.size()) {
    why = path + ": " + (n < 0 ? std::strerror(e) : "changed while it was read");
    return false;
  }
  return true;
}

// The text goes to a temporary file first and `path` is touched only by replace_with, so a failed
// write leaves the earlier content in place.
bool write_text(const std::string& path, const std::string& text, std::string& why) {
  std::string temp;
  int fd = create_beside(path, temp);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  if (!write_full(fd, text.data(), text.size())) {
    // discard_beside may overwrite errno, so the cause of the failed write is taken first.
    int e = errno;
    discard_beside(fd, temp);
    why = path + ": " + std::strerror(e);
    return false;
  }
  int error = 0;
  if (!replace_with(fd, temp, path, error)) {
    why = path + ": " + std::strerror(error);
    return false;
  }
  return true;
}

bool make_folder(const std::string& path, std::string& why) {
  // EEXIST says only that the name is taken, perhaps by a plain file. lstat does not follow links,
  // so a link to a folder is refused too.
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    why = path + ": not a folder";
    return false;
  }
  why = path + ": " + std::strerror(errno);
  return false;
}

// An empty text becomes "-" so that its field never vanishes: the reader splits on blanks, and a
// missing etag would otherwise move the uid into its place.
std::string esc(const std::string& text) { return text.empty() ? "-" : escape_uid(text); }
bool unesc(const std::string& word, std::string& text) {
  if (word == "-") {
    text.clear();
    return true;
  }
  return unescape_uid(word, text);
}

}  // namespace

std::string sync_folder() { return list_companion("SYNC"); }

bool keep_file(const std::string& folder, const char* sub, const std::string& name, const std::string& bytes,
               std::string& why) {
  if (!make_folder(folder, why)) return false;
  std::string dir = folder + "/" + sub;
  if (!make_folder(dir, why)) return false;
  // A version kept earlier under that name stays: the next one is written
  // as NAME.2.vcf, then NAME.3.vcf, and so on.
  const size_t dot = name.rfind('.');
  // Without a dot, substr(0, npos) takes the whole name and the ending is empty: "plain" is
  // followed by "plain.2", while "ab.vcf" splits into "ab" and ".vcf".
  const std::string stem = name.substr(0, dot);
  const std::string ending = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string path = dir + "/" + name;
  struct stat st;
  // n is the number to try next. The bare name counts as the first version, so .2 up to .10000
  // make 10,000 in all, and the call fails once n reaches 10,001.
  for (unsigned n = 2; lstat(path.c_str(), &st) == 0; ++n) {
    if (n > kMaxKeptVersions) {
      why = dir + "/" + name + ": " + std::to_string(kMaxKeptVersions) + " versions are kept already";
      return false;
    }
    path = dir + "/" + stem + "." + std::to_string(n) + ending;
  }
  return write_text(path, bytes, why);
}

bool read_account(const std::string& folder, SyncAccount& account, std::string& why) {
  std::string text;
  bool missing = false;
  std::string path = folder + "/account";
  if (!read_text(path, text, missing, why)) return false;
  // Reset before the test for a missing file, so no values from an earlier read remain.
  account = SyncAccount{};
  if (missing) return true;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kAccountMagic) {
    why = path + ": not a sync account file";
    return false;
  }
  while (std::getline(in, line)) {
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value;
    // The test for a missing blank must come first, as sp + 1 would wrap to 0 for npos. An empty
    // line is damaged as well, but an unknown key with a readable text is passed over.
    if (sp == std::string::npos || !unesc(line.substr(sp + 1), value)) {
      why = path + ": a line is damaged";
      return false;
    }
    if (key == "url") account.url = value;
    else if (key == "user") account.user = value;
    else if (key == "book") account.book = value;
  }
  // The user may be empty, for a server without a login; the other two may not.
  if (account.url.empty() || account.book.empty()) {
    why = path + ": no server or no address book";
    return false;
  }
  return true;
}

bool write_account(const std::string& folder, const SyncAccount& account, std::string& why) {
  if (!make_folder(folder, why)) return false;
  std::string text = std::string(kAccountMagic) + "\nurl " + esc(account.url) + "\nuser " + esc(account.user) +
                     "\nbook " + esc(account.book) + "\n";
  return write_text(folder + "/account", text, why);
}

// Entries are added as their lines are read, so after a false return `state` may hold part of the
// file and must not be used. Unlike read_account, this refuses a line of unknown kind.
bool read_state(const std::string& folder, SyncState& state, std::string& why) {
  std::string text;
  bool missing = false;
  std::string path = folder + "/state";
  if (!read_text(path, text, missing, why)) return false;
  state = SyncState{};
  if (missing) return true;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kStateMagic) {
    why = path + ": not a sync state file";
    return false;
  }
  bool ended = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, a, b, c;
    // Fields that a line lacks stay empty. "C h1 - u1" gives href "h1", an empty etag and uid
    // "u1".
    words >> kind >> a >> b >> c;
    bool ok = true;
    if (kind == "token") {
      ok = unesc(a, state.token);
    } else if (kind == "synced") {
      state.synced = std::strtoll(a.c_str(), nullptr, 10);
    } else if (kind == "C") {
      SyncEntry e;
      ok = unesc(a, e.href) && unesc(b, e.etag) && unesc(c, e.uid) && !e.href.empty() && !e.uid.empty();
      if (ok) state.entries.push_back(std::move(e));
    } else if (kind == "P") {
      SyncEntry e;
      // A pending line carries no etag, so its uid is the second field, not the third.
      ok = unesc(a, e.href) && unesc(b, e.uid) && !e.href.empty() && !e.uid.empty();
      if (ok) state.pending.push_back(std::move(e));
    } else if (kind == "W") {
      std::string href;
      ok = unesc(a, href) && !href.empty();
      if (ok) state.waiting.push_back(std::move(href));
    } else if (kind == "END") {
      ended = true;
      break;
    } else {
      ok = false;
    }
    if (!ok) {
      why = path + ": a line is damaged";
      return false;
    }
  }
  // A file cut off between two lines would still parse, only with fewer entries; the END line is
  // what shows that nothing is lost.
  if (!ended) {
    why = path + ": cut short";
    return false;
  }
  return true;
}

bool write_state(const std::string& folder, const SyncState& state, std::string& why) {
  if (!make_folder(folder, why)) return false;
  std::string text = std::string(kStateMagic) + "\ntoken " + esc(state.token) + "\nsynced " +
                     std::to_string(state.synced) + "\n";
  for (const SyncEntry& e : state.entries)
    text.append("C ").append(esc(e.href)).append(" ").append(esc(e.etag)).append(" ").append(esc(e.uid)).append("\n");
  for (const SyncEntry& e : state.pending)
    text.append("P ").append(esc(e.href)).append(" ").append(esc(e.uid)).append("\n");
  for (const std::string& h : state.waiting) text.append("W ").append(esc(h)).append("\n");
  // Has to stay last, since read_state stops here and ignores what follows.
  text.append("END\n");
  return write_text(folder + "/state", text, why);
}
