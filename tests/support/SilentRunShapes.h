#pragma once
// Scripts whose silent run does a lot of work: loops that grow the model, the variables,
// the groups or the animation table, and long runs of names. Each is the own script of an
// object laid out as the interpreter's fuzz target lays it out: its model is K\K.FTL two
// folders up, with a tweak model T in the model's TWEAKS folder.
#include <string>
#include <vector>

struct TSilentRunShape {
    std::string Name;
    std::string Script;
};

namespace SilentRunShapes {

// "ON <event> {", the USEMESH of the object's model, the line Start when given, then an
// endless loop of Body.
inline std::string Loop(const std::vector<std::string>& Events, const std::string& Body,
                        const std::string& Start = {}) {
    std::string s;
    for (size_t i = 0; i < Events.size(); ++i) {
        const std::string label = "L" + std::to_string(i);
        s += "ON " + Events[i] + " {\r\n USEMESH K\\K\r\n";
        if (!Start.empty()) s += " " + Start + "\r\n";
        s += ">>" + label + "\r\n " + Body + "\r\n GOTO " + label + "\r\n}\r\n";
    }
    return s;
}

// Count lines made by Line(n) in one ON LOAD event.
template <class F> std::string Lines(int Count, F Line) {
    std::string s = "ON LOAD {\r\n";
    for (int n = 0; n < Count; ++n) s += " " + Line(n) + "\r\n";
    return s + "}\r\n";
}

inline std::vector<TSilentRunShape> All() {
    const std::vector<std::string> load = {"LOAD"}, all = {"LOAD", "INIT", "INITEND"};
    auto num = [](int n) { return std::to_string(n); };
    std::string labels = "ON LOAD {\r\n";
    for (int n = 0; n < 20000; ++n) labels += ">>M" + num(n) + "\r\n";
    labels += ">>L\r\n GOTO L\r\n}\r\n";
    std::string words;
    for (int n = 0; n < 10000; ++n) words += "NOP ";
    // (The "{" before the IF keeps the depth above 0 after the GOTO's reset.)
    std::string block = "{\r\n IF (1 == 2) {\r\n";
    for (int n = 0; n < 20000; ++n) block += "  SET $A 1\r\n";
    return {
        {"TweakHead", Loop(load, "TWEAK HEAD T")},
        {"TweakChest", Loop(load, "TWEAK CHEST T")},
        {"TweakLeggings", Loop(load, "TWEAK LEGGINGS T")},
        {"TweakAll", Loop(load, "TWEAK ALL T")},
        {"TweakHeadThreeEvents", Loop(all, "TWEAK HEAD T")},
        {"SetGroupIsGroup", Loop(all, "SETGROUP G\r\n IF (SELF ISGROUP Z) NOP")},
        {"LoadAnimNames",
         Lines(100000, [&](int n) { return "LOADANIM A" + num(n) + " W" + num(n) + ".TEA"; })},
        {"SetTexts", Lines(100000, [&](int n) { return "SET $T" + num(n) + " TEXT" + num(n); })},
        {"SetNumbers", Lines(100000, [&](int n) { return "SET \xA7V" + num(n) + " " + num(n); })},
        {"GotoAfterLabels", labels},
        // Work that lines hide: a line of 10,000 words, and a false IF whose block of
        // 20,000 lines is searched for its end on every pass.
        {"LongLineLoop", Loop(load, words)},
        {"SkippedBlockLoop", Loop(load, block + " }")},
        // A long value read on every pass: a text variable of 100,000 characters compared
        // with itself.
        {"LongValueLoop", Loop(load, "IF ($A == $A) NOP", "SET $A " + std::string(100000, 'A'))},
        // A text searched for another that almost matches it everywhere.
        {"IsInLongValues",
         Loop(load, "IF ($A ISIN $B) NOP",
              "SET $A " + std::string(20000, 'A') + "B\r\n SET $B " + std::string(40000, 'A'))},
        // A mesh name of 100,000 backslashes, whose pairs USEMESH makes single.
        {"UseMeshBackslashes", Loop(load, "USEMESH " + std::string(100000, '\\'))},
    };
}

} // namespace SilentRunShapes
