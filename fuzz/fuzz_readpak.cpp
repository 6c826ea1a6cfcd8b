// The table parser on arbitrary archive bytes.
#include "archive/u_Pak.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int fd = memfd_create("fuzz.pak", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (PakKey.empty()) PakKey = DefaultPakKey;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    TArxTree tree;
    TFolderList folders;
    ReadPak(path, folders, tree);
    for (TTreeNode* r : tree.Roots()) (void)GetNodePath(r);
    PathIndex.Reset();
    return 0;
}
