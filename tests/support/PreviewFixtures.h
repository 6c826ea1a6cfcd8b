#pragma once
// Files that script links name: the game's UTF-16 localisation text, ambiances, and the
// entries the sample figure's scripts preview and follow.
#include "tests/support/PakFixture.h"

#include <string>
#include <string_view>
#include <vector>

// UTF-16 little-endian bytes of Text (UTF-8 in), with the byte-order mark first unless
// Bom is false, and one stray byte after the last character when OddByte.
std::string BuildUtf16Ini(std::string_view Utf8Text, bool Bom = true, bool OddByte = false);

// An ambiance file whose one track plays SoundPath (the zero-terminated text at byte 12).
std::string BuildAmbiance(const std::string& SoundPath);

// The sample figure's localised texts (English), their speech, its sound, an ambiance, and
// its crate's icon and script (its textures come with its model).
std::vector<TPakFixtureEntry> SamplePreviewEntries();
