// Posing a model: reset, rotation, translation, scale, highlight, bounding box, action points
// and attachments.
#include "scene/u_FTL.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Keeps two vertex lists in step: FVertices at rest and FWorkVertices as posed. The Set methods
// store a transform and its flag, and the Apply methods move vertices; poseFromRest combines them
// from a fresh copy, then renews batches and box. ApplyScale is the exception, as it rewrites the
// rest geometry. Attachments link a guest to its host by action points, and detaching returns the
// guest to its script's position and angles.
constexpr double DegToRad = std::numbers::pi / 180.0;
}

// Start here before applying transforms, since they work in place and would otherwise add to the
// previous pose.
void T3DObject::ResetPose() {
    FWorkVertices = FVertices;
}

void T3DObject::SetRotation(const TVector3& Angles) {
    FAngles = Angles;
    FRotated = !(Angles.x == 0 && Angles.y == 0 && Angles.z == 0);
    // Zero angles leave the old matrix in place, so ApplyRotation must run only while FRotated is
    // set, as poseFromRest does.
    if (!FRotated) return;
    RotationMatrix(Angles.x * DegToRad, Angles.y * DegToRad, Angles.z * DegToRad, FRotationMatrix);
}

void T3DObject::SetTranslation(const TVector3& Translation) {
    FTranslation = Translation;
    FTranslated = !(Translation.x == 0 && Translation.y == 0 && Translation.z == 0);
}

// Only records the value. Zero and negative scales are stored but leave FScaled false, as does 1.
void T3DObject::SetScale(float Value) {
    if (Value == FScale) return;
    FScale = Value;
    FScaled = Value != 1 && Value > 0;
}

void T3DObject::ApplyRotation() {
    for (TModelVertex& v : FWorkVertices)
        MatrixTransformPoint(FRotationMatrix, v.Position, v.Position);
}

// Turns the model about FPivot instead of the origin: with pivot x = 10, a point at x = 12 turned
// by 180 degrees about the y axis lands at x = 8.
void T3DObject::ApplyRotationAtPivot() {
    for (TModelVertex& v : FWorkVertices) {
        TVector3 p;
        VecSub(v.Position, FPivot, p);
        MatrixTransformPoint(FRotationMatrix, p, p);
        VecAdd(p, FPivot, v.Position);
    }
}

void T3DObject::ApplyTranslation() {
    for (TModelVertex& v : FWorkVertices) VecAdd(v.Position, FTranslation, v.Position);
}

// Repeated calls compound, so a scale of 2 applied twice gives 4. The posed copy is untouched
// until the next ResetPose.
void T3DObject::ApplyScale() {
    if (FVertices.empty()) return;
    auto largestY = [this] {
        float top = FVertices[0].Position.y;
        for (const TModelVertex& v : FVertices) top = std::max(top, v.Position.y);
        return top;
    };
    const float top = largestY();
    // The root: group 0's origin, or vertex 0 without groups (or with an origin the model
    // does not have).
    size_t root = 0;
    if (!FGroups.empty() && FGroups[0].Origin >= 0 && size_t(FGroups[0].Origin) < FVertices.size())
        root = size_t(FGroups[0].Origin);
    const TVector3 c = FVertices[root].Position;
    for (TModelVertex& v : FVertices) {
        TVector3& p = v.Position;
        p = {float((double(p.x) - c.x) * FScale + c.x), float((double(p.y) - c.y) * FScale + c.y),
             float((double(p.z) - c.z) * FScale + c.z)};
    }
    // Shifts the model so that its largest y stays where it was. With y from 0 to 10, the root at
    // 0 and a scale of 2, the top reaches 20, d is 10, and the result spans -10 to 10.
    const float d = float(double(largestY()) - top);
    if (d != 0)
        for (TModelVertex& v : FVertices) v.Position.y = float(double(v.Position.y) - d);
}

void T3DObject::SetSelected(bool Value) {
    if (Value == FSelected) return;
    FSelected = Value;
    if (Value) {
        ComputeBoundingBox();
        // Batches hold fixed copies of the pose, so a selected model is drawn face by face.
        // Deselecting compiles again, except during animation, when the pose keeps changing.
        if (FRenderMode == rmCompiled) FRenderMode = rmTextured;
    } else if (FRenderMode == rmTextured && !FAnimating) {
        Compile();
    }
}

void T3DObject::ComputeBoundingBox() {
    // An empty pose keeps the previous box.
    if (FWorkVertices.empty()) return;
    TVector3 lo = FWorkVertices[0].Position, hi = lo;
    for (const TModelVertex& v : FWorkVertices) {
        const TVector3& p = v.Position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    FBoxMin = lo;
    FBoxMax = hi;
    // Corners 0 to 3 go round the low z face and 4 to 7 repeat that order at high z, so i and i +
    // 4 share an edge. DrawBoundingBox relies on this numbering.
    FBoxCorners[0] = {lo.x, lo.y, lo.z};
    FBoxCorners[1] = {hi.x, lo.y, lo.z};
    FBoxCorners[2] = {hi.x, hi.y, lo.z};
    FBoxCorners[3] = {lo.x, hi.y, lo.z};
    FBoxCorners[4] = {lo.x, lo.y, hi.z};
    FBoxCorners[5] = {hi.x, lo.y, hi.z};
    FBoxCorners[6] = {hi.x, hi.y, hi.z};
    FBoxCorners[7] = {lo.x, hi.y, hi.z};
}

// Rotation comes before translation, or the model would swing around the world origin. Compile and
// the box read the finished pose, so they come last.
void T3DObject::poseFromRest() {
    ResetPose();
    if (FRotated) ApplyRotation();
    if (FTranslated) ApplyTranslation();
    if (FRenderMode == rmCompiled) Compile();
    ComputeBoundingBox();
}

// An action name that isn't found leaves the stored vertex unchanged.
void T3DObject::UpdateAttachmentVertices() {
    for (auto& a : FAttachments) {
        if (a->FObject) {
            int32_t i = a->FObject->FindAction(a->FAttachedAction);
            if (i >= 0) a->FAttachedVertex = a->FObject->FActions[size_t(i)].Vertex;
        }
        int32_t h = FindAction(a->FHostAction);
        if (h >= 0) a->FHostVertex = FActions[size_t(h)].Vertex;
    }
}

// Searches for FHostVertex, so UpdateAttachmentVertices has to run first.
void T3DObject::UpdateAttachmentGroups() {
    for (auto& a : FAttachments) {
        a->FHostGroups.Clear();
        for (size_t g = 0; g < FGroups.size(); ++g)
            for (int32_t v : FGroups[g].Indices)
                if (v == a->FHostVertex) a->FHostGroups.Add(int32_t(g));
    }
}

void T3DObject::DetachAll() {
    // Taken out first, so that nothing that runs below sees a half-released list.
    std::vector<std::unique_ptr<TObjetAttache>> list = std::move(FAttachments);
    FAttachments.clear();
    for (auto& a : list) {
        T3DObject* m = a->FObject;
        if (!m) continue;
        m->FAttached = false;
        m->FHostScript = nullptr;
        // The script's placement is restored before poseFromRest uses it. Without a script the
        // guest keeps its current transforms.
        if (a->FScript) {
            m->FPivot = a->FScript->FPosition;
            m->SetTranslation(a->FScript->FPosition);
            m->SetRotation(a->FScript->FAngles);
        }
        if (m->FLoaded) m->poseFromRest();
    }
}

// Compares the pointer without reading the guest, and leaves the guest's own FAttached and
// FHostScript as they are.
void T3DObject::ForgetAttachment(const T3DObject* Guest) {
    std::erase_if(FAttachments, [Guest](const auto& a) { return a->FObject == Guest; });
}

bool AttachModel(TScriptObjBase& Host, const std::string& HostAction, TScriptObjBase& Guest,
                 const std::string& GuestAction) {
    if (&Host == &Guest || !Host.FObj || !Guest.FObj) return false;
    T3DObject& host = *Host.FObj;
    T3DObject& guest = *Guest.FObj;
    const int32_t h = host.FindAction(HostAction);
    const int32_t g = guest.FindAction(GuestAction);
    if (h < 0 || g < 0) return false;
    // A model hangs at one host at a time.
    if (guest.FAttached && guest.FHostScript && guest.FHostScript->FObj)
        guest.FHostScript->FObj->ForgetAttachment(&guest);
    // From here on the old host no longer lists this guest, so detaching that host can't reset the
    // new link.
    guest.FAttached = true;
    guest.FHostScript = &Host;
    guest.ComputeBoundingBox();
    auto a = std::make_unique<TObjetAttache>();
    a->FObject = &guest;
    a->FScript = &Guest;
    a->FAttachedAction = GuestAction;
    a->FAttachedVertex = guest.FActions[size_t(g)].Vertex;
    a->FHostAction = HostAction;
    a->FHostVertex = host.FActions[size_t(h)].Vertex;
    host.FAttachments.push_back(std::move(a));
    host.UpdateAttachmentVertices();
    host.UpdateAttachmentGroups();
    return true;
}

// Detaching writes to guest models and reads their scripts, so every object must still be alive.
// Null entries and objects without a model are skipped.
void DetachAllOf(const std::vector<TScriptObjBase*>& Objects) {
    for (TScriptObjBase* o : Objects)
        if (o && o->FObj) o->FObj->DetachAll();
}
