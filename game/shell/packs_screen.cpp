// The packs screen: six packs in two columns of three, locked ones with their required rank, the
// opening of a pack by its lock animation and button flash, and the way to the levels screen.
#include "shell/game_manager.h"

#include "core/consts.h"
#include "core/player_profile.h"
#include "core/players_file.h"
#include "shell/menu_helpers.h"
#include "shell/message_box.h"
#include "shell/pack_entry.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace KOV;
using namespace menus;

namespace {

// The first button's x once the packs have left. CreatePacks puts that button at 1675 - 22 = 1653,
// so a new screen is not mistaken for one that has slid out.
constexpr f32 kPacksSlideOutX = 1675;

// The x of pack `index`'s slot: two columns, right of the visible screen.
f32 PackSlotX(i32 index) { return index % 2 == 0 ? 1675.0f : 2037.0f; }

i32 DecimalAttribute(const pugi::xml_node& node, const char* name) {
    return static_cast<i32>(std::strtol(node.attribute(name).value(), nullptr, 10));
}

// The experience of the rank titled `title` in the players file's ranks; 0 when there is none.
i32 RankXp(const pugi::xml_node& ranks, const char* title) {
    for (const pugi::xml_node& rank : ranks.children()) {
        if (std::string(rank.attribute("title").value()) == title) return DecimalAttribute(rank, "xp");
    }
    return 0;
}

}  // namespace

PACK_ENTRY::~PACK_ENTRY() {
    if (m_button != nullptr) m_button->Destroy();
    if (m_picture != nullptr) m_picture->Destroy();
}

// The lock is the button's state and has no flag of its own, so SetNormal opens a pack and
// SetDisabled locks it.
bool PACK_ENTRY::IsLocked() const { return m_button != nullptr && m_button->m_state == BUTTON_DISABLED; }

// Stands for the place of the whole block: slides are measured by it and MovePacks derives the
// other places from it.
f32 MAHJONG_GAME_MANAGER::FirstPackButtonX() const {
    return m_packs.empty() ? 0.0f : m_packs.front()->m_button->GetPosition().x;
}

bool MAHJONG_GAME_MANAGER::IsRankRequiredBefore(std::size_t index) const {
    // Looks at the packs before `index` and not at that one, so pack 0 gives false.
    // ExplainLockedPack and DrawPackLabel both ask here, which keeps message and plate in step.
    for (std::size_t i = 0; i < index && i < m_packs.size(); ++i) {
        if (m_packs[i]->m_rank_name == m_rank_title) return true;
    }
    return false;
}

// ----- Building -------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::CreatePacks() {
    // May run again: sprites that exist are kept, while the packs are deleted and rebuilt below.
    // The vector holds plain pointers, so clearing it alone would leak them.
    if (m_screen_back == nullptr) {
        m_screen_back = NewSprite("screen_back.jpg");
        m_screen_back->SetPosition(static_cast<f32>(ScreenWidth() / 2), static_cast<f32>(ScreenHeight() / 2));
    }
    if (m_lock == nullptr) m_lock = NewSprite("Lock.png");
    if (m_lock_flash == nullptr) m_lock_flash = NewSprite("Lock_flash.png");
    if (m_pack_flash == nullptr) m_pack_flash = NewSprite("pcbtn_flash.png");

    pugi::xml_document players;
    ReadPlayersFile(m_players_file, players);  // never waits on a FIFO or a folder
    const pugi::xml_node packs = players.child("packs");
    const pugi::xml_node ranks = players.child("ranks");

    for (PACK_ENTRY* pack : m_packs) delete pack;
    m_packs.clear();
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    for (i32 i = 0; i < PACK_COUNT; ++i) {
        const f32 x = PackSlotX(i);
        // Two packs to a row: 0 and 1 at 204, 2 and 3 at 429, 4 and 5 at 654.
        const f32 y = static_cast<f32>(204 + 225 * (i / 2));
        auto* pack = new PACK_ENTRY();
        pack->m_button = new KC_BUTTON(GetTextureByName("Pack_button.png"), nullptr, HIT_RECT, 0, 0);
        // The button stands 22 left of its slot; MovePacks adds the same 22 back to find the
        // picture, so the two numbers must change together.
        pack->m_button->SetPosition(x - 22, y - 8);
        pack->m_picture = NewSprite((std::to_string(i + 1) + "_back.png").c_str());
        pack->m_picture->SetPosition(x + c.offset_pack_btn_packs.x, y + c.offset_pack_btn_packs.y);
        const pugi::xml_node entry = packs.find_child_by_attribute("id", std::to_string(i + 1).c_str());
        pack->m_name = m_pack_names[entry.attribute("name").value()];
        pack->m_rank_name = m_rank_names[entry.attribute("rank").value()];
        pack->m_price = DecimalAttribute(entry, "price");
        pack->m_xp = RankXp(ranks, entry.attribute("rank").value());
        // The first pack is open whatever the profile says, and without a profile it is the only
        // open one.
        const bool open = i == 0 || (m_profile != nullptr && m_profile->m_pack_unlocked[static_cast<std::size_t>(i)] == 1);
        if (!open) pack->m_button->SetDisabled();
        m_packs.push_back(pack);
    }

    if (m_rank_plate == nullptr) {
        m_rank_plate = NewSprite("Exp_back.png");
        CutToFrame(m_rank_plate, 2, 0);
        // Taken after the cut, so that the pivot is the centre of the frame and not of the whole
        // picture.
        m_rank_plate->m_placement->m_pivot_x = QuadWidth(m_rank_plate) / 2;
        m_rank_plate->m_placement->m_pivot_y = QuadHeight(m_rank_plate) / 2;
    }

    CreateLevelButtons();
    LoadLevelBackgrounds();
    m_star->SetFrame(2, 1, 1);
    if (m_packs_button != nullptr) {
        m_packs_button->m_state = BUTTON_SELECTED;
        m_packs_button->ShowFrame(BUTTON_SELECTED);
    }

    if (m_pack_highlight == nullptr) m_pack_highlight = NewSprite("Pack_button_glow.png");
    if (m_level_highlight == nullptr) m_level_highlight = NewSprite("Levels_button_glow.png");
    if (m_profile != nullptr) {
        // A damaged file may name a level or pack beyond the campaign; the highlight stays inside it.
        m_profile->m_lastlevel = std::clamp(m_profile->m_lastlevel, 1, LEVELS_PER_PACK);
        m_profile->m_lastpack = std::clamp(m_profile->m_lastpack, 1, PACK_COUNT);
        // Both numbers count from 1, hence the - 1; without the clamps above a stored 0 would read
        // before the array.
        const KC_POINT level = m_level_buttons[m_profile->m_lastlevel - 1]->GetPosition();
        m_level_highlight->SetPosition(level.x, level.y);
        const KC_POINT picture = m_packs[static_cast<std::size_t>(m_profile->m_lastpack - 1)]->m_picture->GetPosition();
        m_pack_highlight->SetPosition(picture.x, picture.y);
    }

    UpdateRank(false);
}

// ----- Update ---------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::MovePacks(f32 dx) {
    // The highlight has no slot and is just shifted; the columns are worked out anew from the
    // first button.
    if (m_pack_highlight != nullptr) m_pack_highlight->m_placement->m_x += dx;
    // Buttons and pictures keep their places in the columns exactly over many small moves.
    const f32 first = FirstPackButtonX() + dx;
    const f32 picture_dx = 22 + GetMahjongConsts().offset_pack_btn_packs.x;
    for (std::size_t i = 0; i < m_packs.size(); ++i) {
        // PackSlotX serves for its differences: 0 in the left column and 362 in the right, so with
        // the first button at 100 the second is at 462.
        const f32 x = first + PackSlotX(static_cast<i32>(i)) - PackSlotX(0);
        m_packs[i]->m_button->m_placement->m_x = x;
        m_packs[i]->m_picture->m_placement->m_x = x + picture_dx;
    }
}

void MAHJONG_GAME_MANAGER::UpdatePackAnimations(PACK_ENTRY& pack) {
    // StepScaleFlash runs only while the flag is set; when it reports the end, SetNormal enables
    // the button, which is also what unlocks the pack. The flash sprites and timers are shared, so
    // packs animating at once would advance the same time.
    if (pack.m_is_flashing != 0 && StepScaleFlash(m_pack_flash, m_pack_flash_time, m_flash_pack_btn)) {
        pack.m_button->SetNormal();
        pack.m_is_flashing = 0;
    }
    if (pack.m_is_unlocking != 0) {
        PlayEffect("pack_lock_broken.ogg");
        if (StepScaleFlash(m_lock_flash, m_lock_time, m_flash_pack_lock)) {
            pack.m_is_unlocking = 0;
            pack.m_button->SetNormal();
        }
    }
}

void MAHJONG_GAME_MANAGER::ExplainLockedPack(std::size_t index) {
    if (m_message_box == nullptr) return;
    const f32 x = static_cast<f32>(ScreenWidth() / 2);
    const f32 y = static_cast<f32>(ScreenHeight() / 2);
    // The message that names this pack's rank is kept for when an earlier pack requires
    // m_rank_title; otherwise the plain one is shown.
    if (!IsRankRequiredBefore(index)) {
        m_message_box->ShowMessage(m_txt_packs_dlg_lock_not_completed, x, y);
        return;
    }
    wchar_t text[256];
    FormatWide(text, std::size(text), m_txt_packs_dlg_lock_premium.c_str(), m_packs[index]->m_rank_name);
    m_message_box->ShowMessage(text, x, y);
}

void MAHJONG_GAME_MANAGER::OpenPack(std::size_t index) {
    PlayEffect("button_pack_click.ogg");
    if (m_packs_button != nullptr) m_packs_button->SetNormal();
    m_pack = static_cast<i32>(index) + 1;
    // Opening only starts the way out: UpdatePacks runs the slide and changes the screen when the
    // first button arrives at kPacksSlideOutX, so the target must be that value.
    m_content_slide.Start(FirstPackButtonX(), kPacksSlideOutX, g_fade_in_out_time);
    m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
    LoadLevelBackgrounds();
    m_requested_screen = SCREEN_LEVELS;
}

void MAHJONG_GAME_MANAGER::UpdatePacks() {
    UpdateTitleParticles();
    if (m_packs.empty()) return;
    // The steps below exclude one another: a running slide takes no input, then comes the screen
    // change, then an open message box, and only after these the packs.
    if (m_content_slide.m_active != 0) {
        m_content_slide.Update();
        MovePacks(m_content_slide.m_value - FirstPackButtonX());
        return;
    }
    // Tween and moves are exact for these whole numbers; the margin only absorbs rounding.
    if (std::fabs(FirstPackButtonX() - kPacksSlideOutX) < 0.5f) {
        ApplyScreenChange();
        return;
    }
    if (m_message_box != nullptr && m_message_box->IsShown()) {
        if (m_message_box->Update() == 1) m_message_box->Hide();
        return;
    }
    m_highlight_fade.Update();
    // A finished fade is followed by the opposite one, which makes the highlight pulse.
    if (m_highlight_fade.m_active == 0) {
        m_highlight_fade.Start(m_pack_highlight, m_highlight_fade.m_fade_in == 0, GetMahjongConsts().pack_level_highlight);
    }
    for (std::size_t i = 0; i < m_packs.size(); ++i) {
        PACK_ENTRY& pack = *m_packs[i];
        UpdatePackAnimations(pack);
        // A locked pack's button gets no Update; its click is found by hand. A pack whose lock is
        // opening or whose button flashes goes on to the Update below.
        if (pack.IsLocked() && pack.m_is_unlocking == 0 && pack.m_is_flashing == 0) {
            const KC_SPRITE* sprite = pack.m_button->m_sprite;
            const KC_POINT at = pack.m_button->GetPosition();
            const f32 w = QuadWidth(sprite);
            const f32 h = QuadHeight(sprite);
            if (g_input != nullptr && g_input->m_keys[KEY_LBUTTON] == KEY_STATE_RELEASED &&
                IsMouseInRect(at.x - w / 2, at.y - h / 2, w, h)) {
                ExplainLockedPack(i);
                return;
            }
            continue;
        }
        if (pack.m_button->Update() == KC_RESULT_CLICKED) {
            OpenPack(i);
            return;
        }
    }
}

// ----- Draw -----------------------------------------------------------------------------------------

void MAHJONG_GAME_MANAGER::DrawPackStars(const PACK_ENTRY& pack) {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    const KC_SPRITE* button = pack.m_button->m_sprite;
    const KC_POINT at = pack.m_button->GetPosition();
    // Top right corner of the button plus an offset, since its position is the centre. The casts
    // cut to whole pixels, here and at each step down.
    const f32 x = static_cast<f32>(static_cast<i32>(at.x + QuadWidth(button) / 2 + c.pos_stars_on_packs_screen.x));
    f32 y = static_cast<f32>(static_cast<i32>(at.y - QuadHeight(button) / 2 + c.pos_stars_on_packs_screen.y));
    for (i32 star = 1; star <= 3; ++star) {
        // m_star is shared, so its frame is set before each star: an average of 2 gives frames 0,
        // 0 and 1.
        m_star->SetFrame(2, 1, pack.m_average_stars >= star ? 0 : 1);
        m_star->DrawAt(x, y, 0, 1);
        y = static_cast<f32>(static_cast<i32>(y + c.step_stars_on_pack_screen));
    }
}

void MAHJONG_GAME_MANAGER::DrawPackLabel(std::size_t index) {
    const MAHJONG_CONSTS& c = GetMahjongConsts();
    const PACK_ENTRY& pack = *m_packs[index];
    const KC_POINT at = pack.m_button->GetPosition();
    ColourFont(m_font, c.color_black_txt);
    if (pack.IsLocked()) {
        const KC_POINT lock{at.x + c.pos_pack_lock.x, at.y + c.pos_pack_lock.y};
        m_lock->SetPosition(lock.x, lock.y);
        if (pack.m_is_unlocking != 0) {
            m_lock_flash->SetPosition(lock.x, lock.y);
            m_lock_flash->Draw();
            // The lock takes the flash's colour so that both fade together; as one sprite serves
            // all packs, the other branch must set it back to white.
            m_lock->SetColor(m_lock_flash->m_vertices[0].color);
        } else {
            m_lock->SetColor(0xFFFFFFFFu);
        }
        m_lock->Draw();
        m_rank_plate->SetFrame(2, 1, IsRankRequiredBefore(index) ? 0 : 1);
        m_rank_plate->SetPosition(at.x + c.rank_pack_lock_back.x, at.y + c.rank_pack_lock_back.y);
        m_rank_plate->Draw();
        if (m_font != nullptr) {
            SetAlignment(m_font, c.rank_pack_lock_hot_spot);
            ColourFont(m_font, c.color_black_txt);
            m_font->PrintAtW({at.x + c.rank_pack_lock_pos.x, at.y + c.rank_pack_lock_pos.y}, L"%s", pack.m_rank_name);
        }
    } else if (m_font != nullptr) {
        SetAlignment(m_font, c.pack_name_hot_spot);
        ColourFont(m_font, c.color_Packs_UnlockedPacks);
        m_font->PrintAtW({at.x + c.pack_name_pos.x, at.y + c.pack_name_pos.y}, L"%s", pack.m_name);
    }
    // The font is shared, so what is drawn next finds the default colour.
    ColourFont(m_font, c.default_color);
}

void MAHJONG_GAME_MANAGER::DrawPack(std::size_t index) {
    const PACK_ENTRY& pack = *m_packs[index];
    const KC_POINT at = pack.m_button->GetPosition();
    const bool open = !pack.IsLocked();
    // The flash must lie directly under the button, while the picture goes above or below both, so
    // the two drawing orders share this step.
    auto flash = [&] {
        if (pack.m_is_flashing == 0) return;
        m_pack_flash->SetPosition(at.x, at.y);
        m_pack_flash->Draw();
    };
    if (GetMahjongConsts().is_backimgpack == 0) {
        flash();
        pack.m_button->m_sprite->Draw();
        if (open) pack.m_picture->Draw();
    } else {
        if (open) pack.m_picture->Draw();
        flash();
        pack.m_button->m_sprite->Draw();
    }
    DrawPackStars(pack);
    DrawPackLabel(index);
}

void MAHJONG_GAME_MANAGER::DrawPacks() {
    if (m_star != nullptr) {
        // The pivot is the middle of the star's right edge and must be set before DrawPackStars
        // draws with it.
        m_star->m_placement->m_pivot_x = QuadWidth(m_star);
        m_star->m_placement->m_pivot_y = QuadHeight(m_star) / 2;
    }
    // Drawn first to glow from behind the packs; the fade mask at the end covers them all while
    // OpenPack's fade runs.
    DrawSprite(m_pack_highlight);
    if (m_star != nullptr) {
        for (std::size_t i = 0; i < m_packs.size(); ++i) DrawPack(i);
    }
    DrawSprite(m_fade_mask);
}
