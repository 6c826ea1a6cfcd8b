/*
 * Settings come from INI text, and the game folder from the registry file of a Wine prefix.
 * TIniFile parses its text once into a single map, which the lookups then search without regard to
 * case. ReadSetting picks the file from the environment and parses it anew on each call, so edits
 * take effect at the next read. WineGameFolder loads the registry text and WineGameFolderFrom
 * turns the Windows path in it into a native one; an empty string means no folder was found.
 */
#include "platform/Settings.h"

#include "platform/Files.h"
#include "platform/Text1252.h"

#include <cctype>
#include <cstdlib>

namespace {
std::string trim(const std::string& s) {
    // Carriage returns are cut as well, so files with CRLF line ends parse like the rest.
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one look the same to the callers.
    return v ? std::string(v) : std::string();
}
} // namespace

TIniFile::TIniFile(const std::string& fileName) {
    try {
        // A file that cannot be read leaves the map empty, so each lookup gives its default.
        parse(ReadWholeFile(fileName));
    } catch (...) {
    }
}

TIniFile TIniFile::FromText(const std::string& text) {
    TIniFile f;
    f.parse(text);
    return f;
}

void TIniFile::parse(const std::string& text) {
    std::string section;
    size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise hide a '[' at the start of the first
    // line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = trim(text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos));
        // One past the end stops the loop after a last line that has no newline.
        pos = eol == std::string::npos ? text.size() + 1 : eol + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            section = UpperCase(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = UpperCase(trim(line.substr(0, eq)));
        // Lines are split at newlines, so neither part can contain one, and section "A" with key
        // "BC" stays apart from "AB" with "C".
        std::string full = section + "\n" + key;
        // The first of several equal keys wins. Only the first '=' divides, so "a=b=c" stores
        // "b=c".
        if (!FValues.count(full)) FValues[full] = trim(line.substr(eq + 1));
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    auto it = FValues.find(UpperCase(section) + "\n" + UpperCase(key));
    // The default stands in for a missing key only; "key=" gives an empty string.
    return it == FValues.end() ? def : it->second;
}

bool TIniFile::HasKey(const std::string& section, const std::string& key) const {
    return FValues.count(UpperCase(section) + "\n" + UpperCase(key)) != 0;
}

std::string SettingsFileName() {
    std::string explicitFile = envOr("VORKUL_CONFIG");
    if (!explicitFile.empty()) return explicitFile;
    std::string xdg = envOr("XDG_CONFIG_HOME");
    if (xdg.empty()) {
        std::string home = envOr("HOME");
        if (home.empty()) return std::string();
        xdg = home + "/.config";
    }
    return xdg + "/vorkul/vorkul.ini";
}

std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def) {
    std::string file = SettingsFileName();
    if (file.empty()) return def;
    return TIniFile(file).ReadString(section, key, def);
}

namespace {
// Undoes the escapes of a quoted registry string ("\\" and "\"").
std::string unescapeRegString(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after a backslash is taken as it is, so two backslashes become one. A lone
        // one at the end is kept.
        if (s[i] == '\\' && i + 1 < s.size()) out += s[++i];
        else out += s[i];
    }
    return out;
}
} // namespace

std::string WineGameFolderFrom(const std::string& systemReg, const std::string& prefix) {
    // The registry text doubles the backslashes in key names, and headers are compared without
    // unescaping, so the doubling stays here.
    const std::string want1 = UpperCase("[Software\\\\Arkane Studios\\\\Installed Apps\\\\arx fatalis]");
    const std::string want2 =
        UpperCase("[Software\\\\Wow6432Node\\\\Arkane Studios\\\\Installed Apps\\\\arx fatalis]");
    bool inKey = false;
    std::string folder;
    size_t pos = 0;
    while (pos < systemReg.size()) {
        size_t eol = systemReg.find('\n', pos);
        std::string line = trim(systemReg.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos));
        pos = eol == std::string::npos ? systemReg.size() : eol + 1;
        if (!line.empty() && line[0] == '[') {
            // Cuts off what Wine writes after the bracket, a time stamp, before comparing.
            std::string head = UpperCase(line.substr(0, line.find(']') + 1));
            inKey = head == want1 || head == want2;
            continue;
        }
        if (!inKey) continue;
        // The quoted name and '=' take 9 characters, so index 9 is the value's opening quote and
        // the text starts at 10.
        if (UpperCase(line.substr(0, 9)) == "\"FOLDER\"=" && line.size() > 10 && line[9] == '"') {
            std::string raw = line.substr(10);
            if (!raw.empty() && raw.back() == '"') raw.pop_back();
            folder = unescapeRegString(raw);
            break;
        }
    }
    // Only a path with a drive letter can be mapped: "C:\\Games" leads to dosdevices/c: in the
    // prefix.
    if (folder.size() < 2 || folder[1] != ':') return std::string();
    std::string drive(1, char(std::tolower((unsigned char)folder[0])));
    fs::path dev = fs::path(prefix) / "dosdevices" / (drive + ":");
    std::error_code ec;
    // The drive entry is a link to the drive's root folder; a drive that is not set up fails here.
    fs::path root = fs::canonical(dev, ec);
    if (ec) return std::string();
    // Backslashes at both ends must go, because ResolveFolderCaseless refuses empty components.
    // "C:\\Games\\Arx\\" leaves "Games\\Arx".
    std::string rest = folder.substr(2);
    while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (rest.empty()) return root.string() + "/";
    // Windows paths ignore case: resolve each component on disk.
    auto dir = ResolveFolderCaseless(root.string(), rest);
    if (!dir) return std::string();
    return dir->string() + "/";
}

std::string WineGameFolder() {
    std::string prefix = envOr("WINEPREFIX");
    if (prefix.empty()) {
        std::string home = envOr("HOME");
        if (home.empty()) return std::string();
        prefix = home + "/.wine";
    }
    std::string reg;
    try {
        reg = ReadWholeFile(fs::path(prefix) / "system.reg");
    } catch (...) {
        // No readable registry means no Wine installation to search, which counts as not found.
        return std::string();
    }
    return WineGameFolderFrom(reg, prefix);
}
