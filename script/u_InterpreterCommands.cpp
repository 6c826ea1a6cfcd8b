// The interpreter's commands that act on the script's variables, groups and types and on its
// model: TWEAK, USEMESH, LOADANIM, SETSCALE, ATTACH, SETTRANSPARENCY, SETGROUP,
// SETOBJECTTYPE, ++, --, INC, DEC, MUL, DIV and SET. Each takes its words from the rest of
// the line; what it leaves is interpreted after it.
#include "script/u_InterpreterCore.h"

#include "platform/Text1252.h"

#include <cmath>

namespace {

// The body parts a TWEAK part name stands for.
std::vector<std::string> tweakParts(const std::string& Part) {
    if (Part == "ALL") return {"HEAD", "CHEST", "LEGGINGS"};
    if (Part == "UP_LO") return {"HEAD", "LEGGINGS"};
    if (Part == "UPPER") return {"HEAD", "CHEST"};
    if (Part == "LOWER") return {"CHEST", "LEGGINGS"};
    if (Part == "LEGS") return {"LEGGINGS"};
    if (Part == "TORSO") return {"CHEST"};
    return {Part};
}

// What reading, posing or drawing the model goes through: its records, their index lists
// and the bytes of their names.
size_t modelSize(const T3DObject& M) {
    size_t n = 1 + M.FVertices.size() + M.FFaces.size() +
               sizeof(TTextureName) * (M.FTextures.size() + M.FGroups.size() +
                                       M.FSelections.size() + M.FActions.size());
    for (const TModelGroup& g : M.FGroups) n += g.Indices.size();
    for (const TModelSelection& s : M.FSelections) n += s.Indices.size();
    return n;
}

} // namespace

void TInterpreter::Tweak(std::string_view& Rest) {
    const std::string part(Word(Rest)); // as written: quotes and "_" kept
    T3DObject& m = *S.FObj;
    if (part == "SKIN") {
        const std::string old = Unquoted(Rest);
        std::string name = Unquoted(Rest);
        if (name.find('~') != std::string::npos) {
            // ~NAME~ becomes NAME's value; what follows a last unpaired "~" is dropped.
            std::string out;
            size_t i = 0;
            while (i < name.size()) {
                if (name[i] != '~') {
                    out += name[i++];
                    continue;
                }
                const size_t close = name.find('~', i + 1);
                if (close == std::string::npos) break;
                out += StripQuotes(ArgValue(std::string_view(name).substr(i + 1, close - i - 1)));
                i = close + 1;
            }
            name = std::move(out);
        }
        m.ReplaceTexture(old, name, S.FTree);
        Charge(1 + sizeof(TTextureName) * m.FTextures.size()); // every name is read
        return;
    }
    const std::string file = Unquoted(Rest);
    size_t work = 1;
    if (part == "ICON") {
        Word(Rest); // and the word after it
    } else {
        for (const std::string& p : tweakParts(part))
            work += m.Tweak(p, file, S.FTree, S.FModelCache);
    }
    S.RefreshObject();
    // Counted once the model is posed again, so a run that ends here shows it posed.
    Charge(work + (m.FSelected ? modelSize(m) : 0));
}

void TInterpreter::UseMesh(std::string_view& Rest) {
    // Doubled backslashes become single, pair by pair from the left: a run of n backslashes
    // keeps (n + 1) / 2 of them.
    const std::string written = Unquoted(Rest);
    std::string file;
    file.reserve(written.size());
    for (size_t i = 0; i < written.size();) {
        size_t run = 0;
        while (i + run < written.size() && written[i + run] == '\\') ++run;
        if (run == 0) {
            file += written[i++];
            continue;
        }
        file.append((run + 1) / 2, '\\');
        i += run;
    }
    S.FObj->FMeshName = file;
    if (S.LoadMesh()) Charge(2 * modelSize(*S.FObj));
}

void TInterpreter::LoadAnim(std::string_view& Rest) {
    const std::string id = Unquoted(Rest);
    const std::string file = Unquoted(Rest);
    S.FObj->SetAnimation(id, file);
    if (S.FObj->FSelected && AnimationListAdd) {
        AnimationListAdd(id);
        // The 3D page's list compares the name with each of its names (in any case), at
        // some 25 units each.
        Charge(25 * S.FObj->FAnimations.size());
    }
}

void TInterpreter::SetScale(std::string_view& Rest) {
    // The word's value as it stands: a quoted number does not convert.
    const long double v = ToNumber(ArgValue(Word(Rest)), false);
    if (!S.FObj->FLoaded && S.LoadMesh()) Charge(2 * modelSize(*S.FObj));
    T3DObject& m = *S.FObj;
    // A scale applied earlier is taken back first, so the new one starts from the file size
    // (without reloading, which would undo earlier tweaks).
    if (m.FScaled) {
        m.SetScale(1.0f / m.FScale);
        if (m.FScaled) m.ApplyScale();
    }
    m.SetScale(float(v * 0.01L));
    if (m.FScaled) m.ApplyScale();
    m.ResetPose();
    S.RefreshObject();
    Charge(4 * modelSize(m)); // scaled back and forth, posed and refreshed
}

void TInterpreter::Attach(std::string_view& Rest) {
    const std::string object = Unquoted(Rest);
    const std::string action1 = Unquoted(Rest);
    const std::string target = Unquoted(Rest);
    const std::string action2 = Unquoted(Rest);
    if (!S.FLevel || target != "SELF" || !FindLevelObject) return;
    TScriptObj* other = FindLevelObject(*S.FLevel, object);
    // Never to itself, nor to an object whose first run is in progress (cycles end here).
    if (!other || other == &S || other->FInitialising) return;
    if (!other->FInitialised) other->InitLevelObject();
    if (S.FObj->FindAction(action2) < 0 || other->FObj->FindAction(action1) < 0) return;
    AttachModel(S, action2, *other, action1);
    Charge(modelSize(*S.FObj) + modelSize(*other->FObj) + S.FObj->FAttachments.size());
}

void TInterpreter::SetTransparency(std::string_view& Rest) {
    const long double v = ToNumber(ArgValue(Word(Rest)), false);
    if (!S.FObj->FLoaded && S.LoadMesh()) Charge(2 * modelSize(*S.FObj));
    S.FObj->FOpacity = float(v * 0.01L);
}

void TInterpreter::SetList(TNameList& List, std::string_view& Rest) {
    std::string w = Unquoted(Rest);
    if (w == "-R") {
        List.RemoveFirst(Unquoted(Rest));
        return;
    }
    List.Add(w);
}

void TInterpreter::IncDec(std::string_view& Rest, int Delta) {
    const std::string var = Unquoted(Rest);
    long double x = 0;
    if (IsNumber(NormalizeDecimal(ArgValue(var)))) {
        const std::string stored = S.GetVariable(var);
        Charge(stored.size());
        if (!stored.empty()) x = ToNumber(stored);
    }
    x += Delta;
    S.SetVariable(var, ExtendedToStr(x));
}

void TInterpreter::Arithmetic(std::string_view& Rest, char Op) {
    const std::string var = Unquoted(Rest);
    // The number word without its quotes: "§N" stands for the variable's value.
    const std::string text = NormalizeDecimal(ArgValue(Unquoted(Rest)));
    if (!IsNumber(text)) return;
    const long double n = ToNumber(text);
    const std::string stored = S.GetVariable(var);
    Charge(stored.size());
    long double x;
    if (stored.empty()) {
        x = Op == '+' ? n : (Op == '-' ? -n : 0);
    } else {
        x = ToNumber(stored);
        switch (Op) {
        case '+':
            x += n;
            break;
        case '-':
            x -= n;
            break;
        case '*':
            x *= n;
            break;
        default:
            x = n == 0 ? 0 : x / n;
            break;
        }
    }
    // Two decimals, halves to the even neighbour.
    x = std::nearbyint(x * 100) * 0.01L;
    S.SetVariable(var, ExtendedToStr(x));
}

void TInterpreter::Set(std::string_view& Rest) {
    std::string var = Unquoted(Rest);
    std::string value;
    if (var == "-A") {
        var = Unquoted(Rest);
        for (char c : Unquoted(Rest))
            if (c < '0' || c > '9') value += c;
    } else {
        value = Unquoted(Rest);
    }
    if (value.find('~') != std::string::npos) value = "0";
    S.SetVariable(var, value);
}
