#pragma once
// The application's name and version, as the map header and firstRun carry them.

inline constexpr const char kAppName[] = "Fieldwright";
inline constexpr const char kAppVersion[] = "4.0.9";
// Ends the message about fixtures that validation removed.
inline constexpr const char kSupportEmail[] = "support@vantora.example";
