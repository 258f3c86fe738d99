// The printer as the print commands see it: the readiness test and the
// PrinterStream through which every printed byte goes.
#ifndef QUORBEL_PRINT_PRINTER_STREAM_H
#define QUORBEL_PRINT_PRINTER_STREAM_H

#include <cstddef>

// True when the printer (null: the system's default destination) can take
// a job now. Asked first by every print command, before anything is shown
// or opened.
bool printer_ready(const char* destination = nullptr);

// The longest text print commands ever hand to the stream: the whole
// directory of a full store (114 pages of about 3,700 bytes) or every label
// of it (at most 146 bytes each), with room to spare.
constexpr size_t kPrinterStreamBytes = 1 << 20;

// One print run's output. Bytes are translated as they are written (each
// line feed becomes carriage return and line feed; a form feed and every
// other byte pass unchanged) and kept until the stream is closed, which
// hands them to the printer as one job. A run that wrote nothing sends no job.
struct PrinterStream {
  const char* title;  // the job's title
  size_t length;      // translated bytes kept so far
  bool overflowed;    // a write did not fit; the job is not sent
};

// Opens the one stream of the run; any earlier stream's bytes are dropped.
PrinterStream open_printer_stream(const char* title);
// Writes one formatted text ("%s" and "%02d" conversions).
void printer_print(PrinterStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Sends what was written as one job. False when there was something to send
// and the printer refused it or it could not be sent.
bool close_printer_stream(PrinterStream& stream);

#endif  // QUORBEL_PRINT_PRINTER_STREAM_H
