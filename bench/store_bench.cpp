// The load and the save of a full list (3,412 records, 655,296 bytes) in a
// temporary folder, as the program does them at start and at quit. The save
// runs pair by pair against the least a crash-safe save can do: the same
// bytes written once to a new file, that file flushed, renamed over the
// list, and the folder flushed. Each save reports both times and their
// ratio; the label names the file system, since the flushes cost what the
// disk under it makes them cost (set TMPDIR to measure another one).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/identity.h"
#include "store/kept_cards.h"
#include "store/record.h"

namespace {

constexpr uint16_t kFullList = 3412;

uint8_t memory[kStoreRequestParagraphs * kParagraph];

// A temporary list folder for one benchmark, removed with all it holds.
struct ListFolder {
  std::string path;
  ListFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorbel-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path = name.data();
  }
  ~ListFolder() {
    release_list_lock();
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          unlink((path + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(path.c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

const char* file_system_name(const std::string& folder) {
  struct statfs s;
  if (statfs(folder.c_str(), &s) != 0) return "unknown file system";
  switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: return "other file system";
  }
}

// The full store, every slot of it, holding 3,412 records of full-width
// fields that differ from each other.
void fill_store() {
  reset_record_state();
  store_memory = memory;
  state.store_paragraphs = kStoreRequestParagraphs;
  state.capacity = capacity_for(kStoreRequestParagraphs);
  std::memset(memory, 0, sizeof memory);
  for (uint16_t k = 1; k <= kFullList; ++k) {
    uint8_t* r = slot(k);
    for (int i = 0; i < kRecordSize - 2; ++i) r[i] = static_cast<uint8_t>('A' + (k + i) % 26);
    r[190] = static_cast<uint8_t>(k);
  }
  state.record_count = kFullList;
  std::strcpy(category_table.names[0], "Family");
}

bool set_up_list(benchmark::State& st, const ListFolder& folder) {
  if (folder.path.empty() || !set_list_folder(folder.path.c_str())) {
    st.SkipWithError("no temporary folder");
    return false;
  }
  fill_store();
  if (save_list() != SaveResult::Saved) {
    st.SkipWithError("the first save failed");
    return false;
  }
  st.SetLabel(file_system_name(folder.path));
  return true;
}

// The load at start: the list found, locked, opened, read and closed.
void BM_LoadFullList(benchmark::State& st) {
  ListFolder folder;
  if (!set_up_list(st, folder)) return;
  for (auto _ : st) {
    LoadResult result = load_list(true);
    benchmark::DoNotOptimize(result);
  }
  if (state.record_count != kFullList || list_is_read_only()) st.SkipWithError("the load did not give the list back");
  st.counters["records"] = state.record_count;
}
BENCHMARK(BM_LoadFullList)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The read alone, from an open file.
void BM_ReadFullList(benchmark::State& st) {
  ListFolder folder;
  if (!set_up_list(st, folder)) return;
  int fd = open(folder.file(kDataFileName).c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : st) {
    lseek(fd, 0, SEEK_SET);
    ReadResult result = read_list(fd);
    benchmark::DoNotOptimize(result);
  }
  close(fd);
  if (state.record_count != kFullList) st.SkipWithError("the read did not give the list back");
}
BENCHMARK(BM_ReadFullList)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The least a crash-safe save of the same files can do: for each, one
// write, one flush and one rename; then one flush of the folder.
bool baseline_save(const std::string& folder, const std::vector<std::string>& files) {
  bool ok = true;
  for (size_t i = 0; i < files.size() && ok; ++i) {
    std::string temp = folder + "/baseline" + std::to_string(i) + ".tmp";
    std::string file = folder + "/baseline" + std::to_string(i) + ".dat";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ok = write(fd, files[i].data(), files[i].size()) == static_cast<ssize_t>(files[i].size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
  }
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = dir >= 0 && fsync(dir) == 0 && ok;
  if (dir >= 0) close(dir);
  return ok;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string file_bytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[1 << 16];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

// A card of the size a phone's export gives, 260 bytes or so, for each
// record of the list.
void cards_for_list(KeptCards& cards, std::vector<const KeptCard*>& kept) {
  std::vector<std::string> uids;
  for (uint16_t k = 1; k <= kFullList; ++k) {
    std::string uid = new_uuid();
    AddressRecord base;
    std::memcpy(&base, slot(k), sizeof base);
    cards.put(uid, base,
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:Name" + std::to_string(k) +
                  ";Given;;;\r\nFN:Given Name" + std::to_string(k) +
                  "\r\nEMAIL;TYPE=INTERNET:given.name@example.org\r\nTEL;TYPE=CELL:+44 7700 900123\r\n"
                  "ADR;TYPE=HOME:;;12 High Street;Winchester;Hampshire;SO21 6UH;United Kingdom\r\n"
                  "ORG:Example Ltd\r\nEND:VCARD\r\n");
    uids.push_back(uid);
  }
  for (const std::string& uid : uids) kept.push_back(cards.find(uid));
}

// The save over an old list that becomes the backup, with its companions:
// the identity index (the full-screen program's save, range 0) or the index
// and the kept cards (a job's save, range 1). After each, the baseline
// writes files of the same sizes, so that both meet the disk in the same
// state.
void BM_SaveFullList(benchmark::State& st) {
  ListFolder folder;
  if (!set_up_list(st, folder)) return;
  const bool with_cards = st.range(0) == 1;
  KeptCards cards;
  std::vector<const KeptCard*> kept;
  if (with_cards) cards_for_list(cards, kept);
  double save_total = 0, baseline_total = 0;
  std::vector<std::string> written;
  for (auto _ : st) {
    auto start = std::chrono::steady_clock::now();
    SaveResult result = with_cards ? save_list_and_cards(kept) : save_list();
    double save = seconds_since(start);
    if (result != SaveResult::Saved) {
      st.SkipWithError("the save failed");
      break;
    }
    if (written.empty()) {
      written.push_back(file_bytes(folder.file(kDataFileName)));
      written.push_back(file_bytes(folder.file("QUORBEL.IDX")));
      if (with_cards) written.push_back(file_bytes(folder.file("QUORBEL.CRD")));
    }
    start = std::chrono::steady_clock::now();
    if (!baseline_save(folder.path, written)) {
      st.SkipWithError("the baseline failed");
      break;
    }
    baseline_total += seconds_since(start);
    save_total += save;
    st.SetIterationTime(save);
  }
  const size_t length = (static_cast<size_t>(kFullList) + 1) * kRecordSize;
  struct stat s;
  if (stat(folder.file(kDataFileName).c_str(), &s) != 0 || static_cast<size_t>(s.st_size) != length)
    st.SkipWithError("the saved list is not whole");
  double n = static_cast<double>(st.iterations());
  st.counters["files"] = static_cast<double>(written.size());
  st.counters["save_ms"] = save_total / n * 1e3;
  st.counters["baseline_ms"] = baseline_total / n * 1e3;
  st.counters["ratio"] = baseline_total > 0 ? save_total / baseline_total : 0;
}
BENCHMARK(BM_SaveFullList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
