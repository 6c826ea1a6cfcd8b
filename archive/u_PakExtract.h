#pragma once
// "Extract All data" without its window: every file node of the tree written into a folder,
// depth first (a node, its whole subtree, then its following siblings).
#include "archive/u_PakTree.h"

#include <functional>
#include <string>
#include <vector>

struct TExtractHooks {
    std::function<void(int Step)> Progress;         // before each node, from 0
    std::function<void(const TTreeNode* File)> File; // before each file node is written
};

// Writes the file nodes from First and its following siblings (with their subtrees) under
// Target, each at its entry path: folders of any case that exist are reused, the missing
// ones made; ".LLF" entries as stored, the others decompressed; existing files replaced.
// An entry that cannot be written, or whose path leads out of Target, is left out and its
// entry path ("\"-joined) listed in the result; the others are still written. An error of
// the File hook counts as its file's; errors of Progress pass on.
std::vector<std::string> ExtractTree(TTreeNode* First, const std::string& Target,
                                     const TExtractHooks& Hooks = {});
