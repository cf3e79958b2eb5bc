#pragma once
/// Ad and analytics service layers. Only test wrappers exist here and they refuse to start, so no
/// provider is ever registered and nothing is sent anywhere; the game's calls still find the layer.

#include <kov/types.h>

#include <map>
#include <string>

class KCPropertyMap;

namespace pugi {
class xml_node;
}

/// Ad provider ids, chosen by name.
enum AD_PROVIDER : KOV::i32 {
    AD_PROVIDER_IAD = 0,
    AD_PROVIDER_IAD_FS = 1,
    AD_PROVIDER_ADMOB = 2,
    AD_PROVIDER_CHARTBOOST = 3,
    AD_PROVIDER_ADBUDDIZ = 4,
    AD_PROVIDER_ADCOLONY = 5,
    AD_PROVIDER_QUENVALE = 6,
    AD_PROVIDER_FLURRY = 7,
    AD_PROVIDER_MILLENNIALMEDIA = 8,
    AD_PROVIDER_SPONSORPAY = 9,
    AD_PROVIDER_TAPJOY = 10,
    AD_PROVIDER_UNITYADS = 11,
    AD_PROVIDER_UNKNOWN = 13,
};

/// The provider named exactly (case-sensitive); AD_PROVIDER_UNKNOWN for any other name.
AD_PROVIDER ParseAdProvider(const std::string& name);

/// One ad provider. Init true keeps the wrapper registered.
class KIAdWrapper {
public:
    virtual ~KIAdWrapper() = default;
    /// Starts the provider with its settings; false drops the wrapper.
    virtual bool Init(KCPropertyMap* settings) = 0;
    virtual void Reserved0() {}
    /// Prepares an ad of `kind` for `location`.
    virtual void LoadAd(KOV::i32 kind, const std::string& location) = 0;
    virtual void Reserved1(KOV::i32, KOV::i32) {}
    virtual void Reserved2(KOV::i32, KOV::i32) {}
    virtual void Reserved3() {}
    virtual void Reserved4(KOV::i32) {}
    virtual void Reserved5(KOV::i32) {}
};

/// What the game implements to react to ads; every body here is empty.
class KIAdDelegate {
public:
    virtual ~KIAdDelegate() = default;
    virtual void OnAdReward(KOV::i32 /*provider*/, KOV::i32 /*value*/) {}
    virtual void Reserved0(KOV::i32) {}
    virtual void Reserved1(KOV::i32) {}
    virtual void Reserved2(KOV::i32) {}
    virtual void Reserved3(KOV::i32, KOV::i32, KOV::i32) {}
    virtual void Reserved4(KOV::i32, KOV::i32, KOV::i32) {}
    virtual void Reserved5(KOV::i32, KOV::i32) {}
    virtual void Reserved6(KOV::i32, KOV::i32) {}
};

/// One analytics provider.
class KIAnalyticsWrapper {
public:
    virtual ~KIAnalyticsWrapper() = default;
    /// Starts the provider with its settings; false drops the wrapper.
    virtual bool Init(KCPropertyMap* settings) = 0;
    /// Sends one event with its parameters; true when sent.
    virtual bool LogEventWithParams(const std::string& event,
                                    const std::map<std::string, std::string>& params) = 0;
    /// Sends one event; true when sent.
    virtual bool LogEvent(const std::string& event) = 0;
};

class KCAdManager;
class KCAnalyticsManager;

/// The ad wrapper of this build: refuses to start and does nothing.
class KCAdWrapperTest : public KIAdWrapper {
public:
    explicit KCAdWrapperTest(KCAdManager* owner) : m_owner(owner) {}
    bool Init(KCPropertyMap*) override { return false; }
    void LoadAd(KOV::i32, const std::string&) override {}

    KCAdManager* m_owner;
    KOV::u8 m_flag = 0;
    KOV::u32 m_value = 0;
};

/// The analytics wrapper of this build: refuses to start and logs nothing.
class KCAnalyticsWrapperTest : public KIAnalyticsWrapper {
public:
    explicit KCAnalyticsWrapperTest(KCAnalyticsManager* owner) : m_owner(owner) {}
    bool Init(KCPropertyMap*) override { return false; }
    bool LogEventWithParams(const std::string&, const std::map<std::string, std::string>&) override {
        return false;
    }
    bool LogEvent(const std::string&) override { return false; }

    KCAnalyticsManager* m_owner;
};

/// The ad layer (Instance): owns the registered wrappers, borrows the delegate.
class KCAdManager {
public:
    /// The one ad manager, made on first use and destroyed at exit.
    static KCAdManager& Instance();

    KCAdManager() = default;
    KCAdManager(const KCAdManager&) = delete;
    KCAdManager& operator=(const KCAdManager&) = delete;
    ~KCAdManager();

    /// One wrapper per child element of the configuration; true.
    bool Init(const pugi::xml_node& config);
    /// Makes and registers the wrapper named by the entry "name"; false when none is kept.
    bool CreateWrapper(KCPropertyMap& settings);
    /// The wrapper under id, or null.
    KIAdWrapper* FindWrapper(KOV::i32 id) const;

    std::map<AD_PROVIDER, KIAdWrapper*> m_wrappers;
    KIAdDelegate* m_delegate = nullptr;
};

/// The analytics layer (Instance): owns the registered wrappers.
class KCAnalyticsManager {
public:
    /// The one analytics manager, made on first use and destroyed at exit.
    static KCAnalyticsManager& Instance();

    KCAnalyticsManager() = default;
    KCAnalyticsManager(const KCAnalyticsManager&) = delete;
    KCAnalyticsManager& operator=(const KCAnalyticsManager&) = delete;
    ~KCAnalyticsManager();

    /// One wrapper per child element: id 0 for "flurry", 1 for any other name; true.
    bool Init(const pugi::xml_node& config);
    /// Only id 0 gets a wrapper, kept when its Init is true.
    bool CreateWrapper(KOV::i32 id, KCPropertyMap& settings);
    /// The wrapper under id, or null.
    KIAnalyticsWrapper* FindWrapper(KOV::i32 id) const;
    /// Hands the event to wrapper 0; false when there is none.
    bool LogEvent(const std::string& event, const std::map<std::string, std::string>& params);

    std::map<KOV::i32, KIAnalyticsWrapper*> m_wrappers;
};
