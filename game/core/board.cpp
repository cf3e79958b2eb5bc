/*
 * Turns parsed level data into the chips, suit flags and tasks a board plays with, and turns the
 * chips back into a level document. Both readers parse into a local level first and reach
 * ApplyLevel only on success, so a refused level leaves the chips already on the board alone. The
 * board owns its chips through raw pointers in m_chips, while the other members that point at
 * chips only borrow them and are cleared before the chips are deleted.
 */
#include "core/board.h"

#include "core/hud.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

MAHJONG_BOARD::MAHJONG_BOARD() = default;

MAHJONG_BOARD::~MAHJONG_BOARD() {
    DestroyEditor();
    DestroyChips();
    DestroyPictures();
}

bool MAHJONG_BOARD::UpdateChipFree(CHIP* chip, const std::vector<CHIP*>& chips) {
    return UpdateChipFreeAmong(chip, chips);
}

void MAHJONG_BOARD::UpdateFreeChips() { UpdateFreeChipsAmong(m_chips); }

// A null list means the board's own m_chips; a given list is sorted in its place.
void MAHJONG_BOARD::SortChips(i32 order, bool by_distance, std::vector<CHIP*>* chips) {
    SortChipList(chips ? *chips : m_chips, order, by_distance, m_screen_width, m_screen_height);
}

// Drops the borrowed pointers without deleting anything, so it must run while m_chips still holds
// the chips for DestroyChips to free.
void MAHJONG_BOARD::ClearChipReferences() {
    m_hovered = nullptr;
    m_selected = nullptr;
    m_hint_a = nullptr;
    m_hint_b = nullptr;
    m_special_chips.clear();
    m_deal_order.clear();
    ClearBots();
}

void MAHJONG_BOARD::DestroyChips() {
    ClearChipReferences();
    for (CHIP* chip : m_chips) delete chip;
    m_chips.clear();
}

// Gives a pointer into the board, so callers can write the flag through it; an unknown suit gives
// null. ApplyLevel dereferences the result unchecked, so each value below SUIT_COUNT needs a case
// here.
u8* MAHJONG_BOARD::SuitFlag(i32 suit) {
    switch (suit) {
        case SUIT_DIGITS: return &m_suit_digits;
        case SUIT_DOTS: return &m_suit_dots;
        case SUIT_BAMBOO: return &m_suit_bamboo;
        case SUIT_DRAGONS: return &m_suit_dragons;
        case SUIT_WINDS: return &m_suit_winds;
        case SUIT_SEASONS: return &m_suit_seasons;
        case SUIT_FLOWERS: return &m_suit_flowers;
        default: return nullptr;
    }
}

bool MAHJONG_BOARD::AnySuitEnabled() const {
    return m_suit_digits || m_suit_dots || m_suit_bamboo || m_suit_dragons || m_suit_winds || m_suit_seasons ||
           m_suit_flowers;
}

void MAHJONG_BOARD::ApplyLevel(const LEVEL_FILE& level, const std::string& file_name) {
    m_pack = PackFromFileName(file_name);
    DestroyChips();
    // Positions are whole multiples of half a tile, so neighbours lie exactly one width apart.
    const f32 half_w = static_cast<f32>(g_tile_width / 2);
    const f32 half_h = static_cast<f32>(g_tile_height / 2);
    m_chips.reserve(level.tiles.size());
    for (const LEVEL_TILE& t : level.tiles) {
        // With a tile width of 64 and an origin of 100, posx 3 lands at 100 + 3 * 32 = 196.
        CHIP* chip = new CHIP(m_face_atlas, m_origin_x + t.posx * half_w, m_origin_y + t.posy * half_h, t.layer,
                              t.bonus, t.special);
        chip->m_face = t.type;
        chip->m_is_fixed = t.fixed ? 1 : 0;
        m_chips.push_back(chip);
        m_editor_layer = std::max(m_editor_layer, t.layer);
        m_max_layer = m_editor_layer;
    }
    SortChips(1, true);
    UpdateFreeChips();
    for (i32 s = 0; s < SUIT_COUNT; ++s) *SuitFlag(s) = level.suits[static_cast<size_t>(s)] ? 1 : 0;
    // Parts the level lacks leave the board's present values standing, here and for both tasks
    // below.
    if (level.has_tiles) {
        m_specials_total = level.specs_total;
        g_tiles_distance = level.tiles_distance;
    }
    if (level.task1.present) {
        m_task1_kind = level.task1.kind;
        m_task1_value = level.task1.value;
    }
    if (level.task2.present) {
        m_task2_kind = level.task2.kind;
        m_task2_value = level.task2.value;
    }
}

// Unlike ReadLevel, this neither reloads the effect settings nor rebuilds the slot buttons.
bool MAHJONG_BOARD::ReadLevelFrom(const pugi::xml_document& doc, const std::string& file_name) {
    LEVEL_FILE level;
    std::string error;
    if (!ParseLevelDocument(doc, level, error)) {
        std::fprintf(stderr, "level %s refused: %s\n", file_name.c_str(), error.c_str());
        return false;
    }
    ApplyLevel(level, file_name);
    return true;
}

bool MAHJONG_BOARD::ReadLevel(const std::string& file_name, LEVEL_USE use) {
    // Every road into a level (levels screen, restart, editor) passes here, so each start has its
    // effect settings and fresh slot buttons, even when the file turns out to be missing.
    LoadEffectParams();
    if (m_hud != nullptr) m_hud->CreateSlotButtons();
    LEVEL_FILE level;
    const LEVEL_REFUSAL refusal = ReadLevelFile(file_name, use, level);
    // These two faults get a fixed message; the others print the refusal's own text.
    if (refusal.fault == LEVEL_FAULT_MISSING || refusal.fault == LEVEL_FAULT_NOT_XML) {
        std::fprintf(stderr, "level %s is missing or is not XML\n", file_name.c_str());
        return false;
    }
    if (refusal.fault != LEVEL_FAULT_NONE) {
        std::fprintf(stderr, "level %s refused: %s\n", file_name.c_str(), refusal.text.c_str());
        return false;
    }
    ApplyLevel(level, file_name);
    return true;
}

bool MAHJONG_BOARD::WriteLevel(const std::string& path) const {
    const f32 half_w = static_cast<f32>(g_tile_width / 2);
    const f32 half_h = static_cast<f32>(g_tile_height / 2);
    std::vector<LEVEL_TILE> tiles;
    tiles.reserve(m_chips.size());
    for (const CHIP* chip : m_chips) {
        // Undoes ApplyLevel's placement, so both must use the same origin and half sizes: (196 -
        // 100) / 32 gives posx 3 again. Tiles are written in the current order of m_chips, which
        // sorting may have changed since loading.
        tiles.push_back({(chip->m_x - m_origin_x) / half_w, (chip->m_y - m_origin_y) / half_h, chip->m_layer,
                         chip->m_face, chip->m_is_fixed != 0, chip->m_is_bonus != 0, chip->m_is_special != 0});
    }
    pugi::xml_document doc;
    BuildLevelDocument(doc, m_target_moves, m_editor_fields, tiles);
    return SaveXmlDocument(doc, path);
}
