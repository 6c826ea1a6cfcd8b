#pragma once
// Reading an entry's bytes (decompressed or as stored, a loose copy under the game folder
// taking precedence), saving an entry to disk, and the calls into the compression codec.
#include "archive/u_PakTree.h"
#include "archive/u_Stream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Folder listings kept over a run of many reads and writes (platform/Files.h); where a call
// takes one, the lookups under the game folder use it.
class TFolderListings;

// The user's own copy of an entry: the regular file of its path under the game folder
// (ArxDir), each component matched without regard to case. Without a game folder no file
// is a user file (the current folder is never taken for the game folder).
std::optional<std::filesystem::path> UserFileOf(const std::string& EntryPath,
                                                TFolderListings* Listings = nullptr);

// Dest receives the bytes of a file node's entry, decompressed, at position 0. Nothing
// happens for none or a folder node.
void LoadNodeData(TMemoryStream& Dest, TTreeNode* Node, TFolderListings* Listings = nullptr);
// As LoadNodeData, but the bytes as stored (never decompressed).
void LoadNodeDataRaw(TMemoryStream& Dest, TTreeNode* Node,
                     TFolderListings* Listings = nullptr);
// Writes the entry into FileName (a native path, already guarded by the caller), creating
// its missing parent folders: ".LLF" entries as stored, all others decompressed. A folder
// node gives an empty file.
void SaveNodeToFile(const std::string& FileName, TTreeNode* Node,
                    TFolderListings* Listings = nullptr);

// While one exists, the archives read from stay open, so a run of many reads (an
// extraction) opens each archive once; they close when it ends. Scopes may nest (the
// outermost one owns the open archives).
class TArchiveReadScope {
public:
    TArchiveReadScope();
    ~TArchiveReadScope();
    TArchiveReadScope(const TArchiveReadScope&) = delete;
    TArchiveReadScope& operator=(const TArchiveReadScope&) = delete;

private:
    bool FOwner = false;
};

// Unpacks the imploded data of Source from its position into Dest at Dest's position; both
// positions advance. Never raises for corrupt data: the output just ends early.
void Explode(TMemoryStream& Source, TMemoryStream& Dest);
// Packs Source from its position to its end into Dest at Dest's position (binary mode,
// 4096-byte dictionary).
void Implode(TMemoryStream& Source, TMemoryStream& Dest);
// True when the stream holds at least 2 bytes, the first 0 and the second 4, 5 or 6.
// Leaves the position at 0.
bool IsImploded(TMemoryStream& Stream);

// The most bytes that Size bytes of imploded data can decode to (the densest code is a
// 518-byte copy in 22 bits); a recorded uncompressed size above it is not believed.
uint64_t MaxExplodedSize(uint64_t Size);

// Internals, exposed for tests.
void ReadEntry(TMemoryStream& Dest, const std::string& PakFile, int32_t Offset, int32_t Size,
               int32_t Flags, int32_t USize, const std::string& Path,
               TFolderListings* Listings = nullptr);
void ReadEntryRaw(TMemoryStream& Dest, const std::string& PakFile, int32_t Offset, int32_t Size,
                  int32_t Flags, int32_t USize, const std::string& Path,
                  TFolderListings* Listings = nullptr);
// The codec's callbacks over the source and destination of the call in progress.
unsigned ReadBuf(char* Buf, unsigned* Size, void* Param);
void WriteBuf(char* Buf, unsigned* Size, void* Param);
