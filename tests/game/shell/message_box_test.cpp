// The shared message box and the players box: slides, answers, and texts printed literally.
#include "title_fixture.h"

#include <kov/font.h>

namespace kov_test {
namespace {

using KOV::KC_RESULT_BUSY;

// The tests play the part of the game loop: they set a key or the mouse in the input state, update
// the box once and age the input, so that a key release lasts for one update. A box first has to
// be shown and slid in, since it reports busy and takes no answer while it moves. Only then do
// Answer and ClickOn get a result, and UpdatesUntilHidden follows the box out again.
class MessageBoxTest : public TitleTest {
protected:
    // Updates the box until it stops sliding; the results seen on the way.
    std::vector<KOV::i32> SlideIn(BASE_MESSAGE_BOX& box) {
        std::vector<KOV::i32> results;
        // The limit of 100 ends the loop if a slide never stops. A box that is not sliding gets no
        // update and gives an empty list.
        for (int i = 0; i < 100 && box.m_slide.m_active != 0; ++i) {
            results.push_back(box.Update());
            m_input.Age();
        }
        return results;
    }
    KOV::i32 Answer(BASE_MESSAGE_BOX& box, KOV::u32 key) {
        m_input.m_keys[key] = KOV::KEY_STATE_RELEASED;
        const KOV::i32 result = box.Update();
        m_input.Age();
        return result;
    }
    KOV::i32 ClickOn(BASE_MESSAGE_BOX& box, const KOV::KC_BUTTON* button) {
        PointAt(button->GetPosition());
        // A click takes two updates. The result of the press is dropped, and the answer comes with
        // the release.
        m_input.m_keys[KOV::KEY_LBUTTON] = KOV::KEY_STATE_PRESSED;
        box.Update();
        m_input.Age();
        return Answer(box, KOV::KEY_LBUTTON);
    }
    // Updates until hidden; the number of updates it took, or -1.
    int UpdatesUntilHidden(BASE_MESSAGE_BOX& box) {
        for (int i = 1; i <= 100; ++i) {
            box.Update();
            if (!box.IsShown()) return i;
        }
        return -1;
    }
};

TEST_F(MessageBoxTest, SlidesInIgnoringKeysThenAnswersOnceAndSlidesOutAboveTheScreen) {
    Manager();
    BASE_MESSAGE_BOX box;
    EXPECT_EQ(box.Update(), 0) << "a hidden box";
    box.ShowQuestion(L"Sure?", 512, 384);
    EXPECT_FLOAT_EQ(box.GetPosition().y, -300);
    // This call also uses up one update of the slide, and the release has aged away before the box
    // can take keys.
    EXPECT_EQ(Answer(box, KOV::KEY_RETURN), KC_RESULT_BUSY) << "Enter during the slide-in is not taken";
    for (KOV::i32 result : SlideIn(box)) EXPECT_EQ(result, KC_RESULT_BUSY);
    EXPECT_FLOAT_EQ(box.GetPosition().y, 384);
    // The OK button of a question stands 60 to the left of the box's centre: 512 - 60 = 452.
    EXPECT_FLOAT_EQ(box.m_ok_button->GetPosition().x, 452) << "question: OK left of the second button";
    EXPECT_EQ(box.Update(), 0) << "waiting";
    EXPECT_EQ(Answer(box, KOV::KEY_RETURN), 1);
    EXPECT_TRUE(box.IsShown()) << "the caller hides it";
    EXPECT_EQ(box.Update(), 0) << "no second answer without a new key";
    box.Hide();
    // SlideIn watches only whether the slide is active, so it serves for the way out as well.
    std::vector<KOV::i32> out = SlideIn(box);
    for (KOV::i32 result : out) EXPECT_EQ(result, KC_RESULT_BUSY);
    EXPECT_TRUE(box.IsShown()) << "modes stay until the panel is found above the screen";
    // One more update after the slide has ended finds the panel above the screen and hides the
    // box, still reporting busy. The one after that reports 0.
    EXPECT_EQ(box.Update(), KC_RESULT_BUSY);
    EXPECT_FALSE(box.IsShown());
    EXPECT_EQ(box.Update(), 0);
}

TEST_F(MessageBoxTest, AnswersByModeButtonAndKey) {
    Manager();
    enum ACTION { ENTER, ESCAPE, OK_CLICK, SECOND_CLICK };
    struct CASE {
        const char* name;
        bool question;
        bool second_disabled;
        ACTION action;
        KOV::i32 result;
        bool hides_itself;
    };
    // A result of 1 is consent, -1 refusal and 0 no answer. After a refusal the box slides out by
    // itself, while after consent it stays until the caller hides it.
    const CASE cases[] = {
        {"message, Enter", false, false, ENTER, 1, false},
        {"message, OK", false, false, OK_CLICK, 1, false},
        {"message, Escape does nothing", false, false, ESCAPE, 0, false},
        {"message, no second button", false, false, SECOND_CLICK, 0, false},
        {"question, OK", true, false, OK_CLICK, 1, false},
        {"question, Escape", true, false, ESCAPE, -1, true},
        {"question, second button", true, false, SECOND_CLICK, -1, true},
        {"question, second disabled: Escape", true, true, ESCAPE, 0, false},
        {"question, second disabled: click", true, true, SECOND_CLICK, 0, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        BASE_MESSAGE_BOX box;
        if (c.question) {
            box.ShowQuestion(L"?", 512, 384);
        } else {
            box.ShowMessage(L"!", 512, 384);
        }
        // Disabling the button takes Escape away with it, as the two cases with a disabled button
        // show.
        if (c.second_disabled) box.m_second_button->SetDisabled();
        SlideIn(box);
        KOV::i32 result = 0;
        switch (c.action) {
            case ENTER:
                result = Answer(box, KOV::KEY_RETURN);
                break;
            case ESCAPE:
                result = Answer(box, KOV::KEY_ESCAPE);
                break;
            case OK_CLICK:
                result = ClickOn(box, box.m_ok_button);
                break;
            case SECOND_CLICK:
                result = ClickOn(box, box.m_second_button);
                break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(box.m_slide.m_active != 0, c.hides_itself);
        if (c.hides_itself) {
            EXPECT_GT(UpdatesUntilHidden(box), 0);
        }
    }
}

TEST_F(MessageBoxTest, WithoutASlideTimeTheBoxStandsAtOnceAndStillGetsItsAnswer) {
    Manager();
    g_fade_in_out_time = 0;
    BASE_MESSAGE_BOX box;
    box.ShowQuestion(L"Leave?", 512, 384);
    // Even with no slide time the first update still reports busy while it puts the box in place.
    // Waiting starts with the second.
    EXPECT_EQ(box.Update(), KC_RESULT_BUSY);
    EXPECT_FLOAT_EQ(box.GetPosition().y, 384);
    EXPECT_EQ(box.Update(), 0) << "waiting, not closed without an answer";
    EXPECT_EQ(Answer(box, KOV::KEY_RETURN), 1);
    box.Hide();
    // One update ends the slide and the next finds the box above the screen.
    EXPECT_EQ(UpdatesUntilHidden(box), 2);
}

TEST_F(MessageBoxTest, TextsArePrintedLiterallyNeverAsFormats) {
    KOV::KC_FONT* font = Manager().m_font;
    ASSERT_NE(font, nullptr);
    const KOV::KC_TEXTURE* page = font->m_page->m_texture;
    // Read as a format, %s and %d would ask for arguments nobody passed and %% would shrink to one
    // sign, so the number of glyphs would differ.
    const std::wstring text = L"50%s%d%%\nnext";
    // Without these glyphs in the font, the percent signs would be missing from both counts and
    // the comparison would prove nothing.
    ASSERT_EQ(DrawableGlyphs(*font, L"%sd"), 3) << "the font draws the characters of the test text";
    BASE_MESSAGE_BOX box;
    box.ShowMessage(text, 512, 384);
    SlideIn(box);  // a box still above the screen draws no glyph at all
    const int drawn = QuadsDrawn(page, [&] { EXPECT_TRUE(box.Draw(font)); });
    // The default picture is the page and nothing else the box draws.
    EXPECT_EQ(drawn, DrawableGlyphs(*font, text));

    MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX& players = Box();
    players.ShowQuestion(L"Type:", 512, 384);
    SlideIn(players);
    players.m_is_name_entry = 1;
    const std::wstring notice = L"Taken %s";
    // The caret is drawn as a glyph of the same font, so it has to be added to the expected count.
    const int caret = DrawableGlyphs(*font, L"|");
    const int free_name = QuadsDrawn(page, [&] { players.Draw(font, notice); });
    EXPECT_EQ(free_name, DrawableGlyphs(*font, L"Type:") + caret);
    players.m_is_name_taken = 1;
    const int taken = QuadsDrawn(page, [&] { players.Draw(font, notice); });
    // Taking the difference leaves the notice alone: question and caret are in both counts.
    EXPECT_EQ(taken - free_name, DrawableGlyphs(*font, notice));
    players.Hide();
    // Clearing the mode hides the box at once, without running its slide out.
    players.m_is_question = 0;
    EXPECT_EQ(QuadsDrawn(page, [&] { EXPECT_FALSE(players.Draw(font, notice)); }), 0);
}

TEST_F(MessageBoxTest, TheNameBoxTakesNeitherRefusedCharactersNorMoreThanTheLongestName) {
    Manager();
    MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX& box = Box();
    box.FocusName();
    auto type = [&](const std::wstring& text) {
        for (wchar_t c : text) {
            // The key code stays the same throughout, and the typed character is taken from
            // m_chars.
            m_input.m_last_key = 65;
            m_input.m_chars[0] = c;
            box.UpdateTextBox();
            m_input.Age();
        }
    };
    // Only E, v, a, the hyphen and 1 may pass. The refused signs stand between them, so a refusal
    // must not end the typing either.
    type(L"E`v~a!@#$%^&*()_+=[]{}?:;\u2116\"/|<>\\\x7f\t-1");
    EXPECT_EQ(box.TypedName(), L"Eva-1");
    box.ClearName();
    // 40 must stay above kMaxNameLength, or the limit is never reached.
    type(std::wstring(40, L'i'));
    EXPECT_EQ(box.TypedName().size(), MAHJONG_GAME_MANAGER::SELECT_PLAYER_MSG_BOX::kMaxNameLength);
}

}  // namespace
}  // namespace kov_test
