#pragma once
// The real program for end-to-end tests, in-process or as a child process, and the folders a run
// writes: each made fresh for the run and removed after, so runs side by side share nothing.
#include "editor_entry.h"
#include "entry.h"
#include "temp_folder.h"

#include "core/archive_password.h"

#include <kov/callback.h>
#include <kov/file_system.h>
#include <kov/random.h>
#include <kov/repository.h>
#include <kov/types.h>
#include <kov_platform/gl_device.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

// The build's program folder: the program, and the generated data set in its Resources.
inline std::filesystem::path BuildApp() {
    return std::filesystem::path(KOV_TEST_BINARY_DIR) / "app";
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The players file under an application-data folder.
inline std::filesystem::path PlayersFile(const std::filesystem::path& app_data) {
    return app_data / "Korvane" / "Mahjong" / "player.xml";
}

// A Resources folder under `start` that reads as the build's, with a levels folder of its own
// (copies of the campaign's levels): what a run saves there stays out of the build tree.
inline void MakeResources(const std::filesystem::path& start) {
    namespace fs = std::filesystem;
    const fs::path data = BuildApp() / "Resources";
    const fs::path own = start / "Resources";
    fs::create_directories(own / "XML");
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename() != "XML") fs::create_symlink(entry.path(), own / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(data / "XML"))
        if (entry.path().filename() != "levels")
            fs::create_symlink(entry.path(), own / "XML" / entry.path().filename());
    fs::copy(data / "XML" / "levels", own / "XML" / "levels", fs::copy_options::recursive);
}

// MakeResources, with the config archive unpacked into a plain folder of the same name (the game
// reads either) whose entries `edit` may change: it gets each entry's name and text.
inline void MakeResourcesWithConfig(const std::filesystem::path& start,
                                    const std::function<void(const std::string&, std::string&)>& edit) {
    namespace fs = std::filesystem;
    MakeResources(start);
    const fs::path config = start / "Resources" / "XML" / "config";
    fs::remove(config);
    fs::create_directories(config);
    KOV::KC_FILE_SYSTEM files;
    files.m_resources_path = (BuildApp() / "Resources").string() + "/";
    std::vector<std::string> names;
    KOV::KC_FILE_SYSTEM::ListZip(files.m_resources_path + "XML/config", names);
    for (const std::string& name : names) {
        KOV::KC_RESOURCE entry(&files, name, "XML/config", GetArchivePassword());
        ASSERT_EQ(files.ReadFile(entry), KOV::KC_RESULT_OK) << name;
        std::string text(reinterpret_cast<const char*>(entry.Bytes()), entry.Length());
        edit(name, text);
        std::ofstream(config / name, std::ios::binary) << text;
    }
}

// The particles' own sequence in a test run: the deal and the shuffle then draw the same numbers
// however many particles the machine's speed let fly before them.
inline KOV::KC_RANDOM& TestParticleRandom() {
    static KOV::KC_RANDOM random;
    return random;
}

// How a run of the program in-process is set up.
struct GAME_RUN {
    std::filesystem::path app_data;            // XDG_DATA_HOME: the players file goes under it
    std::filesystem::path start = BuildApp();  // the folder whose Resources the program reads
    bool editor = false;                       // as --editor starts it
    const char* editor_level = nullptr;        // the level --editor LEVEL opens
    std::string* errors = nullptr;             // stderr kept here when given
    // Fired as the main loop starts, to wrap the game's slots.
    KOV::i32 (*on_loop_start)(uintptr_t) = nullptr;
    // Run once the engine's run has ended, before SDL is quit (where an end through exit() stands).
    void (*at_engine_end)() = nullptr;
};

// Runs the real program in-process: its own main function through the entry slots, the particles
// on a sequence of their own. The program's result.
inline int RunGame(const GAME_RUN& run) {
    std::filesystem::create_directories(run.app_data);
    ::setenv("XDG_DATA_HOME", run.app_data.c_str(), 1);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(run.start);  // holds Resources
    // The program takes its paths, and enters Resources, once per process: every later run of
    // the same test program sets them anew from its own folder.
    KOV::KC_FILE_SYSTEM& paths = KOV::KC_FILE_SYSTEM::GetPaths();
    std::error_code ignored;
    if (!std::filesystem::equivalent(std::filesystem::current_path(), run.start / "Resources", ignored)) {
        std::filesystem::current_path(run.start);
        paths.InitPaths();
    }
    KOV::InstallEntrySlots();
    if (run.editor) KOV::InstallEditorSlots(run.editor_level);
    static KOV::i32 (*s_on_loop_start)(uintptr_t) = nullptr;
    s_on_loop_start = run.on_loop_start;
    KOV::g_on_loop_start = KOV::NewCallback([](uintptr_t data) {
        TestParticleRandom() = KOV::KC_RANDOM{};
        KOV::g_particle_random = &TestParticleRandom();
        return s_on_loop_start != nullptr ? s_on_loop_start(data) : 0;
    });
    if (run.errors != nullptr) testing::internal::CaptureStderr();
    const int result = KOV::RunProgram(run.at_engine_end);
    if (run.errors != nullptr) *run.errors = testing::internal::GetCapturedStderr();
    KOV::g_particle_random = KOV::g_random;
    std::filesystem::current_path(previous);
    return result;
}

// The same with the players file under `app_data`.
inline int RunGame(const std::filesystem::path& app_data, KOV::i32 (*on_loop_start)(uintptr_t),
                   std::string* errors = nullptr) {
    GAME_RUN run;
    run.app_data = app_data;
    run.errors = errors;
    run.on_loop_start = on_loop_start;
    return RunGame(run);
}

// ---- the built program as a child process ----

// A started program; `errors` is the file its stderr goes to.
struct CHILD {
    pid_t pid = -1;
    std::filesystem::path errors;
};

// How a child program ended.
struct CHILD_END {
    bool ended = false;  // false: it was still running at the limit, and was killed
    int status = -1;     // as waitpid gives it
    std::string errors;  // what it wrote on stderr
    bool Exited() const { return ended && WIFEXITED(status); }
    int Code() const { return Exited() ? WEXITSTATUS(status) : -1; }
};

// Starts build/app/mahjong in `start` (whose Resources it reads), with `add` in its environment
// and the variables named in `unset` taken out of it, and `args` on its command line; stderr goes
// to `errors`.
inline CHILD StartProgram(const std::filesystem::path& start, const std::filesystem::path& errors,
                          const std::vector<std::string>& add, const std::vector<std::string>& unset = {},
                          std::vector<std::string> args = {}) {
    CHILD child;
    child.errors = errors;
    std::vector<std::string> env(add);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string pair(*e);
        const std::string name = pair.substr(0, pair.find('='));
        const bool added = std::any_of(add.begin(), add.end(), [&](const std::string& a) {
            return a.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!added && std::find(unset.begin(), unset.end(), name) == unset.end()) env.push_back(pair);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (BuildApp() / "mahjong").string();
    std::vector<char*> argv{program.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawn, not fork: the test may run the game in-process beside it, with threads of its own.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, start.c_str());
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (child.pid < 0) ADD_FAILURE() << "the program could not be started";
    return child;
}

// Polls `done` until it holds; false after `limit`. Only a hang ends the wait: the limit is far
// beyond what a slow machine needs.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(240)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits for the child to end; one still running after `limit` has hung and is killed.
inline CHILD_END WaitForEnd(const CHILD& child, std::chrono::seconds limit = std::chrono::seconds(240)) {
    CHILD_END end;
    if (child.pid < 0) return end;
    end.ended = WaitUntil([&] { return ::waitpid(child.pid, &end.status, WNOHANG) == child.pid; }, limit);
    if (!end.ended) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
    }
    end.errors = ReadText(child.errors);
    return end;
}

// A thread's name, from its folder under /proc/<pid>/task.
inline std::string TaskName(const std::filesystem::path& task) {
    std::string name = ReadText(task / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The threads of this process besides the calling one, by name: at the end of a run nothing the
// program or its libraries started may be left running.
inline std::vector<std::string> OtherThreads() {
    std::vector<std::string> names;
    const std::string self = std::to_string(::gettid());
    // A thread just joined may stay listed a moment longer; one left running stays for good.
    WaitUntil(
        [&] {
            names.clear();
            std::error_code error;
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
                if (task.path().filename() == self) continue;
                names.push_back(TaskName(task.path()));
            }
            return names.empty();
        },
        std::chrono::seconds(5));
    return names;
}

// Where each thread of a running child waits (its name, kernel wait channel and, where readable,
// kernel stack), for the message of a test whose child hung.
inline std::string WhereItWaits(pid_t pid) {
    std::string text;
    std::error_code error;
    const std::filesystem::path tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        text += "\n  thread " + task.path().filename().string() + " " + TaskName(task.path()) + ": " +
                ReadText(task.path() / "wchan") + "\n" + ReadText(task.path() / "stack");
    }
    return text.empty() ? " (no threads to read)" : text;
}

// The same as one line, for a failure's message.
inline std::string Joined(const std::vector<std::string>& names) {
    std::string line;
    for (const std::string& name : names) line += (line.empty() ? "" : ", ") + name;
    return line;
}

// ---- what the window shows ----

// A 1024 x 768 block from the middle of the drawable: on a full-screen desktop the logical screen
// is letterboxed into the middle, so the block lies inside the game's picture at any window size.
inline std::vector<KOV::u32> ReadMiddle(KOV::KC_GL_DEVICE& gl) {
    KOV::i32 width = 0, height = 0;
    gl.GetDrawableSize(width, height);
    return gl.ReadPixels(width > 1024 ? (width - 1024) / 2 : 0, height > 768 ? (height - 768) / 2 : 0, 1024,
                         768);
}

// The share of pixels that are not the black clear colour: a screen whose picture is missing, or
// covered by an opaque mask, shows as black.
inline double LitShare(const std::vector<KOV::u32>& pixels) {
    std::size_t lit = 0;
    for (KOV::u32 pixel : pixels) lit += (pixel & 0x00FFFFFFu) != 0 ? 1u : 0u;
    return pixels.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(pixels.size());
}

}  // namespace e2e
