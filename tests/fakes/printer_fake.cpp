#include "tests/fakes/fake.h"

#include <cstring>

#include "platform/printer.h"

bool printer_available() { return fake->printer_ready; }

bool printer_send_job(const char* title, const char* data, size_t length) {
  if (!fake->printer_accepts) return false;
  ++fake->print_jobs;
  std::strncpy(fake->job_title, title, sizeof fake->job_title - 1);
  size_t room = kFakePrintMax - fake->printed_length;
  if (length > room) length = room;
  std::memcpy(fake->printed + fake->printed_length, data, length);
  fake->printed_length += length;
  return true;
}
