// QUORBEL.DAT: a 192-byte header block, then one 192-byte block per record,
// 192 x (n + 1) bytes for n records. Every byte is written and read as it
// is; numbers are little-endian. An incomplete last block is ignored; a
// file shorter than one block is an empty list.
//
// Beside the list lie QUORBEL.BAK, the list before the last save, and
// QUORBEL.LCK, the lock that one program at a time holds on the list. When
// QUORBEL.DAT is a symbolic link of the user's own or root's, the list is
// the link's target: the backup and the lock lie beside the target, named
// after it (store/list_target.h), and a save replaces the target. Another
// user's link is not followed for a save: the list opens read-only.
#ifndef QUORBEL_STORE_DATA_FILE_H
#define QUORBEL_STORE_DATA_FILE_H

#include <cstddef>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "store/record.h"

constexpr const char* kDataFileName = "QUORBEL.DAT";
constexpr const char* kBackupFileName = "QUORBEL.BAK";
constexpr const char* kLockFileName = "QUORBEL.LCK";
// The companions of the list, beside it: the identity of each record
// (store/identity.h) and the card each record came from
// (store/kept_cards.h), each with the backup of its last save.
constexpr const char* kIndexExtension = "IDX";
constexpr const char* kIndexBackupExtension = "IBK";
constexpr const char* kCardsExtension = "CRD";
constexpr const char* kCardsBackupExtension = "CBK";

// The folder that holds the list: the current folder unless set. False
// when `folder` cannot be found; the list folder is then as it was.
bool set_list_folder(const char* folder);
// The full path of QUORBEL.DAT in the list folder.
const char* data_file_path();

// Why a list can only be read. Such a list is shown, searched and printed,
// but never changed or saved, so that nothing of it can be lost.
enum class ReadOnlyReason : uint8_t {
  None,
  Locked,      // another program holds the lock
  NoLock,      // the lock file cannot be made (a read-only folder)
  Unreadable,  // the file is there but cannot be opened
  NotRegular,  // a folder, a FIFO, a device
  BrokenLink,  // a symbolic link to nothing
  TooLong,     // more records than the store holds
  ReadError,   // the file could not be read to its end
  ForeignLink,    // QUORBEL.DAT is (or leads through) another user's link
  UntrustedLock,  // the lock file is another user's, or others may open it, and cannot be replaced
};

struct LoadResult {
  bool found;                // QUORBEL.DAT was there; false: a new list
  ReadOnlyReason read_only;  // None: the list may be changed and saved
  int error;                 // the system's error number behind the reason, or 0
  size_t stray_bytes;        // bytes after the last whole block: no record, and not kept by the next save
};

// The companion of the loaded list with the given extension: QUORBEL.<ext>
// beside the list's file (NAME.<ext> for a linked list's target NAME.DAT). False when the path does not fit.
bool list_companion_path(const char* extension, char (&path)[PATH_MAX]);
// The same as a string, "" when the path does not fit.
std::string list_companion(const char* extension);
// A damaged companion out of the way under a name of its own
// (PATH.damaged-YYYYMMDD-HHMMSS), never deleted: the new name, or "" when
// it had to stay.
std::string set_aside_damaged(const std::string& path);

// Takes the lock (with take_lock), then reads the list into the store: slot
// 0 the header, then at most capacity - 1 records; sets record_count. Then
// finds each record's identity (store/identity.h), with what that found;
// with keep_uids (a job), the UIDs stay in memory as the index is read.
LoadResult load_list(bool take_lock, bool keep_uids = false);
bool list_is_read_only();
// What the last load found wrong, in full, naming the file and its owner
// ("/x/QUORBEL.LCK belongs to bob (uid 1001)"), or "".
const std::string& list_problem();
// The ErrorLine's text for a list with stray bytes after its last block.
constexpr const char* kStrayBytesText = "Partial Last Block Dropped";
// The ErrorLine's text for a reason, at most 28 characters.
const char* read_only_text(ReadOnlyReason reason);
// Lets go of the lock, so that another load of this process can take it.
void release_list_lock();

// What reading an open file gave: the blocks read go to the store.
enum class ReadResult { Whole, TooLong, ReadError };
// Reads at most capacity blocks and one more to learn whether the file goes
// on, in a few large reads; sets record_count. Does not close the file.
ReadResult read_list(int fd);

enum class SaveResult : uint8_t {
  Saved,
  ReadOnly,     // the list may not be saved
  CantCreate,   // no new file could be made beside the list
  WriteError,   // the new file did not reach the disk whole
  CantReplace,  // the new file could not take the list's place with a backup
};

// Writes the whole list, stamped with the clock's date and time: to a new
// file beside the list, flushed to the disk, then put in place with the old
// list kept as QUORBEL.BAK. At every moment the list's name holds the old
// list or the new one, whole. The new file keeps the old one's mode (and
// owner and group where the saver may set them); a new list is 0600.
SaveResult save_list();
// The same, and the kept cards (store/kept_cards.h) with them, in this
// order, as one save.
struct KeptCard;
SaveResult save_list_and_cards(const std::vector<const KeptCard*>& cards);
// The ErrorLine's text for a failed save.
const char* save_result_text(SaveResult result);
// The system's error number behind the last failed save, or 0.
int last_save_error();
// The file the last failed save could not make or replace, with its owner
// when it is someone else's ("/x/QUORBEL.BAK, a file of bob (uid 1001)"), or "".
const std::string& last_save_file();

// Free bytes on the file system of the list's folder; false when unknown.
bool list_folder_free_bytes(uint64_t* bytes);

#endif  // QUORBEL_STORE_DATA_FILE_H
