#include "shell/u_MainLoaders.h"

#include "archive/u_Stream.h"

#include <stdexcept>

// Entry reading and the picture decoders join here when they reach the main line.
namespace {
[[noreturn]] void notYet(const char* what) {
    throw std::runtime_error(std::string(what) + " is not available in this build.");
}
} // namespace

void ReadEntry(TMemoryStream&, TTreeNode*) {
    notYet("Reading entries");
}
void ReadEntryRaw(TMemoryStream&, TTreeNode*) {
    notYet("Reading entries");
}
void SaveEntryToFile(const std::string&, TTreeNode*) {
    notYet("Writing entries");
}
TPicture LoadPictureEntry(TPictureKind, TTreeNode*) {
    notYet("Decoding pictures");
}
