#include "archive/u_PakWriter.h"

#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

int64_t PakWriterFailAfter = -1;
int PakWriterFailBackup = 0;

namespace {

// Offsets and sizes are signed 32-bit fields in the tree: archives stay below 2 GB.
constexpr uint64_t MaxPakSize = 0x7FFFFFFF;
constexpr size_t CopyChunk = 1 << 16;

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

[[noreturn]] void layoutError(const std::string& PakFile, const std::string& Why) {
    throw EFormatError("Cannot rewrite the archive \"" + PakFile + "\": " + Why + ".");
}

TFilePtr openForRead(const std::string& FileName, uint64_t& FileSize) {
    TFilePtr f(std::fopen(FileName.c_str(), "rb"));
    if (!f) throw EStreamError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
    if (std::fseek(f.get(), 0, SEEK_END) != 0) throw EStreamError("Stream read error");
    long end = std::ftell(f.get());
    if (end < 0) throw EStreamError("Stream read error");
    FileSize = uint64_t(end);
    return f;
}

void readAt(std::FILE* f, uint64_t Offset, void* Buf, size_t Count) {
    if (std::fseek(f, long(Offset), SEEK_SET) != 0 || std::fread(Buf, 1, Count, f) != Count)
        throw EStreamError("Stream read error");
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One data block of the old archive; records that share a block share one of these.
struct TBlock {
    uint32_t Old = 0;
    uint32_t Size = 0;
    uint32_t New = 0;
    int Refs = 0;
    bool Drop = false;
};

// The distinct non-empty blocks of a table, in order of their offsets.
std::vector<TBlock> blocksOf(const std::vector<TArxNode>& Table) {
    std::vector<TBlock> blocks;
    for (size_t i = 0; i < Table.size(); i += 1 + size_t(Table[i].FCount))
        for (size_t k = 1; k <= size_t(Table[i].FCount); ++k) {
            const TArxNode& r = Table[i + k];
            if (r.FSize != 0)
                blocks.push_back({uint32_t(r.FOffset), uint32_t(r.FSize), 0, 1, false});
        }
    std::sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) {
        return a.Old != b.Old ? a.Old < b.Old : a.Size < b.Size;
    });
    size_t n = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (n && blocks[n - 1].Old == blocks[i].Old && blocks[n - 1].Size == blocks[i].Size)
            ++blocks[n - 1].Refs;
        else
            blocks[n++] = blocks[i];
    }
    blocks.resize(n);
    return blocks;
}

TBlock* findBlock(std::vector<TBlock>& Blocks, uint32_t Offset, uint32_t Size) {
    auto it = std::lower_bound(Blocks.begin(), Blocks.end(), Offset,
                               [](const TBlock& b, uint32_t o) { return b.Old < o; });
    for (; it != Blocks.end() && it->Old == Offset; ++it)
        if (it->Size == Size) return &*it;
    return nullptr;
}

TPakLayout parseLayout(std::FILE* f, uint64_t FileSize, const std::string& PakFile) {
    if (FileSize < 8) layoutError(PakFile, "it is shorter than an archive's header");
    uint8_t word[4];
    readAt(f, 0, word, 4);
    TPakLayout layout;
    layout.TableOffset = le32(word);
    const uint64_t t = layout.TableOffset;
    if (t < 4 || t + 4 > FileSize) layoutError(PakFile, "its table offset lies outside the file");
    readAt(f, t, word, 4);
    const uint64_t s = le32(word);
    if (s > FileSize - t - 4) layoutError(PakFile, "its table reaches past the end of the file");
    std::vector<uint8_t> table(static_cast<size_t>(s));
    if (s) readAt(f, t + 4, table.data(), size_t(s));
    CipherTable(table.data(), table.size(), PakKey);

    TBinReader r(table.data(), table.size());
    try {
        // As the reader does, a last record of 5 bytes or less holds nothing.
        while (r.Size() > 5 && r.Pos() < r.Size() - 5) {
            TArxNode dir;
            dir.FPakFile = r.CString();
            dir.FCount = r.I32();
            if (dir.FCount < 0) throw EFormatError("negative count");
            r.NeedArray(uint64_t(dir.FCount), 17); // a file record takes at least 17 bytes
            layout.Table.push_back(std::move(dir));
            for (int32_t i = 0, n = layout.Table.back().FCount; i < n; ++i) {
                TArxNode rec;
                rec.FPakFile = r.CString();
                rec.FOffset = r.I32();
                rec.FFlags = r.I32();
                rec.FUSize = r.I32();
                rec.FSize = r.I32();
                layout.Table.push_back(std::move(rec));
            }
        }
    } catch (const EFormatError&) {
        layoutError(PakFile, "its table is damaged");
    }
    for (size_t i = 0; i < layout.Table.size(); i += 1 + size_t(layout.Table[i].FCount))
        for (size_t k = 1; k <= size_t(layout.Table[i].FCount); ++k) {
            const TArxNode& rec = layout.Table[i + k];
            uint64_t o = uint32_t(rec.FOffset), n = uint32_t(rec.FSize);
            if (n && (o < 4 || o + n > t))
                layoutError(PakFile,
                            "the data of \"" + rec.FPakFile + "\" lies outside its data area");
        }
    const auto blocks = blocksOf(layout.Table);
    for (size_t i = 1; i < blocks.size(); ++i)
        if (uint64_t(blocks[i - 1].Old) + blocks[i - 1].Size > blocks[i].Old)
            layoutError(PakFile, "the data of two of its entries overlap");
    return layout;
}

// A directory name as the writer compares it: upper-cased, with a trailing backslash
// unless it is the root's empty name.
std::string dirKey(const std::string& Name) {
    std::string k = UpperCase(Name);
    if (!k.empty() && k.back() != '\\') k += '\\';
    return k;
}

// The folders of a folder part ("A\B\" -> "A", "B").
std::vector<std::string> foldersOf(const std::string& FolderPart) {
    std::vector<std::string> parts;
    if (FolderPart.empty()) return parts;
    parts = SplitEntryPath(FolderPart.substr(0, FolderPart.size() - 1));
    return parts;
}

// Adds a directory record for each folder of Rest (innermost count 1) after Prefix, and the
// file record, at Pos of the table; without folders one record named Prefix.
void insertFolders(std::vector<TArxNode>& Table, size_t Pos, std::string Prefix,
                   const std::string& Rest, const TArxNode& Entry) {
    std::vector<TArxNode> add;
    const auto folders = foldersOf(Rest);
    if (folders.empty()) {
        TArxNode d;
        d.FPakFile = Prefix;
        d.FCount = 1;
        add.push_back(d);
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        Prefix += folders[i] + "\\";
        TArxNode d;
        d.FPakFile = Prefix;
        d.FCount = i + 1 == folders.size() ? 1 : 0;
        add.push_back(d);
    }
    add.push_back(Entry);
    Table.insert(Table.begin() + ptrdiff_t(Pos), add.begin(), add.end());
}

std::vector<uint8_t> buildTable(const std::vector<TArxNode>& Table) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < Table.size(); i += 1 + size_t(Table[i].FCount)) {
        const TArxNode& d = Table[i];
        out.insert(out.end(), d.FPakFile.begin(), d.FPakFile.end());
        out.push_back(0);
        put32(out, uint32_t(d.FCount));
        for (size_t k = 1; k <= size_t(d.FCount); ++k) {
            const TArxNode& r = Table[i + k];
            out.insert(out.end(), r.FPakFile.begin(), r.FPakFile.end());
            out.push_back(0);
            put32(out, uint32_t(r.FOffset));
            put32(out, uint32_t(r.FFlags));
            put32(out, uint32_t(r.FUSize));
            put32(out, uint32_t(r.FSize));
        }
    }
    CipherTable(out.data(), out.size(), PakKey);
    return out;
}

// The new archive being written; removed again unless Commit renames it into place.
class TPakOut {
public:
    explicit TPakOut(std::string Name) : FName(std::move(Name)) {
        std::error_code ec;
        fs::remove(FName, ec); // a leftover of an interrupted write
        FFile.reset(std::fopen(FName.c_str(), "wb"));
        if (!FFile)
            throw EStreamError("Cannot create file \"" + FName + "\". " + std::strerror(errno));
    }
    ~TPakOut() {
        if (FFile || !FCommitted) {
            FFile.reset();
            std::error_code ec;
            fs::remove(FName, ec);
        }
    }
    TPakOut(const TPakOut&) = delete;
    TPakOut& operator=(const TPakOut&) = delete;

    void Write(const void* Buf, size_t Count) {
        if (PakWriterFailAfter >= 0 && FWritten + Count > uint64_t(PakWriterFailAfter))
            throw EStreamError("Stream write error");
        if (Count && std::fwrite(Buf, 1, Count, FFile.get()) != Count)
            throw EStreamError("Stream write error");
        FWritten += Count;
    }
    void Write32(uint32_t V) {
        uint8_t b[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
        Write(b, 4);
    }
    // Copies Count bytes at Offset of Source, a chunk at a time.
    void Copy(std::FILE* Source, uint64_t Offset, uint64_t Count, std::vector<uint8_t>& Buf) {
        if (std::fseek(Source, long(Offset), SEEK_SET) != 0)
            throw EStreamError("Stream read error");
        while (Count) {
            size_t n = size_t(std::min<uint64_t>(Count, Buf.size()));
            if (std::fread(Buf.data(), 1, n, Source) != n) throw EStreamError("Stream read error");
            Write(Buf.data(), n);
            Count -= n;
        }
    }
    // Closes the file and renames it to Target (replacing it).
    void Commit(const std::string& Target) {
        std::FILE* f = FFile.release();
        if (std::fclose(f) != 0) throw EStreamError("Stream write error");
        std::error_code ec;
        fs::rename(FName, Target, ec);
        if (ec)
            throw EStreamError("Cannot rename \"" + FName + "\" to \"" + Target + "\". " +
                               ec.message());
        FCommitted = true;
    }

private:
    std::string FName;
    TFilePtr FFile;
    uint64_t FWritten = 0;
    bool FCommitted = false;
};

// Makes the current archive the backup, leaving the archive itself in place (a second name
// for it, or a copy where links are not possible). The new backup is made beside the old
// one and only then takes its name, so that a failure leaves the old backup as it was.
void makeBackup(const std::string& PakFile, const std::string& Backup) {
    const std::string temp = Backup + ".~new";
    std::error_code ec, ignored;
    fs::remove(temp, ignored); // a leftover of an interrupted write
    const std::error_code injected = std::make_error_code(std::errc::io_error);
    if (PakWriterFailBackup == 1)
        ec = injected;
    else
        fs::create_hard_link(PakFile, temp, ec);
    if (ec) {
        ec.clear();
        if (PakWriterFailBackup == 1)
            ec = injected;
        else
            fs::copy_file(PakFile, temp, ec);
    }
    if (ec) {
        fs::remove(temp, ignored);
        throw EStreamError("Cannot create file \"" + temp + "\". " + ec.message());
    }
    if (PakWriterFailBackup == 2)
        ec = injected;
    else
        fs::rename(temp, Backup, ec); // replaces the old backup, read-only or not
    // Left when the old backup was already another name for the archive, or on failure.
    fs::remove(temp, ignored);
    if (ec)
        throw EStreamError("Cannot rename \"" + temp + "\" to \"" + Backup + "\". " +
                           ec.message());
}

} // namespace

std::string PakBackupName(const std::string& PakFile) {
    size_t slash = PakFile.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = PakFile.rfind('.');
    if (dot == std::string::npos || dot < start) dot = PakFile.size();
    return PakFile.substr(0, dot) + ".~pak";
}

TPakLayout ReadPakLayout(const std::string& PakFile) {
    if (PakKey.empty()) SetupPakKey();
    uint64_t size = 0;
    TFilePtr f = openForRead(PakFile, size);
    return parseLayout(f.get(), size, PakFile);
}

void SaveToPak(TMemoryStream& Source, const std::string& PakFile, const std::string& EntryPath,
               bool Compress) {
    for (const auto& c : SplitEntryPath(EntryPath))
        if (!SafeComponent(c)) throw EFormatError("Invalid entry path \"" + EntryPath + "\".");
    const size_t bs = EntryPath.rfind('\\');
    const std::string folderPart =
        bs == std::string::npos ? std::string() : EntryPath.substr(0, bs + 1);
    const std::string name = bs == std::string::npos ? EntryPath : EntryPath.substr(bs + 1);
    if (PakKey.empty()) SetupPakKey();

    // The new entry's bytes and record.
    if (uint64_t(Source.Size()) > MaxPakSize)
        throw EStreamError("The entry is too large for an archive.");
    Source.SetPosition(0);
    TMemoryStream packed;
    TArxNode entry;
    entry.FPakFile = name;
    const uint8_t* bytes = Source.Memory();
    uint64_t count = uint64_t(Source.Size());
    if (Compress) {
        Implode(Source, packed);
        bytes = packed.Memory();
        count = uint64_t(packed.Size());
        entry.FFlags = 1;
        entry.FUSize = int32_t(Source.Size());
    }
    if (count > MaxPakSize) throw EStreamError("The entry is too large for an archive.");
    entry.FSize = int32_t(count);

    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(PakFile, ec));
    const std::string backup = PakBackupName(PakFile);
    // The same name, or another name for the same folder entry (a caseless file system); a
    // second hard link, as an interrupted write leaves, may go.
    if (exists && (backup == PakFile ||
                   (fs::equivalent(backup, PakFile, ec) && fs::hard_link_count(PakFile, ec) < 2)))
        throw EStreamError("The backup of \"" + PakFile + "\" would replace the archive itself.");

    TPakLayout layout;
    TFilePtr in;
    uint64_t inSize = 0;
    if (exists) {
        in = openForRead(PakFile, inSize);
        layout = parseLayout(in.get(), inSize, PakFile);
    } else {
        layout.TableOffset = 4;
    }
    std::vector<TArxNode>& table = layout.Table;
    const uint32_t t = layout.TableOffset;

    // Find the place of the entry: walk the directory records (never file records, whatever
    // their size).
    const std::string folderKey = UpperCase(folderPart), nameKey = UpperCase(name);
    ptrdiff_t dirIdx = -1, fileIdx = -1, parentIdx = -1;
    size_t parentLen = 0;
    for (size_t i = 0; i < table.size(); i += 1 + size_t(table[i].FCount)) {
        const std::string d = dirKey(table[i].FPakFile);
        if (d == folderKey) {
            dirIdx = ptrdiff_t(i);
            for (size_t k = 1; k <= size_t(table[i].FCount); ++k)
                if (UpperCase(table[i + k].FPakFile) == nameKey) fileIdx = ptrdiff_t(i + k);
            break;
        }
        if (!d.empty() && d.size() < folderKey.size() && folderKey.compare(0, d.size(), d) == 0 &&
            (parentIdx < 0 || d.size() > parentLen)) {
            parentIdx = ptrdiff_t(i);
            parentLen = d.size();
        }
    }
    auto firstOffsetFrom = [&](size_t start) -> uint64_t {
        for (size_t j = start; j < table.size(); ++j)
            if (table[j].FOffset != 0) return uint32_t(table[j].FOffset);
        return t;
    };
    uint64_t insertAt = t;
    if (fileIdx >= 0)
        insertAt = uint32_t(table[size_t(fileIdx)].FOffset);
    else if (dirIdx >= 0 && table[size_t(dirIdx)].FCount != 0)
        insertAt = uint32_t(table[size_t(dirIdx) + 1].FOffset);
    else if (dirIdx >= 0)
        insertAt = firstOffsetFrom(size_t(dirIdx));
    else if (parentIdx >= 0)
        insertAt = firstOffsetFrom(size_t(parentIdx));

    // Lay out the new archive: the old blocks in order of their offsets, the new bytes before
    // the first block at or after insertAt, the replaced entry's block dropped unless another
    // record shares it. Gaps between old blocks close.
    std::vector<TBlock> blocks = blocksOf(table);
    if (fileIdx >= 0 && table[size_t(fileIdx)].FSize != 0) {
        const TArxNode& old = table[size_t(fileIdx)];
        TBlock* b = findBlock(blocks, uint32_t(old.FOffset), uint32_t(old.FSize));
        if (b && b->Refs == 1) b->Drop = true;
    }
    uint64_t cursor = 4, newOffset = 0;
    bool placed = false;
    for (TBlock& b : blocks) {
        if (!placed && b.Old >= insertAt) {
            newOffset = cursor;
            cursor += count;
            placed = true;
        }
        if (b.Drop) continue;
        b.New = uint32_t(cursor);
        cursor += b.Size;
        if (cursor > MaxPakSize) throw EStreamError("The archive would grow too large.");
    }
    if (!placed) {
        newOffset = cursor;
        cursor += count;
    }
    const uint64_t newT = cursor;
    if (newT > MaxPakSize) throw EStreamError("The archive would grow too large.");
    entry.FOffset = int32_t(newOffset);

    // Give every old record its new offset; an empty record goes to the next kept block.
    for (size_t i = 0; i < table.size(); i += 1 + size_t(table[i].FCount))
        for (size_t k = 1; k <= size_t(table[i].FCount); ++k) {
            TArxNode& r = table[i + k];
            if (r.FSize != 0) {
                if (const TBlock* b = findBlock(blocks, uint32_t(r.FOffset), uint32_t(r.FSize)))
                    if (!b->Drop) r.FOffset = int32_t(b->New);
                continue;
            }
            auto it = std::lower_bound(blocks.begin(), blocks.end(), uint32_t(r.FOffset),
                                       [](const TBlock& b, uint32_t o) { return b.Old < o; });
            while (it != blocks.end() && it->Drop) ++it;
            r.FOffset = int32_t(it == blocks.end() ? newT : it->New);
        }

    // The table with the new record.
    if (fileIdx >= 0) {
        TArxNode& r = table[size_t(fileIdx)];
        r.FOffset = entry.FOffset;
        r.FFlags = entry.FFlags;
        r.FUSize = entry.FUSize;
        r.FSize = entry.FSize;
    } else if (dirIdx >= 0) {
        ++table[size_t(dirIdx)].FCount;
        table.insert(table.begin() + dirIdx + 1, entry);
    } else if (parentIdx >= 0) {
        const TArxNode& parent = table[size_t(parentIdx)];
        std::string prefix = parent.FPakFile;
        if (prefix.back() != '\\') prefix += '\\';
        insertFolders(table, size_t(parentIdx) + 1 + size_t(parent.FCount), prefix,
                      folderPart.substr(parentLen), entry);
    } else {
        insertFolders(table, table.size(), std::string(), folderPart, entry);
    }
    const std::vector<uint8_t> tableBytes = buildTable(table);
    if (newT + 4 + tableBytes.size() > MaxPakSize)
        throw EStreamError("The archive would grow too large.");

    // Write the new archive beside the old one.
    TPakOut out(PakFile + ".~new");
    out.Write32(uint32_t(newT));
    std::vector<uint8_t> buf(CopyChunk);
    bool written = false;
    for (const TBlock& b : blocks) {
        if (!written && b.Old >= insertAt) {
            out.Write(bytes, size_t(count));
            written = true;
        }
        if (!b.Drop) out.Copy(in.get(), b.Old, b.Size, buf);
    }
    if (!written) out.Write(bytes, size_t(count));
    out.Write32(uint32_t(tableBytes.size()));
    out.Write(tableBytes.data(), tableBytes.size());
    in.reset();

    if (exists) makeBackup(PakFile, backup);
    out.Commit(PakFile);
}
