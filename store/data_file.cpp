#include "store/data_file.h"

#include <fcntl.h>
#include <unistd.h>

int open_data_file() { return -1; }
void load_list(int fd) { close(fd); }
bool save_list() { return false; }
bool file_exists(const char* name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}
