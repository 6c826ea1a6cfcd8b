#pragma once
// Script texts as the game writes them (Windows-1252, CR LF): the sample game's class and
// instance scripts, and large generated scripts for timing.
#include <cstdint>
#include <string>
#include <vector>

struct TScriptFile {
    std::string Path; // tree path
    std::string Bytes;
};

namespace SampleScript {
extern const char* const Class;    // the figure's class script
extern const char* const Instance; // one of its instances, one folder below
} // namespace SampleScript

// The figure's class script and its instance: events on both sides and on one side only, an
// event whose brace stands on the next line, a comment-only line, section and pound signs,
// a quote left open, a label, and a CR CR LF line end.
std::vector<TScriptFile> SampleScripts();

// A script of about Lines lines of the game's kinds (events with nested IF blocks, labels,
// comments, every token kind). The same seed gives the same bytes; with Inherited the events
// are the class-script ones an instance shares.
std::string GenerateScript(int Lines, uint32_t Seed, bool Inherited);
