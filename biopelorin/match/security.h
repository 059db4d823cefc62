// Security levels: one setting for 9052-byte comparisons, one shared by the
// two comparisons that take a 404-byte template. Kept in the library state.
#pragma once

namespace pelorin {

enum class LevelKind { Full9052, Compact404 };

// Sets the level (1 to 7) and its threshold; returns the level, or 0 with
// nothing changed when the level is out of range.
int putSecurityLevel(LevelKind kind, int level);
int securityLevel(LevelKind kind);
int securityThreshold(LevelKind kind);
// Threshold of a level as stored: the table value capped at 6000; 0 when out of range.
int thresholdForLevel(LevelKind kind, int level);
// Back to level 4 for both settings.
void resetSecurityLevels();

} // namespace pelorin
