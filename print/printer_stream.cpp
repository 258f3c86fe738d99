#include "print/printer_stream.h"

#include <cstdarg>
#include <cstdio>

#include "platform/printer.h"

namespace {

// The stream's bytes, already translated: one block for the whole run, so
// that the job of the longest list never waits on a buffer that grows.
char stream_bytes[kPrinterStreamBytes];

void put_byte(PrinterStream& stream, char c) {
  if (stream.length == kPrinterStreamBytes) {
    stream.overflowed = true;
    return;
  }
  stream_bytes[stream.length++] = c;
}

}  // namespace

// The parallel port's readiness test began by handing the printer one 0
// byte; a print queue has nothing like it, so only the state is asked.
bool printer_ready(const char* destination) { return printer_available(destination); }

PrinterStream open_printer_stream(const char* title) { return PrinterStream{title, 0, false}; }

void printer_print(PrinterStream& stream, const char* format, ...) {
  // The longest piece any command writes is a directory line of 80 bytes.
  char piece[256];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(piece, sizeof piece, format, arguments);
  va_end(arguments);
  if (n < 0 || static_cast<size_t>(n) >= sizeof piece) {
    stream.overflowed = true;
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (piece[i] == '\n') put_byte(stream, '\r');
    put_byte(stream, piece[i]);
  }
}

bool close_printer_stream(PrinterStream& stream) {
  bool sent = true;
  if (stream.overflowed) {
    sent = false;
  } else if (stream.length > 0) {
    sent = printer_send_job(stream.title, stream_bytes, stream.length);
  }
  stream.length = 0;
  stream.overflowed = false;
  return sent;
}
