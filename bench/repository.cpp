// Mounting the game's ten archives and reading every entry once, and the cost of one lookup by name.
// Runs on the generated data set beside the build (app/Resources) when it is there; otherwise on ten
// archives made here with the zip command, sized like the game's data.
#include <kov/file_system.h>
#include <kov/repository.h>

#include "core/archive_password.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One shared data set, built on first use, gives both kinds of benchmark their file system and
// archive password. The reading benchmark builds a fresh repository inside the timed loop, so
// mounting counts in its result. The lookup benchmarks mount once and collect their query names
// before timing starts, so that only GetResource is measured. The position of a mount in this
// table is also its archive number when archives are made here.
constexpr const char* kMounts[] = {"XML/config", "XML/levels", "data/tiles",     "data/trophies", "data/fonts",
                                   "data/btns",  "data/surface", "data/particles", "data/logos",    "data/audio"};
constexpr int kEntriesPerArchive = 120;
constexpr const char* kPassword = "bench-password";

// Odd entries end in .png and even ones in .xml, so EntryName(3, 7) gives "item_3_7.png"; the
// contents are rows of text either way.
std::string EntryName(int archive, int entry) {
    return "item_" + std::to_string(archive) + "_" + std::to_string(entry) + (entry % 2 ? ".png" : ".xml");
}

// A Resources folder with ten encrypted archives of 120 entries of 1..16 KiB each.
class Data {
public:
    Data() {
        std::error_code ec;
        // Two parent steps go from the program's path to the build folder: /b/bench/x leads to
        // /b/app/Resources.
        const fs::path generated = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "app/Resources";
        if (!ec && fs::exists(generated / "XML/config")) {
            m_files.m_resources_path = generated.string() + "/";
            m_password = GetArchivePassword();
            std::printf("data set: %s\n", generated.c_str());
            return;
        }
        // A writable array, because mkdtemp replaces the X's in place and the result is read back
        // from it.
        char pattern[] = "/tmp/kov-bench-repo-XXXXXX";
        m_root = ::mkdtemp(pattern) ? pattern : "/tmp/kov-bench-repo";
        m_files.m_resources_path = m_root + "/";
        m_password = kPassword;
        for (int a = 0; a < 10; ++a) MakeArchive(a);
        std::printf("data set: made here, 10 x %d entries\n", kEntriesPerArchive);
    }
    ~Data() {
        std::error_code ec;
        // An empty m_root means the generated data set is in use, which must not be deleted.
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    KOV::KC_FILE_SYSTEM& Files() { return m_files; }
    const std::string& Password() const { return m_password; }

private:
    void MakeArchive(int a) {
        const std::string src = m_root + "/src" + std::to_string(a);
        fs::create_directories(src);
        for (int e = 0; e < kEntriesPerArchive; ++e) {
            std::ofstream out(src + "/" + EntryName(a, e), std::ios::binary);
            const std::string line = "<row a=\"" + std::to_string(a) + "\" e=\"" + std::to_string(e) + "\"/>\n";
            // The operators run left to right. For a = 0, e = 1 the line has 19 bytes and 37 % 16
            // = 5, so 5 * 1024 / 19 = 269, plus one makes 270 lines or 5130 bytes. When e is a
            // multiple of 16 a single line is written.
            for (int n = 0; n < 1 + (e * 37) % 16 * 1024 / static_cast<int>(line.size()); ++n) out << line;
        }
        const std::string archive = m_root + "/" + kMounts[a];
        fs::create_directories(fs::path(archive).parent_path());
        // Running zip inside the source folder stores the entries without a path. The .tmp ending
        // keeps zip from adding .zip to a name that has no extension, and mv then gives the
        // archive its mount name.
        const std::string command = "cd '" + src + "' && zip -q -X -P " + kPassword + " '" + archive +
                                    ".tmp' * && mv '" + archive + ".tmp' '" + archive + "'";
        if (std::system(command.c_str()) != 0) std::abort();
    }

    std::string m_root;
    std::string m_password;
    KOV::KC_FILE_SYSTEM m_files;
};

// The first call may have to make all ten archives, so the benchmarks call this before their timed
// loops.
Data& TheData() {
    static Data data;
    return data;
}

void MountAll(KOV::KC_REPOSITORY& repository) {
    for (const char* mount : kMounts) repository.Load(mount, TheData().Password().c_str());
}

void BM_MountTenArchivesAndReadEveryEntry(benchmark::State& state) {
    KOV::KC_FILE_SYSTEM& files = TheData().Files();
    std::size_t bytes = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        // Reset on each pass so the counter shows one pass, while bytes keeps adding up because
        // SetBytesProcessed takes the total over all iterations.
        entries = 0;
        KOV::KC_REPOSITORY repository(&files);
        MountAll(repository);
        for (KOV::KC_SUB_REPOSITORY* sub : repository.m_subs) {
            for (auto& [name, resource] : sub->m_resources) {
                if (files.ReadFile(*resource) != 1) state.SkipWithError("entry not read");
                bytes += resource->m_size;
                ++entries;
                resource->FreeData();
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_MountTenArchivesAndReadEveryEntry)->Unit(benchmark::kMillisecond);

enum class NAMES { BARE, MOUNT_AND_NAME, OTHER_CASE, MISSING };

// The name with the letter case of every ASCII letter swapped.
std::string OtherCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// Every seventh entry of every mount, asked for in one of four ways.
std::vector<std::string> Names(const KOV::KC_REPOSITORY& repository, NAMES form) {
    std::vector<std::string> names;
    for (const KOV::KC_SUB_REPOSITORY* sub : repository.m_subs) {
        int i = 0;
        for (const auto& [name, resource] : sub->m_resources) {
            // The count restarts for each mount, so 120 entries give indices 0, 7, ... 119, which
            // is 18 names.
            if (i++ % 7 != 0) continue;
            switch (form) {
                case NAMES::BARE: names.push_back(name); break;
                case NAMES::MOUNT_AND_NAME: names.push_back(sub->m_name + " " + name); break;
                case NAMES::OTHER_CASE: names.push_back(OtherCase(name)); break;
                case NAMES::MISSING: names.push_back("absent/" + name); break;
            }
        }
    }
    return names;
}

void BM_Lookup(benchmark::State& state, NAMES form) {
    KOV::KC_REPOSITORY repository(&TheData().Files());
    MountAll(repository);
    const std::vector<std::string> names = Names(repository, form);
    // This also protects the modulo in the loop below from a zero size.
    if (names.empty()) {
        state.SkipWithError("nothing mounted");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(repository.GetResource(names[i++ % names.size()]));
}

BENCHMARK_CAPTURE(BM_Lookup, bare_name, NAMES::BARE);
BENCHMARK_CAPTURE(BM_Lookup, mount_and_name, NAMES::MOUNT_AND_NAME);
BENCHMARK_CAPTURE(BM_Lookup, other_letter_case, NAMES::OTHER_CASE);
BENCHMARK_CAPTURE(BM_Lookup, missing_name, NAMES::MISSING);

}  // namespace
