#pragma once
/// Typed settings read from XML: each entry keeps one text and its integer, float and point forms.

#include <kov/types.h>

#include <map>
#include <string>

namespace pugi {
class xml_node;
}

namespace KOV {

/// One setting: the text and, parsed from it once, its numeric and point forms.
struct KC_PROPERTY_VALUE {
    using ChangeHook = void (*)(void* arg, KC_PROPERTY_VALUE& value);

    KC_PROPERTY_VALUE() = default;
    /// 1 or 0 in every numeric form, "1" or "0" as text; does not fire the hook.
    explicit KC_PROPERTY_VALUE(bool b) { SetBool(b); }
    /// The text and what parses from it; does not fire the hook (there is none yet).
    explicit KC_PROPERTY_VALUE(const std::string& s) { SetString(s); }

    /// Sets every form from a boolean.
    void SetBool(bool b);
    /// Sets every form from a text, then fires the change hook when set.
    void SetString(const std::string& s);

    i32 m_int = 0;
    u32 m_uint = 0;
    f32 m_float = 0.0f;
    std::string m_string;
    f32 m_x = 0.0f;
    f32 m_y = 0.0f;
    void* m_on_change_arg = nullptr;
    ChangeHook m_on_change = nullptr;
};

}  // namespace KOV

/// A small ordered dictionary of settings. Not copyable: every entry's hook points at its map.
class KCPropertyMap {
public:
    using ChangeHook = void (*)(void* arg, const std::string& key, KOV::KC_PROPERTY_VALUE& value);

    KCPropertyMap() = default;
    KCPropertyMap(const KCPropertyMap&) = delete;
    KCPropertyMap& operator=(const KCPropertyMap&) = delete;
    virtual ~KCPropertyMap() = default;

    /// Inserts the entry, or sets the existing one from the boolean.
    void SetBool(const std::string& key, bool value);
    /// Inserts the entry, or sets the existing one from the text (firing its hook).
    void SetString(const std::string& key, const std::string& value);
    /// Reads one entry per child element from its `key` and `value` attributes; "true" and "false"
    /// (exactly) are booleans.
    void Load(const pugi::xml_node& element);
    /// The entry under key, or null.
    const KOV::KC_PROPERTY_VALUE* Find(const std::string& key) const;
    /// Empties the map.
    void Clear() { m_values.clear(); }

    std::map<std::string, KOV::KC_PROPERTY_VALUE> m_values;
    void* m_on_change_arg = nullptr;
    ChangeHook m_on_change = nullptr;

private:
    KOV::KC_PROPERTY_VALUE& Insert(const std::string& key);
};
