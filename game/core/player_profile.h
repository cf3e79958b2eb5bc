#pragma once
/// The current player's record and its place in the players file (player.xml). The game manager
/// owns the one current profile; the board and the screens read and change it and save it.

#include <kov/types.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

using KOV::f32;
using KOV::i32;
using KOV::u64;
using KOV::u8;

/// Bonus ids as player.xml stores them.
enum BONUS_KIND : i32 {
    BONUS_ALLCLICKABLE = 1,
    BONUS_TOSSCHIPS = 2,
    BONUS_DELETEANY = 3,
    BONUS_SHOWSPEC = 4
};
/// Ability ids as player.xml stores them.
enum ABILITY_KIND : i32 {
    ABILITY_STARTMULT = 1,
    ABILITY_XPMULT = 2,
    ABILITY_FADEUNABLE = 3,
    ABILITY_TIP = 4
};

inline constexpr i32 PACK_COUNT = 6;
inline constexpr i32 LEVELS_PER_PACK = 20;
inline constexpr i32 RANK_COUNT = 6;
inline constexpr i32 SLOT_COUNT = 3;
inline constexpr i32 NO_RESULT = -1;  ///< a level result never finished
/// The most money, total score and every counter hold: sums stop there instead of wrapping.
inline constexpr i32 PROFILE_COUNT_MAX = 2147483647;
/// The most experience a profile holds: the file's "%g" writes every whole number up to it exactly.
inline constexpr f32 PROFILE_XP_MAX = 999999.0f;

/// `value` + `amount`, stopped at the ends of the i32 range.
i32 SaturatingAdd(i32 value, KOV::i64 amount);

/// A bonus record: pairs needed to charge it, its charge, improvement and whether it is equipped.
struct PLAYER_BONUS {
    i32 id = 0;
    i32 recover = 0;
    i32 charge = 0;
    i32 impr = 0;
    i32 set = 0;
};

/// An ability record.
struct PLAYER_ABILITY {
    i32 id = 0;
    i32 impr = 0;
    i32 set = 0;
};

/// A best score; pack and level are 1-based. The file keeps only the low 32 bits of the score.
struct LEVEL_INFO {
    i32 pack = 0;
    i32 level = 0;
    u64 MaxScore = 0;
};

/// The current player's record.
class PLAYER_PROFILE {
public:
    /// An empty record with the new-player defaults and no name.
    PLAYER_PROFILE();
    /// Loads the named player from the players file; an empty name takes the file's last player.
    PLAYER_PROFILE(const std::string& path, const std::wstring& name);

    /// The defaults of a new player of that name; best scores are cleared too.
    void Reset(const std::wstring& name);
    /// Fills the profile from the players file (the named player, else the first one). A missing
    /// file, or one without players, gives the defaults with no name; a damaged file is moved aside.
    void Load(const std::string& path, const std::wstring& name);
    /// Writes the profile as its `player` element into the players file at `path` (empty: m_file)
    /// through a temporary file and a rename. False, and a message on stderr, when it failed;
    /// false, with nothing written, for a profile without a name.
    bool Save(const std::string& path = std::string());

    /// A level's score into money and total score, each stopping at PROFILE_COUNT_MAX.
    void AddScore(KOV::i64 score);
    /// Experience grows by `amount`, stopping at PROFILE_XP_MAX.
    void AddXp(f32 amount);
    /// One more tile removed / bonus used / tile-set change, for the trophies and the analytics;
    /// the counts stop at their maximum.
    void CountTileRemoved();
    void CountBonusUsed();
    void CountTileSetChange();

    /// Sets every bonus's pairs-to-charge from its kind and improvement; returns the record count.
    i32 UpdateBonusRecover();
    /// Fills the charge of every equipped bonus.
    void RechargeSetBonuses();
    /// The best score of a level, 0 when it was never finished.
    u64 GetMaxScore(i32 pack, i32 level) const;
    /// Keeps the higher of the stored and the given score (a record is added when there is none).
    void SetMaxScore(i32 pack, i32 level, u64 score);
    /// How many level results are set.
    i32 CountCompletedLevels() const;
    /// Sends the count of completed levels to the analytics service.
    void ReportCompletedLevels() const;
    /// Offers the best scores to the achievements service, which records nothing.
    void ReportScores() const {}

    /// The `levels_info` child: reads its `level_info` records / appends them to `player`.
    void ReadLevelsInfo(const pugi::xml_node& levels_info);
    void WriteLevelsInfo(pugi::xml_node& player) const;
    /// One `bonus` or `ability` child of `parent` for the record with that id.
    void WriteBonus(pugi::xml_node& parent, const char* name, i32 id) const;
    void WriteAbility(pugi::xml_node& parent, const char* name, i32 id) const;

    std::wstring m_name;
    std::string m_file;
    i32 m_totalscore = 0;
    i32 m_money = 0;
    f32 m_xp = 0;
    i32 m_rank = 0;
    i32 m_totaltilesremoved = 0;
    i32 m_totalbonusused = 0;
    i32 m_ability_slots = 1;
    i32 m_bonus_slots = 1;
    i32 m_lastpack = 1;
    i32 m_lastlevel = 1;
    f32 m_sound_volume = 0.5f;
    f32 m_music_volume = 0.5f;
    u8 m_custom_cursor = 1;
    u8 m_full_screen = 1;
    u8 m_seen_start_comics = 0;
    u8 m_seen_end_comics = 0;
    u8 m_tutorial_show = 1;
    u8 m_do_tiles_shadowing = 0;
    std::string m_tileset = "2";
    i32 m_count_change_title = 0;
    std::vector<PLAYER_BONUS> m_bonuses;
    std::vector<PLAYER_ABILITY> m_abilities;
    std::array<i32, SLOT_COUNT> m_bonus_slot{};
    std::array<i32, SLOT_COUNT> m_ability_slot{};
    std::array<i32, PACK_COUNT> m_pack_unlocked{};
    std::vector<i32> m_trophies;
    std::array<std::array<i32, LEVELS_PER_PACK>, PACK_COUNT> m_level_results;
    std::vector<LEVEL_INFO> m_levels_info;
    std::map<i32, std::string> m_pack_gc_ids;
    std::string m_gc_id;
    i32 m_sessionscount = 0;
    /// While the left panel counts money and experience up, the totals it counts towards: every
    /// save writes these, so the file never holds a figure on its way up.
    struct COUNT_UP_TOTALS {
        bool active = false;
        i32 money = 0;
        f32 xp = 0;
    } m_count_up_totals;

private:
    void ReadPlayer(const pugi::xml_node& player);
    void WritePlayer(pugi::xml_node& player) const;
};
