/*
 * Plays the printer by appending each accepted job's bytes to one buffer in `fake`, while the
 * title, format, media and destination are those of the last job.
 */
#include <cstring>

#include "platform/printer.h"

#include <unistd.h>
#include "tests/fakes/fake.h"

namespace {

bool keep_job(const char* title, const char* format, const char* media, const char* destination, const char* data,
              size_t length) {
  if (!fake->printer_accepts) return false;
  ++fake->print_jobs;
  // Copying one byte less than the field leaves its last byte at the zero set by fake_reset, which
  // ends a long title. strncpy fills the rest with zeros, so nothing of an earlier, longer title
  // shows.
  std::strncpy(fake->job_title, title, sizeof fake->job_title - 1);
  std::strncpy(fake->job_format, format, sizeof fake->job_format - 1);
  std::strncpy(fake->job_media, media ? media : "", sizeof fake->job_media - 1);
  std::strncpy(fake->job_destination, destination ? destination : "", sizeof fake->job_destination - 1);
  size_t room = kFakePrintMax - fake->printed_length;
  // Bytes beyond the 4 MiB buffer are dropped, yet the job still counts as sent.
  if (length > room) length = room;
  std::memcpy(fake->printed + fake->printed_length, data, length);
  fake->printed_length += length;
  return true;
}

}  // namespace

bool printer_available(const char*) { return fake->printer_ready; }

bool printer_send_job(const char* title, const char* data, size_t length) {
  return keep_job(title, "text/plain", nullptr, nullptr, data, length);
}

bool printer_send_document_file(const PrintDocument& d, int fd, size_t length) {
  std::string data(length, '\0');
  // Reads from the start wherever the descriptor stood; a short read refuses the job before it is
  // counted.
  if (lseek(fd, 0, SEEK_SET) != 0 || read(fd, data.data(), length) != static_cast<ssize_t>(length)) return false;
  return keep_job(d.title, d.format, d.media, d.destination, data.data(), length);
}

bool printer_names(std::vector<std::string>& names) {
  names.clear();
  return false;
}

bool printer_media_margins(const char*, const char*, PrinterMargins&) { return false; }
