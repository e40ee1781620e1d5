#pragma once

// Every key the program keeps in the preferences, in one place. The stored
// forms are described where each key is read and written.
namespace korvala::keys {

inline constexpr auto kProfiles = "iptv_profiles";              // JSON array text of profile records
inline constexpr auto kActiveProfileUrl = "active_profile_url"; // scrambled address of the active profile
inline constexpr auto kLanguage = "app_lang";                   // "tr", "en" or "de"; missing means "tr"
inline constexpr auto kWatchHistory = "watch_history";          // JSON array text, newest first
inline constexpr auto kPositionPrefix = "pos_";                 // "pos_" + hash (+ "_dur"): seconds
inline constexpr auto kFavourites = "iptv_favorites";           // JSON array text of entries
inline constexpr auto kVodRatings = "vod_ratings";              // JSON object text
inline constexpr auto kPosterCache = "tmdb_poster_cache";       // JSON object text
inline constexpr auto kSearchHistory = "search_history";        // string list, newest first
inline constexpr auto kEpgUrlOverride = "epg_url_override";     // guide address chosen by the user
inline constexpr auto kHardwareAccel = "hardware_accel";        // boolean, missing means true
inline constexpr auto kAutoPlay = "auto_play";                  // boolean, missing means true

} // namespace korvala::keys
