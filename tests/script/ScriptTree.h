#pragma once
// A tree of script entries with their bytes; the script reader serves them (and fails on
// the entries marked to fail).
#include "archive/u_PakTree.h"
#include "archive/u_Stream.h"
#include "script/u_Script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

// The text with every "\n" made CR LF.
inline std::string ToCrLf(const char* Text) {
    std::string s;
    for (const char* p = Text; *p; ++p) {
        if (*p == '\n') s += '\r';
        s += *p;
    }
    return s;
}

class ScriptTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathIndex.Reset();
        FSaved = ScriptNodeReader;
        ScriptNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            ++Reads;
            if (Failing.count(n)) throw EStreamError("Stream read error");
            s.Clear();
            s.WriteString(Bytes.at(n));
            s.SetPosition(0);
        };
        Script.FTree = &Tree;
    }
    void TearDown() override {
        ScriptNodeReader = FSaved;
        PathIndex.Reset();
    }
    // Adds a file (or, with Folder, a folder) at a backslash path; folders on the way are
    // made or reused.
    TTreeNode* Add(const std::string& Path, const std::string& Data = {}, bool Folder = false) {
        TTreeNode* parent = nullptr;
        size_t pos = 0;
        for (;;) {
            const size_t bs = Path.find('\\', pos);
            const std::string part = Path.substr(pos, bs == std::string::npos ? bs : bs - pos);
            const TNodeList& list = parent ? parent->Children : Tree.Roots();
            TTreeNode* found = nullptr;
            for (TTreeNode* n : list)
                if (n->Text == part && n->IsFolder()) found = n;
            if (bs == std::string::npos) {
                TTreeNode* leaf = Folder ? Tree.Add(parent, part)
                                         : Tree.Add(parent, part, std::make_unique<TArxNode>());
                if (!Folder) Bytes[leaf] = Data;
                PathIndex.Reset();
                return leaf;
            }
            parent = found ? found : Tree.Add(parent, part);
            pos = bs + 1;
        }
    }
    // The merged lines, inherited ones marked with a leading '*'.
    std::vector<std::string> Marked() const {
        std::vector<std::string> r;
        for (const TScriptLine& l : Script.FLines) r.push_back((l.IsOwn() ? "" : "*") + l.Text);
        return r;
    }
    // The variables as "NAME=value" joined by ";", sorted.
    std::string Vars() const {
        std::vector<std::string> v = Script.FVariables;
        std::sort(v.begin(), v.end());
        std::string r;
        for (const std::string& e : v) r += (r.empty() ? "" : ";") + e;
        return r;
    }
    TArxTree Tree;
    std::map<TTreeNode*, std::string> Bytes;
    std::set<TTreeNode*> Failing;
    int Reads = 0;
    TScriptObj Script;
    TNodeReader FSaved;
};

// Lines joined with CR LF after each.
inline std::string Crlf(std::initializer_list<const char*> Lines) {
    std::string s;
    for (const char* l : Lines) s += std::string(l) + "\r\n";
    return s;
}
