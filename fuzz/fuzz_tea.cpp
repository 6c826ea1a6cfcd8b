// The TEA reader and playback on arbitrary bytes, against a small model with an attached one.
#include "scene/u_FTL.h"
#include "scene/u_TEA.h"
#include "tests/support/FtlFixture.h"

#include <cstdint>
#include <string>

namespace {

// Samples are handles into nothing; playing always "ends" at once, so every frame restarts.
struct TNullSound final : ITeaSound {
    TTeaSample Load(const void* Data, size_t Size) override {
        if (Size) (void)static_cast<const volatile uint8_t*>(Data)[Size - 1];
        return this;
    }
    int Play(int Channel, TTeaSample) override { return Channel == -1 ? 3 : Channel; }
    bool IsPlaying(int) override { return false; }
    void StopAll() override {}
    void Free(TTeaSample) override {}
};
TNullSound NullSound;

const std::string& modelBytes() {
    // Group 0 well formed, group 1 with an origin and indices the model does not have,
    // group 2 empty.
    static const std::string bytes = [] {
        TFtlModel m;
        for (int i = 0; i < 6; ++i) m.Vertices.push_back({float(i) * 16, float(i % 2) * 32, 8});
        m.Groups = {{"a", 0, {1, 2, 0}}, {"b", 40, {3, -7, 99}}, {"c", 4, {}}};
        return BuildFtl(m);
    }();
    return bytes;
}

void loadModel(T3DObject& M) {
    TMemoryStream s;
    s.WriteString(modelBytes());
    LoadFTL(s, M, "F.FTL");
    M.PrepareMesh();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TeaSound = &NullSound;
    T3DObject host, guest;
    loadModel(host);
    loadModel(guest);
    auto a = std::make_unique<TObjetAttache>();
    a->FObject = &guest;
    a->FHostVertex = 2;
    a->FAttachedVertex = 1;
    a->FHostGroups.Add(0);
    a->FHostGroups.Add(1);
    host.FAttachments.push_back(std::move(a));
    TMemoryStream s;
    s.Write(data, size);
    try {
        host.FAnimation = LoadTEA(s, true);
    } catch (const EFormatError&) {
        host.FAttachments.clear();
        return 0;
    }
    host.SetRotation({10, 20, 30});
    host.SetTranslation({1, 0, 0});
    host.SetSelected(true);
    host.SetAnimating(true);
    for (int32_t f : {0, 1, 5, 17, -3, 1000, 0x7FFFFFFF, int32_t(0x80000000)}) {
        host.FCurrentFrame = -1;
        host.Animate(f);
    }
    host.FPaused = true;
    host.FCurrentFrame = 0x7FFFFFFF;
    host.FStepOnce = true;
    host.Animate(0);
    host.SetAnimating(false);
    host.FAttachments.clear();
    host.FAnimation.reset();
    return 0;
}
