// QUORBEL.DAT: a 192-byte header block, then one 192-byte block per record,
// 192 x (n + 1) bytes for n records. Every byte is written and read as it
// is; numbers are little-endian. The header block:
//
//   offset width field
//        0     2 count           records in the file (not read back: the
//                                 number of whole blocks decides)
//        2     1 day             the stamp of the save, in this order:
//        3     1 month            day, month, year, minute, hour
//        4     2 year
//        6     1 minute
//        7     1 hour
//        8     2 record_size     192
//       10    80 category_names  eight names of 10 bytes, 0-padded
//       90   102 reserved        0
//
// An incomplete last block is ignored; a file shorter than one block is an
// empty list.
#ifndef QUORBEL_STORE_DATA_FILE_H
#define QUORBEL_STORE_DATA_FILE_H

constexpr const char* kDataFileName = "QUORBEL.DAT";
constexpr const char* kBackupFileName = "QUORBEL.BAK";
// The save writes here first; it never outlives a save.
constexpr const char* kTempFileName = "QUORBEL.TM~";

// Opens QUORBEL.DAT for reading: a file descriptor, or -1.
int open_data_file();
// What load_list could read.
enum class LoadResult {
  Whole,      // every whole block of the file
  TooLong,    // the store was full before the file ended: the rest is not loaded
  ReadError,  // the file could not be read to its end
};

// Reads the list from the open file into the store (at most `capacity`
// blocks, slot 0 the header), sets record_count and closes the file.
LoadResult load_list(int fd);
// Writes the whole list as QUORBEL.DAT, stamped with the clock's date and
// time: first to a temporary file beside it, flushed to the disk, then put
// in place. False (with the reason on the error line) when it did not reach
// the disk whole; QUORBEL.DAT is then as it was.
bool save_list();
bool file_exists(const char* name);

// Puts the flushed file `temp_name` in place as QUORBEL.DAT, keeping the old
// QUORBEL.DAT as QUORBEL.BAK. At every moment QUORBEL.DAT is the old list or
// the new one, whole; false when the new file could not be put in place (the
// old files are then as they were and the temporary file is gone).
bool replace_data_file(const char* temp_name);

#endif  // QUORBEL_STORE_DATA_FILE_H
