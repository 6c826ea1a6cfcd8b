// Link navigation: labels, item scripts and icons, inventory skins, textures, speech, sounds
// and ambiances, tweaks and meshes, animations, and level objects.
#include "script/u_ScriptLink.h"

#include "archive/u_PakTree.h"
#include "archive/u_UtilText.h"
#include "platform/Text1252.h"
#include "script/u_ScriptPreview.h"

namespace {

const char* const ItemsFolder = "GRAPH\\obj3d\\interactive\\Items\\";

// The text without its first and last characters.
std::string inner(std::string_view Text) {
    return Text.size() >= 2 ? std::string(Text.substr(1, Text.size() - 2)) : std::string();
}

// The path with the extension of its last component replaced by (or given) Ext.
std::string changeExt(const std::string& Path, const std::string& Ext) {
    const std::string ext = ExtractExt(Path);
    return Path.substr(0, Path.size() - ext.size()) + Ext;
}

std::string fileNameOf(const std::string& Path) {
    const size_t bs = Path.rfind('\\');
    return bs == std::string::npos ? Path : Path.substr(bs + 1);
}

// Every run of backslashes made one.
std::string singleBackslashes(const std::string& S) {
    std::string out;
    for (char c : S)
        if (c != '\\' || out.empty() || out.back() != '\\') out += c;
    return out;
}

struct TFollow {
    TScriptObj& Script;
    TArxTree& Tree;
    bool* KeepHistory;
    ILinkHost& Host;

    bool path(const std::string& P) { return SelectTreePath(Tree, P, KeepHistory, Host); }
    bool object(const std::string& Name) { return SelectLevelObject(Script, Name, Host); }
    bool itemScript(const std::string& Clean) {
        return path(FolderPlusName(ItemsFolder, Clean) + ".asl");
    }
};

} // namespace

bool SelectTreePath(TArxTree& Tree, const std::string& Path, bool* KeepHistory, ILinkHost& Host) {
    TTreeNode* node = Path.empty() ? nullptr : FindNodeExact(Tree, Path);
    if (!node || node->IsFolder()) return false;
    Host.ClearNext();
    Host.PushPred();
    struct TRestore {
        bool* f;
        ~TRestore() {
            if (f) *f = true;
        }
    } restore{KeepHistory};
    if (KeepHistory) *KeepHistory = false;
    Host.SelectNode(node);
    return true;
}

bool SelectLevelObject(const TScriptObj& Script, const std::string& Name, ILinkHost& Host) {
    ILevelLinks* level = Host.LevelOf(Script);
    if (!level) return false;
    const int index = level->FindObject(Name);
    if (index < 0) return false;
    level->ShowObject(index);
    return true;
}

bool FollowLink(TScriptObj& Script, int Line, int X, bool* KeepHistory,
                const std::string& ModelFile, const std::vector<int32_t>* LineToRow,
                ILinkHost& Host) {
    const TASL_Ligne* obj = Script.LineObject(Line);
    if (!obj || !Script.FTree) return false;
    // The tokens are copied first: a jump to another entry reloads the script's lines.
    std::vector<std::pair<std::string, uint8_t>> tokens;
    const std::string& text = Script.FLines[size_t(Line)].Text;
    for (const TASL_Item& item : obj->Items)
        if (const TASL_String* s = std::get_if<TASL_String>(&item))
            if (s->XStart <= X && X <= s->XEnd) tokens.emplace_back(s->Text(text), s->LinkKind);
    TFollow f{Script, *Script.FTree, KeepHistory, Host};
    for (const auto& [t, kind] : tokens) {
        Host.FreeHint();
        const std::string clean = CleanLinkName(t);
        bool done = false;
        switch (kind) {
        case lkNone:
            done = t.size() >= 2 && t.front() == '"' && f.object(inner(t));
            break;
        case lkLabel: {
            // The label the run's GOTO would reach; one on a row that is not shown (a hidden
            // inherited line) gives no jump.
            const int line = Script.FindLabel(t);
            if (line < 0) {
                done = f.itemScript(clean);
                break;
            }
            int row = line;
            if (LineToRow) {
                row = size_t(line) < LineToRow->size() ? (*LineToRow)[size_t(line)] : -1;
                if (Script.LineOfRow(row) != line) break; // a hidden line maps to another row
            }
            if (row < 0 || !Script.FMemo) break;
            Host.ClearNext();
            Host.PushPred();
            Script.FMemo->SetSelectedRow(row);
            Script.FMemo->Repaint();
            done = true;
            break;
        }
        case lkLocalisation:
            done = f.path("SPEECH\\english\\" + inner(t) + ".wav");
            break;
        case lkInventory:
            done = f.itemScript(clean) ||
                   f.path(FolderPlusName(ItemsFolder, clean) + "[Icon].bmp") ||
                   f.object(UpperCase(clean));
            break;
        case lkInventorySkin:
            done = f.itemScript(clean) ||
                   f.path("GRAPH\\interface\\inventory\\" + changeExt(fileNameOf(clean), ".bmp")) ||
                   f.object(UpperCase(clean));
            break;
        case lkSound:
            done = f.path(SoundPath(f.Tree, t));
            break;
        case lkTexture: {
            if (f.itemScript(clean)) {
                done = true;
                break;
            }
            const std::string name =
                FolderPlusName("GRAPH\\obj3d\\textures\\", singleBackslashes(inner(t)));
            done = f.path(name + ".bmp") || f.path(name + ".jpg") || f.object(UpperCase(clean));
            break;
        }
        case lkMesh: {
            const std::string name = changeExt(inner(t), ".ftl");
            // Without a model file the folder is empty: TWEAKS\name, then name alone.
            const std::string folder = FolderOf(ModelFile);
            done = f.path(folder + "TWEAKS\\" + name) || f.path(RemoveLastDir(folder) + name);
            break;
        }
        case lkAnimation: {
            const std::string name = changeExt(inner(t), ".tea");
            done = f.path("GRAPH\\obj3d\\anims\\FIX_Inter\\" + name) ||
                   f.path("GRAPH\\obj3d\\anims\\NPC\\" + name);
            break;
        }
        default:
            break; // variables never navigate
        }
        if (done) return true;
    }
    return false;
}
