// QUORBEL.DAT: a 192-byte header block, then one 192-byte block per record.
#ifndef QUORBEL_STORE_DATA_FILE_H
#define QUORBEL_STORE_DATA_FILE_H

constexpr const char* kDataFileName = "QUORBEL.DAT";
constexpr const char* kBackupFileName = "QUORBEL.BAK";

// Opens QUORBEL.DAT for reading: a file descriptor, or -1.
int open_data_file();
// Reads the list from the open file into the store and closes the file.
void load_list(int fd);
// Writes the whole list as QUORBEL.DAT; false (with the reason on the error
// line) when it did not reach the disk whole.
bool save_list();
bool file_exists(const char* name);

// Puts the flushed file `temp_name` in place as QUORBEL.DAT, keeping the old
// QUORBEL.DAT as QUORBEL.BAK. At every moment QUORBEL.DAT is the old list or
// the new one, whole; false when the new file could not be put in place (the
// old files are then as they were and the temporary file is gone).
bool replace_data_file(const char* temp_name);

#endif  // QUORBEL_STORE_DATA_FILE_H
