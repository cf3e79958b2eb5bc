// The real program, windowed, on a desktop smaller than its window (an X server of its own at
// 640 x 480, with and without a window manager): the whole window lies on the desktop, the real
// pointer reaches the Options button and the options' OK through the letterboxed picture, the
// player's windowed setting stays as the player left it, and the options' full-screen box leads to
// full screen over the desktop and back to a window that lies on it whole.
#include "at_rest.h"
#include "game_run.h"
#include "gestures.h"
#include "x_server.h"

#include "shell/game_manager.h"

#include <kov/button.h>
#include <kov/callback.h>
#include <kov/input.h>
#include <kov/window.h>
#include <kov_platform/sdl_window.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDesktopWidth = 640;
constexpr int kDesktopHeight = 480;
// Far beyond what a busy machine and its X server need: only a hang reaches it.
constexpr std::chrono::seconds kStepLimit{90};

// A rectangle on the desktop, right and bottom excluded.
struct AREA {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Inside(int width, int height) const {
        return left >= 0 && top >= 0 && right <= width && bottom <= height;
    }
    std::string Text() const {
        return "(" + std::to_string(left) + ", " + std::to_string(top) + ") to (" + std::to_string(right) +
               ", " + std::to_string(bottom) + ")";
    }
};

struct GAME_WINDOW {
    Display* display = nullptr;
    ::Window window = 0;
    AREA client;  // the game's drawable, as the X server has it
    AREA whole;   // with the window manager's frame, where there is one
};

// The game's window and the top-level window around it, both from the X server.
GAME_WINDOW GameWindow() {
    GAME_WINDOW g;
    auto& native = static_cast<KOV::KC_SDL_WINDOW&>(*::g_window->GetBackend());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native.GetSdlWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return g;
    g.display = info.info.x11.display;
    g.window = info.info.x11.window;
    const auto area_of = [&](::Window w) {
        ::Window root = 0, child = 0;
        int x = 0, y = 0, rx = 0, ry = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(g.display, w, &root, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates(g.display, w, root, 0, 0, &rx, &ry, &child);
        return AREA{rx, ry, rx + static_cast<int>(width), ry + static_cast<int>(height)};
    };
    g.client = area_of(g.window);
    ::Window top = g.window;
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(g.display, top, &root, &parent, &children, &count) == 0) break;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    g.whole = area_of(top);
    return g;
}

// Where a player sees the 1024 x 768 screen: scaled whole into the client area the X server has,
// and centred in it. Worked out here, apart from the game's own mapping, so a click aimed by it
// finds the control only where the game maps the pointer as it draws.
struct PICTURE_PLACE {
    double left = 0, top = 0, scale = 1;
};
PICTURE_PLACE PicturePlace() {
    const AREA client = GameWindow().client;
    const double w = client.right - client.left, h = client.bottom - client.top;
    PICTURE_PLACE p;
    p.scale = std::min(w / 1024.0, h / 768.0);
    p.left = client.left + (w - 1024.0 * p.scale) / 2;
    p.top = client.top + (h - 768.0 * p.scale) / 2;
    return p;
}

// A logical point on the desktop.
void DesktopPoint(KOV::KC_POINT logical, int& x, int& y) {
    const PICTURE_PLACE p = PicturePlace();
    x = static_cast<int>(std::lround(p.left + static_cast<double>(logical.x) * p.scale));
    y = static_cast<int>(std::lround(p.top + static_cast<double>(logical.y) * p.scale));
}

// What the desktop shows, as 0xRRGGBB pixels row by row.
struct SHOT {
    int width = 0, height = 0;
    std::vector<KOV::u32> pixels;
    KOV::u32 At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height
                   ? pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)]
                   : 0u;
    }
};

SHOT TakeShot() {
    SHOT shot;
    Display* display = GameWindow().display;
    if (display == nullptr) return shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, kDesktopWidth, kDesktopHeight,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = kDesktopWidth;
    shot.height = kDesktopHeight;
    shot.pixels.resize(static_cast<std::size_t>(kDesktopWidth) * kDesktopHeight);
    for (int y = 0; y < kDesktopHeight; ++y)
        for (int x = 0; x < kDesktopWidth; ++x)
            shot.pixels[static_cast<std::size_t>(y) * kDesktopWidth + static_cast<std::size_t>(x)] =
                static_cast<KOV::u32>(XGetPixel(image, x, y) & 0xFFFFFFul);
    XDestroyImage(image);
    return shot;
}

void WritePng(const SHOT& shot, const std::string& path) {
    std::vector<unsigned char> rgb;
    rgb.reserve(shot.pixels.size() * 3);
    for (KOV::u32 p : shot.pixels)
        for (int shift : {16, 8, 0}) rgb.push_back(static_cast<unsigned char>((p >> shift) & 0xFFu));
    std::vector<unsigned char> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            out->insert(out->end(), static_cast<unsigned char*>(data),
                        static_cast<unsigned char*>(data) + size);
        },
        &png, shot.width, shot.height, 3, rgb.data(), shot.width * 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

KOV::KC_POINT PlayButton() {
    return GetGameManager().m_play_button->GetPosition();
}
KOV::KC_POINT OptionsButton() {
    return GetGameManager().m_options_button->GetPosition();
}
KOV::KC_POINT OptionsOk() {
    return GetGameManager().m_options_ok->GetPosition();
}

// The picture lies where the pointer is aimed: the logical screen's corners are drawn there, the
// options' OK (a green disc) is drawn where a click at it goes, and the bars beside the picture in
// the window stay black. Empty when so.
std::string PictureWrong(const SHOT& shot) {
    if (shot.pixels.empty()) return "no picture of the desktop";
    const float corners[4][2] = {{4, 4}, {1019, 4}, {4, 763}, {1019, 763}};
    for (const auto& corner : corners) {
        int x = 0, y = 0;
        DesktopPoint(KOV::KC_POINT{corner[0], corner[1]}, x, y);
        if (shot.At(x, y) == 0)
            return "nothing drawn at the logical corner " + std::to_string(static_cast<int>(corner[0])) +
                   ", " + std::to_string(static_cast<int>(corner[1])) + " (desktop " + std::to_string(x) +
                   ", " + std::to_string(y) + ")";
    }
    const KOV::KC_POINT ok = OptionsOk();
    int green = 0, count = 0;
    for (float dy = -20; dy <= 20; dy += 10)
        for (float dx = -20; dx <= 20; dx += 10, ++count) {
            int x = 0, y = 0;
            DesktopPoint(KOV::KC_POINT{ok.x + dx, ok.y + dy}, x, y);
            const KOV::u32 c = shot.At(x, y);
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFFu),
                      b = static_cast<int>(c & 0xFFu);
            green += g > r + 40 && g > b + 40 ? 1 : 0;
        }
    if (green * 2 < count)
        return "the options' OK is not drawn where the pointer is aimed at it (" + std::to_string(green) +
               " of " + std::to_string(count) + " points green)";
    const AREA client = GameWindow().client;
    const PICTURE_PLACE p = PicturePlace();
    const int middle_x = (client.left + client.right) / 2, middle_y = (client.top + client.bottom) / 2;
    const int bar_x = static_cast<int>(p.left) - client.left, bar_y = static_cast<int>(p.top) - client.top;
    const int bars[4][2] = {{client.left + bar_x / 2, middle_y},
                            {client.right - 1 - bar_x / 2, middle_y},
                            {middle_x, client.top + bar_y / 2},
                            {middle_x, client.bottom - 1 - bar_y / 2}};
    for (int i = 0; i < 4; ++i) {
        if ((i < 2 ? bar_x : bar_y) < 3) continue;
        if (shot.At(bars[i][0], bars[i][1]) != 0)
            return "the letterbox's bar drawn over at " + std::to_string(bars[i][0]) + ", " +
                   std::to_string(bars[i][1]);
    }
    return "";
}

// One thing a player does or waits for, tried once every update until it holds.
struct STEP {
    std::string what;
    std::function<bool()> done;
};

struct SCRIPT {
    KOV::KC_CALLBACK* game_update = nullptr;
    std::vector<STEP> steps;
    std::size_t next = 0;
    std::chrono::steady_clock::time_point since;
    std::string failure;  // what was waited for in vain, or found wrong
    const e2e::X_SERVER* server = nullptr;
    std::string picture;  // where the screenshot of the open options goes
    fs::path players;     // the players file
};
SCRIPT s_script;

void Stop(const std::string& why) {
    s_script.failure = why;
    s_script.next = s_script.steps.size();
}

void RunScript() {
    const auto now = std::chrono::steady_clock::now();
    if (s_script.next < s_script.steps.size()) {
        if (s_script.since == std::chrono::steady_clock::time_point{}) s_script.since = now;
        if (s_script.steps[s_script.next].done()) {
            if (s_script.next < s_script.steps.size()) ++s_script.next;
            s_script.since = now;
        } else if (now - s_script.since > kStepLimit) {
            const char* moving = e2e::Moving();
            Stop("waited in vain for " + s_script.steps[s_script.next].what + " (screen " +
                 std::to_string(GetGameManager().m_screen) + ", " + (moving != nullptr ? moving : "at rest") +
                 ", the game's mouse at " + std::to_string(KOV::g_input->m_mouse_x) + ", " +
                 std::to_string(KOV::g_input->m_mouse_y) + ")");
        }
    }
    if (s_script.next == s_script.steps.size()) {
        e2e::Push(e2e::QuitEvent());
        s_script.next = s_script.steps.size() + 1;  // asked once
    }
}

KOV::i32 UpdateAndAct(uintptr_t) {
    KOV::i32 result = 0;
    KOV::FireSlot(s_script.game_update, &result);
    RunScript();
    return result;
}

KOV::i32 WrapTheUpdate(uintptr_t) {
    s_script.game_update = KOV::g_on_update;
    KOV::g_on_update = KOV::NewCallback(&UpdateAndAct);
    return 0;
}

bool Tool(const std::string& command) {
    return s_script.server->Holds(command);
}

// The X server has the window where the game says and the game has taken its size.
bool WindowAtRest() {
    const GAME_WINDOW g = GameWindow();
    const KOV::KC_WINDOW& w = *::g_window;
    return w.m_full_screen == 0 && g.client.right - g.client.left == w.m_drawable_width &&
           g.client.bottom - g.client.top == w.m_drawable_height;
}

// The whole window on the desktop, or the run stops here saying where it is.
bool OnDesktop() {
    const GAME_WINDOW g = GameWindow();
    if (!g.whole.Inside(kDesktopWidth, kDesktopHeight))
        Stop("the window lies at " + g.whole.Text() + ", past the 640 x 480 desktop");
    return true;
}

// The real pointer to a control's centre and a real click there, once the game has the mouse
// there; the control off the desktop stops the run.
void AddClick(KOV::KC_POINT (*where)(), const std::string& control, std::function<bool()> done,
              const std::string& what) {
    s_script.steps.push_back(
        {"the pointer at " + control, [where, control, checks = 0]() mutable {
             int x = 0, y = 0;
             DesktopPoint(where(), x, y);
             if (x < 0 || y < 0 || x >= kDesktopWidth || y >= kDesktopHeight) {
                 Stop(control + " at " + std::to_string(x) + ", " + std::to_string(y) + ", off the desktop");
                 return true;
             }
             if (checks++ % 30 == 0)  // a still pointer under a moved window gets no motion
                 Tool("xdotool mousemove " + std::to_string(x + 3) + " " + std::to_string(y) + " mousemove " +
                      std::to_string(x) + " " + std::to_string(y));
             const KOV::KC_POINT at = where();
             return std::abs(static_cast<float>(KOV::g_input->m_mouse_x) - at.x) <= 2.0f &&
                    std::abs(static_cast<float>(KOV::g_input->m_mouse_y) - at.y) <= 2.0f;
         }});
    s_script.steps.push_back({"a click at " + control, [] { return Tool("xdotool click 1"); }});
    s_script.steps.push_back({what, [done] { return done() && e2e::Settled(); }});
}

// A player who plays in a window and has seen the opening comic: Play leads to the packs.
void WriteWindowedPlayer(const fs::path& app_data) {
    std::string file =
        e2e::ReadText(fs::path(KOV_TEST_SOURCE_DIR) / "data" / "config" / "default_player.xml");
    const std::string empty_last = "lpname=\"\"";
    file.replace(file.find(empty_last), empty_last.size(), "lpname=\"win\"");
    file +=
        "<player name=\"win\" totalscore=\"0\" tileset=\"2\" count_change_title=\"0\" money=\"0\" XP=\"0\""
        " rank=\"0\" ability_slots=\"1\" bonus_slots=\"1\" totaltilesremoved=\"0\" totalbonusused=\"0\""
        " custom_cursor=\"false\" full_screen=\"false\" sound_volume=\"1\" music_volume=\"1\""
        " seen_start_comics=\"true\" DoTilesShadowing=\"false\" seen_end_comics=\"false\" "
        "tutorial_show=\"false\""
        " lastlevel=\"1\" lastpack=\"1\" sessionscount=\"1\">\n"
        "\t<bonuses slot1=\"0\" slot2=\"0\" slot3=\"0\"/>\n\t<abilities slot1=\"0\" slot2=\"0\" "
        "slot3=\"0\"/>\n"
        "\t<trophies/>\n\t<packs id1=\"\" id2=\"\" id3=\"\" id4=\"\" id5=\"\" id6=\"\"/>\n"
        "\t<levels/>\n\t<levels_info/>\n</player>\n";
    fs::create_directories(e2e::PlayersFile(app_data).parent_path());
    std::ofstream(e2e::PlayersFile(app_data)) << file;
}

KOV::KC_POINT FullScreenBox() {
    const KOV::KC_PLACEMENT& at = *GetGameManager().m_full_screen_checkbox->m_placement;
    return KOV::KC_POINT{at.m_x, at.m_y};
}

bool FullScreenChecked() {
    return GetGameManager().m_full_screen_checkbox->m_state == KOV::BUTTON_SELECTED;
}

// Options opened, the full-screen box clicked and the options closed with OK.
void AddFullScreenSwitch() {
    AddClick(
        OptionsButton, "Options", [] { return GetGameManager().m_is_options_open != 0; },
        "the options open and at rest");
    auto checked = std::make_shared<bool>(false);
    s_script.steps.push_back({"the full-screen box as it was", [checked] {
                                  *checked = FullScreenChecked();
                                  return true;
                              }});
    AddClick(
        FullScreenBox, "the full-screen box", [checked] { return FullScreenChecked() != *checked; },
        "the full-screen box changed");
    AddClick(
        OptionsOk, "the options' OK", [] { return GetGameManager().m_is_options_open == 0; },
        "the options closed");
}

struct DESKTOP_CASE {
    const char* name;
    bool window_manager;
};

class SmallDesktopTest : public ::testing::TestWithParam<DESKTOP_CASE> {};

TEST_P(SmallDesktopTest, TheWindowLiesOnTheDesktopItsOptionsTakeClicksAndLeadToFullScreenAndBack) {
    if (GetParam().window_manager && std::system("command -v openbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no openbox";
    const e2e::X_SERVER server(GetParam().window_manager, "640x480x24");
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb of the test's own";
    if (GetParam().window_manager) {
        ASSERT_TRUE(server.HasWindowManager());
    }
    const kov_test::TEMP_FOLDER folder("small-desktop");
    WriteWindowedPlayer(folder / "appdata");

    s_script = SCRIPT{};
    s_script.server = &server;
    s_script.players = e2e::PlayersFile(folder / "appdata");
    const fs::path pictures = fs::path(KOV_TEST_BINARY_DIR) / "small_desktop";
    fs::create_directories(pictures);
    s_script.picture = (pictures / (std::string(GetParam().name) + "_options.png")).string();
    std::vector<STEP>& steps = s_script.steps;
    steps.push_back({"the title at rest in its window", [checks = 0]() mutable {
                         const bool now =
                             WindowAtRest() && e2e::Settled() && GetGameManager().m_screen == SCREEN_TITLE;
                         checks = now ? checks + 1 : 0;
                         return checks >= 2;
                     }});
    steps.push_back({"the window on the desktop", OnDesktop});
    AddClick(
        PlayButton, "Play", [] { return GetGameManager().m_screen == SCREEN_PACKS; }, "the packs at rest");
    AddClick(
        OptionsButton, "Options", [] { return GetGameManager().m_is_options_open != 0; },
        "the options open and at rest");
    steps.push_back({"the options' picture", [] {
                         const SHOT shot = TakeShot();
                         WritePng(shot, s_script.picture);
                         const std::string wrong = PictureWrong(shot);
                         if (!wrong.empty()) Stop(wrong);
                         return true;
                     }});
    AddClick(
        OptionsOk, "the options' OK", [] { return GetGameManager().m_is_options_open == 0; },
        "the options closed");
    steps.push_back(
        {"the window on the desktop after the options", [] { return WindowAtRest() && OnDesktop(); }});
    steps.push_back({"the player's setting as the player left it", [] {
                         if (e2e::ReadText(s_script.players).find("full_screen=\"false\"") ==
                             std::string::npos)
                             Stop("the player's windowed setting was rewritten");
                         return true;
                     }});
    // The player's own way to full screen and back, through the same small picture.
    AddFullScreenSwitch();
    steps.push_back({"the game full screen over the whole desktop", [] {
                         const AREA c = GameWindow().client;
                         return ::g_window->m_full_screen != 0 && c.left == 0 && c.top == 0 &&
                                c.right == kDesktopWidth && c.bottom == kDesktopHeight && e2e::Settled();
                     }});
    AddFullScreenSwitch();
    steps.push_back({"the window back on the desktop", [] { return WindowAtRest() && OnDesktop(); }});

    const char* display = std::getenv("DISPLAY");
    const std::string own_display = display != nullptr ? display : "";
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    const int result = e2e::RunGame(folder / "appdata", &WrapTheUpdate);
    ::setenv("DISPLAY", own_display.c_str(), 1);

    EXPECT_EQ(result, -100500);
    EXPECT_EQ(s_script.failure, "") << "the run stopped at step " << s_script.next;
    const std::string players = e2e::ReadText(e2e::PlayersFile(folder / "appdata"));
    EXPECT_NE(players.find("full_screen=\"false\""), std::string::npos) << players;
    EXPECT_EQ(players.find("full_screen=\"true\""), std::string::npos)
        << "the player's last choice, a window, was not kept";
}

const DESKTOP_CASE kCases[] = {{"no_window_manager", false}, {"openbox", true}};

std::string CaseName(const ::testing::TestParamInfo<DESKTOP_CASE>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(, SmallDesktopTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
