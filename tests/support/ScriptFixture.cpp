/*
 * Builds script texts in memory as raw bytes. Two are written by hand, a class script and an
 * instance one folder below it, and their lines are joined with CR LF. The others are generated: a
 * number sequence started from the seed picks brace styles, statements and labels until the wanted
 * line count is reached. Nothing is kept between calls, so equal arguments give equal bytes.
 */
#include "tests/support/ScriptFixture.h"

namespace SampleScript {
const char* const Class = "GRAPH\\obj3d\\interactive\\ITEMS\\sample_figure\\sample_figure.asl";
// Same file name as the class, with the folder sample_figure_0001 in between.
const char* const Instance =
    "GRAPH\\obj3d\\interactive\\ITEMS\\sample_figure\\sample_figure_0001\\sample_figure.asl";
} // namespace SampleScript

namespace {
// Every line gets its CR LF, the last one too, and an empty string gives an empty line.
std::string crlf(std::initializer_list<const char*> Lines) {
    std::string s;
    for (const char* l : Lines) s += std::string(l) + "\r\n";
    return s;
}
} // namespace

std::vector<TScriptFile> SampleScripts() {
    // Section and pound signs are hex escapes, so each is one Windows-1252 byte whatever the
    // encoding of this source. A doubled backslash in the script takes four here.
    const std::string base = crlf({
        "// Sample figure: the class every figure of the sample inherits",
        "ON INIT {",
        "  SET_NAME \"figure\"",
        "  SET \xA7life 20",
        "  SET \xA3title \"the figure\"",
        "  SETGROUP FIGURES",
        "  LOADANIM WAIT \"sample_figure_nod\"",
        "  ACCEPT",
        "}",
        "",
        "ON INITEND {",
        "  INVENTORY ADDFROMSCRIPT \"items\\\\sample_crate\\\\sample_crate\" 1",
        "  ACCEPT",
        "}",
        "",
        "ON DETECTPLAYER",
        "{",
        "  IF (\xA7life < 5) {",
        "    SPEAK -p [figure_flee] GOTO flee",
        "  }",
        "  PLAY \"sample_beep\"",
        "  ACCEPT",
        "}",
        "",
        "ON HIT {",
        "  DEC \xA7life ^#PARAM1",
        "  IF (\xA7life <= 0) GOSUB fall",
        "  ACCEPT",
        "}",
        "",
        ">>flee",
        "  PLAYANIM WAIT",
        "  ACCEPT",
        ">>fall",
        "  TWEAK SKIN \"sample_cloth\" \"sample_skin\"",
        "  RETURN",
    });
    std::string instance = crlf({
        "// Sample figure 0001, the one by the door",
        "ON INIT",
        "{",
        "  SET_NAME \"Figure by the door\"",
        "  SET \xA7life 35",
        "  SET \xA3greeting \"Caf\xE9 \xA7 \xA3 \xE0 bient\xF4t",
        "  ACCEPT",
        "}",
        "",
        "ON DETECTPLAYER {",
        "  // greets once",
        "  IF (#talked == 1) ACCEPT",
        "  SET #talked 1",
        "  SPEAK -p [figure_welcome]",
        "  ACCEPT",
        "}",
        "",
        "ON CHAT {",
        "  GOSUB talk",
        "  ACCEPT",
        "}",
        "",
        ">>talk",
        "  SPEAK [figure_menu]",
        "  RETURN",
    });
    // The two bytes before "ON CHAT" are the CR LF of the empty line, so the extra CR lands in
    // front of them and that line ends in CR CR LF.
    instance.insert(instance.find("ON CHAT") - 2, "\r"); // a CR CR LF from the game's editor
    // Class first, instance second: the seed writers take element 0 as the inherited script and
    // element 1 as the own one.
    return {{SampleScript::Class, base}, {SampleScript::Instance, instance}};
}

std::string GenerateScript(int Lines, uint32_t Seed, bool Inherited) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
    uint32_t state = Seed * 2654435761u + 1;
    auto next = [&](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a sequence repeat after few steps, so they are dropped before the
        // remainder is taken. Seed 0 starts with state 1, the first step gives 1015568748, shifted
        // 3967065, and next(3) is 0: the first brace stands on its own line.
        return (state >> 8) % n;
    };
    static const char* const events[] = {"INIT",          "INITEND", "MAIN",         "HIT",
                                         "DIE",           "CHAT",    "DETECTPLAYER", "COMBINE",
                                         "REACHEDTARGET", "IDENTIFY"};
    // next(15) below must match the number of entries. The first is split because "\xA7c" would
    // read the c as another hex digit.
    static const char* const bodies[] = {
        "    SET \xA7"
        "count 1",
        "    INC \xA3name \"text\"",
        "    SPEAK -p [goblin_hello]",
        "    PLAY \"goblin_scream\"",
        "    AMBIANCE amb_cave_loop",
        "    TWEAK SKIN \"npc_goblin_body\" \"npc_goblin_body_dirty\"",
        "    USEMESH \"goblin_base\\goblin_base.teo\"",
        "    LOADANIM WALK \"goblin_walk\"",
        "    INVENTORY ADDFROMSCRIPT \"weapons\\dagger\\dagger\" 2",
        "    // a comment about what follows",
        "    GOSUB talk",
        "    SET #timer ^GAMESECONDS",
        "    TIMERattack 1 3 SENDEVENT HIT SELF \"\"",
        "    SPEAK \"quote left open",
        "    x//y $plain ~var~",
    };
    std::string s;
    int n = 0;
    // Names are taken in turn from here, INIT first when inherited and MAIN first otherwise, and
    // start over after ten.
    int event = Inherited ? 0 : 2;
    // The count is checked between events and body entries, but an opened event is still closed,
    // so the text can run up to six lines over. Zero or fewer lines give an empty string.
    while (n < Lines) {
        const char* name = events[size_t(event++ % 10)];
        if (next(3) == 0) {
            s += "ON " + std::string(name) + "\r\n{\r\n";
            n += 2;
        } else {
            s += "ON " + std::string(name) + " {\r\n";
            ++n;
        }
        const int body = 4 + int(next(40));
        for (int i = 0; i < body && n < Lines; ++i) {
            // An IF block is one entry of the body but three lines. Each statement draws at most
            // one number, so the order in which operands are evaluated cannot change the bytes.
            if (next(6) == 0) {
                s += "  IF (\xA7"
                     "life < " +
                     std::to_string(next(100)) + ") {\r\n";
                s += std::string(bodies[next(15)]) + "\r\n";
                s += "  }\r\n";
                n += 3;
            } else {
                s += std::string(bodies[next(15)]) + "\r\n";
                ++n;
            }
        }
        s += "  ACCEPT\r\n}\r\n";
        n += 2;
        if (next(4) == 0) {
            // n grows with every event, so no two labels share a number.
            s += ">>talk" + std::to_string(n) + " // reached by GOSUB\r\n  RETURN\r\n";
            n += 2;
        }
    }
    return s;
}
