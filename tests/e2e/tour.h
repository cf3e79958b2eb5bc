#pragma once
// The screen tour: the real program driven as a player drives it, state by state, with what each
// state really placed on the screen checked and its picture kept under build/tour/.
//
// The tour's script runs on a thread of its own in lock step with the game: the game's loop hands
// it one turn after every update that was followed by a drawn frame, and waits while the script
// looks at the game, pushes SDL events or asks for the next frame's picture. Only one of the two
// ever runs, so the script may read the game's state freely during its turn.
#include <kov/callback.h>
#include <kov/screen_record.h>
#include <kov/types.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KOV {
class KC_SPRITE;
}

namespace kov_test {
class TEMP_FOLDER;
}

namespace tour {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// A frame read back from OpenGL and mapped to the logical screen, row by row, 0xAARRGGBB.
struct PICTURE {
    std::vector<KOV::u32> pixels;
    bool Empty() const { return pixels.empty(); }
    KOV::u32 At(int x, int y) const { return pixels[static_cast<std::size_t>(y * kScreenWidth + x)]; }
};

// The script gave up: the game ended, or a state it waited for never came.
struct ABORT {
    std::string why;
    bool ended = false;  // the program ended under the script
};

// A text and the plate it labels. Inside: the text lies within the plate's painted part. Beside:
// the text stands level with the plate (a label left of its control), centre on centre. Centred:
// inside, and centre on centre both ways (a caption on its button, a name on its plate).
struct LABEL {
    enum KIND { INSIDE, BESIDE, CENTRED };
    std::wstring text;                      // the text as printed (its start, when the record cuts it)
    const KOV::KC_SPRITE* plate = nullptr;  // the plate, drawn before the text
    KIND kind = INSIDE;
};

// What a state's checks need beyond the record.
struct STATE {
    std::string name;                       // file name of its picture, without number
    const KOV::KC_SPRITE* panel = nullptr;  // the panel the controls and texts drawn after it lie on
    std::vector<const KOV::KC_SPRITE*>
        more_controls;  // drawn controls that are not buttons (sliders, text boxes)
    // Texts and the plates they label, where both are drawn in this state.
    std::vector<LABEL> labels = {};
};

// Which program the driver runs: the game, or its level editor (as --editor starts it).
enum class PROGRAM { GAME, EDITOR };

// The game's loop and the script in lock step.
class DRIVER {
public:
    // Runs the program over the generated data set with the players file under a folder of this
    // run's own (which `prepare` may fill first) and `script` on its own thread; the program's
    // result. The folder stays for the test to read what the program left there, until the next
    // run or the end of the test program.
    int Run(const std::function<void()>& script,
            const std::function<void(const std::filesystem::path&)>& prepare = nullptr,
            PROGRAM program = PROGRAM::GAME);

    // ---- the script's side ----
    // Lets `updates` updates pass, each with its frame.
    void Step(int updates = 1);
    // Steps until `done` holds; ABORT after `limit` updates.
    void WaitFor(const std::function<bool()>& done, const std::string& what, int limit = 1500);
    // The pointer moved to a point of the logical screen.
    void MoveTo(float x, float y);
    // Move, press and release of the left button at a point of the logical screen, updates apart.
    void Click(float x, float y);
    // Left button pressed at one point, the pointer moved to another in steps, released there.
    void Drag(float x0, float y0, float x1, float y1);
    // A key pressed and released.
    void Key(SDL_Scancode key);
    // Text typed one character an update.
    void Type(const std::string& text);
    // The next frame's picture; with `hide_texts` the glyphs are left out of that frame.
    PICTURE Capture(bool hide_texts = false);
    // What the last update polled and the last frame drew.
    const KOV::KC_SCREEN_RECORD& Record() const { return m_record; }
    // Checks the state now on the screen, writes its picture and reports its faults to the test.
    void Visit(const STATE& state);
    // Runs `action` and steps until the program ends; false if it does not within `limit` updates.
    bool ExpectEnd(const std::function<void()>& action, int limit = 600);
    // Pictures written so far.
    int Visited() const { return m_visited; }
    // The last run's application-data folder (the players file is under it) and the folder the
    // program reads its Resources from.
    const std::filesystem::path& AppData() const { return m_app_data; }
    const std::filesystem::path& Start() const { return m_start; }
    // Says where the game stands, for a failed wait.
    std::function<std::string()> m_describe;
    // The leading part of this run's picture names, so that runs sort in tour order.
    std::string m_part = "a";

    // ---- the loop's side ----
    KOV::i32 OnLoopStart();
    KOV::i32 OnUpdate();
    KOV::i32 OnDraw();

private:
    void HandTurn();
    void ReadPicture();
    void ScriptMain(const std::function<void()>& script);
    void KeepStoppedPicture();

    KOV::KC_SCREEN_RECORD m_record;
    KOV::KC_CALLBACK* m_game_update = nullptr;
    KOV::KC_CALLBACK* m_game_draw = nullptr;
    long m_updates = 0;
    long m_handed = 0;
    bool m_capture = false;
    PICTURE m_picture;
    int m_visited = 0;
    std::unique_ptr<kov_test::TEMP_FOLDER> m_folder;
    std::filesystem::path m_app_data;
    std::filesystem::path m_start;
};

// The one driver of the running tour.
DRIVER& Driver();

// The faults of a state: each a line saying what is wrong and where. Reads the record of the last
// frame and measures contrast on `under`, the same frame drawn without its texts.
std::vector<std::string> CheckState(const STATE& state, const KOV::KC_SCREEN_RECORD& record,
                                    const PICTURE& under);

// The folder the pictures go to: build/tour/.
std::filesystem::path PictureFolder();
// Writes `picture` as build/tour/PART_NN_name.png.
void WritePicture(const PICTURE& picture, const std::string& part, int number, const std::string& name);
// One PNG of every state's picture in build/tour/, in file order, each with its name under it.
void WriteContactSheet();

// Contrast ratio of two 0xRRGGBB colours by their relative luminance, 1 to 21.
double ContrastRatio(KOV::u32 a, KOV::u32 b);

}  // namespace tour
