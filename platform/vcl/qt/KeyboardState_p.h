#pragma once
// The keyboard's lock state from the window system. Not installed.
#include <optional>

namespace vcl::qt {

// Whether Caps Lock is on, read from the X keyboard state (the Lock
// modifier XKB holds locked) when the application runs on X; nullopt where
// the window system does not tell (Wayland, offscreen).
std::optional<bool> CapsLockState();

}  // namespace vcl::qt
