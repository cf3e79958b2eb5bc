/*
 * Checks how settings read from XML become typed values, and how the ad and analytics managers act
 * on such settings. A property map turns each p element into an entry holding its text along with
 * number and pair forms, and calls one hook when a text is set. The managers are run with no
 * wrapper kept and, for analytics, with one put in by hand, which shows when an event is accepted
 * and when it is turned down.
 */
#include <kov/property_map.h>
#include <kov/services.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace KOV;

namespace {

// A parse error is recorded as a failure but does not stop the test. Callers keep the returned
// document in a variable, because the nodes they pass on are only handles into it.
pugi::xml_document Parse(const char* xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml));
    return doc;
}

TEST(PropertyMapTest, EntriesKeepEveryFormOfTheirText) {
    pugi::xml_document doc = Parse(R"(<config>
        <p key="name" value="admob"/>
        <p key="pair" value="12 34"/>
        <p key="on" value="true"/>
        <p key="off" value="false"/>
        <p key="caps" value="True"/>
        <p key="neg" value="-7"/>
        <p key="twice" value="1"/><p key="twice" value="2.5"/>
        <p value="no key"/>
    </config>)");
    KCPropertyMap map;
    map.Load(doc.child("config"));
    struct Case {
        const char* key;
        const char* text;
        i32 i;
        u32 u;
        f32 f;
        f32 x, y;
    };
    // Each form is read from the text on its own terms. "12 34" gives 12 as a number and (12, 34)
    // as a pair, while a single number leaves the pair at 0. Lower-case true and false are stored
    // as "1" and "0", but "True" stays plain text and counts as 0. Of two equal keys the later
    // wins, its 2.5 cut to 2 for the integers, and an element without a key is filed under the
    // empty key.
    const Case cases[] = {
        {"name", "admob", 0, 0, 0, 0, 0}, {"pair", "12 34", 12, 12, 12, 12, 34},
        {"on", "1", 1, 1, 1, 0, 0},       {"off", "0", 0, 0, 0, 0, 0},
        {"caps", "True", 0, 0, 0, 0, 0},  {"twice", "2.5", 2, 2, 2.5f, 0, 0},
        {"", "no key", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const KC_PROPERTY_VALUE* v = map.Find(c.key);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->m_string, c.text);
        EXPECT_EQ(v->m_int, c.i);
        EXPECT_EQ(v->m_uint, c.u);
        EXPECT_FLOAT_EQ(v->m_float, c.f);
        EXPECT_EQ(v->m_x, c.x);
        EXPECT_EQ(v->m_y, c.y);
    }
    // A negative text is checked in its signed form only.
    EXPECT_EQ(map.Find("neg")->m_int, -7);
    EXPECT_EQ(map.Find("missing"), nullptr);
}

struct HookLog {
    std::vector<std::string> changes;
};

TEST(PropertyMapTest, ChangingAnEntryFiresTheMapHookWithItsKey) {
    HookLog log;
    KCPropertyMap map;
    map.m_on_change_arg = &log;
    // The lambda captures nothing and reaches the log through the argument pointer, so the log has
    // to outlive the map's use of it.
    map.m_on_change = [](void* arg, const std::string& key, KC_PROPERTY_VALUE& value) {
        static_cast<HookLog*>(arg)->changes.push_back(key + "=" + value.m_string);
    };
    map.SetString("a", "1");
    map.SetString("b", "x");
    map.SetString("a", "2");
    map.SetBool("a", true);  // a boolean is not a change of text
    // Setting "a" again fires again, and the hook already sees the new text, 2.
    EXPECT_EQ(log.changes, (std::vector<std::string>{"a=1", "b=x", "a=2"}));
}

TEST(AdManagerTest, ProviderNamesAreExact) {
    struct Case {
        const char* name;
        AD_PROVIDER id;
    };
    // Matching is by exact case, so "AdMob" is unknown, as is an empty name.
    const Case cases[] = {{"iad", AD_PROVIDER_IAD},       {"admob", AD_PROVIDER_ADMOB},
                          {"AdMob", AD_PROVIDER_UNKNOWN}, {"unityads", AD_PROVIDER_UNITYADS},
                          {"", AD_PROVIDER_UNKNOWN},      {"flurry", AD_PROVIDER_FLURRY}};
    for (const Case& c : cases) EXPECT_EQ(ParseAdProvider(c.name), c.id) << c.name;
}

TEST(AdManagerTest, NoWrapperStaysRegisteredAndEventsGoNowhere) {
    pugi::xml_document doc = Parse(R"(<ads>
        <provider><p key="name" value="admob"/></provider>
        <provider><p key="name" value="admob"/></provider>
        <provider><p key="name" value="unityads"/></provider>
        <provider><p key="name" value="other"/></provider>
    </ads>)");
    KCAdManager ads;
    // Init succeeds even though no provider ends up with a wrapper, neither the repeated one nor
    // the unknown name.
    EXPECT_TRUE(ads.Init(doc.child("ads")));
    EXPECT_TRUE(ads.m_wrappers.empty());
    EXPECT_EQ(ads.FindWrapper(AD_PROVIDER_UNITYADS), nullptr);

    KCAnalyticsManager analytics;
    EXPECT_TRUE(analytics.Init(doc.child("ads")));
    EXPECT_EQ(analytics.FindWrapper(0), nullptr);
    // False tells the caller that no wrapper took the event.
    EXPECT_FALSE(analytics.LogEvent("NUMBER_OF_LEVELS", {{"number_of_levels", "3"}}));
    EXPECT_FALSE(KCAnalyticsManager::Instance().LogEvent("CHANGE_TITLE", {}));
    EXPECT_EQ(&KCAdManager::Instance(), &KCAdManager::Instance());
}

// A wrapper that starts, to show what the manager keeps: one per provider, owned.
struct STARTING_WRAPPER : KIAnalyticsWrapper {
    bool Init(KCPropertyMap*) override { return true; }
    bool LogEventWithParams(const std::string& e, const std::map<std::string, std::string>&) override {
        logged.push_back(e);
        return true;
    }
    bool LogEvent(const std::string&) override { return true; }
    std::vector<std::string> logged;
};

TEST(AdManagerTest, AnalyticsHandsEventsToItsRegisteredWrapper) {
    KCAnalyticsManager analytics;
    // The raw pointer is kept so that the log can be read after the event, while the manager is
    // still alive.
    auto* wrapper = new STARTING_WRAPPER;
    // Provider 0 is filled directly, without going through CreateWrapper, so the call below meets
    // an occupied place.
    analytics.m_wrappers[0] = wrapper;
    KCPropertyMap settings;
    EXPECT_FALSE(analytics.CreateWrapper(0, settings));  // one is already there
    EXPECT_TRUE(analytics.LogEvent("CHANGE_TITLE", {{"number", "2"}}));
    // The event arrived at this same object, so the refused CreateWrapper did not replace it.
    EXPECT_EQ(wrapper->logged, (std::vector<std::string>{"CHANGE_TITLE"}));
}

}  // namespace
