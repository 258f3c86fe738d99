// The printer through libcups: the default destination of the CUPS server
// that libcups is set to (CUPS_SERVER, client.conf, lpoptions: CUPS's own
// settings; the program reads none of its own).
#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

#include "platform/printer.h"

namespace {

// How long a server may take to take the connection, and to answer each
// read or write, before the printer counts as not there. A request that
// gets no answer waits twice (libcups looks once more before it gives up),
// so a server that has stopped answering holds the program about 2 seconds.
constexpr int kConnectMilliseconds = 2000;
constexpr double kAnswerSeconds = 1.0;

// Options for a queue with a driver, where CUPS sets the text on pages
// itself (texttopdf): the default 6 lines per inch keeps the six-line label
// one inch tall; 12 characters per inch keep the directory's 79 columns on
// Letter and A4; top and bottom margins of a quarter inch give at least 63
// lines a page (Letter: 63, A4: 67), so a directory page, 63 lines with its
// footer, stays on one sheet. A raw queue ignores them and passes the
// bytes unchanged.
const char* const kJobOptions[][2] = {
    {"lpi", "6"},
    {"cpi", "12"},
    {"page-top", "18"},
    {"page-bottom", "18"},
};

// A connection to the server, or null when it cannot be reached in time.
http_t* connect_to_server() {
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMilliseconds, nullptr);
  // Without a callback a read or write that waits longer fails the request.
  if (http != nullptr) httpSetTimeout(http, kAnswerSeconds, nullptr, nullptr);
  return http;
}

// The default destination when it exists, is not stopped and accepts jobs.
cups_dest_t* ready_default_destination(http_t* http) {
  cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
  if (dest == nullptr) return nullptr;
  const char* printer_state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  bool stopped = printer_state == nullptr || std::atoi(printer_state) == IPP_PSTATE_STOPPED;
  bool accepts = accepting != nullptr && std::strcmp(accepting, "true") == 0;
  if (stopped || !accepts) {
    cupsFreeDests(1, dest);
    return nullptr;
  }
  return dest;
}

}  // namespace

bool printer_available() {
  http_t* http = connect_to_server();
  if (http == nullptr) return false;
  cups_dest_t* dest = ready_default_destination(http);
  bool ready = dest != nullptr;
  if (dest != nullptr) cupsFreeDests(1, dest);
  httpClose(http);
  return ready;
}

bool printer_send_job(const char* title, const char* data, size_t length) {
  http_t* http = connect_to_server();
  if (http == nullptr) return false;
  cups_dest_t* dest = ready_default_destination(http);
  if (dest == nullptr) {
    httpClose(http);
    return false;
  }
  int num_options = 0;
  cups_option_t* options = nullptr;
  for (const auto& option : kJobOptions) num_options = cupsAddOption(option[0], option[1], num_options, &options);

  bool sent = false;
  int job_id = cupsCreateJob(http, dest->name, title, num_options, options);
  if (job_id > 0) {
    if (cupsStartDocument(http, dest->name, job_id, title, CUPS_FORMAT_TEXT, 1) == HTTP_STATUS_CONTINUE) {
      bool written = cupsWriteRequestData(http, data, length) == HTTP_STATUS_CONTINUE;
      // The document must be finished to read the server's answer, also
      // after a failed write; the job is then cancelled below.
      sent = cupsFinishDocument(http, dest->name) <= IPP_STATUS_OK_EVENTS_COMPLETE && written;
    }
    // Nothing is left half-sent: a job that did not go through is cancelled.
    if (!sent) cupsCancelJob2(http, dest->name, job_id, 0);
  }
  cupsFreeOptions(num_options, options);
  cupsFreeDests(1, dest);
  httpClose(http);
  return sent;
}
