// The system's printer: a CUPS destination, the default one unless a name
// is given. libcups is loaded at the first call, not at start-up: without
// it on the machine no printer is ready.
//
// printer_cups.cpp is linked into the program; tests link a fake.
#ifndef QUORBEL_PLATFORM_PRINTER_H
#define QUORBEL_PLATFORM_PRINTER_H

#include <cstddef>
#include <string>
#include <vector>

// True when the destination (null: the default) exists, is not stopped and
// accepts jobs.
bool printer_available(const char* destination = nullptr);

// Sends `length` bytes of code page 437 text as one plain-text job with the
// given title to the default destination. A raw queue (a printer that
// takes bytes as they are, such as a dot-matrix printer with the PC
// character set) gets the bytes themselves; a queue with a driver, where
// CUPS sets the text on pages, gets it as UTF-8 (text/plain;charset=utf-8),
// so that its letters above ASCII print as themselves. False when the job
// could not be sent or was refused.
bool printer_send_job(const char* title, const char* data, size_t length);

// The names of the destinations the server has, in its order. False when
// the server could not be asked.
bool printer_names(std::vector<std::string>& names);

// How far from each edge of a page the printer can put ink, in millimetres,
// for one media size (a PWG name): what CUPS reports for the destination
// (null: the default). False when it reports nothing for that media.
struct PrinterMargins {
  double left;
  double right;
  double top;
  double bottom;
};
bool printer_media_margins(const char* destination, const char* media, PrinterMargins& margins);

// A document of another kind, for example a PDF of label sheets.
struct PrintDocument {
  const char* title;
  const char* destination;  // null: the default destination
  const char* format;       // a MIME type: "application/pdf"
  const char* media;        // a PWG media name ("na_letter_8.5x11in"), or null
  bool no_scaling;          // the pages print at their own size ("print-scaling=none")
};
// Sends the document read from `fd` (from its start, `length` bytes) a
// block at a time: a job of any size is sent in the same little memory.
bool printer_send_document_file(const PrintDocument& document, int fd, size_t length);

#endif  // QUORBEL_PLATFORM_PRINTER_H
