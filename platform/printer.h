// The system's printer: the default CUPS destination.
//
// printer_cups.cpp is linked into the program; tests link printer_fake.cpp.
#ifndef QUORBEL_PLATFORM_PRINTER_H
#define QUORBEL_PLATFORM_PRINTER_H

#include <cstddef>

// True when the default destination exists, is not stopped and accepts jobs.
bool printer_available();

// Sends `length` bytes as one plain-text job with the given title. False
// when the job could not be sent or was refused.
bool printer_send_job(const char* title, const char* data, size_t length);

#endif  // QUORBEL_PLATFORM_PRINTER_H
