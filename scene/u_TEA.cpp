// TEA animations: reading, the model's animation table, and playback.
#include "scene/u_TEA.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakTree.h"
#include "scene/u_FTL.h"

#include <algorithm>
#include <cctype>

// Reads TEA animations into key frames and poses a model's work vertices from them. LoadAnimation
// finds the file in the archive tree, LoadTEA parses it, and Animate then blends the two key
// frames around the wanted frame, group by group. Each posed frame starts from the rest pose, so
// transforms do not add up from frame to frame. Attached objects are first joined to their host
// and then go through the same group and model transforms. Samples belong to their key frame and
// go through TeaSound, so the sound layer must still be usable when an animation is destroyed.
ITeaSound* TeaSound = nullptr;
TTeaNodeReader AnimationNodeReader = [](TMemoryStream& Dest, TTreeNode* Node) {
    LoadNodeData(Dest, Node);
};

// ---- key frames ----

TTeaKeyFrame::TTeaKeyFrame(int32_t GroupCount)
    : FGroupKeys(size_t(std::max<int32_t>(GroupCount, 0)), TTeaGroupKey{}) {}

TTeaKeyFrame::~TTeaKeyFrame() {
    FGroupKeys.clear();
    if (TeaSound) {
        // The sound layer has no call to stop a single channel, so a key frame that ever played
        // stops them all. This comes before Free so that the sample is not released while it
        // plays.
        if (FChannel != -1) TeaSound->StopAll();
        if (FSample) TeaSound->Free(FSample);
    }
}

// ---- reader ----

namespace {

// A block is present when the lowest byte of its field is not 0 (256 reads as absent).
bool present(int32_t Field) {
    return (uint32_t(Field) & 0xFF) != 0;
}

// Reads one key frame and leaves the stream exactly at the next one. The optional blocks have no
// offsets of their own, so each must be consumed in file order even when playback does not use it.
void readKeyFrame(TBinReader& R, const TTeaHeader& H, TTeaKeyFrame& K, bool LoadSounds) {
    if (H.Version < TeaLongRecordVersion) {
        const auto r = R.Record<TTeaKeyFrameShort>();
        K.FFrame = r.Frame;
        std::copy(std::begin(r.Values), std::end(r.Values), K.FValues);
        K.FHasMove = r.HasMove;
        K.FHasOrientation = r.HasOrientation;
        K.FHasMorph = r.HasMorph;
        K.FLastValue = r.LastValue;
    } else {
        const auto r = R.Record<TTeaKeyFrameLong>();
        K.FFrame = r.Frame;
        // The long record keeps these three values at offsets 4, 264 and 268; they land in the
        // same fields as the short record's consecutive ones.
        K.FValues[0] = r.Value4;
        K.FValues[1] = r.Value264;
        K.FValues[2] = r.Value268;
        K.FHasMove = r.HasMove;
        K.FHasOrientation = r.HasOrientation;
        K.FHasMorph = r.HasMorph;
        K.FLastValue = r.LastValue;
    }
    if (present(K.FHasMove)) K.FMove = R.Record<TVector3>();
    if (present(K.FHasOrientation)) R.Bytes(K.FOrientation, sizeof K.FOrientation);
    if (present(K.FHasMorph)) R.Bytes(K.FMorph, sizeof K.FMorph);
    if (!K.FGroupKeys.empty())
        R.Bytes(K.FGroupKeys.data(), K.FGroupKeys.size() * sizeof(TTeaGroupKey));
    // The marker -1 means no sample. Any other value is followed by a fixed-size name, the byte
    // count and the sound data.
    if (R.I32() != -1) {
        R.Skip(TeaSampleNameSize);
        const int32_t size = R.I32();
        if (size < 0) throw EFormatError("Invalid sample size");
        // The bytes must be known to be present before Load gets a raw pointer into the stream.
        R.Need(size_t(size));
        if (LoadSounds && TeaSound) K.FSample = TeaSound->Load(R.Here(), size_t(size));
        // Skipped whether or not the sample was loaded, so both ways continue at the same
        // position.
        R.Skip(size_t(size));
    }
    R.Skip(4);
}

} // namespace

std::unique_ptr<TTEA_Animation> LoadTEA(const TMemoryStream& Stream, bool LoadSounds) {
    TBinReader r(Stream);
    auto anim = std::make_unique<TTEA_Animation>();
    anim->FHeader = r.Record<TTeaHeader>();
    const TTeaHeader& h = anim->FHeader;
    if (h.GroupCount < 0 || h.KeyFrameCount < 0) throw EFormatError("Invalid animation counts");
    // The smallest key frame: its record, the group records, the sample marker, 4 bytes.
    const uint64_t record =
        h.Version < TeaLongRecordVersion ? sizeof(TTeaKeyFrameShort) : sizeof(TTeaKeyFrameLong);
    // The 8 extra bytes are the sample marker and the closing 4 bytes. Ten short key frames thus
    // need at least 10 * (32 + 8) = 400 bytes.
    r.NeedArray(uint64_t(h.KeyFrameCount), record + 8);
    // Ten key frames of five groups need 50 records of 52 bytes, 2600 in all. The product is
    // formed in 64 bits because two large 32-bit counts would overflow.
    r.NeedArray(uint64_t(h.KeyFrameCount) * uint64_t(h.GroupCount), sizeof(TTeaGroupKey));
    anim->FKeyFrames.reserve(size_t(h.KeyFrameCount));
    for (int32_t i = 0; i < h.KeyFrameCount; ++i) {
        auto k = std::make_unique<TTeaKeyFrame>(h.GroupCount);
        // When this throws, the key frame being read and those already stored are destroyed, which
        // also frees their samples.
        readKeyFrame(r, h, *k, LoadSounds);
        anim->FKeyFrames.push_back(std::move(k));
    }
    return anim;
}

std::string TeaFileName(const std::string& FileName) {
    // Searching for separators as well keeps a dot in a folder name from counting as an extension:
    // "a.b\walk" becomes "a.b\walk.tea", not "a.tea".
    size_t dot = FileName.find_last_of(".\\/");
    if (dot == std::string::npos || FileName[dot] != '.') return FileName + ".tea";
    return FileName.substr(0, dot) + ".tea";
}

// ---- the animation table ----

namespace {

std::string lineName(const std::string& Line) {
    // A line without "=" is returned whole, since substr accepts npos as the length.
    return Line.substr(0, Line.find('='));
}

} // namespace

void T3DObject::SetAnimation(const std::string& Name, const std::string& FileName) {
    if (FileName.empty())
        FAnimations.Remove(Name);
    else
        FAnimations.Set(Name, FileName);
}

std::vector<std::string> T3DObject::AnimationNames() const {
    std::vector<std::string> names;
    for (const std::string& l : FAnimations) names.push_back(lineName(l));
    return names;
}

std::string T3DObject::AnimationFile(const std::string& Name) const {
    size_t start = 0;
    const std::string* l = FAnimations.Find(Name, &start);
    // substr throws when start lies beyond the end, hence the check; start equal to the size gives
    // an empty name.
    return l && start <= l->size() ? l->substr(start) : std::string();
}

void T3DObject::LoadAnimation(const std::string& FileName, TArxTree& Tree) {
    // The old animation goes first, which stops and frees its samples before new ones load. If the
    // file is not found or reading throws, the model is left without an animation and with a count
    // of 0.
    FAnimation.reset();
    FKeyFrameCount = 0;
    TTreeNode* node = nullptr;
    for (const char* folder : TeaFolders)
        if (!node) node = FindFileNode(Tree, folder + TeaFileName(FileName));
    if (!node) return;
    FAnimationFile = FileName;
    TMemoryStream s;
    AnimationNodeReader(s, node);
    FAnimation = LoadTEA(s, FLoadSounds);
    FKeyFrameCount = int32_t(FAnimation->FKeyFrames.size());
}

// Switching off puts the rest pose back and applies the model's own rotation and translation
// again, because ResetPose discards what Animate had put into the work vertices. The box comes
// last, after the vertices have their final places.
void T3DObject::SetAnimating(bool Value) {
    if (Value == FAnimating) return;
    FAnimating = Value;
    if (Value) return;
    ResetPose();
    if (FRotated) ApplyRotation();
    if (FTranslated) ApplyTranslation();
    if (FSelected) ComputeBoundingBox();
}

// ---- playback ----

namespace {

using TVertices = std::vector<TModelVertex>;

bool inRange(const TVertices& V, int64_t I) {
    return I >= 0 && uint64_t(I) < V.size();
}

void moveAll(TVertices& V, const TVector3& D) {
    for (TModelVertex& v : V) VecAdd(v.Position, D, v.Position);
}

// Turns P about O. The offsets are taken before P is written, as each result needs all three old
// coordinates.
void rotateAbout(TVector3& P, const double (&R)[3][3], const TVector3& O) {
    const double x = double(P.x) - O.x, y = double(P.y) - O.y, z = double(P.z) - O.z;
    P = {float(R[0][0] * x + R[0][1] * y + R[0][2] * z + O.x),
         float(R[1][0] * x + R[1][1] * y + R[1][2] * z + O.y),
         float(R[2][0] * x + R[2][1] * y + R[2][2] * z + O.z)};
}

void scaleAbout(TVector3& P, const TVector3& S, const TVector3& O) {
    P = {(P.x - O.x) * S.x + O.x, (P.y - O.y) * S.y + O.y, (P.z - O.z) * S.z + O.z};
}

// W is the share of A: with W 0.7 the result is 70% A and 30% B, times Scale. At W 1, B is left
// out entirely.
TVector3 blend(const TVector3& A, const TVector3& B, float W, float Scale) {
    if (W == 1) return {A.x * Scale, A.y * Scale, A.z * Scale};
    return {A.x * Scale * W + B.x * Scale * (1 - W), A.y * Scale * W + B.y * Scale * (1 - W),
            A.z * Scale * W + B.z * Scale * (1 - W)};
}

bool isZero(const TVector3& V) {
    return V.x == 0 && V.y == 0 && V.z == 0;
}

} // namespace

// Animate relies on this check: it divides by the frame count and takes the first and last key
// frame without testing again. A paused animation passes only for a single requested step.
bool T3DObject::Playing() const {
    if (!FAnimating || !FAnimation || (FPaused && !FStepOnce)) return false;
    // Nothing to play without frames or key frames.
    return FAnimation->FrameCount() > 0 && !FAnimation->FKeyFrames.empty();
}

void T3DObject::Animate(int32_t Frame) {
    if (!Playing()) return;
    TTEA_Animation& anim = *FAnimation;
    const int32_t count = anim.FrameCount();
    int32_t f;
    if (FStepOnce) {
        // The sum is made in 64 bits so that the largest frame number cannot overflow. After the
        // last frame the step wraps to 0.
        f = int32_t((int64_t(FCurrentFrame) + 1) % count);
        if (f < 0) f += count;
        FStepOnce = false;
    } else {
        f = Frame % count;
        // The remainder of a negative number is negative in C++: with 30 frames, -1 becomes 29.
        if (f < 0) f += count;
        // The pose for this frame is already in place. A single step does not take this exit.
        if (f == FCurrentFrame) return;
    }
    FCurrentFrame = f;

    ResetPose();
    for (auto& a : FAttachments) {
        T3DObject* o = a->FObject;
        if (!o) continue;
        o->ResetPose();
        // Shifts the attached object so that its attachment vertex lies on the host's vertex. This
        // happens in the rest pose, before any group moves, so that both can then be carried along
        // together.
        if (inRange(FWorkVertices, a->FHostVertex) &&
            inRange(o->FWorkVertices, a->FAttachedVertex)) {
            TVector3 d;
            VecSub(FWorkVertices[size_t(a->FHostVertex)].Position,
                   o->FWorkVertices[size_t(a->FAttachedVertex)].Position, d);
            moveAll(o->FWorkVertices, d);
        }
    }

    // The key frames around f.
    TTeaKeyFrame* prev = anim.FKeyFrames.front().get();
    // These defaults cover frames outside the key frames: before the first, both end up as the
    // first; after the last, both as the last. The search expects key frames in ascending frame
    // order.
    TTeaKeyFrame* next = anim.FKeyFrames.back().get();
    for (const auto& k : anim.FKeyFrames) {
        if (k->FFrame < f) {
            prev = k.get();
        } else if (k->FFrame == f) {
            prev = next = k.get();
            break;
        } else {
            next = k.get();
            break;
        }
    }
    // The weight of prev. Between key frames 10 and 20, frame 13 gives (20 - 13) / 10 = 0.7. When
    // both are the same key frame it stays 1, which also avoids dividing by 0.
    float w = 1;
    if (prev->FFrame != next->FFrame)
        w = float((double(next->FFrame) - f) / (double(next->FFrame) - prev->FFrame));

    if (prev->FSample && TeaSound) {
        // The first start takes a free channel; later passes reuse that channel and play again
        // only once the sample has ended. A failed start leaves -1, so the next posed frame tries
        // a free channel again.
        if (prev->FChannel == -1)
            prev->FChannel = TeaSound->Play(-1, prev->FSample);
        else if (!TeaSound->IsPlaying(prev->FChannel))
            prev->FChannel = TeaSound->Play(prev->FChannel, prev->FSample);
    }

    const int64_t vertexCount = std::min<int64_t>(VertexCount(), int64_t(FWorkVertices.size()));
    auto listed = [&](int64_t i) { return i >= 0 && i < vertexCount; };
    // The smallest of all the counts, so that g is a valid index into the model's groups and both
    // key frames even when the file was made for a model with another number of groups.
    const int32_t n =
        std::min({GroupCount(), anim.GroupCount(), int32_t(FGroups.size()),
                  int32_t(prev->FGroupKeys.size()), int32_t(next->FGroupKeys.size())});
    // From the last group to the first: a vertex listed in several groups gets the higher group's
    // transform first, and a lower group sees origins already moved by the higher ones.
    for (int32_t g = n - 1; g >= 0; --g) {
        const TModelGroup& group = FGroups[size_t(g)];
        // A group without vertices, or whose origin the model does not have, stays as it is.
        if (group.IndexCount == 0 || !listed(group.Origin)) continue;
        const TTeaGroupKey& P = prev->FGroupKeys[size_t(g)];
        const TTeaGroupKey& N = next->FGroupKeys[size_t(g)];
        auto follows = [&](const TObjetAttache& a) {
            return a.FObject && a.FHostGroups.IndexOf(g) >= 0;
        };

        TQuaternion q;
        QuatNormalize(P.Rotation, q);
        if (w != 1) {
            TQuaternion qn;
            QuatNormalize(N.Rotation, qn);
            // Slerp counts from prev, so it takes the weight of next: 0.3 when w is 0.7. The first
            // argument is a copy because q also receives the result.
            QuatSlerp(TQuaternion(q), qn, q, 1.0 - double(w));
        }
        const double qw = q.w, qx = q.x, qy = q.y, qz = q.z;
        // The rotation matrix of a unit quaternion, which is why both rotations were normalized. A
        // quarter turn about z (w and z both about 0.707) takes (1, 0, 0) to (0, 1, 0).
        const double R[3][3] = {
            {1 - 2 * qy * qy - 2 * qz * qz, 2 * qx * qy - 2 * qw * qz, 2 * qx * qz + 2 * qw * qy},
            {2 * qx * qy + 2 * qw * qz, 1 - 2 * qx * qx - 2 * qz * qz, 2 * qy * qz - 2 * qw * qx},
            {2 * qx * qz - 2 * qw * qy, 2 * qy * qz + 2 * qw * qx, 1 - 2 * qx * qx - 2 * qy * qy}};
        // A copy, since the origin may itself be in the index list and would otherwise be
        // rewritten while the other vertices still turn about it.
        const TVector3 o = FWorkVertices[size_t(group.Origin)].Position;
        for (int32_t i : group.Indices)
            if (listed(i)) rotateAbout(FWorkVertices[size_t(i)].Position, R, o);
        for (auto& a : FAttachments)
            if (follows(*a))
                for (TModelVertex& v : a->FObject->FWorkVertices) rotateAbout(v.Position, R, o);

        TVector3 t = blend(P.Translate, N.Translate, w, WorldScale);
        t = {t.x * FScale, t.y * FScale, t.z * FScale};
        if (!isZero(t)) {
            for (int32_t i : group.Indices)
                if (listed(i))
                    VecAdd(FWorkVertices[size_t(i)].Position, t, FWorkVertices[size_t(i)].Position);
            TVector3& origin = FWorkVertices[size_t(group.Origin)].Position;
            VecAdd(origin, t, origin);
            for (auto& a : FAttachments)
                if (follows(*a)) moveAll(a->FObject->FWorkVertices, t);
        }

        const TVector3 z = blend(P.Zoom, N.Zoom, w, 1);
        if (!isZero(z)) {
            const TVector3 s{z.x + 1, z.y + 1, z.z + 1};
            for (int32_t i : group.Indices)
                if (listed(i))
                    scaleAbout(FWorkVertices[size_t(i)].Position, s,
                               FWorkVertices[size_t(group.Origin)].Position);
            for (auto& a : FAttachments) {
                if (!follows(*a)) continue;
                TVertices& av = a->FObject->FWorkVertices;
                if (!inRange(av, a->FAttachedVertex)) continue;
                // An attached object is scaled about its own attachment vertex, not the group's
                // origin, so the joint stays in place. The copy keeps the centre fixed while that
                // vertex is processed too.
                const TVector3 c = av[size_t(a->FAttachedVertex)].Position;
                for (TModelVertex& v : av) scaleAbout(v.Position, s, c);
            }
        }
    }

    TVector3 m = blend(prev->FMove, next->FMove, w, WorldScale);
    m = {m.x * FScale, m.y * FScale, m.z * FScale};
    // Added after the scaling, so FTranslation itself is not multiplied by WorldScale or FScale.
    if (FTranslated) VecAdd(m, FTranslation, m);
    moveAll(FWorkVertices, m);
    // The rotation follows the move, so it turns the already shifted model about the pivot.
    if (FRotated) ApplyRotationAtPivot();

    for (auto& a : FAttachments) {
        T3DObject* o = a->FObject;
        if (!o) continue;
        if (!isZero(m)) moveAll(o->FWorkVertices, m);
        if (FRotated) {
            // The attached object takes over the host's matrix and pivot, so both turn as one body
            // instead of each about its own pivot.
            o->FRotationMatrix = FRotationMatrix;
            o->FPivot = FPivot;
            o->ApplyRotationAtPivot();
        }
        // Compiled only now, when the vertices have their final positions for this frame.
        if (o->FRenderMode == rmCompiled) o->Compile();
        if (o->FSelected || FSelected) o->ComputeBoundingBox();
    }
    if (FSelected) ComputeBoundingBox();
}
