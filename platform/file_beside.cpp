#include "platform/file_beside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

int create_beside(const std::string& path, std::string& temp) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<char> pattern(folder.begin(), folder.end());
  for (char c : "/." + name + ".XXXXXX") pattern.push_back(c);
  pattern.push_back(0);
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  temp = pattern.data();
  return fd;
}

bool replace_with(int fd, const std::string& temp, const std::string& path, int& error) {
  bool ok = fsync(fd) == 0;
  error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

void discard(int fd, const std::string& temp) {
  close(fd);
  unlink(temp.c_str());
}
