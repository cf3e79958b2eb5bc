// The help overlay: four pages of texts beside sample tiles, task icons and the skill and bonus
// buttons, over a black mask. It opens on the page last shown.
#include "shell/game_manager.h"

#include "core/board.h"
#include "core/chip.h"
#include "core/consts.h"
#include "core/player_profile.h"
#include "core/xml_ref.h"
#include "shell/menu_helpers.h"

#include <kov/button.h>
#include <kov/font.h>
#include <kov/input.h>
#include <kov/localization.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

using namespace KOV;

namespace {

// Pages are numbered from 1. The count is also written into the arrow limits, the switch and the
// "/4" of the counter, so a new page needs changes there too.
constexpr i32 kHelpPages = 4;

// The pictures, by their index in m_help_pictures.
enum HELP_PICTURE : std::size_t {
    // The numbers must follow the order of the list in MakeHelpPictures, as nothing else ties a
    // name to its picture.
    PIC_MULTIPLIER = 0,
    PIC_TILE_BASE = 1,
    PIC_TILE_CELL_2 = 2,
    PIC_TILE_CELL_3 = 3,
    PIC_TILE_FACES = 4,
    // Indices 5 to 8 are one run: page 3 draws PIC_TIME + i for i from 0 to 3, which gives the
    // time, step, special and money icons.
    PIC_TIME = 5,
    PIC_SKILL_BUTTON = 9,
    PIC_BONUS_BUTTON = 10,
    PIC_SKILL_ICON = 11,
    PIC_BONUS_ICON = 12,
    PIC_COUNT = 13,
};

// Two matching pairs, then the four seasons and the four flowers.
constexpr std::array<TILE_FACE, 12> kSampleFaces = {4, 14, 14, 4, 41, 40, 39, 38, 37, 36, 35, 34};

// Text i of a page is printed at position i worked out by that page's draw method, so the order of
// `body` decides which picture a text stands beside.
struct HELP_PAGE_KEYS {
    const char* header;
    std::array<const char*, 4> body;  // null past the page's last text
};

// There is no header of its own for page 2: it repeats page 1's.
constexpr HELP_PAGE_KEYS kPageKeys[kHelpPages] = {
    {"help_txt_part01_page01_header",
     {"help_txt_part01_page01_text01", "help_txt_part01_page01_text02", "help_txt_part01_page01_text03",
      nullptr}},
    {"help_txt_part01_page01_header",
     {"help_txt_part01_page02_text01", "help_txt_part01_page02_text02", "help_txt_part01_page02_text03",
      nullptr}},
    {"help_txt_part01_page03_header",
     {"help_txt_part01_page03_text01", "help_txt_part01_page03_text02", "help_txt_part01_page03_text03",
      "help_txt_part01_page03_text04"}},
    {"help_txt_part01_page04_header",
     {"help_txt_part01_page04_text01", "help_txt_part01_page04_text02", nullptr, nullptr}},
};

f32 F(i32 value) {
    return static_cast<f32>(value);
}

bool Released(u32 key) {
    return g_input != nullptr && g_input->m_keys[key] == KEY_STATE_RELEASED;
}

// A picture with its own placement, its quad w x h with the given UVs, pivoted at the quad's centre.
KC_SPRITE* NewPicture(KC_TEXTURE* texture, f32 w, f32 h, f32 u0, f32 v0, f32 u1, f32 v1) {
    auto* sprite = new KC_SPRITE(texture);
    sprite->SetQuadSize(w, h);
    sprite->SetUV(u0, v0, u1, v1);
    // The pivot is measured in the quad's own units, not as a fraction: a quad 64 wide gets 32.
    // DrawAt can then be given the centre of the picture.
    sprite->m_placement->m_pivot_x = w * 0.5f;
    sprite->m_placement->m_pivot_y = h * 0.5f;
    return sprite;
}

// A missing texture gives a sprite with a quad of 0 x 0 instead of no sprite, so the list of
// pictures keeps its length and its indices.
KC_SPRITE* NewWholePicture(const char* name) {
    KC_TEXTURE* texture = GetTextureByName(name);
    const f32 w = texture != nullptr ? static_cast<f32>(texture->m_width) : 0.0f;
    const f32 h = texture != nullptr ? static_cast<f32>(texture->m_height) : 0.0f;
    return NewPicture(texture, w, h, 0, 0, 1, 1);
}

// Frame 1 of a five-frame button strip.
KC_SPRITE* NewButtonFrame(const char* name) {
    KC_TEXTURE* texture = GetTextureByName(name);
    // A strip 500 wide gives a quad 100 wide, and the UVs 0.2 to 0.4 pick its pixels from 100 to
    // 200.
    const f32 w = texture != nullptr ? static_cast<f32>(texture->m_width) / 5.0f : 0.0f;
    const f32 h = texture != nullptr ? static_cast<f32>(texture->m_height) : 0.0f;
    return NewPicture(texture, w, h, 0.2f, 0, 0.4f, 1);
}

// A missing attribute reads as 0, and so does any attribute of an empty node, so callers need not
// test the node first.
i32 IntAttribute(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).as_int(0);
}

// The tile geometry of the player's set, and the set's sheet. The sets share the geometry of the
// `tiles` element itself; a `tiles` child inside the set, where one stands, is read instead.
std::string ReadTileSet(const std::string& tileset) {
    pugi::xml_document* document = GetXmlByName("tiles.xml");
    if (document == nullptr) {
        // With no document the tile sizes become 0, but the present columns and rows are passed
        // back in and so stay as they are.
        ApplyTileGeometry(0, 0, 0, 0, g_layout_columns, g_layout_rows);
        return std::string();
    }
    const pugi::xml_node tiles = document->child("tiles");
    const pugi::xml_node set = FindTileSet(tiles, tileset);
    // An unknown set gives an empty node, whose child is empty as well, so the shared geometry is
    // used then too.
    const pugi::xml_node own = set.child("tiles");
    const pugi::xml_node geometry = own ? own : tiles;
    const pugi::xml_node layout = document->child("layout");
    ApplyTileGeometry(IntAttribute(geometry, "sizeX"), IntAttribute(geometry, "sizeY"),
                      IntAttribute(geometry, "layer_offsetX"), IntAttribute(geometry, "layer_offsetY"),
                      IntAttribute(layout, "columns"), IntAttribute(layout, "rows"));
    // The name is copied before the document is released, because value() points into the
    // document's own memory.
    std::string sheet = set.attribute("pic").value();
    ReleaseXmlReference(document);
    return sheet;
}

// A sample tile as the board draws a chip: its base, then its face one layer shift above.
void DrawSampleTile(CHIP& chip, KC_SPRITE* base) {
    // Each layer shifts a tile right and up. With offsets of 5, a chip on layer 2 has its base 10
    // to the right and 10 higher, and its face 15 each way.
    const f32 bx = chip.m_x + F(chip.m_layer * g_layer_offset_x);
    const f32 by = chip.m_y - F(chip.m_layer * g_layer_offset_y);
    if (base != nullptr) base->DrawAt(bx, by, 0, 1);
    KC_SPRITE* face = chip.m_face_sprite;
    // A face outside the sheet is skipped, which leaves a blank tile.
    if (face == nullptr || chip.m_face < 0 || chip.m_face >= FACE_COUNT) return;
    // The sample chips share one face sprite, so the frame has to be chosen again just before each
    // draw.
    face->SetFrame(9, 6, chip.m_face);
    face->DrawAt(bx + F(g_layer_offset_x), by - F(g_layer_offset_y), 0, 1);
}

}  // namespace

void MAHJONG_GAME_MANAGER::MakeHelpPictures(KC_TEXTURE* sheet) {
    // The picture of a tile is larger than the tile's own step by two layer offsets each way: a
    // tile 60 wide with an offset of 5 needs 70.
    const f32 tile_w = F(g_tile_width + 2 * g_layer_offset_x);
    const f32 tile_h = F(g_tile_height + 2 * g_layer_offset_y);
    const i32 sheet_w = sheet != nullptr ? static_cast<i32>(sheet->m_width) : 0;
    const i32 sheet_h = sheet != nullptr ? static_cast<i32>(sheet->m_height) : 0;
    // Cuts one cell from a sheet of 9 columns and 6 rows. Cell (6, 4) covers u from 6/9 to 7/9 and
    // v from 4/6 to 5/6, stretched to the tile's size.
    auto cell = [&](i32 column, i32 row) {
        return NewPicture(sheet, tile_w, tile_h, F(column) / 9.0f, F(row) / 6.0f, F(column + 1) / 9.0f,
                          F(row + 1) / 6.0f);
    };
    // The order is that of HELP_PICTURE. The faces picture has the size of one cell but the UVs of
    // the whole sheet until DrawSampleTile sets a frame. The old list is overwritten without being
    // freed, so this is to be called only while it is empty.
    m_help_pictures = {
        NewWholePicture("Multiplier_green.png"),
        cell(6, 4),
        cell(7, 4),
        cell(8, 4),
        NewPicture(sheet, F(sheet_w / 9), F(sheet_h / 6), 0, 0, 1, 1),
        NewWholePicture("Time_icon.png"),
        NewWholePicture("Step_icon.png"),
        NewWholePicture("Special_icon.png"),
        NewWholePicture("Money_icon.png"),
        NewButtonFrame("Skill_01_small.png"),
        NewButtonFrame("Bonus_01_small.png"),
        NewWholePicture("Skill3_s.png"),
        NewWholePicture("Bonus1_2s.png"),
    };
}

// Makes three rows of four tiles at the panel's hidden place. From there UpdateHelpOverlay moves
// them by the panel's own steps, so the panel must be at its hidden place when this runs, and the
// pictures must exist already.
void MAHJONG_GAME_MANAGER::MakeHelpChips() {
    for (CHIP* chip : m_help_chips) delete chip;
    m_help_chips.clear();
    const i32 w = menus::ScreenWidth();
    // Three tile widths in from the panel's left edge.
    const f32 x0 = F(w / 2) - menus::QuadWidth(m_help_panel) * 0.5f + F(3 * g_tile_width);
    f32 x = x0;
    f32 y = F(GetMahjongConsts().hidden_panel_y - 2 * g_tile_height);
    for (std::size_t i = 0; i < kSampleFaces.size(); ++i) {
        // The tiles at 4 and 8 begin a new row, two tile heights lower and back at the left.
        if (i == 4 || i == 8) {
            y += F(2 * g_tile_height);
            x = x0;
        }
        m_help_chips.push_back(new CHIP(m_help_pictures[PIC_TILE_FACES], x, y, 0, false, false));
        x += F(g_tile_width);
    }
    // The sprite passed to the chips is the same for all of them; m_face is what tells them apart.
    for (std::size_t i = 0; i < kSampleFaces.size(); ++i) m_help_chips[i]->m_face = kSampleFaces[i];
}

void MAHJONG_GAME_MANAGER::FillHelpPage() {
    // A page number out of range falls to the nearest page, so 0 reads entry 0 and 5 reads entry
    // 3.
    const HELP_PAGE_KEYS& keys = kPageKeys[std::clamp(m_help_page, 1, kHelpPages) - 1];
    auto text = [this](const char* key) {
        // Without the string table the texts are empty but still counted, so the page keeps its
        // layout. The strings are UTF-8 and become wide here.
        return m_strings != nullptr ? pugi::as_wide(m_strings->Get(key)) : std::wstring();
    };
    m_help_header = text(keys.header);
    m_help_texts.clear();
    for (const char* key : keys.body)
        if (key != nullptr) m_help_texts.push_back(text(key));
}

// May be called again: panel, buttons and pictures are made only when missing, while places, page,
// texts and chips are set anew each time. The places must be reset because sliding changes them
// step by step.
void MAHJONG_GAME_MANAGER::CreateHelpOverlay() {
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    if (m_help_panel == nullptr) m_help_panel = menus::NewSprite("Credits_back.png");
    m_help_panel->SetPosition(F(menus::ScreenWidth() / 2), F(consts.hidden_panel_y + 9), 0);
    const KC_POINT panel = m_help_panel->GetPosition();
    // DrawHelpOverlay uses the same 80 above the lower edge for the page counter, which keeps the
    // counter level with the arrows.
    const f32 arrows_y = panel.y + menus::QuadHeight(m_help_panel) * 0.5f - 80;
    if (m_help_next == nullptr)
        m_help_next = new KC_BUTTON(GetTextureByName("RightPoint_smoll.png"), nullptr, HIT_CIRCLE, 0, 0);
    if (m_help_prev == nullptr)
        m_help_prev = new KC_BUTTON(GetTextureByName("LeftPoint_smoll.png"), nullptr, HIT_CIRCLE, 0, 0);
    if (m_help_ok == nullptr)
        m_help_ok = new KC_BUTTON(GetTextureByName("Ok_middle.png"), nullptr, HIT_CIRCLE, 0, 0);
    m_help_next->SetPosition(panel.x + 100, arrows_y);
    m_help_prev->SetPosition(panel.x - 100, arrows_y);
    m_help_ok->SetPosition(panel.x + consts.pos_helpclose.x, panel.y + consts.pos_helpclose.y);
    m_help_page = 1;
    if (m_help_pictures.empty()) {
        // ReadTileSet has to come first, as it applies the tile geometry from which
        // MakeHelpPictures takes its sizes.
        const std::string sheet = ReadTileSet(m_profile != nullptr ? m_profile->m_tileset : std::string());
        MakeHelpPictures(GetTextureByName(sheet));
    }
    FillHelpPage();
    // Comes last, as the chips take the faces picture from the list and their places from the
    // panel.
    MakeHelpChips();
}

// Leaves m_help_page alone, so the page from last time is still there. The slide is the same one
// the goal panel uses, so only one of the two can be moving at a time.
void MAHJONG_GAME_MANAGER::OpenHelp() {
    if (m_help_panel == nullptr) return;
    m_is_help_open = true;
    m_slide.Start(m_help_panel->GetPosition().y, F(menus::ScreenHeight() / 2), g_fade_in_out_time);
    m_fade.Start(m_fade_mask, true, g_fade_in_out_time);
}

void MAHJONG_GAME_MANAGER::UpdateHelpOverlay() {
    if (m_help_panel == nullptr) {
        m_is_help_open = false;
        return;
    }
    KC_PLACEMENT& panel = *m_help_panel->m_placement;
    if (m_slide.m_active != 0) {
        m_slide.Update();
        // The step is taken before the panel's y is overwritten. Buttons and chips have places of
        // their own and must move by the same amount to stay on the panel.
        const f32 dy = m_slide.m_value - panel.m_y;
        panel.m_y = m_slide.m_value;
        for (KC_BUTTON* button : {m_help_next, m_help_prev, m_help_ok}) button->m_placement->m_y += dy;
        for (CHIP* chip : m_help_chips) chip->m_y += dy;
        return;
    }
    // At rest with a negative y, the panel has slid out and the help is closed. This needs
    // hidden_panel_y to be below 0.
    if (panel.m_y < 0) {
        m_is_help_open = false;
        return;
    }
    // The button is updated before the keys are tested, so a key cannot skip its update.
    const bool ok = m_help_ok->Update() == KC_RESULT_CLICKED;
    if (ok || Released(KEY_RETURN) || Released(KEY_ESCAPE)) {
        menus::PlayEffect("button_click.ogg");
        // The help stays open, and is still drawn, until the slide has ended above the screen.
        m_slide.Start(panel.m_y, F(GetMahjongConsts().hidden_panel_y), g_fade_in_out_time);
        m_fade.Start(m_fade_mask, false, g_fade_in_out_time);
    }
    const i32 page = m_help_page;
    // Next works on pages 1 to 3 and previous on pages 2 to 4, so the page cannot leave 1 to 4.
    // DrawHelpOverlay shows the arrows under the same conditions.
    if (m_help_page <= 3 && m_help_next->Update() == KC_RESULT_CLICKED) {
        menus::PlayEffect("button_click.ogg");
        ++m_help_page;
    }
    if (m_help_page >= 2 && m_help_prev->Update() == KC_RESULT_CLICKED) {
        menus::PlayEffect("button_click.ogg");
        --m_help_page;
    }
    // Texts are looked up again only when the page has really changed.
    if (m_help_page != page) FillHelpPage();
}

// ----- Drawing ----------------------------------------------------------------------------------

namespace {

// The panel's frame and its corner knots: texts stay this far inside the panel's edges.
constexpr f32 kFrameInset = 40.0f;

// Where the page's texts may stand: the panel inside its frame, down to the top of the row of the
// page counter (printed centred at `counter_y`), the arrows and OK.
KC_TEXT_BOX TextArea(const KC_SPRITE& panel, KC_FONT& font, f32 counter_y,
                     std::initializer_list<const KC_BUTTON*> row) {
    const KC_POINT p = panel.GetPosition();
    const f32 half_w = menus::QuadWidth(&panel) * 0.5f, half_h = menus::QuadHeight(&panel) * 0.5f;
    // A panel of 800 x 600 centred at (512, 384) gives left 152, top 124, right 872 and bottom
    // 644, before the bottom is raised for the row below.
    KC_TEXT_BOX area{p.x - half_w + kFrameInset, p.y - half_h + kFrameInset, p.x + half_w - kFrameInset,
                     p.y + half_h - kFrameInset};
    // The counter is printed centred, so its line is measured with that alignment. The font is
    // shared, so the caller's alignment is put back afterwards.
    const KC_ALIGNMENT alignment = font.m_alignment;
    font.m_alignment = ALIGN_CENTER;
    area.bottom = std::min(area.bottom, font.GetLineTop(static_cast<i32>(counter_y) + font.GetOffsetY("1")));
    font.m_alignment = alignment;
    // The highest top edge wins: a button at y 604 and 60 high pulls the bottom up to 574.
    for (const KC_BUTTON* button : row)
        area.bottom =
            std::min(area.bottom, button->GetPosition().y - menus::QuadHeight(button->m_sprite) * 0.5f);
    return area;
}

// The page's body texts verbatim at their pen positions (truncated), each laid out in `area` down
// to the first line of the text below it: a text too long for its place shows the lines that fit
// and never runs over the next text, the arrows or the frame.
void PrintBodies(KC_FONT* font, const std::vector<std::wstring>& texts, std::span<const KC_POINT> at,
                 const KC_TEXT_BOX& area) {
    if (font == nullptr) return;
    // A text without a position is not printed, nor is a position without a text used.
    const std::size_t count = std::min(texts.size(), at.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Each text starts from the full area again, so the limit set for one does not carry over
        // to the next. The last text may run down to the bottom of the area.
        KC_TEXT_BOX box = area;
        if (i + 1 < count) box.bottom = std::min(box.bottom, font->GetLineTop(static_cast<i32>(at[i + 1].y)));
        font->DrawTextW(static_cast<i32>(at[i].x), static_cast<i32>(at[i].y), texts[i], box);
    }
}

// A missing picture is skipped, so a page can be drawn before the list is filled.
void DrawPicture(const std::vector<KC_SPRITE*>& pictures, std::size_t index, f32 x, f32 y) {
    if (index < pictures.size() && pictures[index] != nullptr) pictures[index]->DrawAt(x, y, 0, 1);
}

}  // namespace

void MAHJONG_GAME_MANAGER::DrawHelpPage1(const KC_TEXT_BOX& area) {
    KC_SPRITE* base = m_help_pictures.size() > PIC_TILE_BASE ? m_help_pictures[PIC_TILE_BASE] : nullptr;
    // Drawn from last to first. The pictures are wider than the step between tiles, so neighbours
    // overlap and the earlier tile has to lie on top.
    for (auto chip = m_help_chips.rbegin(); chip != m_help_chips.rend(); ++chip) DrawSampleTile(**chip, base);
    const f32 tx = F(g_tile_width);
    const f32 half = F(g_tile_width / 2);
    std::array<KC_POINT, 3> at{};
    std::size_t rows = 0;
    // Index rows * 4 + 3 is the last tile of a row: 3, 7 and 11 for twelve chips. With fewer
    // chips, only full rows get a text.
    for (; rows < at.size() && rows * 4 + 3 < m_help_chips.size(); ++rows) {
        const CHIP& chip = *m_help_chips[rows * 4 + 3];
        // Measured from the tile, so the texts slide along with the chips. With tiles 60 wide, the
        // text begins 70 to the right of the last tile's x and 30 above its y.
        at[rows] = {chip.m_x - 50 + 2 * tx, chip.m_y - half};
    }
    PrintBodies(m_font, m_help_texts, std::span<const KC_POINT>(at.data(), rows), area);
}

void MAHJONG_GAME_MANAGER::DrawHelpPage2(const KC_TEXT_BOX& area) {
    const KC_POINT p = m_help_panel->GetPosition();
    const f32 ty = F(g_tile_height);
    const f32 half = F(g_tile_width / 2);
    const f32 a = p.x - menus::QuadWidth(m_help_panel) / 4;
    // With a panel of 800 x 600 at (512, 384) and tiles of 60 x 80, a is 312 and b is 314. The
    // rows then stand at 314, 474 and 634, and the first text at (352, 284).
    f32 b = p.y - menus::QuadHeight(m_help_panel) / 4 + ty;
    DrawPicture(m_help_pictures, PIC_MULTIPLIER, a - 110, b);
    std::array<KC_POINT, 3> at{};
    at[0] = {a + ty - 40, b - half};
    for (std::size_t i = 1; i < 3; ++i) {
        b += 2 * ty;
        // For i of 1 and 2 this gives pictures 2 and 3, the two tile cells.
        DrawPicture(m_help_pictures, PIC_TILE_CELL_2 + i - 1, a - 40, b);
        at[i] = {a + ty - 40, b - half};
    }
    PrintBodies(m_font, m_help_texts, at, area);
}

void MAHJONG_GAME_MANAGER::DrawHelpPage3(const KC_TEXT_BOX& area) {
    const KC_POINT p = m_help_panel->GetPosition();
    const f32 ty = F(g_tile_height);
    const f32 a = p.x - menus::QuadWidth(m_help_panel) / 4 - 40;
    const f32 b = p.y - menus::QuadHeight(m_help_panel) / 4 + ty + F(g_tile_width);
    // A quarter of the time icon's height, cut to a whole number: 50 gives 12. It raises all four
    // texts, whatever the height of the other icons.
    const f32 h =
        m_help_pictures.size() > PIC_TIME ? std::trunc(menus::QuadHeight(m_help_pictures[PIC_TIME]) / 4) : 0;
    std::array<KC_POINT, 4> at{};
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Rows are one tile height apart here, against two on page 2, because four of them have to
        // fit.
        const f32 y = b + F(static_cast<i32>(i)) * ty;
        DrawPicture(m_help_pictures, PIC_TIME + i, a - 40, y);
        at[i] = {a + ty - 40, y - h};
    }
    PrintBodies(m_font, m_help_texts, at, area);
}

void MAHJONG_GAME_MANAGER::DrawHelpPage4(const KC_TEXT_BOX& area) {
    const KC_POINT p = m_help_panel->GetPosition();
    const f32 ty = F(g_tile_height);
    const f32 half = F(g_tile_width / 2);
    const f32 a = p.x - menus::QuadWidth(m_help_panel) / 5;
    const f32 b = p.y - menus::QuadHeight(m_help_panel) / 5;
    // The button goes first so that the icon drawn at the same point lies on top of it. The bonus
    // pair below follows the same order.
    DrawPicture(m_help_pictures, PIC_SKILL_BUTTON, a - 100, b + 100);
    DrawPicture(m_help_pictures, PIC_SKILL_ICON, a - 100, b + 100);
    const f32 bonus_h =
        m_help_pictures.size() > PIC_BONUS_BUTTON ? menus::QuadHeight(m_help_pictures[PIC_BONUS_BUTTON]) : 0;
    // The bonus row hangs from the panel's middle by its own height: with y 384 and a button 100
    // high, c is 534 and the picture stands at 464.
    const f32 c = p.y + 1.5f * bonus_h;
    DrawPicture(m_help_pictures, PIC_BONUS_BUTTON, a - 100, c - 70);
    DrawPicture(m_help_pictures, PIC_BONUS_ICON, a - 100, c - 70);
    const std::array<KC_POINT, 2> at = {KC_POINT{a + ty - 70, b + 100 - half},
                                        KC_POINT{a + ty - 70, c - half - 100}};
    PrintBodies(m_font, m_help_texts, at, area);
}

void MAHJONG_GAME_MANAGER::DrawHelpOverlay() {
    if (!m_is_help_open || m_help_panel == nullptr) return;
    const MAHJONG_CONSTS& consts = GetMahjongConsts();
    if (m_fade_mask != nullptr) m_fade_mask->DrawLocal();
    m_help_panel->DrawLocal();
    if (m_help_page <= 3) m_help_next->m_sprite->Draw();
    if (m_help_page >= 2) m_help_prev->m_sprite->Draw();
    m_help_ok->m_sprite->Draw();

    const KC_POINT p = m_help_panel->GetPosition();
    if (m_font != nullptr) {
        // The font is shared and keeps its settings, so alignment is set before each use: bottom
        // for the header, top left for the body texts, centred for the counter. The colour set
        // here serves all three.
        menus::SetAlignment(m_font, ALIGN_BOTTOM);
        menus::ColourFont(m_font, consts.help);
        m_font->DrawTextW(static_cast<i32>(p.x + consts.pos_helpheade.x),
                          static_cast<i32>(p.y + consts.pos_helpheade.y), m_help_header.c_str());
        menus::SetAlignment(m_font, ALIGN_TOP_LEFT);
    }
    const f32 counter_y = p.y + menus::QuadHeight(m_help_panel) * 0.5f - 80;
    // Without a font the area is empty, which does no harm: the pages still draw their pictures
    // and PrintBodies returns at once.
    const KC_TEXT_BOX area =
        m_font != nullptr ? TextArea(*m_help_panel, *m_font, counter_y, {m_help_prev, m_help_next, m_help_ok})
                          : KC_TEXT_BOX{};
    // A switch, not a table of member pointers: the undefined-behaviour sanitizer misreads the
    // index into such a table and stops the sanitizer build.
    switch (m_help_page) {
        case 1:
            DrawHelpPage1(area);
            break;
        case 2:
            DrawHelpPage2(area);
            break;
        case 3:
            DrawHelpPage3(area);
            break;
        case 4:
            DrawHelpPage4(area);
            break;
        default:
            break;
    }

    if (m_font != nullptr) {
        menus::SetAlignment(m_font, ALIGN_CENTER);
        m_font->Print(static_cast<i32>(p.x), static_cast<i32>(counter_y), " %i/4", m_help_page);
    }
    if (m_title_font != nullptr) {
        menus::SetAlignment(m_title_font, ALIGN_CENTER);
        menus::ColourFont(m_title_font, consts.color_WindiwsNameTxtboxName);
        m_title_font->DrawTextW(static_cast<i32>(p.x + consts.pos_title_txt_help.x),
                                static_cast<i32>(p.y + consts.pos_title_txt_help.y),
                                m_txt_help_txt_header.c_str());
        // The title font is shared too, so it is given its usual title colour again after the help
        // header.
        menus::ColourFont(m_title_font, consts.title);
    }
}
