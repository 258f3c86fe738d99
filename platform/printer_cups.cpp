// The printer through libcups: the default destination of the CUPS server
// that libcups is set to (CUPS_SERVER, client.conf, lpoptions: CUPS's own
// settings; the program reads none of its own).
//
// libcups, and the dozens of libraries it brings (TLS, Kerberos, Avahi), is
// loaded at the first printer call, by its stable soname, and kept to the
// end; most sessions print nothing and never load it. cups.h gives the
// types and the functions' signatures; the program does not link it.
#include <cups/cups.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/io.h"
#include "platform/printer.h"

namespace {

constexpr const char* kCupsSoname = "libcups.so.2";

// The functions used, looked up once.
struct Cups {
  decltype(&::cupsServer) server;
  decltype(&::ippPort) port;
  decltype(&::cupsEncryption) encryption;
  decltype(&::httpConnect2) connect;
  decltype(&::httpSetTimeout) set_timeout;
  decltype(&::httpClose) close;
  decltype(&::cupsGetNamedDest) get_named_dest;
  decltype(&::cupsGetOption) get_option;
  decltype(&::cupsFreeDests) free_dests;
  decltype(&::cupsAddOption) add_option;
  decltype(&::cupsFreeOptions) free_options;
  decltype(&::cupsCreateJob) create_job;
  decltype(&::cupsStartDocument) start_document;
  decltype(&::cupsWriteRequestData) write_request_data;
  decltype(&::cupsFinishDocument) finish_document;
  decltype(&::cupsCancelJob2) cancel_job;
  decltype(&::cupsGetDests2) get_dests;
  decltype(&::cupsCopyDestInfo) copy_dest_info;
  decltype(&::cupsFreeDestInfo) free_dest_info;
  decltype(&::cupsGetDestMediaByName) media_by_name;
};

template <typename F>
bool find(void* library, const char* name, F* to) {
  *to = reinterpret_cast<F>(dlsym(library, name));
  return *to != nullptr;
}

// libcups's functions, or null when the library is not on the machine.
const Cups* cups() {
  static Cups functions;
  static int state;  // 0: not tried, 1: loaded, -1: not there
  if (state != 0) return state > 0 ? &functions : nullptr;
  state = -1;
  void* lib = dlopen(kCupsSoname, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return nullptr;
  Cups& f = functions;
  bool all = find(lib, "cupsServer", &f.server) && find(lib, "ippPort", &f.port) &&
             find(lib, "cupsEncryption", &f.encryption) && find(lib, "httpConnect2", &f.connect) &&
             find(lib, "httpSetTimeout", &f.set_timeout) && find(lib, "httpClose", &f.close) &&
             find(lib, "cupsGetNamedDest", &f.get_named_dest) && find(lib, "cupsGetOption", &f.get_option) &&
             find(lib, "cupsFreeDests", &f.free_dests) && find(lib, "cupsAddOption", &f.add_option) &&
             find(lib, "cupsFreeOptions", &f.free_options) && find(lib, "cupsCreateJob", &f.create_job) &&
             find(lib, "cupsStartDocument", &f.start_document) &&
             find(lib, "cupsWriteRequestData", &f.write_request_data) &&
             find(lib, "cupsFinishDocument", &f.finish_document) && find(lib, "cupsCancelJob2", &f.cancel_job) &&
             find(lib, "cupsGetDests2", &f.get_dests) && find(lib, "cupsCopyDestInfo", &f.copy_dest_info) &&
             find(lib, "cupsFreeDestInfo", &f.free_dest_info) &&
             find(lib, "cupsGetDestMediaByName", &f.media_by_name);
  if (all) state = 1;
  return all ? &functions : nullptr;
}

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
http_t* connect_to_server(const Cups& c) {
  http_t* http =
      c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, kConnectMilliseconds, nullptr);
  // Without a callback a read or write that waits longer fails the request.
  if (http != nullptr) c.set_timeout(http, kAnswerSeconds, nullptr, nullptr);
  return http;
}

// The destination (null: the default) when it exists, is not stopped and
// accepts jobs.
cups_dest_t* ready_destination(const Cups& c, http_t* http, const char* name) {
  cups_dest_t* dest = c.get_named_dest(http, name, nullptr);
  if (dest == nullptr) return nullptr;
  const char* printer_state = c.get_option("printer-state", dest->num_options, dest->options);
  const char* accepting = c.get_option("printer-is-accepting-jobs", dest->num_options, dest->options);
  bool stopped = printer_state == nullptr || std::atoi(printer_state) == IPP_PSTATE_STOPPED;
  bool accepts = accepting != nullptr && std::strcmp(accepting, "true") == 0;
  if (stopped || !accepts) {
    c.free_dests(1, dest);
    return nullptr;
  }
  return dest;
}

// A raw queue: CUPS gives every queue without a driver this make and model.
bool is_raw_queue(const Cups& c, const cups_dest_t* dest) {
  const char* model = c.get_option("printer-make-and-model", dest->num_options, dest->options);
  return model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
}

// What a job sends: its format and bytes, chosen once the destination is known.
struct Document {
  const char* format;
  const char* data;
  size_t length;
  int fd = -1;  // when not -1, `length` bytes are read from here instead of `data`
};
using ChooseDocument = Document (*)(const Cups& c, const cups_dest_t* dest, void* closure);

// Writes `length` bytes of `fd`, from its start, as the document's data.
bool write_from_file(const Cups& c, http_t* http, int fd, size_t length) {
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  char block[1 << 16];
  while (length > 0) {
    size_t want = length < sizeof block ? length : sizeof block;
    ssize_t got = read_full(fd, block, want);
    if (got != static_cast<ssize_t>(want)) return false;
    if (c.write_request_data(http, block, want) != HTTP_STATUS_CONTINUE) return false;
    length -= want;
  }
  return true;
}

// One job of one document; nothing is left half-sent: a job that did not
// go through is cancelled.
bool send(const char* destination, const char* title, int num_options, cups_option_t* options,
          ChooseDocument choose, void* closure) {
  const Cups* c = cups();
  if (c == nullptr) return false;
  http_t* http = connect_to_server(*c);
  if (http == nullptr) return false;
  cups_dest_t* dest = ready_destination(*c, http, destination);
  if (dest == nullptr) {
    c->close(http);
    return false;
  }
  Document document = choose(*c, dest, closure);
  bool sent = false;
  int job_id = c->create_job(http, dest->name, title, num_options, options);
  if (job_id > 0) {
    if (c->start_document(http, dest->name, job_id, title, document.format, 1) == HTTP_STATUS_CONTINUE) {
      bool written = document.fd < 0
                         ? c->write_request_data(http, document.data, document.length) == HTTP_STATUS_CONTINUE
                         : write_from_file(*c, http, document.fd, document.length);
      // The document must be finished to read the server's answer, also
      // after a failed write; the job is then cancelled below.
      sent = c->finish_document(http, dest->name) <= IPP_STATUS_OK_EVENTS_COMPLETE && written;
    }
    if (!sent) c->cancel_job(http, dest->name, job_id, 0);
  }
  c->free_dests(1, dest);
  c->close(http);
  return sent;
}

// The text job: the bytes themselves for a raw queue, else as UTF-8.
struct TextJob {
  const char* data;
  size_t length;
  std::string utf8;
};

Document choose_text(const Cups& c, const cups_dest_t* dest, void* closure) {
  TextJob& job = *static_cast<TextJob*>(closure);
  if (is_raw_queue(c, dest)) return Document{CUPS_FORMAT_TEXT, job.data, job.length};
  job.utf8 = cp437_print_text_as_utf8(std::string_view(job.data, job.length));
  return Document{"text/plain;charset=utf-8", job.utf8.data(), job.utf8.size()};
}

// A document whose bytes do not depend on the destination (a PDF), read
// from a file.
struct FixedDocument {
  const char* format;
  size_t length;
  int fd;
};

Document choose_fixed(const Cups&, const cups_dest_t*, void* closure) {
  const FixedDocument& d = *static_cast<const FixedDocument*>(closure);
  return Document{d.format, nullptr, d.length, d.fd};
}

}  // namespace

bool printer_available(const char* destination) {
  const Cups* c = cups();
  if (c == nullptr) return false;
  http_t* http = connect_to_server(*c);
  if (http == nullptr) return false;
  cups_dest_t* dest = ready_destination(*c, http, destination);
  bool ready = dest != nullptr;
  if (dest != nullptr) c->free_dests(1, dest);
  c->close(http);
  return ready;
}

bool printer_send_job(const char* title, const char* data, size_t length) {
  const Cups* c = cups();
  if (c == nullptr) return false;
  int num_options = 0;
  cups_option_t* options = nullptr;
  for (const auto& option : kJobOptions) num_options = c->add_option(option[0], option[1], num_options, &options);
  TextJob job{data, length, {}};
  bool sent = send(nullptr, title, num_options, options, choose_text, &job);
  c->free_options(num_options, options);
  return sent;
}

bool printer_send_document_file(const PrintDocument& d, int fd, size_t length) {
  const Cups* c = cups();
  if (c == nullptr) return false;
  int num_options = 0;
  cups_option_t* options = nullptr;
  if (d.media != nullptr) num_options = c->add_option("media", d.media, num_options, &options);
  if (d.no_scaling) {
    num_options = c->add_option("print-scaling", "none", num_options, &options);
    num_options = c->add_option("fit-to-page", "false", num_options, &options);
  }
  FixedDocument document{d.format, length, fd};
  bool sent = send(d.destination, d.title, num_options, options, choose_fixed, &document);
  c->free_options(num_options, options);
  return sent;
}

bool printer_names(std::vector<std::string>& names) {
  names.clear();
  const Cups* c = cups();
  if (c == nullptr) return false;
  http_t* http = connect_to_server(*c);
  if (http == nullptr) return false;
  cups_dest_t* dests = nullptr;
  int count = c->get_dests(http, &dests);
  for (int k = 0; k < count; ++k) {
    if (dests[k].instance == nullptr) names.emplace_back(dests[k].name);
  }
  c->free_dests(count, dests);
  c->close(http);
  return true;
}

bool printer_media_margins(const char* destination, const char* media, PrinterMargins& margins) {
  const Cups* c = cups();
  if (c == nullptr || media == nullptr) return false;
  http_t* http = connect_to_server(*c);
  if (http == nullptr) return false;
  bool known = false;
  cups_dest_t* dest = c->get_named_dest(http, destination, nullptr);
  if (dest != nullptr) {
    cups_dinfo_t* info = c->copy_dest_info(http, dest);
    cups_size_t size{};
    if (info != nullptr && c->media_by_name(http, dest, info, media, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0) {
      // CUPS gives hundredths of a millimetre.
      margins = PrinterMargins{size.left / 100.0, size.right / 100.0, size.top / 100.0, size.bottom / 100.0};
      known = true;
    }
    if (info != nullptr) c->free_dest_info(info);
    c->free_dests(1, dest);
  }
  c->close(http);
  return known;
}
