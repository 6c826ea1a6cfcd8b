#pragma once
// Disk access for entry paths. Entry paths use backslashes and compare without regard to
// case; Linux file names do not, so every lookup here matches each component caselessly.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Splits an entry path at its backslashes (empty components kept).
std::vector<std::string> SplitEntryPath(const std::string& path);

// Base folder as given (native, '/' separators, trailing '/' optional); empty means ".".
fs::path BaseFolder(const std::string& base);

// The existing regular file base + entryPath, each component matched without regard to
// case (an exact match wins). Names on disk are UTF-8 forms of the Windows-1252 names.
std::optional<fs::path> ResolveCaseless(const std::string& base, const std::string& entryPath);
// Same, for an existing folder.
std::optional<fs::path> ResolveFolderCaseless(const std::string& base,
                                              const std::string& entryPath);

// True when a component may become a file or folder name: not empty, not "." or "..",
// and without ':', '/', '\\' or a NUL byte.
bool SafeComponent(const std::string& name);

// The path guard for everything written or deleted from an entry path: every component
// safe, the result inside base. Existing folders of any case are reused.
// Returns nothing when the entry path fails the guard.
std::optional<fs::path> GuardedPath(const std::string& base, const std::string& entryPath);

// Creates the parent folders of a guarded path (reusing folders of any case, see
// GuardedPath); throws std::runtime_error("Unable to create directory ...") on failure.
void CreateParentFolders(const fs::path& file);

struct TDirEntry {
    std::string Name;      // as on disk (UTF-8 bytes)
    bool IsDir = false;    // a real folder, not a link to one
    bool IsFile = false;   // a regular file (links to files count)
};
// The entries of a folder sorted by name (byte order), so scans are deterministic.
// An unreadable folder gives an empty list.
std::vector<TDirEntry> ListDirSorted(const fs::path& dir);

// Whole file into a byte string; throws std::runtime_error naming the file on failure.
std::string ReadWholeFile(const fs::path& file);
// Writes (creates or replaces) a file; throws std::runtime_error naming the file on failure.
void WriteWholeFile(const fs::path& file, const void* data, size_t size);
