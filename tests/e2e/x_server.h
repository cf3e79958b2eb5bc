#pragma once
// An Xvfb of the test's own, which the test may stop, kill or give a window manager without
// touching anyone else's display; and a few questions to it through the X tools.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

class X_SERVER {
public:
    // With `window_manager`, openbox runs on it once the constructor returns. `screen_size` is the
    // desktop's WIDTHxHEIGHTxDEPTH; `options` are further server options (an authority file, a
    // client limit).
    explicit X_SERVER(bool window_manager = false, std::string screen_size = "1280x1024x24",
                      const std::vector<std::string>& options = {}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;  // only the copy on descriptor 3 goes to the server
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        Quiet(actions);
        std::vector<std::string> words = {"Xvfb",      "-displayfd", "3",         "-screen", "0",
                                          screen_size, "-noreset",   "-nolisten", "tcp"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The server writes its display number and a line break once it takes connections.
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') m_number += c;
        ::close(fds[0]);
        if (!m_number.empty()) m_display = ":" + m_number;
        if (window_manager && !m_display.empty()) StartWindowManager();
    }
    ~X_SERVER() {
        for (pid_t pid : {m_window_manager, m_pid}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    X_SERVER(const X_SERVER&) = delete;
    X_SERVER& operator=(const X_SERVER&) = delete;

    pid_t Pid() const { return m_pid; }
    const std::string& Display() const { return m_display; }  // empty when it did not start
    const std::string& Number() const { return m_number; }    // the display's number alone
    bool HasWindowManager() const { return m_window_manager > 0 && m_wm_running; }

    // Whether the shell command, run on this display with its output dropped, succeeds.
    bool Holds(const std::string& command) const {
        return std::system(("DISPLAY=" + m_display + " " + command + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Stops the server and returns once it is stopped: from then on it answers nothing and
    // closes nothing.
    void Stop() const {
        ::kill(m_pid, SIGSTOP);
        for (;;) {
            std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
            std::string pid, name, state;
            stat >> pid >> name >> state;  // the server's name has no blank
            if (state == "T" || state.empty()) return;
            ::usleep(1000);
        }
    }

private:
    static void Quiet(posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    void StartWindowManager() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        Quiet(actions);
        const std::string display = "DISPLAY=" + m_display;
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
        env.push_back(const_cast<char*>(display.c_str()));
        env.push_back(nullptr);
        char program[] = "openbox";
        char* argv[] = {program, nullptr};
        if (posix_spawnp(&m_window_manager, program, &actions, nullptr, argv, env.data()) != 0)
            m_window_manager = -1;
        posix_spawn_file_actions_destroy(&actions);
        // A window manager that runs says so on the root window; only a hang waits the whole time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (m_window_manager > 0 && !m_wm_running && std::chrono::steady_clock::now() < until) {
            m_wm_running = Holds("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'");
            if (!m_wm_running) ::usleep(5000);
        }
    }

    pid_t m_pid = -1;
    pid_t m_window_manager = -1;
    bool m_wm_running = false;
    std::string m_number;
    std::string m_display;
};

}  // namespace e2e
