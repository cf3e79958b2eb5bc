// The left panel of the packs, levels and trophies screens: money, rank title and experience bar,
// five buttons, the rank rules and the count-up of money and experience after a level.
#include "shell/game_manager.h"

#include "core/consts.h"
#include "core/player_profile.h"
#include "core/players_file.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/repository.h>
#include <kov/sprite.h>
#include <kov/timer.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

using namespace KOV;
using namespace menus;

namespace {

// The button starts at the origin; CreateLeftPanel gives each one its real position afterwards.
KC_BUTTON* NewButton(const char* picture, KC_HIT_SHAPE shape) {
    return new KC_BUTTON(GetTextureByName(picture), nullptr, shape, 0, 0);
}

void PlaceAt(KC_SPRITE* sprite, KC_POINT at) { sprite->SetPosition(at.x, at.y); }
void PlaceAt(KC_BUTTON* button, KC_POINT at) { button->SetPosition(at.x, at.y); }

// The next element after `node`, skipping comments and text.
pugi::xml_node NextElement(const pugi::xml_node& node) {
    // A null node has a null sibling in pugixml, so passing one in simply returns null. UpdateRank
    // relies on this when there are no rank elements at all.
    pugi::xml_node next = node.next_sibling();
    while (next && next.type() != pugi::node_element) next = next.next_sibling();
    return next;
}

pugi::xml_node FirstElement(const pugi::xml_node& parent) {
    pugi::xml_node first = parent.first_child();
    while (first && first.type() != pugi::node_element) first = first.next_sibling();
    return first;
}

// strtol stops at the first character that is not part of the number, so "150.5" reads as 150, and
// a missing attribute reads as 0.
i32 IntegerXp(const pugi::xml_node& rank) {
    return static_cast<i32>(std::strtol(rank.attribute("xp").value(), nullptr, 10));
}

// Average of the played levels' results, in whole stars (0 when none was played).
i32 AverageStars(const std::array<i32, LEVELS_PER_PACK>& results) {
    i32 sum = 0;
    i32 played = 0;
    for (const i32 result : results) {
        // A negative result marks a level that was not played. It must stay out of both the sum
        // and the count, or it would drag the average down.
        if (result < 0) continue;
        sum += result;
        ++played;
    }
    // Integer division drops the fraction: results 3, 2 and 3 with the rest unplayed give 8 / 3 =
    // 2. The divisor is at least 1, so a pack with no played level gives 0 instead of dividing by
    // zero.
    return sum / std::max(played, 1);
}

}  // namespace

// ----- Building -------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::CreateLeftPanel() {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    // Despite its name, this constant is used along x: here for the upper layer's position, and in
    // OnLeftPanelBack as the distance the panel slides.
    const f32 hidden = static_cast<f32>(c.hidden_panel_y);
    // Each piece is created only while its pointer is null, so calling this method again reuses
    // the existing sprites and buttons and just puts them back in place.
    auto layer = [](KC_SPRITE*& sprite, const char* picture) {
        if (sprite == nullptr) {
            sprite = NewSprite(picture);
            PivotLeftMiddle(sprite);
        }
    };
    layer(m_panel_back, "MainMenu_back.png");
    layer(m_panel_buttons_back, "MainMenu_ButtonBack.png");
    layer(m_panel_up_layer, "MainMenu_UpLayer.png");
    if (m_xp_back == nullptr) m_xp_back = NewSprite("Experience_back.png");
    if (m_xp_bar == nullptr) m_xp_bar = NewSprite("Experience_color.png");
    if (m_money_back == nullptr) m_money_back = NewSprite("Money_back.png");
    if (m_packs_button == nullptr) m_packs_button = NewButton("MainMenu_CareerButton.png", HIT_RECT);
    if (m_trophies_button == nullptr) m_trophies_button = NewButton("MainMenu_TrophiesButton.png", HIT_RECT);
    if (m_options_button == nullptr) m_options_button = NewButton("MainMenu_OptionsButton.png", HIT_RECT);
    if (m_help_button == nullptr) m_help_button = NewButton("MainMenu_HelpButton.png", HIT_RECT);
    if (m_back_button == nullptr) m_back_button = NewButton("Back_button.png", HIT_CIRCLE);
    // The glow hangs on the placement of the packs button, so that button has to exist before this
    // point. SelectLeftPanelButton later moves the glow to another parent.
    if (m_button_glow == nullptr) {
        m_button_glow = NewSprite("Glow.png");
        m_button_glow->m_placement->m_parent = m_packs_button->m_placement;
    }

    // Positions are set on every call, not only on creation, because SlideLeftPanel shifts these
    // same pieces and leaves them where the slide ended.
    PlaceAt(m_panel_back, c.pos_left_panel);
    PlaceAt(m_panel_buttons_back, c.pos_back_btns_pack);
    m_panel_up_layer->SetPosition(hidden - 2, 475);
    PlaceAt(m_xp_back, c.pos_left_panel_expback);
    m_xp_bar->SetPosition(c.pos_left_panel_progbar.x, c.pos_left_panel_progbar.y + 14);
    m_money_back->SetPosition(c.pos_left_panel_moneyback.x, c.pos_left_panel_moneyback.y + 88);
    PlaceAt(m_packs_button, c.pos_btn_pack);
    PlaceAt(m_trophies_button, c.pos_btn_trophies);
    PlaceAt(m_options_button, c.pos_btn_options);
    PlaceAt(m_help_button, c.pos_btn_help);
    PlaceAt(m_back_button, c.pos_btn_back);
}

void MAHJONG_GAME_MANAGER::ResetLeftPanelButtons() {
    // The back button is left out because it is never shown as selected: only the packs and
    // trophies buttons are passed to SelectLeftPanelButton here.
    for (KC_BUTTON* button : {m_packs_button, m_trophies_button, m_options_button, m_help_button}) {
        if (button != nullptr) button->SetNormal();
    }
}

// Selecting does not clear the previous selection, so callers run ResetLeftPanelButtons first. The
// glow needs no position of its own, as changing its parent moves it to the chosen button.
void MAHJONG_GAME_MANAGER::SelectLeftPanelButton(KC_BUTTON* button) {
    if (button == nullptr) return;
    button->m_state = BUTTON_SELECTED;
    button->ShowFrame(BUTTON_SELECTED);
    if (m_button_glow != nullptr) m_button_glow->m_placement->m_parent = button->m_placement;
}

// ----- Ranks ----------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::UpdateRank(bool open_and_flash) {
    for (std::size_t i = 0; i < m_packs.size(); ++i) {
        PACK_ENTRY* pack = m_packs[i];
        // A locked pack, a missing profile or a pack beyond the stored results shows 0 stars. The
        // size check also keeps the index below inside m_level_results.
        const bool played = m_profile != nullptr && !pack->IsLocked() && i < m_profile->m_level_results.size();
        pack->m_average_stars = played ? AverageStars(m_profile->m_level_results[i]) : 0;
    }

    const f32 xp = m_profile != nullptr ? m_profile->m_xp : 0.0f;
    pugi::xml_document players;
    ReadPlayersFile(m_players_file, players);  // never waits on a FIFO or a folder
    // The search starts from the first rank even when the experience is below its threshold, so a
    // player always has some rank if the file lists one.
    pugi::xml_node rank = FirstElement(players.child("ranks"));
    m_next_rank_xp = 0;
    // Ranks must be listed by rising xp, since the walk stops at the first threshold above the
    // player's. With thresholds 0, 100 and 250 and 120 experience, rank ends on 100 and
    // m_next_rank_xp becomes 250. Experience equal to a threshold counts as reached. At the top
    // rank m_next_rank_xp stays 0, which tells DrawLeftPanelTexts to print no counter.
    for (pugi::xml_node next = NextElement(rank); next; next = NextElement(rank)) {
        if (static_cast<f32>(IntegerXp(next)) > xp) {
            m_next_rank_xp = IntegerXp(next);
            break;
        }
        rank = next;
    }

    if (m_xp_bar != nullptr) {
        const f32 rank_xp = static_cast<f32>(std::strtod(rank.attribute("xp").value(), nullptr));
        // The top rank has no following element, so next_xp is 0 and the bar is drawn empty.
        const pugi::xml_node following = NextElement(rank);
        const f32 next_xp = following ? static_cast<f32>(IntegerXp(following)) : 0.0f;
        f32 share = 0;
        // Experience below the first rank, or two ranks at one threshold, give no bar beyond its ends.
        if (next_xp != 0 && next_xp > rank_xp) share = std::clamp((xp - rank_xp) / (next_xp - rank_xp), 0.0f, 1.0f);
        // The fill is cut to whole units of the sprite's width. At 120 experience between ranks
        // 100 and 250 the share is 20 / 150, so a bar 200 wide is filled to 26.
        const f32 fill = static_cast<f32>(static_cast<i32>(share * static_cast<f32>(m_xp_bar->m_width)));
        m_xp_bar->SetQuadSize(fill, static_cast<f32>(m_xp_bar->m_height));
        m_xp_bar->SetUnscaledUV();
    }

    // StepCountUp passes true on every step, so the flash timer starts again from 0 each time.
    // Without any rank element no pack is opened, but the flash still starts.
    if (open_and_flash) {
        if (rank) OpenPackByExperience();
        m_is_rank_flash = true;
        m_rank_flash_time = 0;
    }
    m_rank_title = m_rank_names[rank.attribute("title").value()];
}

// The first locked pack whose experience is reached and whose previous pack's last level has a
// star opens; at most one per call.
void MAHJONG_GAME_MANAGER::OpenPackByExperience() {
    if (m_profile == nullptr) return;
    // The first pack is never opened here: the test below needs a previous pack, and i - 1 would
    // be out of range for index 0.
    for (std::size_t i = 1; i < m_packs.size() && i < static_cast<std::size_t>(PACK_COUNT); ++i) {
        PACK_ENTRY* pack = m_packs[i];
        // A pack already being unlocked is passed over, so its animation is not restarted. These
        // tests continue rather than stop, so a pack that fails one does not keep a later pack
        // from opening.
        if (!pack->IsLocked() || pack->m_is_unlocking != 0) continue;
        if (static_cast<f32>(pack->m_xp) > m_profile->m_xp) continue;
        // Unplayed levels hold a negative result, so this rejects them along with levels finished
        // without a star.
        if (m_profile->m_level_results[i - 1][LEVELS_PER_PACK - 1] < 1) continue;
        pack->m_is_unlocking = 1;
        pack->m_is_flashing = 1;
        m_lock_time = 0;
        m_profile->m_pack_unlocked[i] = 1;
        m_profile->m_lastlevel = 1;
        // The stored pack and level numbers count from 1, while i counts from 0: opening index 2
        // stores pack 3, level 1.
        m_profile->m_lastpack = static_cast<i32>(i) + 1;
        // The highlights are moved to match the last level and pack just stored; either is left
        // alone if its target has not been created.
        if (m_level_highlight != nullptr && m_level_buttons[0] != nullptr) {
            const KC_POINT first = m_level_buttons[0]->GetPosition();
            m_level_highlight->SetPosition(first.x, first.y);
        }
        if (m_pack_highlight != nullptr && pack->m_picture != nullptr) {
            const KC_POINT picture = pack->m_picture->GetPosition();
            m_pack_highlight->SetPosition(picture.x, picture.y);
        }
        // The unlock is written to disk at once. When StepCountUp led here, the profile is saved
        // with the money and experience as counted so far.
        m_profile->Save(m_players_file);
        return;
    }
}

// ----- Update ---------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::StepCountUp() {
    // The caller must have checked m_profile, as UpdateCountUp does. The configured increment is
    // loaded only once, because the step may be reduced below and must keep that value on later
    // calls.
    if (!m_is_count_up_step_set) {
        m_count_up_step = static_cast<f32>(m_count_up_increment);
        m_is_count_up_step_set = true;
    }
    if (m_profile->m_money < m_count_up_money) {
        // The step is compared with the target total, not with what is left. With money 0, target
        // 50 and step 100, the step becomes 0.4 * 50 = 20, and money goes 20, 40, 60; EndCountUp
        // then sets it to exactly 50.
        if (m_count_up_step >= static_cast<f32>(m_count_up_money)) {
            m_count_up_step = 0.4f * static_cast<f32>(m_count_up_money - m_profile->m_money);
        }
        // A step below one would add nothing and the count-up would never end.
        // Counted in doubles and stopped at the maximum, so money near it cannot wrap.
        const double money = std::min(static_cast<double>(m_profile->m_money) + static_cast<double>(m_count_up_step),
                                      static_cast<double>(PROFILE_COUNT_MAX));
        // The cast drops the fraction: money 10 with a step of 0.4 gives 10.4, cut to 10, so the
        // second argument lifts it to 11.
        m_profile->m_money = std::max(static_cast<i32>(money), m_profile->m_money + 1);
        PlayEffect("money.ogg");
    }
    // Experience rises by one per step whatever the money does, so either count can finish first
    // and wait for the other.
    if (m_profile->m_xp < static_cast<f32>(m_count_up_xp)) m_profile->m_xp += 1.0f;
    // The rank is worked out again after every step, so a new title, bar length or pack opening
    // appears as soon as its threshold is crossed.
    UpdateRank(true);
    CheckTrophies(RANK_TROPHY_CHECK);
    m_count_up_step_timer = 0;
    if (m_profile->m_money >= m_count_up_money && m_profile->m_xp >= static_cast<f32>(m_count_up_xp)) EndCountUp();
}

// Sets the exact targets, which both removes any overshoot from the last step and completes a
// count that is cut short. The flag is cleared before the profile check, so counting stops even
// without a profile.
void MAHJONG_GAME_MANAGER::EndCountUp() {
    m_is_counting_up = false;
    if (m_profile == nullptr) return;
    m_profile->m_money = m_count_up_money;
    m_profile->m_xp = static_cast<f32>(m_count_up_xp);
    m_profile->m_count_up_totals = PLAYER_PROFILE::COUNT_UP_TOTALS{};
}

// Runs one phase per update: the opening delay, then the pause between steps, then a step. The
// update that fills a timer does not step yet. With a pause of 10 and a frame step of 4, the timer
// goes 4, 8, 12 and the fourth update steps, which sets it back to 0.
void MAHJONG_GAME_MANAGER::UpdateCountUp() {
    if (!m_is_counting_up || m_profile == nullptr) return;
    const f32 step = GetFrameStep();
    if (m_count_up_delay_timer < m_count_up_effect_delay) {
        m_count_up_delay_timer += step;
    } else if (m_count_up_step_timer < m_count_up_incr_delay) {
        m_count_up_step_timer += step;
    } else {
        StepCountUp();
    }
}

// Runs the slide; false when none runs.
bool MAHJONG_GAME_MANAGER::SlideLeftPanel() {
    if (m_slide.m_active == 0 || m_panel_back == nullptr) return false;
    m_slide.Update();
    // The slide value is the wanted x of the panel's back. The difference has to be taken before
    // the loop moves that sprite; adding it to every piece keeps their distances. A back at 100
    // with a slide value of 130 moves everything by 30.
    const f32 dx = m_slide.m_value - m_panel_back->GetPosition().x;
    for (KC_SPRITE* sprite : {m_panel_back, m_panel_buttons_back, m_xp_back, m_money_back, m_panel_up_layer, m_xp_bar}) {
        if (sprite != nullptr) sprite->m_placement->m_x += dx;
    }
    // The glow follows its parent button.
    for (KC_BUTTON* button : {m_packs_button, m_help_button, m_options_button, m_back_button, m_trophies_button}) {
        if (button != nullptr) button->m_placement->m_x += dx;
    }
    // Also true on the update in which the slide finishes, so UpdateLeftPanel looks at the final
    // position and the buttons one update later.
    return true;
}

// The content of the current screen slides off to the right; the screen applies the change.
void MAHJONG_GAME_MANAGER::SlideContentAway() {
    // Each slide starts from where the content stands now, so it does not jump. A screen whose
    // content was not created starts no content slide.
    switch (m_screen) {
    case SCREEN_PACKS:
        m_content_slide.Start(FirstPackButtonX(), 1675, g_fade_in_out_time);
        break;
    case SCREEN_LEVELS:
        if (m_level_buttons[0] != nullptr) m_content_slide.Start(m_level_buttons[0]->GetPosition().x, 1540, g_fade_in_out_time);
        m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
        break;
    case SCREEN_TROPHIES:
        if (m_trophy_shelf != nullptr) {
            m_content_slide.Start(m_trophy_shelf->GetPosition().x, static_cast<f32>(ScreenWidth() + 1200),
                                  g_fade_in_out_time);
        }
        break;
    default:
        break;
    }
}

void MAHJONG_GAME_MANAGER::OnLeftPanelPacks() {
    ResetLeftPanelButtons();
    SelectLeftPanelButton(m_packs_button);
    m_requested_screen = SCREEN_PACKS;
    // m_screen still names the screen being left, and that is what SlideContentAway chooses by;
    // only m_requested_screen has changed.
    SlideContentAway();
}

void MAHJONG_GAME_MANAGER::OnLeftPanelTrophies() {
    CreateTrophyShelf();
    // Already on this screen, so there is nothing to slide away or select.
    if (m_screen == SCREEN_TROPHIES) return;
    ResetLeftPanelButtons();
    SelectLeftPanelButton(m_trophies_button);
    m_requested_screen = SCREEN_TROPHIES;
    SlideContentAway();
}

// From the levels screen this goes back to the packs and the panel stays put. From the other two
// it leaves for the title, and the whole panel slides out as well.
void MAHJONG_GAME_MANAGER::OnLeftPanelBack() {
    if (m_screen == SCREEN_LEVELS) {
        m_requested_screen = SCREEN_PACKS;
    } else {
        m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
        const f32 x = m_panel_back->GetPosition().x;
        m_slide.Start(x, x + static_cast<f32>(GetMahjongConsts().hidden_panel_y), g_fade_in_out_time);
        m_requested_screen = SCREEN_TITLE;
        // UpdateLeftPanel returns early on the title screen, so a count-up still running would
        // stop halfway. Ending it now gives the player the full totals.
        if (m_is_counting_up) EndCountUp();
    }
    SlideContentAway();
}

i32 MAHJONG_GAME_MANAGER::UpdateLeftPanel() {
    // The screen before it may have changed this update (to the title, whose plate now owns m_slide).
    if (m_screen != SCREEN_PACKS && m_screen != SCREEN_LEVELS && m_screen != SCREEN_TROPHIES) return 0;
    // While a message box is shown the whole panel stands still: the flash, the count-up, the
    // slide and the buttons.
    if (m_message_box != nullptr && m_message_box->IsShown()) return 0;
    if (m_is_rank_flash) {
        m_rank_flash_time += GetFrameStep();
        if (m_rank_flash_time > m_flashrank_duration) {
            m_rank_flash_time = 0;
            m_is_rank_flash = false;
        }
    }
    UpdateCountUp();
    // While the panel slides, its buttons are not polled, so a second click cannot start another
    // change on top of the first.
    if (m_panel_back == nullptr || SlideLeftPanel()) return 0;
    // The panel counts as hidden once its x is below -2. This is the point where a requested
    // change to the title takes effect, after the slide has ended.
    if (m_panel_back->GetPosition().x + 2 < 0) {
        // A hidden panel with no change asked for would enter the same screen again every update.
        if (m_requested_screen != m_screen) ApplyScreenChange();
        return 0;
    }
    // Polling a button also updates it, so a handler that returns early leaves the buttons after
    // it without an update this time.
    const auto clicked = [](KC_BUTTON* button) {
        if (button == nullptr || button->Update() != KC_RESULT_CLICKED) return false;
        PlayEffect("button_click.ogg");
        return true;
    };
    if (clicked(m_packs_button)) {
        OnLeftPanelPacks();
        return 0;
    }
    // Opening help does not end the update, unlike the packs, trophies and options buttons; the
    // remaining buttons are still polled.
    if (clicked(m_help_button)) OpenHelp();
    if (clicked(m_trophies_button)) {
        OnLeftPanelTrophies();
        return 0;
    }
    if (clicked(m_options_button)) {
        OpenOptions();
        return 0;
    }
    if (clicked(m_back_button)) OnLeftPanelBack();
    return 0;
}

// ----- Draw -----------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DrawLeftPanelTexts() {
    KC_FONT* font = m_font;
    if (font == nullptr || m_profile == nullptr) return;
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    SetAlignment(font, ALIGN_CENTER);
    // Money takes the title colour while it is being counted up.
    ColourFont(font, m_is_counting_up ? c.title : c.color_LeftPanel_Money);
    const KC_POINT money = m_money_back->GetPosition();
    font->Print(static_cast<i32>(money.x + c.pos_text_money.x), static_cast<i32>(money.y + c.pos_text_money.y - 3),
                "%i", m_profile->m_money);

    const KC_ALIGNMENT saved = font->m_alignment;
    SetAlignment(font, c.rank_bar_hot_spot);
    ColourFont(font, c.color_LeftPanel_CurentRanck);
    const KC_POINT xp_back = m_xp_back->GetPosition();
    font->PrintAtW({xp_back.x + c.pos_rank.x, xp_back.y + c.pos_rank.y}, L"%s", m_rank_title);
    font->m_alignment = saved;

    // The duration check guards the division below.
    if (m_is_rank_flash && m_flashrank_duration > 0) {
        // t runs from 0 to 1, as UpdateLeftPanel ends the flash once the time passes the duration.
        // The title grows from nothing while it fades: at t = 0.25 the alpha is 0.75 * 255, cut to
        // 191, and the scale is a quarter of m_flashrank_scale.
        const f32 t = m_rank_flash_time / m_flashrank_duration;
        SetAlignment(font, c.rank_bar_hot_spot);
        KC_COLOR colour = c.title;
        colour.m_a = static_cast<u8>(std::clamp(1.0f - t, 0.0f, 1.0f) * 255.0f);
        ColourFont(font, colour);
        KC_PLACEMENT& page = *font->m_page->m_placement;
        page.m_scale_x = page.m_scale_y = page.m_scale_z = t * m_flashrank_scale;
        font->PrintAtW(c.pos_flash_rank_scale, L"%s", m_rank_title);
        // The scale sits on the font's page, not on this one text, so it must go back to 1 or the
        // texts printed after it would be scaled too.
        page.m_scale_x = page.m_scale_y = page.m_scale_z = 1.0f;
    }

    // Zero means there is no higher rank, so there is no goal to show.
    if (m_next_rank_xp != 0) {
        SetAlignment(font, ALIGN_CENTER);
        ColourFont(font, c.color_LeftPanel_CurentRanck);
        const KC_POINT bar = m_xp_bar->GetPosition();
        font->Print(static_cast<i32>(bar.x + c.pos_text_score.x), static_cast<i32>(bar.y + c.pos_text_score.y - 6),
                    "%i/%i", static_cast<i32>(m_profile->m_xp), m_next_rank_xp);
    }

    ColourFont(font, c.color_LeftPanel_Btns);
    SetAlignment(font, ALIGN_CENTER);
    const struct {
        KC_BUTTON* button;
        const std::wstring* text;
        KC_POINT offset;
    } captions[] = {
        {m_packs_button, &m_txt_menu_btn_packs, c.pos_btn_pack_text},
        {m_help_button, &m_txt_menu_btn_help, c.pos_btn_help_text},
        {m_options_button, &m_txt_options_txt_header, c.pos_btn_options_text},
        {m_trophies_button, &m_txt_menu_btn_achievements, c.pos_btn_trophies_text},
    };
    // Captions are placed relative to their buttons, so they travel with them during a slide.
    for (const auto& caption : captions) {
        const KC_POINT at = caption.button->GetPosition();
        font->PrintAtW({at.x + caption.offset.x, at.y + caption.offset.y}, L"%s", *caption.text);
    }
}

void MAHJONG_GAME_MANAGER::DrawLeftPanel() {
    // The back sprite stands in for the whole panel: CreateLeftPanel makes all the pieces
    // together, and the code below uses the buttons, m_money_back, m_xp_back and m_xp_bar without
    // checking them.
    if (m_panel_back == nullptr) return;
    DrawSprite(m_panel_back);
    DrawSprite(m_panel_buttons_back);
    // Order decides what covers what: the glow lies under the buttons, the upper layer goes over
    // them, and the texts come last so that nothing hides them.
    if (m_button_glow != nullptr) m_button_glow->Draw();
    for (KC_BUTTON* button : {m_packs_button, m_trophies_button, m_options_button, m_help_button, m_back_button}) {
        button->m_sprite->Draw();
    }
    DrawSprite(m_panel_up_layer);
    DrawSprite(m_xp_back);
    DrawSprite(m_xp_bar);
    DrawSprite(m_money_back);
    DrawLeftPanelTexts();
}
