#pragma once
// Writing one entry into a .pak archive: replaced in place, inserted with any missing folder
// records, or into a new archive. The previous archive stays beside it as the ".~pak" backup.
#include "archive/u_PakTree.h"
#include "archive/u_Stream.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes Source (from its start) as the entry EntryPath (folders joined by backslashes) of
// the archive PakFile (a native path), imploded when Compress is set, else stored. The new
// archive is written beside PakFile and renamed into place, so a failure leaves the
// archive as it was; an error is raised, and nothing changes, when the archive's layout
// cannot be rewritten.
void SaveToPak(TMemoryStream& Source, const std::string& PakFile, const std::string& EntryPath,
               bool Compress);

// PakFile with its extension replaced by ".~pak".
std::string PakBackupName(const std::string& PakFile);

// An archive's table as the writer keeps it: the records in table order, each directory
// record (FPakFile its name, FCount its number of file records, the numbers 0) followed by
// its file records (FPakFile the file name and the record's four values).
struct TPakLayout {
    uint32_t TableOffset = 0;
    std::vector<TArxNode> Table;
};
// Reads and checks an archive for rewriting: header, table and every record inside the
// file, and data blocks that do not overlap. Raises EFormatError otherwise.
TPakLayout ReadPakLayout(const std::string& PakFile);

// Test hook: when not negative, writing the new archive fails with a stream error once this
// many bytes have been written.
extern int64_t PakWriterFailAfter;
// Test hook for the backup step: 1 makes the new backup fail (neither a link nor a copy can
// be made), 2 makes its taking the old backup's name fail; 0 fails nothing.
extern int PakWriterFailBackup;
