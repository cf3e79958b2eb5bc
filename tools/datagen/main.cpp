// kov_datagen: builds the game's Resources folder from the sources in data/.
//   kov_datagen DATA_DIR OUT_DIR KEY_FILE MONTAGE_DIR
// KEY_FILE holds the archive password (kept out of the command line, so no build log shows it).
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bundle.h"
#include "generators.h"
#include "text_data.h"

namespace fs = std::filesystem;
using namespace datagen;

namespace {

std::string ReadText(const fs::path& p) {
    const Bytes b = ReadFile(p.string());
    return std::string(b.begin(), b.end());
}

// Configuration files are kept as XML templates and copied as they stand.
void AddConfig(Bundle& bundle, const fs::path& data) {
    for (const auto& e : fs::directory_iterator(data / "config")) {
        if (e.path().extension() == ".xml") {
            bundle.Add(kConfigMount, true, e.path().filename().string(), ReadFile(e.path().string()));
        }
    }
}

void AddLevels(Bundle& bundle, const fs::path& data) {
    for (const auto& e : fs::directory_iterator(data / "levels")) {
        if (e.path().extension() != ".txt") continue;
        const std::string stem = e.path().stem().string();
        // A plain folder: the level editor saves beside the campaign and the game reads both.
        bundle.AddText(kLevelsMount, false, stem + ".xml",
                       LevelSourceToXml(ReadText(e.path()), e.path().string()));
    }
}

void AddLocalization(Bundle& bundle, const fs::path& data) {
    const fs::path loc = data / "localization";
    bundle.Add("data/localization", false, "game.xml", ReadFile((loc / "game.xml").string()));
    for (const auto& e : fs::directory_iterator(loc)) {
        if (!e.is_directory()) continue;
        const fs::path src = e.path() / "strings.txt";
        bundle.AddText("data/localization/" + e.path().filename().string(), true, "strings.xml",
                       StringsToSpreadsheet(ReadText(src), src.string()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: kov_datagen DATA_DIR OUT_DIR KEY_FILE MONTAGE_DIR\n";
        return 2;
    }
    try {
        const fs::path data = argv[1];
        const std::string out = argv[2];
        const Bytes key = ReadFile(argv[3]);
        std::string password(key.begin(), key.end());
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
        const std::string montage = argv[4];

        // The generators are independent: each fills a bundle of its own on its own thread, and the
        // bundles are merged afterwards, which also finds any name made twice.
        const std::string strings = ReadText(data / "localization" / "en" / "strings.txt");
        std::vector<std::function<void(Bundle&)>> jobs = {
            [&](Bundle& b) {
                AddConfig(b, data);
                AddLevels(b, data);
                AddLocalization(b, data);
            },
            [&](Bundle& b) { AddFonts(b, strings); },
            [&](Bundle& b) { AddTrophies(b, strings, montage); },
            [&](Bundle& b) { AddComics(b, montage); },
            [&](Bundle& b) { AddTileSets(b, montage); },
            [&](Bundle& b) { AddHudPictures(b, montage); },
            [&](Bundle& b) { AddEditorPictures(b, montage); },
            [&](Bundle& b) { AddLevelPictures(b, data.string(), montage); },
            [&](Bundle& b) { AddSoundEffects(b); },
        };
        for (int i = 0; i < kRoomPictures; ++i) jobs.push_back([i](Bundle& b) { AddRoom(b, i); });
        for (int i = 0; i < kMusicTracks; ++i)
            jobs.push_back([&, i](Bundle& b) { AddMusicTrack(b, data.string(), i); });
        // The stand-ins of the shell's pictures come last and give way to any file of their name.
        Bundle stand_ins;
        jobs.push_back([&](Bundle&) { AddScreenStandIns(stand_ins); });
        std::vector<Bundle> parts(jobs.size());
        std::vector<std::string> errors(jobs.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < jobs.size(); ++i) {
            threads.emplace_back([&, i] {
                try {
                    jobs[i](parts[i]);
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        }
        for (auto& t : threads) t.join();
        for (const auto& e : errors)
            if (!e.empty()) throw std::runtime_error(e);
        Bundle bundle;
        for (auto& part : parts) bundle.Merge(std::move(part));
        bundle.MergeMissing(std::move(stand_ins));
        WritePlayMontage(bundle, data.string(), montage);
        WriteShellMontage(bundle, montage);
        bundle.Write(out, password);
    } catch (const std::exception& e) {
        std::cerr << "kov_datagen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
