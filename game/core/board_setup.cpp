// Setting up the game's board: the tile set (tiles.xml), the pack's scoring (balance.xml), the effect
// settings (fx_params.xml), and the start and restart of a level.

#include "core/board.h"
#include "core/consts.h"
#include "core/data_number.h"
#include "core/hud.h"
#include "core/player_profile.h"
#include "core/xml_ref.h"

#include <kov/engine.h>
#include <kov/font.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

using namespace KOV;

namespace {

// The picture of every tile set must follow this 9 by 6 grid, because the cell numbers below are
// used with whichever picture is loaded.
constexpr i32 kAtlasColumns = 9;
constexpr i32 kAtlasRows = 6;
constexpr i32 kCellNormalBody = 42;
constexpr i32 kCellBonusBody = 43;
constexpr i32 kCellSpecialBody = 44;
constexpr i32 kCellShading = 45;

// Scores, multipliers and counts beyond this make no sense and would overflow the sums made of them.
constexpr i32 kDataIntLimit = 10000;

// Limits the number to 10000 either way. LoadBalance() multiplies some of these by 10, which still
// fits easily in 32 bits.
i32 IntAttr(const pugi::xml_node& node, const char* name) {
    return SaneDataInt(node.attribute(name).value(), -kDataIntLimit, kDataIntLimit);
}

// Most effects keep their number in "val"; those with several numbers in one element name the
// attribute. The caller's range says what is acceptable.
f32 EffectValue(const pugi::xml_node& root, const char* element, const DATA_RANGE& range,
                const char* attribute = "val") {
    return ReadDataAttribute("fx_params.xml", root.child(element), attribute, range);
}

// A repository document, its reference given back when done with.
class XML_USE {
public:
    explicit XML_USE(const char* name) : m_doc(GetXmlByName(name)) {}
    ~XML_USE() { ReleaseXmlReference(m_doc); }
    // A copy would give the same reference back twice.
    XML_USE(const XML_USE&) = delete;
    XML_USE& operator=(const XML_USE&) = delete;
    // Without a document this is an empty node. In pugixml the children and attributes of an empty
    // node are empty too, so callers can chain lookups without testing each step.
    pugi::xml_node Root() const { return m_doc != nullptr ? m_doc->root() : pugi::xml_node(); }

private:
    pugi::xml_document* m_doc;
};

// With the pivot at half the quad, SetPosition() places the middle of the sprite. The texture may
// be null, and the caller owns the sprite returned.
KC_SPRITE* MakeCentredSprite(KC_TEXTURE* texture, f32 w, f32 h) {
    auto* sprite = new KC_SPRITE(texture, nullptr);
    sprite->SetQuadSize(w, h);
    sprite->m_placement->m_pivot_x = w * 0.5f;
    sprite->m_placement->m_pivot_y = h * 0.5f;
    return sprite;
}

// Takes the pointer by reference so that the board's own member becomes null, not just a copy of
// it.
void DestroySprite(KC_SPRITE*& sprite) {
    delete sprite;
    sprite = nullptr;
}

}  // namespace

// An unknown name falls back to the first set in the file, and a file without sets gives an empty
// node.
pugi::xml_node FindTileSet(const pugi::xml_node& tiles, const std::string& name) {
    for (const pugi::xml_node set : tiles.children("set"))
        if (name == set.attribute("name").value()) return set;
    return tiles.child("set");
}

MAHJONG_BOARD::MAHJONG_BOARD(const std::string& tile_set, PLAYER_PROFILE* profile, u32 /*unused_a*/,
                             u32 /*unused_b*/, KC_SPRITE* dark_layer) {
    m_profile = profile;
    // DestroyPictures() frees the sprites, the font and the textures only when this is set.
    m_owns_pictures = true;
    m_screen_width = static_cast<f32>(g_engine->m_width);
    m_screen_height = static_cast<f32>(g_engine->m_height);
    // Has to come before the layout sums and the shading sprite below: it passes the sizes from
    // tiles.xml to ApplyTileGeometry() and creates m_shading_picture.
    LoadTileSet(tile_set);
    m_hud = new GAME_HUD();

    const i32 w = g_tile_width;
    const i32 h = g_tile_height;
    const i32 sw = g_engine->m_width;
    const i32 sh = g_engine->m_height;
    // Whole-number division keeps the layout on a grid of whole tiles counted from the screen
    // edge. With a screen 1024 wide, tiles 64 wide and 12 columns this gives 32 + 6 + (8 - 6) * 64
    // = 166. Thirteen columns give the same 166, because 13 / 2 is also 6.
    m_origin_x = static_cast<f32>(w / 2 + 6 + ((sw / w) / 2 - g_layout_columns / 2) * w);
    m_origin_y = static_cast<f32>(h / 2 - 13 + ((sh / h) / 2 - g_layout_rows / 2) * h);

    KC_TEXTURE* marker = GetTextureByName("Board.png");
    // Textures fetched by name are noted in m_textures so that DestroyPictures() can give each
    // reference back.
    m_textures.push_back(marker);
    m_selection_marker =
        MakeCentredSprite(marker, static_cast<f32>(w + 2 * g_layer_offset_x), static_cast<f32>(h));

    {
        XML_USE glyphs("default.fnt");
        KC_TEXTURE* page = GetTextureByName("default.png");
        m_textures.push_back(page);
        m_font = new KC_FONT(glyphs.Root().child("font"), page);
        m_font->m_spacing -= 10;
    }

    if (g_repository != nullptr) g_repository->Load("data/tiles/", "");

    m_shading_sprite =
        MakeCentredSprite(m_shading_picture != nullptr ? m_shading_picture->m_texture : nullptr,
                          static_cast<f32>(w + 2 + 2 * g_layer_offset_x), static_cast<f32>(h + 10));
    m_shading_sprite->SetFrame(kAtlasColumns, kAtlasRows, kCellShading);

    const f32 fw = static_cast<f32>(sw);
    const f32 fh = static_cast<f32>(sh);
    // Only the texture of dark_layer is borrowed; the sprite is the board's own. That texture is
    // not put in m_textures, so the board does not release it.
    m_dim_overlay = MakeCentredSprite(dark_layer != nullptr ? dark_layer->m_texture : nullptr, fw, fh);
    // Alpha 0 keeps the overlay invisible until ShowMenu() fades it in.
    m_dim_overlay->SetColor(0x00FFFFFF);
    m_dim_overlay->SetPosition(fw * 0.5f, fh * 0.5f);

    ShowClock(0);
    m_special_pairs = 0;
}

void MAHJONG_BOARD::DestroyPictures() {
    // Bots go first, while the sprites that trails point at still exist.
    ClearBots();
    delete m_hud;
    m_hud = nullptr;
    // The HUD is deleted in either case; this flag covers only the sprites, font and textures
    // below.
    if (!m_owns_pictures) return;
    for (KC_SPRITE** sprite :
         {&m_shading_picture, &m_dim_overlay, &m_selection_marker, &m_base_normal, &m_base_bonus,
          &m_base_special, &m_face_atlas, &m_shading_sprite, &m_editor_free_sprite, &m_editor_blocked_sprite})
        DestroySprite(*sprite);
    delete m_font;
    m_font = nullptr;
    // Textures are released after the sprites and the font that draw from them are gone.
    for (KC_TEXTURE* texture : m_textures) ReleaseTexture(texture);
    m_textures.clear();
}

void MAHJONG_BOARD::MakeTileSprites(KC_TEXTURE* picture) {
    // The quad is larger than the tile's place on the board by twice the layer offset: a 60 by 80
    // tile with offsets of 4 is drawn as 68 by 88.
    const f32 w = static_cast<f32>(g_tile_width + 2 * g_layer_offset_x);
    const f32 h = static_cast<f32>(g_tile_height + 2 * g_layer_offset_y);
    const std::pair<KC_SPRITE**, i32> cells[] = {{&m_base_normal, kCellNormalBody},
                                                 {&m_base_bonus, kCellBonusBody},
                                                 {&m_base_special, kCellSpecialBody},
                                                 {&m_shading_picture, kCellShading}};
    for (const auto& [sprite, cell] : cells) {
        // Chips and their trails point at these sprites: a new tile set changes only the picture.
        if (*sprite == nullptr) {
            *sprite = MakeCentredSprite(picture, w, h);
        } else {
            (*sprite)->SetTexture(picture);
            (*sprite)->SetQuadSize(w, h);
        }
        (*sprite)->SetFrame(kAtlasColumns, kAtlasRows, cell);
    }
}

void MAHJONG_BOARD::LoadTileSet(const std::string& tile_set) {
    XML_USE tiles_xml("tiles.xml");
    const pugi::xml_node tiles = tiles_xml.Root().child("tiles");
    const pugi::xml_node layout = tiles_xml.Root().child("layout");
    // The geometry is set before any sprite is made, because the sprite sizes below come from
    // these globals.
    ApplyTileGeometry(IntAttr(tiles, "sizeX"), IntAttr(tiles, "sizeY"), IntAttr(tiles, "layer_offsetX"),
                      IntAttr(tiles, "layer_offsetY"), IntAttr(layout, "columns"), IntAttr(layout, "rows"));

    const std::string picture_name = FindTileSet(tiles, tile_set).attribute("pic").value();
    KC_TEXTURE* picture = GetTextureByName(picture_name);
    MakeTileSprites(picture);

    const f32 w = static_cast<f32>(g_tile_width);
    const f32 h = static_cast<f32>(g_tile_height);
    // Both editor sprites are made together, so testing one is enough. They do not belong to a
    // tile set and keep their pictures when the set changes.
    if (m_editor_free_sprite == nullptr) {
        m_editor_free_sprite = MakeCentredSprite(GetTextureByName("data/editor/ free-chip.png"), w, h);
        m_editor_blocked_sprite = MakeCentredSprite(GetTextureByName("data/editor/ empty-chip.png"), w, h);
        m_textures.push_back(m_editor_free_sprite->m_texture);
        m_textures.push_back(m_editor_blocked_sprite->m_texture);
    }

    // A later tile set keeps the face cells of the first one: only the picture changes.
    if (m_face_atlas == nullptr) {
        // The face size is one cell of the picture: 576 by 480 pixels in 9 by 6 cells gives 64 by
        // 80. The width is converted first, so a picture that does not divide evenly keeps its
        // fraction.
        const f32 cw = picture != nullptr ? static_cast<f32>(picture->m_width) / kAtlasColumns : 0.0f;
        const f32 ch = picture != nullptr ? static_cast<f32>(picture->m_height) / kAtlasRows : 0.0f;
        m_face_atlas = MakeCentredSprite(picture, cw, ch);
        // Chips that already exist are pointed at the new atlas sprite. Later sets keep this same
        // sprite, so the chips need no second visit.
        for (CHIP* chip : m_chips) chip->m_face_sprite = m_face_atlas;
    } else {
        // The size is read from the corners of the quad before SetTexture() and set again after
        // it, so it survives whatever the texture change does to the quad.
        const KC_POINT size{m_face_atlas->m_vertices[1].x, m_face_atlas->m_vertices[3].y};
        m_face_atlas->SetTexture(picture);
        m_face_atlas->SetQuadSize(size.x, size.y);
    }
    // The set before this one is shown by no sprite any more: its reference goes back.
    const auto old = std::find(m_textures.begin(), m_textures.end(), m_tile_picture);
    if (m_tile_picture != nullptr && old != m_textures.end()) {
        // The entry leaves the list along with its reference, or DestroyPictures() would release
        // it a second time.
        m_textures.erase(old);
        ReleaseTexture(m_tile_picture);
    }
    m_tile_picture = picture;
    m_textures.push_back(picture);
}

void MAHJONG_BOARD::LoadBalance() {
    XML_USE balance("balance.xml");
    const pugi::xml_node multiplier = balance.Root().child("multiplier");
    // Multiplier progress is held at ten times the file's values, so a multi_pair of 5 adds 50.
    // UpdateClock() takes off 1 at a time, which is a tenth of a file unit.
    m_multi_bonus = 10 * IntAttr(multiplier, "multi_bonus");
    m_multi_pair = 10 * IntAttr(multiplier, "multi_pair");
    m_multi_incr_ap = 10 * IntAttr(multiplier, "multi_incr_ap");
    // Not scaled like the others: UpdateClock() reads it as tenths of a second, so 15 means 1.5
    // seconds.
    m_multi_time_decr = IntAttr(multiplier, "multi_time_decr");

    pugi::xml_node pack;
    // Uses the first entry whose id equals m_pack, whatever its element is called; entries without
    // an id are passed over. With no match the node stays empty and the scores are read from
    // missing attributes.
    for (const pugi::xml_node entry : balance.Root().child("packs").children())
        if (entry.attribute("id") && IntAttr(entry, "id") == m_pack) {
            pack = entry;
            break;
        }
    m_score_one = IntAttr(pack, "score_one");
    m_score_pair = IntAttr(pack, "score_pair");
    m_score_one_spec = IntAttr(pack, "score_one_spec");
    m_score_pair_spec = IntAttr(pack, "score_pair_spec");
    m_score_end_level = IntAttr(pack, "score_end_level");
}

// Can run in the middle of play, since the R developer key calls it to read the settings again.
// The element names, odd spellings included, are keys into fx_params.xml, so a name changed here
// must change there too.
void MAHJONG_BOARD::LoadEffectParams() {
    XML_USE fx("fx_params.xml");
    const pugi::xml_node root = fx.Root().child("effects");
    m_hide_speed = EffectValue(root, "showspecial", DATA_SECONDS, "hide_speed");
    m_hide_layer_delay = EffectValue(root, "showspecial", DATA_SECONDS, "hide_layer_delay");
    m_show_speed = EffectValue(root, "showspecial", DATA_SECONDS, "show_speed");
    m_show_delay = EffectValue(root, "showspecial", DATA_SECONDS, "show_delay");
    m_show_level_speed_up = EffectValue(root, "show_level_speed_up", DATA_SCALE);
    m_highlight_alpha = IntAttr(root.child("alpha_additive"), "transparency");
    m_show_layers_delay = EffectValue(root, "show_layers_delay", DATA_SECONDS);
    m_highlight_duration = EffectValue(root, "highligh_tile_duration", DATA_SECONDS);
    m_darken_duration = EffectValue(root, "darken_tiles_duration", DATA_SECONDS);
    m_border_alpha_duration = EffectValue(root, "border_alpha_duration", DATA_SECONDS);
    m_flight.m_duration = EffectValue(root, "remove_chip_bezier_durration", DATA_SECONDS);
    m_flight.m_end_x = EffectValue(root, "remove_chip_bezier_end", DATA_PIXELS, "val_x");
    m_flight.m_end_y = EffectValue(root, "remove_chip_bezier_end", DATA_PIXELS, "val_y");
    m_flight.m_mid_x = EffectValue(root, "remove_chip_bezier_mid", DATA_PIXELS, "val_x");
    m_flight.m_mid_y = EffectValue(root, "remove_chip_bezier_mid", DATA_PIXELS, "val_y");
    m_pts_delay_time = EffectValue(root, "pts_delay_time", DATA_SECONDS);
    m_pts_fade_time = EffectValue(root, "pts_fade_time", DATA_SECONDS);
    m_pts_height = static_cast<i32>(EffectValue(root, "pts_height", DATA_PIXELS));
    // A board without a HUD still takes the settings above; those below are stored in the HUD
    // itself.
    if (m_hud == nullptr) return;
    m_hud->m_fade_time = EffectValue(root, "fade_time", DATA_SECONDS);
    m_hud->m_delay_time = EffectValue(root, "delay_time", DATA_SECONDS);
    m_hud->m_cycles_count = static_cast<i32>(EffectValue(root, "cicles_count", DATA_AMOUNT));
    m_hud->m_incr_to_scale = EffectValue(root, "incr_to_scale", DATA_SCALE);
    m_hud->m_scale_dur = EffectValue(root, "scale_dur", DATA_SECONDS);
    m_hud->m_fade_durr = EffectValue(root, "fade_durr", DATA_SECONDS);
    m_hud->m_flash_delay = EffectValue(root, "flash_delay", DATA_SECONDS);
    m_hud->m_flash_count = IntAttr(root.child("flash_count"), "val");
    // Opaque green. UpdateMultiplierFlash() later rewrites the top byte with the current alpha.
    m_hud->m_flash_colour = 0xFF00FF00;
}

bool MAHJONG_BOARD::LoadLevel(const std::string& file_name) {
    return ReadLevel(file_name);
}

// Starts with the pack and level the board holds after reading. By the rules of StartLevel() a
// level of 0 becomes 1.
void MAHJONG_BOARD::LoadLevelAndStart(const std::string& file_name) {
    LoadLevel(file_name);
    StartLevel(m_pack, m_level);
}

// Clears the pair count and the shuffle flags, so StartLevel() has to work both out again
// afterwards.
void MAHJONG_BOARD::ResetPlayState() {
    m_hovered = nullptr;
    m_selected = nullptr;
    m_pairs_removed = 0;
    m_elapsed = 0;
    ShowClock(0);
    m_time_since_match = 0;
    m_is_shuffle_ready = 0;
    m_is_shuffle_pending = 0;
    m_is_delete_one = 0;
    m_is_finished = 0;
    m_is_paused = 0;
    m_available_pairs = 0;
    m_drop_out.m_running = 0;
}

// A charge equal to recover is a full one. With only_set, bonuses whose set is 0 keep the charge
// they have.
void MAHJONG_BOARD::FillBonuses(bool only_set) {
    if (m_profile == nullptr) return;
    for (PLAYER_BONUS& bonus : m_profile->m_bonuses)
        if (!only_set || bonus.set != 0) bonus.charge = bonus.recover;
}

void MAHJONG_BOARD::StartLevel(i32 pack, i32 level) {
    // The calls on m_hud further down need one, even on a board that had none until now.
    if (m_hud == nullptr) m_hud = new GAME_HUD();
    m_is_running = 1;
    // Pack 0 keeps the current pack, while level 0 means level 1: StartLevel(0, 0) on pack 3
    // starts pack 3, level 1.
    if (pack != 0) m_pack = pack;
    m_level = level != 0 ? level : 1;

    StopLayerFade();
    m_is_editor = 0;
    ClearHint();
    ClearBots();
    m_multiplier_progress = 0;
    m_shading_toggle = 0;
    if (m_shading_sprite != nullptr) m_shading_sprite->SetColor(0x00FFFFFF);

    ShuffleChips(false);
    // CountAvailablePairs() below looks only at free chips, so their state must be brought up to
    // date first.
    UpdateFreeChips();

    m_hud->SetScore(0);
    m_hud->SetMultiplier(1);
    FillBonuses(true);
    // Makes the bonus button usable again after PollBonusButton() disabled it in an earlier level.
    m_hud->ResetBonusButton();
    m_hud->PlaceSlotButtons();

    // A moves task with value 0 takes the number of special pairs as its target: 6 special pairs
    // give a value of 6. A value already set is kept.
    if (m_task1_kind == EXTRA_TASK_MOVES && m_task1_value == 0) m_task1_value = m_special_pairs;
    if (m_task2_kind == EXTRA_TASK_MOVES && m_task2_value == 0) m_task2_value = m_special_pairs;

    StartDropIn();
    if (m_profile != nullptr) m_profile->UpdateBonusRecover();
    // Filled a second time because charge copies recover: this picks up the values as
    // UpdateBonusRecover() leaves them, and now covers all the bonuses.
    FillBonuses(false);

    ResetPlayState();
    // Must follow ResetPlayState(), which sets the count to 0. Left at 0, the next Update() would
    // report that no moves remain.
    CountAvailablePairs();
    UpdateShuffleReady();
    CountSpecialsLeft();
    m_has_special_goal = m_specials_total > 0 ? 1 : 0;
    // Looks up the scores by m_pack, which is settled at the top of this method.
    LoadBalance();
}
