// Mounting the game's ten archives and reading every entry once, and the cost of one lookup by name.
// The archives are made here with the zip command, sized like the game's data.
#include <kov/file_system.h>
#include <kov/repository.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMounts[] = {"XML/config", "XML/levels", "data/tiles",     "data/trophies", "data/fonts",
                                   "data/btns",  "data/surface", "data/particles", "data/logos",    "data/audio"};
constexpr int kEntriesPerArchive = 120;
constexpr const char* kPassword = "bench-password";

std::string EntryName(int archive, int entry) {
    return "item_" + std::to_string(archive) + "_" + std::to_string(entry) + (entry % 2 ? ".png" : ".xml");
}

// A Resources folder with ten encrypted archives of 120 entries of 1..16 KiB each.
class Data {
public:
    Data() {
        char pattern[] = "/tmp/kov-bench-repo-XXXXXX";
        m_root = ::mkdtemp(pattern) ? pattern : "/tmp/kov-bench-repo";
        m_files.m_resources_path = m_root + "/";
        for (int a = 0; a < 10; ++a) MakeArchive(a);
    }
    ~Data() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    KOV::KC_FILE_SYSTEM& Files() { return m_files; }

private:
    void MakeArchive(int a) {
        const std::string src = m_root + "/src" + std::to_string(a);
        fs::create_directories(src);
        for (int e = 0; e < kEntriesPerArchive; ++e) {
            std::ofstream out(src + "/" + EntryName(a, e), std::ios::binary);
            const std::string line = "<row a=\"" + std::to_string(a) + "\" e=\"" + std::to_string(e) + "\"/>\n";
            for (int n = 0; n < 1 + (e * 37) % 16 * 1024 / static_cast<int>(line.size()); ++n) out << line;
        }
        const std::string archive = m_root + "/" + kMounts[a];
        fs::create_directories(fs::path(archive).parent_path());
        const std::string command = "cd '" + src + "' && zip -q -X -P " + kPassword + " '" + archive +
                                    ".tmp' * && mv '" + archive + ".tmp' '" + archive + "'";
        if (std::system(command.c_str()) != 0) std::abort();
    }

    std::string m_root;
    KOV::KC_FILE_SYSTEM m_files;
};

Data& TheData() {
    static Data data;
    return data;
}

void MountAll(KOV::KC_REPOSITORY& repository) {
    for (const char* mount : kMounts) repository.Load(mount, kPassword);
}

void BM_MountTenArchivesAndReadEveryEntry(benchmark::State& state) {
    KOV::KC_FILE_SYSTEM& files = TheData().Files();
    std::size_t bytes = 0;
    for (auto _ : state) {
        KOV::KC_REPOSITORY repository(&files);
        MountAll(repository);
        for (KOV::KC_SUB_REPOSITORY* sub : repository.m_subs) {
            for (auto& [name, resource] : sub->m_resources) {
                if (files.ReadFile(*resource) != 1) state.SkipWithError("entry not read");
                bytes += resource->m_size;
                resource->FreeData();
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["entries"] = 10 * kEntriesPerArchive;
}
BENCHMARK(BM_MountTenArchivesAndReadEveryEntry)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state, std::vector<std::string> names) {
    KOV::KC_REPOSITORY repository(&TheData().Files());
    MountAll(repository);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(repository.GetResource(names[i++ % names.size()]));
}

std::vector<std::string> Names(bool with_mount, bool upper_case, bool missing) {
    std::vector<std::string> names;
    for (int a = 0; a < 10; ++a) {
        for (int e = 0; e < kEntriesPerArchive; e += 7) {
            std::string name = missing ? "absent_" + std::to_string(a * 1000 + e) : EntryName(a, e);
            if (upper_case) name[0] = 'I';
            names.push_back(with_mount ? std::string(kMounts[a]) + " " + name : name);
        }
    }
    return names;
}

BENCHMARK_CAPTURE(BM_Lookup, bare_name, Names(false, false, false));
BENCHMARK_CAPTURE(BM_Lookup, mount_and_name, Names(true, false, false));
BENCHMARK_CAPTURE(BM_Lookup, other_letter_case, Names(false, true, false));
BENCHMARK_CAPTURE(BM_Lookup, missing_name, Names(false, false, true));

}  // namespace
