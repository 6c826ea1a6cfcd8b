#pragma once
// Read-only configuration: the program's own settings file, raw INI files such as the
// game's cfg.ini, and the game's entry in a Wine prefix's registry.
#include <map>
#include <string>

// A raw INI reader: section and key names compare without regard to case; values are
// kept as written (only surrounding blanks and a trailing CR are dropped, quotes stay).
class TIniFile {
public:
    TIniFile() = default;
    // Reads the file; a missing or unreadable file gives an empty INI.
    explicit TIniFile(const std::string& fileName);
    static TIniFile FromText(const std::string& text);
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def = "") const;
    bool HasKey(const std::string& section, const std::string& key) const;

private:
    void parse(const std::string& text);
    std::map<std::string, std::string> FValues; // "SECTION\nKEY" upper-cased
};

// $VORKUL_CONFIG, else $XDG_CONFIG_HOME/vorkul/vorkul.ini, else ~/.config/vorkul/vorkul.ini.
std::string SettingsFileName();
// One value of the settings file (read once per call; the file is never written).
std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& def = "");

// The game's install folder from a Wine prefix ($WINEPREFIX, else ~/.wine): value "Folder"
// of "Software\Arkane Studios\Installed Apps\arx fatalis" (or its Wow6432Node form) in
// system.reg, mapped through the prefix's dosdevices. Empty when any step fails.
std::string WineGameFolder();
// The same from a given registry text and prefix folder (for tests).
std::string WineGameFolderFrom(const std::string& systemReg, const std::string& prefix);
