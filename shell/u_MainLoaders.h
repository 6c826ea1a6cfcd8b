#pragma once
// What the shell takes from the archive library's entry reading and picture decoding, in
// the forms the pages use.
#include "shell/u_Picture.h"

#include <string>

class TMemoryStream;
struct TTreeNode;

enum class TPictureKind { Jpeg, Bmp, Tga };

// An entry decompressed into a stream (the caller's).
void ReadEntry(TMemoryStream& Stream, TTreeNode* Node);
// An entry as stored (".LLF" levels explode their data themselves).
void ReadEntryRaw(TMemoryStream& Stream, TTreeNode* Node);
// An entry written to a file (decompressed; ".LLF" entries as stored).
void SaveEntryToFile(const std::string& NativeFile, TTreeNode* Node);
// A picture entry decoded into the Image page's form.
TPicture LoadPictureEntry(TPictureKind Kind, TTreeNode* Node);
