/*
 * Keeps settings by key, each value stored as text, integer, unsigned, float and coordinate pair
 * at once so that readers need not convert. Load reads them from the child elements of an XML
 * node, and Insert creates entries on demand and ties each to the map's own change hook.
 */
#include <kov/convert.h>
#include <kov/property_map.h>

#include <pugixml.hpp>

namespace KOV {

void KC_PROPERTY_VALUE::SetBool(bool b) {
    m_int = b ? 1 : 0;
    m_uint = b ? 1u : 0u;
    m_float = b ? 1.0f : 0.0f;
    m_string.assign(1, b ? '1' : '0');
    m_x = 0.0f;
    m_y = 0.0f;
}

void KC_PROPERTY_VALUE::SetString(const std::string& s) {
    m_string = s;
    m_x = 0.0f;
    m_y = 0.0f;
    StringToXY(s, m_x, m_y);
    // Every form is reset before parsing, so no number from the previous text survives. The hook
    // runs last and sees the value complete.
    m_int = 0;
    m_uint = 0;
    m_float = 0.0f;
    FromString(s, m_int);
    FromString(s, m_uint);
    FromString(s, m_float);
    if (m_on_change != nullptr) m_on_change(m_on_change_arg, *this);
}

}  // namespace KOV

KOV::KC_PROPERTY_VALUE& KCPropertyMap::Insert(const std::string& key) {
    auto [it, inserted] = m_values.try_emplace(key);
    if (inserted) {
        // The entry's hook reaches the map-wide hook with its own key; map nodes never move.
        it->second.m_on_change_arg = this;
        // The lambda captures nothing, so that it can be a plain function pointer; the map comes
        // in through arg and must therefore stay at its address. The value does not know its key,
        // which is found by comparing addresses.
        it->second.m_on_change = [](void* arg, KOV::KC_PROPERTY_VALUE& value) {
            auto* map = static_cast<KCPropertyMap*>(arg);
            if (map->m_on_change == nullptr) return;
            for (auto& [k, v] : map->m_values) {
                if (&v == &value) {
                    map->m_on_change(map->m_on_change_arg, k, value);
                    return;
                }
            }
        };
    }
    return it->second;
}

void KCPropertyMap::SetBool(const std::string& key, bool value) {
    Insert(key).SetBool(value);
}

void KCPropertyMap::SetString(const std::string& key, const std::string& value) {
    Insert(key).SetString(value);
}

// Adds to what the map already holds, and a repeated key takes the later value. Only the exact
// words "true" and "false" become booleans, whose text is then "1" or "0".
void KCPropertyMap::Load(const pugi::xml_node& element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string key = child.attribute("key").as_string();
        const std::string value = child.attribute("value").as_string();
        if (value == "true") {
            SetBool(key, true);
        } else if (value == "false") {
            SetBool(key, false);
        } else {
            SetString(key, value);
        }
    }
}

const KOV::KC_PROPERTY_VALUE* KCPropertyMap::Find(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}
