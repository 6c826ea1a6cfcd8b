// The caption as the window manager gets it: the window's title and nothing added to it.
#include "WindowFixture.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

namespace {
// A text property of an X window, as the window manager reads it.
std::string windowProperty(WId Window, const char* Name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return "(not on X)";
    xcb_connection_t* c = x11->connection();
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(Name)), Name), nullptr);
    if (!atom) return "(no atom)";
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, xcb_window_t(Window), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         4096),
        nullptr);
    free(atom);
    if (!p) return "(no property)";
    std::string text(static_cast<const char*>(xcb_get_property_value(p)),
                     size_t(xcb_get_property_value_length(p)));
    free(p);
    return text;
}
} // namespace

TEST_F(WindowTest, TheWindowManagerGetsExactlyTheCaption) {
    TTestWindow& w = Start();
    const std::string caption = "Vorkul Viewer for Arx Fatalis. " + GetVersionString();
    EXPECT_EQ(w.windowTitle().toStdString(), caption);
    ASSERT_NE(w.windowHandle(), nullptr);
    EXPECT_EQ(w.windowHandle()->title().toStdString(), caption);
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"})
        EXPECT_EQ(windowProperty(w.winId(), property), caption) << property;
}
