/*
 * Copies what the fake printer has collected and cuts such bytes into lines for comparison.
 */
#include "tests/support/print_helpers.h"

#include "tests/fakes/fake.h"

std::string printed() { return std::string(fake->printed, fake->printed_length); }

std::vector<std::string> printer_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\r\n") == 0) {
      lines.push_back(line);
      line.clear();
      // Steps over the line feed, since the pair counts as one line end.
      ++i;
    } else if (bytes[i] == '\f') {
      lines.push_back(line + '\f');
      line.clear();
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
