#pragma once
// The Script page's link previews and link navigation: the script view's hover and
// double-click hooks, over the script engine's previews and links and the hint window.
#include "script/u_ScriptLink.h"

#include <functional>

class TfntVorkul;

// The level the shown script belongs to, for level-object links (none: no level). The 3D
// page's controls install it; until then no script belongs to a level.
extern std::function<ILevelLinks*(const TScriptObj&)> LevelLinksOf;

// Hooks the window's script view: the pointer resting on a token shows its preview, a
// double-click follows its link.
void InstallScriptLinks(TfntVorkul& Window);
