#pragma once
// The scripted user for tests: says what the user does when a window
// appears, then the test makes the modal call. The actions arrive as real
// key and mouse events at the real widgets while the modal loop runs; a
// window that never comes fails the test with a clear message and the
// windows still open are closed, so nothing hangs.
//
//   vcl::testing::ScriptedUser user;
//   user.When("PasswordForm").Type("PASS", "secret").PressKey(vcl::VK_RETURN);
//   dlg.Execute();
//   user.Finish();   // every scene ran
#include <functional>
#include <memory>
#include <vector>

#include "vcl/Controls.h"

namespace vcl::testing {

class ScriptedUser;

// What the user does in one window, step by step.
class Scene {
public:
    // Types the text key by key into the named control (focusing it first).
    Scene& Type(const String& control, const String& text);
    // Sets a text field's text directly (for fields with completion, such as
    // a file dialog's name field).
    Scene& SetText(const String& control, const String& text);
    // A mouse click on the named button, check box or control; a named menu
    // item is triggered. Buttons are found by object name or by caption.
    Scene& Click(const String& control);
    // A key press at the focused control (VK_RETURN, VK_ESCAPE, VK_TAB, 'A', ...).
    Scene& PressKey(unsigned short vk, TShiftState shift = {});
    Scene& Focus(const String& control);
    // Ticks or clears a check box with a click when it differs.
    Scene& Check(const String& control, bool checked);
    // The window's close box: a close request from the window system.
    Scene& CloseBox();
    // Any check or action, run inside the window's loop.
    Scene& Do(std::function<void()> fn);
    Scene& Screenshot(const String& path);
    Scene& Wait(int ms);

private:
    friend class ScriptedUser;
    struct Step;
    explicit Scene(String window, int timeoutMs) : FWindow(std::move(window)), FTimeoutMs(timeoutMs) {}
    String FWindow;
    int FTimeoutMs;
    std::vector<std::shared_ptr<Step>> FSteps;
};

class ScriptedUser {
public:
    ScriptedUser();
    ~ScriptedUser();
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The next window to wait for, by Qt object name (the form's Name) or by
    // title; "*" takes whatever modal window comes.
    Scene& When(const String& window, int timeoutMs = 5000);
    // Fails the test for every scene that did not run, then forgets them.
    void Finish();
    bool Done() const;

    struct Impl;

private:
    std::unique_ptr<Impl> FImpl;
};

// Visible top-level windows of ours (forms, dialogs, message boxes).
int OpenTopLevelWindows();
// Closes every visible top-level window (ending their modal loops).
void CloseAllWindows();
// Saves a picture of the control's window (or of the control) as PNG.
bool SaveScreenshot(const TControl* control, const String& path);
bool SaveScreenshot(win::HWND window, const String& path);
// The window of that object name or title, as a screenshot.
bool SaveWindowScreenshot(const String& window, const String& path);
// Runs the event loop for about ms milliseconds.
void Pump(int ms = 0);
// Runs the event loop until cond holds (true) or ms have passed (false).
bool WaitUntil(const std::function<bool()>& cond, int ms = 3000);

}  // namespace vcl::testing
