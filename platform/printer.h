// The system's printer: a CUPS destination, the default one unless a name
// is given. libcups is loaded at the first call, not at start-up: without
// it on the machine no printer is ready.
//
// printer_cups.cpp is linked into the program; tests link a fake.
#ifndef QUORBEL_PLATFORM_PRINTER_H
#define QUORBEL_PLATFORM_PRINTER_H

#include <cstddef>

// True when the destination (null: the default) exists, is not stopped and
// accepts jobs.
bool printer_available(const char* destination = nullptr);

// Sends `length` bytes as one plain-text job with the given title to the
// default destination. False when the job could not be sent or was refused.
bool printer_send_job(const char* title, const char* data, size_t length);

// A document of another kind, for example a PDF of label sheets.
struct PrintDocument {
  const char* title;
  const char* destination;  // null: the default destination
  const char* format;       // a MIME type: "application/pdf"
  const char* media;        // a PWG media name ("na_letter_8.5x11in"), or null
  bool no_scaling;          // the pages print at their own size ("print-scaling=none")
};
bool printer_send_document(const PrintDocument& document, const char* data, size_t length);

#endif  // QUORBEL_PLATFORM_PRINTER_H
