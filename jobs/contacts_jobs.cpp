// quorbel import and quorbel export: contacts in from vCard, CSV and abook
// files, and the list out in those formats.
//
// An import is one change to the list: every contact is read and mapped
// before anything is written, and then every record goes in or none does.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "contacts/charset.h"
#include "contacts/contact_reader.h"
#include "contacts/contact_writer.h"
#include "contacts/map_record.h"
#include "contacts/pc_text.h"
#include "jobs/job.h"
#include "platform/file_beside.h"
#include "store/record.h"

namespace {

constexpr int kExamples = 3;  // cases of each kind named on standard error

struct ImportOptions {
  std::string format = "auto";
  bool dry_run = false;
  std::vector<std::string> categories;
  std::string report;
  std::vector<std::string> files;
};

struct ExportOptions {
  std::string format = "vcard";
  std::vector<std::string> categories;
  std::string output;
};

// The kinds of case an import reports, one line each.
enum ReportKind { kDuplicates, kNoName, kShortened, kPostcodes, kReplaced, kNoSlot, kNotKept, kReportKinds };
const char* const kReportLines[kReportKinds] = {
    "duplicates skipped (already in the list)",
    "contacts without a name, skipped",
    "fields shortened",
    "postcodes cut to 5 characters",
    "characters replaced",
    "categories that found no slot",
    "contacts with details a record has no place for",
};

struct ImportReport {
  bool every_case = false;  // --report FILE: all of them, not only the first few
  long count[kReportKinds] = {};
  long listed[kReportKinds] = {};  // cases, as against what they count
  std::vector<std::string> cases[kReportKinds];
};

// Whether the next case of a kind is kept for the report.
bool keeps_case(const ImportReport& report, ReportKind kind) {
  return report.every_case || report.cases[kind].size() < static_cast<size_t>(kExamples);
}

void add_case(ImportReport& report, ReportKind kind, long n, const std::string& name, const std::string& what) {
  report.count[kind] += n;
  ++report.listed[kind];
  if (keeps_case(report, kind)) report.cases[kind].push_back(what.empty() ? name : name + ": " + what);
}

// The whole content of a file, or of standard input for "-": a regular
// file is mapped read-only, anything else read. The mapping is not
// populated up front: the reader's faults each map a run of pages in,
// which costs less than populating every page before the first is read.
struct FileText {
  std::string read;
  void* mapped = nullptr;
  size_t mapped_size = 0;
  FileText() = default;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() {
    if (mapped != nullptr) munmap(mapped, mapped_size);
  }
  std::string_view view() const {
    return mapped != nullptr ? std::string_view(static_cast<const char*>(mapped), mapped_size) : std::string_view(read);
  }
};

// Gives 0, or the errno of the failure.
int read_whole(const std::string& path, FileText& out) {
  int fd = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    if (fd != 0) close(fd);
    return EISDIR;
  }
  if (known && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      out.mapped = p;
      out.mapped_size = static_cast<size_t>(st.st_size);
      if (fd != 0) close(fd);
      return 0;
    }
  }
  std::string& text = out.read;
  size_t used = 0;
  text.resize(65536);
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    ssize_t n = ::read(fd, &text[used], text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      if (fd != 0) close(fd);
      return e;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  text.resize(used);
  if (fd != 0) close(fd);
  return 0;
}

bool write_all(int fd, const std::string& data) {
  const char* at = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes a file whole or not at all: a new file only this process could
// have made (mode 0600) beside the target, flushed, then renamed over it.
// A symbolic link planted at the target's name is replaced, not followed.
bool write_whole(const std::string& path, const std::string& data, std::string& error) {
  // A pipe or a terminal (-o /dev/stdout, -o /dev/null) is written as it
  // is: renaming over it would replace it. A link to one is such a stream
  // too; a link to anything else is replaced, never written through.
  struct stat st, target;
  bool exists = lstat(path.c_str(), &st) == 0;
  bool link = exists && S_ISLNK(st.st_mode);
  bool stream =
      exists && (link ? stat(path.c_str(), &target) == 0 && (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode))
                      : S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
  if (exists && !link && !stream && !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  if (stream) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || (fstat(fd, &target) == 0 && !S_ISFIFO(target.st_mode) && !S_ISCHR(target.st_mode))) {
      error = fd < 0 ? std::strerror(errno) : "not a regular file";
      if (fd >= 0) close(fd);
      return false;
    }
    bool ok = write_all(fd, data);
    int e = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      e = errno;
    }
    if (!ok) error = std::strerror(e);
    return ok;
  }
  std::string temp;
  int fd = create_beside(path, temp);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!write_all(fd, data)) {
    error = std::strerror(errno);
    discard(fd, temp);
    return false;
  }
  int e = 0;
  if (!replace_with(fd, temp, path, e)) {
    error = std::strerror(e);
    return false;
  }
  return true;
}

bool lone_digit(const std::string& text) { return text.size() == 1 && text[0] >= '1' && text[0] <= '8'; }

std::string summary_line(const ImportReport& report, int kind, bool examples) {
  std::string line = kReportLines[kind];
  line.append(": ").append(std::to_string(report.count[kind]));
  if (!examples || report.cases[kind].empty()) return line;
  line.append(" (");
  size_t n = report.cases[kind].size();
  for (size_t i = 0; i < n && i < static_cast<size_t>(kExamples); ++i) {
    if (i > 0) line.append("; ");
    line.append(report.cases[kind][i]);
  }
  long more = report.listed[kind] - std::min<long>(static_cast<long>(n), kExamples);
  if (more > 0) line.append("; and ").append(std::to_string(more)).append(" more");
  line.append(")");
  return line;
}

// The report's lines: what was added, then one line a kind of case.
std::string report_summary(const ImportReport& report, size_t added, bool dry_run, bool examples, const char* prefix) {
  std::string out = prefix;
  out.append(dry_run ? "records that would be added: " : "records added: ").append(std::to_string(added));
  out.push_back('\n');
  for (int k = 0; k < kReportKinds; ++k) {
    if (report.count[k] == 0) continue;
    out.append(prefix).append(summary_line(report, k, examples)).push_back('\n');
  }
  return out;
}

std::string full_report(const ImportReport& report, size_t added, bool dry_run, const std::string& head) {
  std::string out = head;
  out.append(report_summary(report, added, dry_run, false, ""));
  for (int k = 0; k < kReportKinds; ++k) {
    if (report.cases[k].empty()) continue;
    out.append("\n").append(kReportLines[k]).append(":\n");
    for (const std::string& c : report.cases[k]) out.append("  ").append(c).push_back('\n');
  }
  return out;
}

std::string pc_name(const std::string& utf8) {
  std::string pc;
  append_pc_text(utf8, pc);
  if (pc.size() > static_cast<size_t>(kCategoryNameLength)) pc.resize(kCategoryNameLength);
  return pc;
}

// Where a record goes in the save's order: its first eight bytes up to a 0
// byte, as one number that orders as strncmp does (big-endian, unsigned),
// and whether a 0 byte ended them.
struct OrderKey {
  uint64_t prefix;
  uint16_t slot;
  bool ended;
};

OrderKey order_key(uint16_t k) {
  uint64_t w;
  std::memcpy(&w, slot(k), 8);
  // The first 0 byte, marked by its top bit (the lowest mark is exact):
  // it and the bytes after it count as 0.
  uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
  if (zero != 0) w &= (zero & -zero) - 1;
  return OrderKey{__builtin_bswap64(w), k, zero != 0};
}

// Puts records 1 to record_count in the order the save sorts them into: a
// stable sort on the bytes from the last name on, up to the first
// difference or a 0 byte both hold (strncmp's order, as unsigned bytes).
// The save then finds them in order and its own sort is one pass. The first
// eight bytes decide most comparisons without reading the records again.
void put_in_order() {
  uint16_t n = state.record_count;
  std::vector<OrderKey> keys(n);
  for (uint16_t i = 0; i < n; ++i) keys[i] = order_key(static_cast<uint16_t>(i + 1));
  auto before = [](const OrderKey& a, const OrderKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // Equal prefixes hold their 0 byte at the same place, if any.
    if (a.ended) return false;
    return std::strncmp(reinterpret_cast<const char*>(slot(a.slot)) + 8,
                        reinterpret_cast<const char*>(slot(b.slot)) + 8, kRecordSize - 8) < 0;
  };
  if (std::is_sorted(keys.begin(), keys.end(), before)) return;
  std::stable_sort(keys.begin(), keys.end(), before);
  std::vector<uint16_t> order(n);
  for (uint16_t i = 0; i < n; ++i) order[i] = keys[i].slot;
  // Slot i + 1 takes the record of slot order[i]: cycle by cycle, in place.
  for (uint16_t i = 0; i < n; ++i) {
    if (order[i] == 0 || order[i] == i + 1) continue;
    AddressRecord held = *record_slot(static_cast<uint16_t>(i + 1));
    uint16_t at = static_cast<uint16_t>(i + 1);
    for (;;) {
      uint16_t from = order[at - 1];
      order[at - 1] = 0;
      if (from == i + 1) {
        *record_slot(at) = held;
        break;
      }
      *record_slot(at) = *record_slot(from);
      at = from;
    }
  }
}

int run_import(const JobContext& context, const ImportOptions& options) {
  ContactFormat forced = options.format == "vcard"   ? ContactFormat::Vcard
                         : options.format == "csv"   ? ContactFormat::Csv
                         : options.format == "abook" ? ContactFormat::Abook
                                                     : ContactFormat::Auto;
  // Every file is read before the list is touched.
  std::vector<std::string> paths;
  std::unique_ptr<FileText[]> contents(new FileText[options.files.size()]);
  for (size_t i = 0; i < options.files.size(); ++i) {
    paths.push_back(job_path(context, options.files[i]));
    int e = read_whole(paths[i], contents[i]);
    if (e == ENOENT) {
      std::fprintf(stderr, "quorbel: import: %s: no such file\n%s\n", options.files[i].c_str(), kUsageHint);
      return kJobUsage;
    }
    if (e != 0) {
      std::fprintf(stderr, "quorbel: import: %s: %s\n", options.files[i].c_str(), std::strerror(e));
      return kJobFailed;
    }
  }

  if (!open_job_list(context, !options.dry_run)) return kJobFailed;

  CategoryTable table = category_table;
  CategoryMask extra = 0;
  for (const std::string& name : options.categories) {
    if (lone_digit(name)) {
      extra |= static_cast<CategoryMask>(1u << (name[0] - '1'));
      continue;
    }
    int k = category_slot(table, pc_name(name));
    if (k < 0) {
      std::fprintf(stderr,
                   "quorbel: import: --category %s: all eight categories have other names; nothing was written\n",
                   name.c_str());
      return kJobFailed;
    }
    extra |= static_cast<CategoryMask>(1u << k);
  }

  std::unordered_set<std::string> existing;
  existing.reserve(state.record_count * 2u + 1);
  for (uint16_t n = 1; n <= state.record_count; ++n) existing.insert(duplicate_key(*record_slot(n)));

  ImportReport report;
  report.every_case = !options.report.empty();
  // Mapped records go straight into the free slots above the list: nothing
  // counts them as the list's until every one was read and they all fit.
  const size_t room = state.capacity > state.record_count ? state.capacity - 1u - state.record_count : 0;
  size_t added = 0;
  std::string heads;
  Contact contact;
  MappedContact mapped;
  ContactReader reader;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& file = options.files[i];
    std::string converted, error;
    std::string_view text;
    Charset charset;
    if (!file_text_as_utf8(contents[i].view(), converted, text, charset, error)) {
      std::fprintf(stderr, "quorbel: import: %s: %s; nothing was written\n", file.c_str(), error.c_str());
      return kJobFailed;
    }
    if (!start_reading(reader, text, forced)) {
      std::fprintf(stderr, "quorbel: import: %s: line %d: %s; nothing was written\n", file.c_str(), reader.error_line,
                   reader.error.c_str());
      return kJobFailed;
    }
    bool decided = false, use_numbers = false;
    size_t contacts = 0;
    for (;;) {
      ReadStep step = read_contact(reader, contact);
      if (step == ReadStep::End) break;
      if (step == ReadStep::Malformed) {
        std::fprintf(stderr, "quorbel: import: %s: line %d: %s; nothing was written\n", file.c_str(), reader.error_line,
                     reader.error.c_str());
        return kJobFailed;
      }
      ++contacts;
      AddressRecord record;
      map_contact(contact, record, mapped);
      if (!mapped.has_name) {
        add_case(report, kNoName, 1, file + " line " + std::to_string(contact.line), "");
        continue;
      }
      if (contact.has_category_names && !decided) {
        decided = true;
        use_numbers = adopt_category_names(contact, table);
      }
      if (!existing.empty() && existing.count(duplicate_key(record)) != 0) {
        add_case(report, kDuplicates, 1, record_name_line(record), "");
        continue;
      }
      CategoryMask mask = use_numbers && contact.has_category_numbers ? contact.category_numbers
                                                                      : categories_by_name(contact, table, mapped);
      record.categories = mask | extra;
      if (added < room) *record_slot(static_cast<uint16_t>(state.record_count + 1 + added)) = record;
      ++added;
      // The record's name line names it in the report; made only when a
      // case of it is kept.
      std::string name;
      auto named = [&](ReportKind kind) -> const std::string& {
        if (name.empty() && keeps_case(report, kind)) name = record_name_line(record);
        return name;
      };
      if (mapped.shortened > 0)
        add_case(report, kShortened, mapped.shortened, named(kShortened), mapped.shortened_fields);
      if (!mapped.postcode.empty()) {
        std::string what;
        if (keeps_case(report, kPostcodes)) append_field_utf8(record.zip_code, sizeof record.zip_code, what);
        add_case(report, kPostcodes, 1, named(kPostcodes), mapped.postcode + " kept as " + what);
      }
      if (mapped.replaced > 0) add_case(report, kReplaced, mapped.replaced, named(kReplaced), mapped.replaced_text);
      if (!mapped.no_slot.empty()) {
        long n = 1;
        for (char c : mapped.no_slot) n += c == ',';
        add_case(report, kNoSlot, n, named(kNoSlot), mapped.no_slot);
      }
      if (mapped.lost != 0)
        add_case(report, kNotKept, 1, named(kNotKept), keeps_case(report, kNotKept) ? lost_text(mapped.lost) : "");
    }
    if (contacts == 0) {
      std::fprintf(stderr, "quorbel: import: %s: no contacts in the file; nothing was written\n", file.c_str());
      return kJobFailed;
    }
    std::string head = file + ": " + std::to_string(contacts) + (contacts == 1 ? " contact, " : " contacts, ") +
                       contact_format_name(reader.format);
    if (reader.format == ContactFormat::Csv) head.append(" (").append(csv_layout_name(reader.layout)).append(")");
    head.append(", ").append(charset_name(charset));
    std::fprintf(stderr, "quorbel: import: %s\n", head.c_str());
    heads.append(head).push_back('\n');
  }

  bool fits = added <= room;
  std::fputs(report_summary(report, fits ? added : 0, options.dry_run, true, "quorbel: import: ").c_str(), stderr);
  if (!options.report.empty()) {
    std::string error;
    if (!write_whole(job_path(context, options.report), full_report(report, fits ? added : 0, options.dry_run, heads),
                     error)) {
      std::fprintf(stderr, "quorbel: import: --report %s: %s; nothing was written\n", options.report.c_str(),
                   error.c_str());
      return kJobFailed;
    }
  }
  if (!fits) {
    std::fprintf(stderr,
                 "quorbel: import: the list has room for %zu more records: %zu of the %zu would not fit; nothing "
                 "was written\n",
                 room, added - room, added);
    return kJobFailed;
  }
  if (options.dry_run || added == 0) return kJobDone;

  state.record_count = static_cast<uint16_t>(state.record_count + added);
  category_table = table;
  state.modified = 1;
  put_in_order();
  if (!save_job_list()) return kJobFailed;
  return kJobDone;
}

int run_export(const JobContext& context, const ExportOptions& options) {
  ExportFormat format = options.format == "vcard4"   ? ExportFormat::Vcard4
                        : options.format == "csv"    ? ExportFormat::QuorbelCsv
                        : options.format == "google" ? ExportFormat::GoogleCsv
                        : options.format == "abook"  ? ExportFormat::Abook
                                                     : ExportFormat::Vcard3;
  if (!open_job_list(context, false)) return kJobFailed;
  CategoryMask selection = 0;
  for (const std::string& name : options.categories) {
    if (lone_digit(name)) {
      selection |= static_cast<CategoryMask>(1u << (name[0] - '1'));
      continue;
    }
    std::string pc = pc_name(name);
    CategoryMask found = 0;
    for (int k = 0; k < kCategoryCount; ++k) {
      CategoryTable one{};
      std::memcpy(one.names[0], category_table.names[k], sizeof one.names[0]);
      // A blank slot would take the name: only a match counts.
      if (category_table.names[k][0] != 0 && category_slot(one, pc) == 0) found |= static_cast<CategoryMask>(1u << k);
    }
    if (found == 0) {
      std::fprintf(stderr, "quorbel: export: --category %s: no category has that name\n%s\n", name.c_str(), kUsageHint);
      return kJobUsage;
    }
    selection |= found;
  }
  std::vector<const AddressRecord*> records;
  records.reserve(state.record_count);
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    const AddressRecord* r = record_slot(n);
    if (options.categories.empty() || (r->categories & selection) != 0) records.push_back(r);
  }
  std::string out;
  write_contacts(format, records, category_table, out);
  if (options.output.empty() || options.output == "-") {
    if (!write_all(1, out)) {
      std::fprintf(stderr, "quorbel: export: standard output: %s\n", std::strerror(errno));
      return kJobFailed;
    }
  } else {
    std::string error;
    if (!write_whole(job_path(context, options.output), out, error)) {
      std::fprintf(stderr, "quorbel: export: %s: %s; nothing was written\n", options.output.c_str(), error.c_str());
      return kJobFailed;
    }
  }
  std::fprintf(stderr, "quorbel: export: %zu %s\n", records.size(), records.size() == 1 ? "record" : "records");
  return kJobDone;
}

}  // namespace

void add_contacts_commands(CLI::App& app, JobContext& context) {
  auto import_options = std::make_shared<ImportOptions>();
  CLI::App* import = app.add_subcommand("import", "Add the contacts of vCard, CSV or abook files to the list");
  import->add_option("--format", import_options->format, "What the files are; auto decides from their content")
      ->check(CLI::IsMember({"auto", "vcard", "csv", "abook"}))
      ->option_text("auto|vcard|csv|abook");
  import->add_flag("--dry-run", import_options->dry_run, "Read and report, write nothing");
  import
      ->add_option("--category", import_options->categories,
                   "File every imported record under this category as well (a digit 1-8 is its number); "
                   "may be given more than once")
      ->allow_extra_args(false)
      ->option_text("NAME|N");
  import->add_option("--report", import_options->report, "Write every case of the report, in full, to FILE")
      ->option_text("FILE");
  import->add_option("FILE", import_options->files, "Files to import; - is standard input")
      ->required()
      ->type_name("");
  import->callback([&context, import_options] { context.status = run_import(context, *import_options); });

  auto export_options = std::make_shared<ExportOptions>();
  CLI::App* exporter =
      app.add_subcommand("export", "Write the list as vCard, CSV or abook to standard output or FILE");
  exporter
      ->add_option("--format", export_options->format,
                   "vcard (3.0, the default), vcard4, csv (Quorbel's own), google (Google Contacts CSV) or abook")
      ->check(CLI::IsMember({"vcard", "vcard4", "csv", "google", "abook"}))
      ->option_text("vcard|vcard4|csv|google|abook");
  exporter
      ->add_option("--category", export_options->categories,
                   "Only the records of this category (a name, or a digit 1-8); may be given more than once")
      ->allow_extra_args(false)
      ->option_text("NAME|N");
  exporter->add_option("-o", export_options->output, "Write to FILE (whole or not at all, mode 0600)")
      ->option_text("FILE");
  exporter->callback([&context, export_options] { context.status = run_export(context, *export_options); });
}
