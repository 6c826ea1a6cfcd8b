// The table parser on arbitrary archive bytes, and the tree it fills: sorted, walked, cleared.
#include "archive/u_Pak.h"

#include <cstdint>
#include <string>
#include <vector>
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
    tree.SortAll(CompareTreeNodes);
    // The paths of the first file nodes, wherever they lie (a stack of our own: folders
    // may nest as deep as the table is long).
    std::vector<TTreeNode*> stack(tree.Roots().rbegin(), tree.Roots().rend());
    for (int files = 0; !stack.empty() && files < 64;) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        if (!n->IsFolder()) {
            ++files;
            (void)FindNode(tree, GetNodePath(n));
        }
        stack.insert(stack.end(), n->Children.rbegin(), n->Children.rend());
    }
    tree.Clear();
    PathIndex.Reset();
    return 0;
}
