#include "archive/u_PakRead.h"

#include "archive/PKCmp.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

#include <cerrno>
#include <fcntl.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The compression state: the streams of the call in progress and the two work buffers,
// which live for the whole run.
TMemoryStream* CmpSource = nullptr;
TMemoryStream* CmpDest = nullptr;
alignas(std::max_align_t) char ImplodeWork[PKCmp::CMP_BUFFER_SIZE];
alignas(std::max_align_t) char ExplodeWork[PKCmp::EXP_BUFFER_SIZE];

// Sets the streams for one codec call and clears them when it ends, also on error.
class TCmpCall {
public:
    TCmpCall(TMemoryStream& Source, TMemoryStream& Dest) {
        if (CmpSource || CmpDest) throw std::logic_error("The compression codec is already in use");
        CmpSource = &Source;
        CmpDest = &Dest;
    }
    ~TCmpCall() { CmpSource = CmpDest = nullptr; }
    TCmpCall(const TCmpCall&) = delete;
    TCmpCall& operator=(const TCmpCall&) = delete;
};

// An open file descriptor, closed with its holder.
class TReadFile {
public:
    explicit TReadFile(int Fd) : FFd(Fd) {}
    ~TReadFile() {
        if (FFd >= 0) ::close(FFd);
    }
    TReadFile(TReadFile&& Other) noexcept : FFd(Other.FFd) { Other.FFd = -1; }
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

[[noreturn]] void readError() {
    throw EStreamError("Stream read error");
}

// Opens a file for reading and gives its size.
TReadFile openForRead(const std::string& FileName, uint64_t& FileSize) {
    TReadFile f(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.Fd() < 0)
        throw EStreamError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
    struct stat st {};
    if (::fstat(f.Fd(), &st) != 0 || st.st_size < 0) readError();
    FileSize = uint64_t(st.st_size);
    return f;
}

// Dest := Count bytes of the file at Offset; the range is checked against the file's size
// before Dest is sized.
void readRange(const TReadFile& f, uint64_t FileSize, uint64_t Offset, uint64_t Count,
               TMemoryStream& Dest) {
    if (Offset > FileSize || Count > FileSize - Offset) readError();
    Dest.SetSizeForOverwrite(int64_t(Count));
    uint8_t* to = Dest.Memory();
    for (uint64_t done = 0; done < Count;) {
        const ssize_t n = ::pread(f.Fd(), to + done, size_t(Count - done), off_t(Offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) readError(); // an error, or the file ended early
        done += uint64_t(n);
    }
}

// The stored bytes of an archive entry. Offsets and sizes are 32-bit fields; a negative
// value read as signed is a huge one here and fails the range check.
// The archives a TArchiveReadScope keeps open, by file name (none: no scope).
struct TOpenArchive {
    TReadFile File;
    uint64_t Size;
};
std::unordered_map<std::string, TOpenArchive>* OpenArchives = nullptr;

void readStored(TMemoryStream& Dest, const std::string& PakFile, int32_t Offset, int32_t Size,
                const std::string& Path) {
    // A file that no archive holds and whose copy on disk is gone: named by its entry path.
    if (PakFile.empty())
        throw EStreamError("Cannot open file \"" + Path + "\". " + std::strerror(ENOENT));
    if (OpenArchives) {
        auto it = OpenArchives->find(PakFile);
        if (it == OpenArchives->end()) {
            uint64_t fileSize = 0;
            TReadFile f = openForRead(PakFile, fileSize);
            it = OpenArchives->emplace(PakFile, TOpenArchive{std::move(f), fileSize}).first;
        }
        readRange(it->second.File, it->second.Size, uint32_t(Offset), uint32_t(Size), Dest);
        return;
    }
    uint64_t fileSize = 0;
    const TReadFile f = openForRead(PakFile, fileSize);
    readRange(f, fileSize, uint32_t(Offset), uint32_t(Size), Dest);
}

// The whole content of a loose copy.
void readLoose(TMemoryStream& Dest, const std::string& FileName) {
    uint64_t fileSize = 0;
    const TReadFile f = openForRead(FileName, fileSize);
    readRange(f, fileSize, 0, fileSize, Dest);
}

} // namespace

TArchiveReadScope::TArchiveReadScope() {
    if (!OpenArchives) {
        OpenArchives = new std::unordered_map<std::string, TOpenArchive>;
        FOwner = true;
    }
}

TArchiveReadScope::~TArchiveReadScope() {
    if (!FOwner) return;
    delete OpenArchives;
    OpenArchives = nullptr;
}

uint64_t MaxExplodedSize(uint64_t Size) {
    // After the two header bytes, a copy of the longest length (518) costs at least 22 bits:
    // its flag bit, the 7-bit length code with 8 extra bits, and a 2-bit distance code with
    // 4 low bits (1024-byte dictionary). Literals and shorter copies decode to less per bit.
    if (Size <= 2) return 0;
    return ((Size - 2) * 8 / 22 + 1) * 518;
}

unsigned ReadBuf(char* Buf, unsigned* Size, void*) {
    if (!CmpSource || !Size) return 0;
    try {
        return unsigned(CmpSource->Read(Buf, *Size));
    } catch (...) {
        return 0;
    }
}

void WriteBuf(char* Buf, unsigned* Size, void*) {
    if (!CmpDest || !Size) return;
    try {
        CmpDest->Write(Buf, *Size);
    } catch (...) {
        // A failing destination drops the output; decompression never raises.
    }
}

void Explode(TMemoryStream& Source, TMemoryStream& Dest) {
    TCmpCall call(Source, Dest);
    uint32_t param = 0;
    PKCmp::explode(ReadBuf, WriteBuf, ExplodeWork, &param);
}

void Implode(TMemoryStream& Source, TMemoryStream& Dest) {
    TCmpCall call(Source, Dest);
    uint32_t param = 0;
    unsigned type = PKCmp::CMP_BINARY, dictSize = 4096;
    PKCmp::implode(ReadBuf, WriteBuf, ImplodeWork, &param, &type, &dictSize);
}

bool IsImploded(TMemoryStream& Stream) {
    Stream.SetPosition(0);
    const uint8_t* p = Stream.Memory();
    return Stream.Size() >= 2 && p[0] == 0 && p[1] >= 4 && p[1] <= 6;
}

std::optional<fs::path> UserFileOf(const std::string& EntryPath, TFolderListings* Listings) {
    if (ArxDir.empty()) return std::nullopt;
    return ResolveCaseless(ArxDir, EntryPath, Listings);
}

void ReadEntry(TMemoryStream& Dest, const std::string& PakFile, int32_t Offset, int32_t Size,
               int32_t, int32_t USize, const std::string& Path, TFolderListings* Listings) {
    TMemoryStream temp;
    if (auto loose = UserFileOf(Path, Listings))
        readLoose(temp, loose->string());
    else
        readStored(temp, PakFile, Offset, Size, Path);
    temp.SetPosition(0);
    if (IsImploded(temp)) {
        // The recorded size is believed only when the stored bytes could decode to it.
        bool sized = USize > 0 && uint64_t(USize) <= MaxExplodedSize(uint64_t(temp.Size()));
        if (sized) {
            Dest.SetSizeForOverwrite(USize);
            Dest.SetPosition(0);
        }
        Explode(temp, Dest);
        // Output shorter than recorded: the rest of Dest is zero, never stale memory.
        if (sized && Dest.Position() < Dest.Size())
            std::memset(Dest.Memory() + Dest.Position(), 0, size_t(Dest.Size() - Dest.Position()));
    } else {
        Dest.Bytes().swap(temp.Bytes());
    }
    Dest.SetPosition(0);
}

void ReadEntryRaw(TMemoryStream& Dest, const std::string& PakFile, int32_t Offset, int32_t Size,
                  int32_t, int32_t, const std::string& Path, TFolderListings* Listings) {
    if (auto loose = UserFileOf(Path, Listings)) {
        int64_t position = Dest.Position();
        readLoose(Dest, loose->string());
        Dest.SetPosition(position < Dest.Size() ? position : Dest.Size());
        return;
    }
    readStored(Dest, PakFile, Offset, Size, Path);
    Dest.SetPosition(0);
}

void LoadNodeData(TMemoryStream& Dest, TTreeNode* Node, TFolderListings* Listings) {
    if (!Node || !Node->Data) return;
    const TArxNode& a = *Node->Data;
    ReadEntry(Dest, a.FPakFile, a.FOffset, a.FSize, a.FFlags, a.FUSize, GetNodePath(Node),
              Listings);
}

void LoadNodeDataRaw(TMemoryStream& Dest, TTreeNode* Node, TFolderListings* Listings) {
    if (!Node || !Node->Data) return;
    const TArxNode& a = *Node->Data;
    ReadEntryRaw(Dest, a.FPakFile, a.FOffset, a.FSize, a.FFlags, a.FUSize, GetNodePath(Node),
                 Listings);
}

void SaveNodeToFile(const std::string& FileName, TTreeNode* Node, TFolderListings* Listings) {
    const fs::path file(FileName);
    CreateParentFolders(file, Listings);
    TMemoryStream temp;
    if (Node && UpperCase(ExtractExt(Node->Text)) == ".LLF")
        LoadNodeDataRaw(temp, Node, Listings);
    else
        LoadNodeData(temp, Node, Listings);
    WriteWholeFile(file, temp.Memory(), size_t(temp.Size()));
}
