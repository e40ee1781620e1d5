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
inline constexpr auto kEpgUrlOverride = "epg_url_override";     // guide addresses chosen by the user:
                                                                // string list (a plain string: one address)
inline constexpr auto kEpgOffsetPrefix = "epg_offset_";         // + profile key: minutes added to guide times
inline constexpr auto kEpgMatchesPrefix = "epg_matches_";       // + profile key: JSON object text,
                                                                // entry match key -> guide channel id
inline constexpr auto kHardwareAccel = "hardware_accel";        // boolean, missing means true
inline constexpr auto kGuideGridPreview = "guide_grid_preview"; // boolean, missing means true
inline constexpr auto kAutoPlay = "auto_play";                  // boolean, missing means true
inline constexpr auto kPlayerVolume = "player_volume";          // integer 0 to 100, missing means 100
inline constexpr auto kPlayerMuted = "player_muted";            // boolean, missing means false
inline constexpr auto kPictureModePrefix = "picture_mode_";     // + profile hash: "fit", "fill" or "stretch"
inline constexpr auto kAudioTrackPrefix = "audio_lang_";        // + address hash: language (or title) heard

// Where live channels get their numbers: "list" (the playlist's tvg-chno,
// else after the highest, in order) or "order"; missing means "list".
inline constexpr auto kChannelNumbers = "channel_numbers";

// Hours between refreshes of the open profile's catalogue and guide: 0 (off),
// 6, 12 or 24; missing means 12.
inline constexpr auto kRefreshHours = "catalogue_refresh_hours";

} // namespace korvala::keys
