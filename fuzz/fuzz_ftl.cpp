// The FTL reader, the preparation and everything that walks a model's indices, on arbitrary
// bytes.
#include "scene/u_FTL.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TScriptObjBase host, guest;
    // Both objects load the same bytes, so the attachment below joins two separate copies of one
    // model.
    for (TScriptObjBase* o : {&host, &guest}) {
        TMemoryStream s;
        s.Write(data, size);
        try {
            LoadFTL(s, *o->FObj, "F.FTL");
        } catch (const EFormatError&) {
            // A rejected input ends the run here, so the steps below see only models that loaded.
            // Any other exception leaves the function and counts as a finding.
            return 0;
        }
    }
    T3DObject& m = *host.FObj;
    m.PrepareMesh();
    guest.FObj->PrepareMesh();
    m.SetScale(1.5f);
    m.ApplyScale();
    m.ResetPose();
    m.SetRotation({10, 20, 30});
    m.ApplyRotation();
    m.SetTranslation({1, 2, 3});
    m.ApplyTranslation();
    m.ComputeBoundingBox();
    m.Compile();
    m.SetSelected(true);
    m.SetSelected(false);
    // The model's own first action name, so that the lookup is tried with a name that occurs in
    // it; empty when there are no actions.
    const std::string action = m.FActions.empty() ? "" : FieldName(m.FActions[0].Name, 256);
    (void)m.GetAction(action);
    (void)m.GetSelection("HEAD");
    for (size_t i = 0; i < m.FTextures.size(); ++i) (void)m.TextureName(int(i));
    std::string upper = action;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (AttachModel(host, upper, guest, upper)) {
        m.UpdateAttachmentVertices();
        m.UpdateAttachmentGroups();
    }
    // Called whether or not the attachment succeeded, while both objects still exist.
    DetachAllOf({&host, &guest});
    return 0;
}
