#pragma once
// Disk access for entry paths. Entry paths use backslashes and compare without regard to
// case; Linux file names do not, so every lookup here matches each component caselessly.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

// Splits an entry path at its backslashes (empty components kept).
std::vector<std::string> SplitEntryPath(const std::string& path);

// Base folder as given (native, '/' separators, trailing '/' optional); empty means ".".
fs::path BaseFolder(const std::string& base);

// The existing regular file base + entryPath, each component matched without regard to
// case (an exact match wins). Names on disk are UTF-8 forms of the Windows-1252 names.
// Listings, when given, serves the folder reads (see TFolderListings).
class TFolderListings;
std::optional<fs::path> ResolveCaseless(const std::string& base, const std::string& entryPath,
                                        TFolderListings* Listings = nullptr);
// Same, for an existing folder.
std::optional<fs::path> ResolveFolderCaseless(const std::string& base,
                                              const std::string& entryPath);

// True when a component may become a file or folder name: not empty, not "." or "..",
// and without ':', '/', '\\' or a NUL byte.
bool SafeComponent(const std::string& name);

struct TDirEntry {
    std::string Name;      // as on disk (UTF-8 bytes)
    bool IsDir = false;    // a real folder, not a link to one
    bool IsFile = false;   // a regular file (links to files count)
    bool IsLink = false;   // a symbolic link
};

// The folder listings of one run of many reads and writes (an extraction): each folder is
// read once, when a name is first looked up in it, and what the run itself creates is
// added as it is created. Changes others make meanwhile are not seen.
class TFolderListings {
public:
    // The entry of dir named like comp (Windows-1252) without regard to case, of the kind
    // wanted: the first in byte order of the names on disk.
    std::optional<fs::path> Match(const fs::path& dir, const std::string& comp, bool wantDir);
    // Notes a folder or file the run made (nothing when its folder was not read yet).
    void Added(const fs::path& path, bool isDir);
    // The canonical form of a folder (links followed), found once per folder; it may
    // name folders the run is yet to make.
    std::string Canonical(const fs::path& dir);
    // How many folders were read from disk.
    size_t Reads() const { return FReads; }
    // True when the listing of dir shows name (as on disk) as a symbolic link.
    bool IsLink(const fs::path& dir, const std::string& name);
    // Folders known to exist: made by the run or found there.
    bool IsMadeFolder(const fs::path& dir) const;
    void MadeFolder(const fs::path& dir);

private:
    // Upper-cased Windows-1252 name -> the entries of that name, in byte order.
    using TListing = std::unordered_map<std::string, std::vector<TDirEntry>>;
    std::unordered_map<std::string, TListing> FFolders; // by the folder's path
    std::unordered_map<std::string, std::string> FCanonical;
    std::unordered_set<std::string> FMade;
    TListing& listing(const fs::path& dir);
    size_t FReads = 0;
};

// The path guard for everything written or deleted from an entry path: every component
// safe, the result inside base. Existing folders of any case are reused; an existing file
// of any case is the one written. Listings, when given, serves the folder reads.
// Returns nothing when the entry path fails the guard.
std::optional<fs::path> GuardedPath(const std::string& base, const std::string& entryPath,
                                    TFolderListings* Listings = nullptr);

// Creates the parent folders of a guarded path (reusing folders of any case, see
// GuardedPath) and notes them in Listings when given; throws
// std::runtime_error("Unable to create directory ...") on failure.
void CreateParentFolders(const fs::path& file, TFolderListings* Listings = nullptr);
// The entries of a folder sorted by name (byte order), so scans are deterministic.
// An unreadable folder gives an empty list.
std::vector<TDirEntry> ListDirSorted(const fs::path& dir);

// True when two names given to files (relative to the current folder or absolute, with "."
// or "..", through links) name the same file: by the file's identity when both exist, else
// by their absolute, normalised paths. Never the strings the names were written as.
bool SameFile(const std::string& A, const std::string& B);

// Whole file into a byte string; throws std::runtime_error naming the file on failure.
std::string ReadWholeFile(const fs::path& file);
// Writes (creates or replaces) a file; throws std::runtime_error naming the file on failure.
void WriteWholeFile(const fs::path& file, const void* data, size_t size);
