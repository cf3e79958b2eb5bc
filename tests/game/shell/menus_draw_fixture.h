#pragma once
// The menu screens drawn on the recording device from pictures of our own, each of its own size,
// so every quad sent to the device can be named by its picture.

#include "game/shell/shell_fixture.h"

#include "core/consts.h"
#include "core/player_profile.h"

#include <kov/render.h>
#include <kov/repository.h>
#include <kov/sprite.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <map>
#include <string>
#include <vector>

namespace kov_test {

// One quad as drawn: its picture, its edges on the screen, its texture's left u and its colour.
struct DRAWN_QUAD {
    std::string picture;
    float left = 0;
    float top = 0;
    float right = 0;
    float u = 0;
    KOV::u32 color = 0;
};

class MenusDrawTest : public ShellEngineTest {
protected:
    // Writes the pictures (name, width, height), starts the engine over them and makes a manager
    // with a players file of its own.
    void StartWith(const std::vector<std::tuple<std::string, KOV::u32, KOV::u32>>& pictures) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& [name, width, height] : pictures) {
            const std::vector<std::byte> bytes = KOV::MakeFakeImage(width, height);
            files.emplace_back(name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            m_names.emplace_back(name);
        }
        StartOwnData(files);
        m = std::make_unique<MAHJONG_GAME_MANAGER>();
        m->m_profile = new PLAYER_PROFILE();
        m->m_profile->Reset(L"Painter");
        m->m_players_file = (m_folder.Path() / "player.xml").string();
        m->m_pack = 1;
    }

    // The quads one `draw` sends to the device, in order.
    std::vector<DRAWN_QUAD> Drawn(const std::function<void()>& draw) {
        std::map<const KOV::KC_DEVICE_TEXTURE*, std::string> names;
        for (const std::string& name : m_names) {
            KOV::KC_TEXTURE* texture = KOV::GetTextureByName(name);
            KOV::ReleaseTexture(texture);
            names[texture->m_device_texture] = name;
        }
        m_device->ForgetCalls();
        draw();
        SendHeldDraws(*::g_render);
        std::vector<DRAWN_QUAD> quads;
        std::string current;
        for (const KOV::KC_RECORDED_CALL* call :
             m_device->CallsExcept({KOV::KC_DEVICE_CALL::SET_STATE, KOV::KC_DEVICE_CALL::SET_TRANSFORM})) {
            if (call->m_call == KOV::KC_DEVICE_CALL::SET_TEXTURE) current = names.count(call->m_texture) ? names[call->m_texture] : "";
            if (call->m_call != KOV::KC_DEVICE_CALL::DRAW_INDEXED) continue;
            for (std::size_t i = 0; i + 3 < call->m_vertices.size(); i += 4) {
                const KOV::KC_VERTEX* v = &call->m_vertices[i];
                DRAWN_QUAD quad{current, v[0].x, v[0].y, v[0].x, v[0].u, v[0].color};
                for (int k = 0; k < 4; ++k) {
                    quad.left = std::min(quad.left, v[k].x);
                    quad.top = std::min(quad.top, v[k].y);
                    quad.right = std::max(quad.right, v[k].x);
                    quad.u = std::min(quad.u, v[k].u);
                }
                quads.push_back(quad);
            }
        }
        return quads;
    }

    static std::vector<DRAWN_QUAD> Only(const std::vector<DRAWN_QUAD>& quads, const std::string& picture) {
        std::vector<DRAWN_QUAD> kept;
        for (const DRAWN_QUAD& quad : quads) {
            if (quad.picture == picture) kept.push_back(quad);
        }
        return kept;
    }

    // A texture name that the draw may use beyond the pictures written (a mounted folder's).
    void Name(const std::string& name) { m_names.push_back(name); }

    std::unique_ptr<MAHJONG_GAME_MANAGER> m;
    std::vector<std::string> m_names;
};

}  // namespace kov_test
