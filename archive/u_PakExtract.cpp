#include "archive/u_PakExtract.h"

#include "archive/u_PakRead.h"
#include "platform/Files.h"

#include <exception>
#include <stdexcept>

std::vector<std::string> ExtractTree(TTreeNode* First, const std::string& Target,
                                     const TExtractHooks& Hooks) {
    std::vector<std::string> failed;
    // Each folder, of the target or of the game, is read once for the whole run, not once
    // per name looked up in it.
    TFolderListings listings;
    const TArchiveReadScope archives; // and each archive opened once
    // Kept on a stack of our own, so deep or wide trees need no deep recursion.
    struct TStep {
        TTreeNode* Node;
        std::string Path; // folder path of Node, "\"-joined, empty at the roots
    };
    std::vector<TStep> steps;
    if (First) steps.push_back({First, {}});
    int count = 0;
    while (!steps.empty()) {
        TStep step = std::move(steps.back());
        steps.pop_back();
        TTreeNode* node = step.Node;
        if (Hooks.Progress) Hooks.Progress(count);
        ++count;
        const std::string entry = step.Path.empty() ? node->Text : step.Path + "\\" + node->Text;
        if (!node->IsFolder()) {
            try {
                if (Hooks.File) Hooks.File(node);
                const auto file = GuardedPath(Target, entry, &listings);
                if (!file) throw std::runtime_error("unsafe entry name");
                SaveNodeToFile(file->string(), node, &listings);
                listings.Added(*file, false);
            } catch (const std::exception&) {
                failed.push_back(entry);
            }
        }
        if (TTreeNode* next = node->NextSibling()) steps.push_back({next, step.Path});
        if (TTreeNode* child = node->FirstChild()) steps.push_back({child, entry});
    }
    return failed;
}
