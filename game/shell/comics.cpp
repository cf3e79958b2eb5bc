// The two picture stories: the intro comic (three panels fading in, then a second page) before the
// first game, and the final comic after the last level. Each is recorded as seen at once.
#include "shell/game_manager.h"

#include "core/consts.h"
#include "core/player_profile.h"
#include "shell/menu_helpers.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>

using KOV::f32;
using KOV::i32;
using KOV::u32;
using menus::ScreenHeight;
using menus::ScreenWidth;

namespace {

constexpr u32 kInvisibleWhite = 0x00FFFFFF;

u32 Alpha(const KOV::KC_SPRITE* sprite) {
    return sprite != nullptr ? sprite->m_vertices[0].color >> 24 : 0;
}

bool IsDefaultTexture(const KOV::KC_TEXTURE* texture) {
    return KOV::g_render != nullptr && texture == KOV::g_render->GetDefaultTexture();
}

// A page on its own placement, pivoted at (pivot_x, pivot_y) and standing at (x, y).
KOV::KC_SPRITE* NewPage(const char* picture, f32 pivot_x, f32 pivot_y, f32 x, f32 y) {
    auto* page = new KOV::KC_SPRITE(KOV::GetTextureByName(picture));
    page->m_placement->m_pivot_x = pivot_x;
    page->m_placement->m_pivot_y = pivot_y;
    page->SetPosition(x, y, 0);
    return page;
}

f32 Width(const KOV::KC_SPRITE* sprite) {
    return static_cast<f32>(sprite->m_width);
}
f32 Height(const KOV::KC_SPRITE* sprite) {
    return static_cast<f32>(sprite->m_height);
}

void DestroySprite(KOV::KC_SPRITE*& sprite) {
    if (sprite != nullptr) sprite->Destroy();
    sprite = nullptr;
}

void DrawLocal(KOV::KC_SPRITE* sprite) {
    if (sprite != nullptr) sprite->DrawLocal();
}

void SaveProfile(PLAYER_PROFILE* profile, const std::string& path) {
    if (profile != nullptr) profile->Save(path);
}

}  // namespace

void MAHJONG_GAME_MANAGER::MakeComicNextButton() {
    if (m_comic_next_button != nullptr) return;
    m_comic_next_button =
        new KOV::KC_BUTTON(KOV::GetTextureByName("nextbtn.png"), nullptr, KOV::HIT_CIRCLE, 0, 0);
}

void MAHJONG_GAME_MANAGER::StartIntroComic() {
    MakeComicNextButton();
    m_comic_next_button->SetPosition(static_cast<f32>(ScreenWidth() - 50),
                                     static_cast<f32>(ScreenHeight() - 60));
    m_comic_next_button->m_sprite->SetColor(kInvisibleWhite);  // faded in by the comic

    const f32 w = static_cast<f32>(ScreenWidth());
    const f32 h = static_cast<f32>(ScreenHeight());
    FreeIntroPages();  // an intro started again before it ended
    m_comic_page1 = NewPage("Comic1.png", 0, 0, 1, 1);
    m_comic_page2 = NewPage("Comic2.png", 0, 0, w, 1);
    m_comic_page2->m_placement->m_pivot_x = Width(m_comic_page2);
    m_comic_page3 = NewPage("Comic3.png", 0, 0, w + 1, h - 1);
    m_comic_page3->m_placement->m_pivot_x = Width(m_comic_page3);
    m_comic_page3->m_placement->m_pivot_y = Height(m_comic_page3);
    for (KOV::KC_SPRITE* page : {m_comic_page1, m_comic_page2, m_comic_page3})
        page->SetColor(kInvisibleWhite);

    m_comic_second_page = KOV::GetTextureByName("Comic1-2.jpg");
    m_requested_screen = SCREEN_INTRO_COMIC;
    m_comic_phase = GetMahjongConsts().comics_start != 0 ? 1 : 3;
    menus::SetAlignment(m_font, KOV::ALIGN_CENTER);
}

// One element at a time: the first panel, or the button, that is still invisible.
void MAHJONG_GAME_MANAGER::FadeInNextComicPanel() {
    KOV::KC_SPRITE* const order[] = {
        m_comic_page1, m_comic_page2, m_comic_page3,
        m_comic_next_button != nullptr ? m_comic_next_button->m_sprite : nullptr};
    for (KOV::KC_SPRITE* sprite : order) {
        if (sprite != nullptr && Alpha(sprite) == 0) {
            m_fade.Start(sprite, true, GetMahjongConsts().comics_fadein_speed);
            return;
        }
    }
}

// Behind the black mask the panels give their pictures back and the first page takes the second.
void MAHJONG_GAME_MANAGER::ShowComicSecondPage() {
    ReleaseComicPanels();
    m_comic_page1->SetTexture(m_comic_second_page);
    m_comic_page1->m_placement->m_pivot_x = Width(m_comic_page1) * 0.5f;
    m_comic_page1->m_placement->m_pivot_y = Height(m_comic_page1) * 0.5f;
    m_comic_page1->SetPosition(static_cast<f32>(ScreenWidth() / 2), static_cast<f32>(ScreenHeight() / 2), 0);
    m_fade.Start(m_fade_mask, false, g_fade_in_out_time);
}

// The panels' textures go back once, whether or not the second page was shown.
void MAHJONG_GAME_MANAGER::ReleaseComicPanels() {
    for (KOV::KC_SPRITE* page : {m_comic_page1, m_comic_page2, m_comic_page3}) {
        if (page == nullptr || page->m_texture == m_comic_second_page) continue;
        KOV::ReleaseTexture(page->m_texture);
        page->m_texture = nullptr;
    }
}

void MAHJONG_GAME_MANAGER::FreeIntroPages() {
    ReleaseComicPanels();
    if (m_comic_second_page != nullptr && !IsDefaultTexture(m_comic_second_page)) {
        KOV::ReleaseTexture(m_comic_second_page);
    }
    m_comic_second_page = nullptr;
    DestroySprite(m_comic_page1);
    DestroySprite(m_comic_page2);
    DestroySprite(m_comic_page3);
}

void MAHJONG_GAME_MANAGER::EndIntroComic() {
    FreeIntroPages();
    m_requested_screen = SCREEN_PACKS;
    m_fade.Start(m_fade_mask, false, GetMahjongConsts().comics_fadein_speed);
    if (m_profile != nullptr) m_profile->m_seen_start_comics = 1;
    SaveProfile(m_profile, m_players_file);
    ApplyScreenChange();
    UpdateRank(true);
}

void MAHJONG_GAME_MANAGER::UpdateComicNextButton() {
    if (m_comic_next_button == nullptr || m_comic_next_button->Update() != KOV::KC_RESULT_CLICKED) return;
    if (Alpha(m_comic_next_button->m_sprite) != 255) return;  // not yet fully shown
    menus::PlayEffect("button_click.ogg");
    if (m_comic_phase == 2) m_comic_phase = 3;
    m_fade.Start(m_fade_mask, true, GetMahjongConsts().comics_fadein_speed);
}

void MAHJONG_GAME_MANAGER::UpdateIntroComic() {
    if (m_fade.m_active != 0) return;
    if (m_comic_phase == 1) {
        if (Alpha(m_fade_mask) == 0) {
            FadeInNextComicPanel();
        } else if (Alpha(m_fade_mask) == 255) {
            m_comic_phase = 2;
        }
    }
    if (m_comic_phase == 2 && Alpha(m_fade_mask) == 255) {
        if (m_comic_second_page == nullptr || IsDefaultTexture(m_comic_second_page)) {
            m_comic_phase = 3;
        } else {
            ShowComicSecondPage();
            return;
        }
    }
    if (m_comic_phase == 3) {
        EndIntroComic();
        return;
    }
    UpdateComicNextButton();
}

// The caption is a format whose one argument is the player's name.
void MAHJONG_GAME_MANAGER::DrawComicCaption(i32 x, i32 y, const std::wstring& format) {
    if (m_font == nullptr) return;
    menus::ColourFont(m_font, GetMahjongConsts().default_color);
    const std::wstring name = m_profile != nullptr ? m_profile->m_name : std::wstring();
    m_font->PrintW(x, y, format.c_str(), name);
}

void MAHJONG_GAME_MANAGER::DrawIntroComic() {
    if (m_comic_phase == 1) {
        DrawLocal(m_comic_page1);
        DrawLocal(m_comic_page2);
        menus::SetAlignment(m_font, KOV::ALIGN_TOP);
        DrawComicCaption(742, 20, m_txt_comics_txt_part01_page01_text01);
        menus::SetAlignment(m_font, KOV::ALIGN_CENTER);
        DrawLocal(m_comic_page3);  // over the caption
    } else {
        DrawLocal(m_comic_page1);
    }
    if (m_comic_next_button != nullptr) m_comic_next_button->m_sprite->Draw();
    DrawLocal(m_fade_mask);
}

void MAHJONG_GAME_MANAGER::StartFinalComic() {
    FreeFinalComicPicture();  // a picture left from an earlier run of the final comic
    m_comic_page1 = new KOV::KC_SPRITE(KOV::GetTextureByName("Comic_finish.jpg"));
    m_comic_page1->SetPosition(static_cast<f32>(ScreenWidth() / 2), static_cast<f32>(ScreenHeight() / 2), 0);
    // Shown where the intro comic shows it, and never left invisible by an intro that ended at once.
    MakeComicNextButton();
    m_comic_next_button->SetPosition(static_cast<f32>(ScreenWidth() - 50),
                                     static_cast<f32>(ScreenHeight() - 60));
    m_comic_next_button->m_sprite->SetColor(0xFFFFFFFF);
    m_requested_screen = SCREEN_FINAL_COMIC;
    LoadEndComicParticles();
}

void MAHJONG_GAME_MANAGER::FreeFinalComicPicture() {
    if (m_comic_page1 == nullptr) return;
    KOV::ReleaseTexture(m_comic_page1->m_texture);
    DestroySprite(m_comic_page1);
}

void MAHJONG_GAME_MANAGER::UpdateFinalComic() {
    UpdateEndComicParticles();
    if (m_requested_screen != SCREEN_PACKS) {
        if (m_comic_next_button == nullptr || m_comic_next_button->Update() != KOV::KC_RESULT_CLICKED) return;
        menus::PlayEffect("button_click.ogg");
        m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
        m_requested_screen = SCREEN_PACKS;
        if (m_profile != nullptr) m_profile->m_seen_end_comics = 1;
        SaveProfile(m_profile, m_players_file);
        return;
    }
    if (m_fade.m_active != 0) return;
    m_fade.Start(m_fade_mask, false, g_fade_in_out_time);
    ApplyScreenChange();
    FreeFinalComicPicture();  // no longer drawn: the packs screen is current
}

void MAHJONG_GAME_MANAGER::DrawFinalComic() {
    DrawLocal(m_comic_page1);
    DrawEndComicParticles();
    if (m_comic_next_button != nullptr) m_comic_next_button->m_sprite->Draw();
    DrawComicCaption(512, 650, m_txt_comics_final_text01);
    DrawLocal(m_fade_mask);
}
