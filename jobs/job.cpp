#include "jobs/job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/data_file.h"
#include "store/record.h"
#include "store/sort.h"

namespace {

bool store_ready;

}  // namespace

std::string job_path(const JobContext& context, const std::string& path) {
  if (path.empty() || path[0] == '/' || path == "-") return path;
  return context.start_folder + "/" + path;
}

bool open_job_list(const JobContext& context, bool for_writing) {
  const std::string& dir = context.list_folder.empty() ? context.start_folder : context.list_folder;
  if (!set_list_folder(dir.c_str())) {
    std::fprintf(stderr, "quorbel: %s: no such folder\n", dir.c_str());
    return false;
  }
  if (!store_ready) {
    reset_record_state();
    if (obtain_record_store() != StoreResult::Obtained) {
      std::fputs("quorbel: not enough memory for the list\n", stderr);
      return false;
    }
    state.capacity = capacity_for(state.store_paragraphs);
    store_ready = true;
  }
  clear_store();
  category_table = CategoryTable{};
  LoadResult loaded = load_list(for_writing);
  std::fprintf(stderr, "quorbel: list %s (%s)\n", data_file_path(),
               loaded.found ? (state.record_count == 1 ? "1 record" : (std::to_string(state.record_count) + " records").c_str())
                            : "new");
  if (loaded.read_only == ReadOnlyReason::None) return true;
  // A list that cannot be read whole is never used: a job would act on part of it.
  bool refuse = for_writing || loaded.read_only != ReadOnlyReason::Locked;
  if (!refuse) return true;
  std::fprintf(stderr, "quorbel: %s: %s%s%s\n", data_file_path(),
               loaded.read_only == ReadOnlyReason::Locked ? "the list is open in another Quorbel"
                                                          : read_only_text(loaded.read_only),
               loaded.error ? ": " : "", loaded.error ? std::strerror(loaded.error) : "");
  return false;
}

bool save_job_list() {
  sort_records();
  SaveResult saved = save_list();
  if (saved == SaveResult::Saved) return true;
  int error = last_save_error();
  std::fprintf(stderr, "quorbel: %s: the list was not saved: %s%s%s\n", data_file_path(), save_result_text(saved),
               error ? ": " : "", error ? std::strerror(error) : "");
  return false;
}

size_t job_list_room() { return state.capacity > state.record_count ? state.capacity - 1u - state.record_count : 0; }

bool add_to_job_list(const AddressRecord* records, size_t count, const CategoryTable& table) {
  for (size_t i = 0; i < count; ++i) *record_slot(static_cast<uint16_t>(state.record_count + 1 + i)) = records[i];
  state.record_count = static_cast<uint16_t>(state.record_count + count);
  category_table = table;
  state.modified = 1;
  return save_job_list();
}
