// The 3D page's controls: the camera placed in front of a newly loaded model.
#include "scene/u_Camera.h"
#include "script/u_Script.h"
#include "shell/u_Main.h"

// Two units in front of the model's centre, looking along +z, whether or not a model was
// found (the centre of a model that was not found is the one it had).
bool TfntVorkul::LoadScriptModel() {
    const bool result = FScript->LoadMesh();
    const TVector3 c = FScript->FObj->FCenter;
    if (Camera) Camera->LookAt({c.x, c.y, c.z - 2}, c, {0, -1, 0});
    return result;
}
