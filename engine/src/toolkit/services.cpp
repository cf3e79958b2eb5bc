/*
 * Sets up ad and analytics wrappers from XML and finds them again by id. Init of either manager
 * walks the provider elements, loads each into one shared settings map and passes it to
 * CreateWrapper, which keeps a wrapper only if its own Init succeeds. The managers own the
 * wrappers they keep and delete them at the end.
 */
#include <kov/property_map.h>
#include <kov/services.h>

#include <pugixml.hpp>

#include <array>
#include <string_view>

namespace {

// The position in this list is the AD_PROVIDER value that ParseAdProvider returns, so the order
// must match the enum.
constexpr std::array<std::string_view, 12> kAdProviderNames = {
    "iad",      "iad_fs", "admob",           "chartboost", "adbuddiz", "adcolony",
    "quenvale", "flurry", "millennialmedia", "sponsorpay", "tapjoy",   "unityads",
};

std::string NameOf(const KCPropertyMap& settings) {
    const KOV::KC_PROPERTY_VALUE* name = settings.Find("name");
    return name == nullptr ? std::string() : name->m_string;
}

// One settings map per provider element, emptied before the next.
template <typename Create>
void ForEachProvider(const pugi::xml_node& config, Create create) {
    KCPropertyMap settings;
    for (pugi::xml_node child = config.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        settings.Load(child);
        create(settings);
        // Without this, keys of one provider would still be set for the next. Wrappers get a
        // pointer to this same map, so they must copy what they need during Init.
        settings.Clear();
    }
}

}  // namespace

AD_PROVIDER ParseAdProvider(const std::string& name) {
    for (std::size_t i = 0; i < kAdProviderNames.size(); ++i) {
        if (name == kAdProviderNames[i]) return static_cast<AD_PROVIDER>(i);
    }
    return AD_PROVIDER_UNKNOWN;
}

// ---- ads ----

KCAdManager& KCAdManager::Instance() {
    static KCAdManager manager;
    return manager;
}

KCAdManager::~KCAdManager() {
    for (auto& [id, wrapper] : m_wrappers) delete wrapper;
}

// Returns true whatever happens to the single providers; FindWrapper tells whether one was set up.
bool KCAdManager::Init(const pugi::xml_node& config) {
    ForEachProvider(config, [this](KCPropertyMap& settings) { CreateWrapper(settings); });
    return true;
}

bool KCAdManager::CreateWrapper(KCPropertyMap& settings) {
    const AD_PROVIDER provider = ParseAdProvider(NameOf(settings));
    // The first element for a provider wins, and later ones with the same name are ignored.
    if (m_wrappers.count(provider) != 0) return false;
    if (provider > AD_PROVIDER_UNITYADS) return false;
    KIAdWrapper* wrapper = new KCAdWrapperTest(this);
    if (!wrapper->Init(&settings)) {
        delete wrapper;
        return false;
    }
    m_wrappers[provider] = wrapper;
    return true;
}

KIAdWrapper* KCAdManager::FindWrapper(KOV::i32 id) const {
    auto it = m_wrappers.find(static_cast<AD_PROVIDER>(id));
    return it == m_wrappers.end() ? nullptr : it->second;
}

// ---- analytics ----

KCAnalyticsManager& KCAnalyticsManager::Instance() {
    static KCAnalyticsManager manager;
    return manager;
}

KCAnalyticsManager::~KCAnalyticsManager() {
    for (auto& [id, wrapper] : m_wrappers) delete wrapper;
}

bool KCAnalyticsManager::Init(const pugi::xml_node& config) {
    ForEachProvider(config, [this](KCPropertyMap& settings) {
        // Any name other than "flurry" maps to 1, which CreateWrapper refuses. The map can thus
        // hold only id 0, the one LogEvent asks for.
        CreateWrapper(NameOf(settings) == "flurry" ? 0 : 1, settings);
    });
    return true;
}

bool KCAnalyticsManager::CreateWrapper(KOV::i32 id, KCPropertyMap& settings) {
    if (id != 0 || m_wrappers.count(id) != 0) return false;
    KIAnalyticsWrapper* wrapper = new KCAnalyticsWrapperTest(this);
    if (!wrapper->Init(&settings)) {
        delete wrapper;
        return false;
    }
    m_wrappers[id] = wrapper;
    return true;
}

KIAnalyticsWrapper* KCAnalyticsManager::FindWrapper(KOV::i32 id) const {
    auto it = m_wrappers.find(id);
    return it == m_wrappers.end() ? nullptr : it->second;
}

// Returns false when no wrapper was set up, and the event is then dropped. True means that it was
// handed over, not that it was delivered.
bool KCAnalyticsManager::LogEvent(const std::string& event,
                                  const std::map<std::string, std::string>& params) {
    KIAnalyticsWrapper* wrapper = FindWrapper(0);
    if (wrapper == nullptr) return false;
    wrapper->LogEventWithParams(event, params);
    return true;
}
