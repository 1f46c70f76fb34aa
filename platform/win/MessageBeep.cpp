// MessageBeep: the desktop's event sounds through libcanberra, the X bell
// when no sound can be played. The sounds are queued to one worker thread,
// so the caller never waits for a sound server (or its absence); every
// failure is ignored. libcanberra (with its sound codecs) is loaded when the
// first sound plays, not at start: most programs never beep.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "win/WinUser.h"

#ifdef ZEL_HAVE_CANBERRA
#include <canberra.h>
#include <dlfcn.h>
#endif
#ifdef ZEL_HAVE_X11
#include <X11/Xlib.h>
#endif

extern char* program_invocation_short_name;

namespace win {

namespace {

std::mutex& HookLock() {
    static std::mutex m;
    return m;
}
MessageBeepHook& Hook() {
    static MessageBeepHook h;
    return h;
}

// The sound theme's event for a MessageBeep type; unknown types get the
// plain bell, as the system plays its default sound for them.
const char* EventId(UINT uType) {
    if (uType == MB_SIMPLEBEEP) return "bell";
    switch (uType & 0xF0u) {
    case MB_ICONASTERISK: return "dialog-information";
    case MB_ICONEXCLAMATION: return "dialog-warning";
    case MB_ICONQUESTION: return "dialog-question";
    case MB_ICONHAND: return "dialog-error";
    default: return "bell";
    }
}

#ifdef ZEL_HAVE_CANBERRA
// The part of libcanberra we use, found in the library once it is loaded;
// all null when it cannot be loaded (then the bell rings instead).
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;

    // Called by the worker only. The library stays loaded until exit: a
    // context may still be inside it.
    bool Load() {
        if (create) return true;
        void* lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "ca_context_create"));
        changeProps = reinterpret_cast<decltype(changeProps)>(dlsym(lib, "ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(dlsym(lib, "ca_context_play"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "ca_context_destroy"));
        if (create && changeProps && play && destroy) return true;
        create = nullptr;
        return false;
    }
};
#endif

class SoundQueue {
public:
    // Never freed: a worker still inside the sound library at exit keeps a
    // live object to finish with.
    static SoundQueue& Instance() {
        static SoundQueue* q = new SoundQueue;
        static ExitGuard guard{q};
        return *q;
    }

    void Push(const char* eventId) {
        std::lock_guard<std::mutex> g(FLock);
        if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
        // A burst of beeps plays as a few, not as a backlog behind a slow server.
        if (FQueue.size() < 8) FQueue.push_back(eventId);
        FWake.notify_one();
    }

    // At exit: lets the worker finish what it plays and free its context,
    // but waits for it no longer than a moment.
    void Shutdown() {
        std::unique_lock<std::mutex> g(FLock);
        if (!FThread.joinable()) return;
        FStop = true;
        FWake.notify_one();
        bool done = FDoneCv.wait_for(g, std::chrono::seconds(1), [this] { return FDone; });
        g.unlock();
        if (done) FThread.join();
        else FThread.detach();
    }

private:
    struct ExitGuard {
        SoundQueue* q;
        ~ExitGuard() { q->Shutdown(); }
    };

    void Run() {
        for (;;) {
            const char* id = nullptr;
            {
                std::unique_lock<std::mutex> g(FLock);
                FWake.wait(g, [this] { return FStop || !FQueue.empty(); });
                if (FQueue.empty()) break;  // stopping, and nothing left to play
                id = FQueue.front();
                FQueue.pop_front();
            }
            if (!PlayEvent(id)) RingBell();
        }
        Close();
        std::lock_guard<std::mutex> g(FLock);
        FDone = true;
        FDoneCv.notify_all();
    }

    bool PlayEvent(const char* id) {
#ifdef ZEL_HAVE_CANBERRA
        if (!FContextTried) {
            FContextTried = true;
            if (!FCanberra.Load() || FCanberra.create(&FContext) != CA_SUCCESS) FContext = nullptr;
            else FCanberra.changeProps(FContext, CA_PROP_APPLICATION_NAME, program_invocation_short_name, nullptr);
        }
        if (!FContext) return false;
        // A sound that could not be played (no device, not in the theme) is
        // not tried again for a while: each try costs time and the sound
        // system's complaints on stderr.
        auto now = std::chrono::steady_clock::now();
        auto failed = FFailedAt.find(id);
        if (failed != FFailedAt.end() && now - failed->second < std::chrono::minutes(1)) return false;
        if (FCanberra.play(FContext, 0, CA_PROP_EVENT_ID, id, nullptr) == CA_SUCCESS) return true;
        FFailedAt[id] = now;
        return false;
#else
        (void)id;
        return false;
#endif
    }

    void RingBell() {
#ifdef ZEL_HAVE_X11
        // Our own connection: the worker never touches the toolkit's.
        if (!FDisplayTried) {
            FDisplayTried = true;
            const char* name = std::getenv("DISPLAY");
            if (name && *name) FDisplay = XOpenDisplay(name);
        }
        if (FDisplay) {
            XBell(FDisplay, 0);
            XFlush(FDisplay);
        }
#endif
    }

    void Close() {
#ifdef ZEL_HAVE_CANBERRA
        if (FContext) FCanberra.destroy(FContext);
        FContext = nullptr;
#endif
#ifdef ZEL_HAVE_X11
        if (FDisplay) XCloseDisplay(FDisplay);
        FDisplay = nullptr;
#endif
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDoneCv;
    std::deque<const char*> FQueue;
    std::thread FThread;
    bool FStop = false;
    bool FDone = false;
#ifdef ZEL_HAVE_CANBERRA
    Canberra FCanberra;
    ca_context* FContext = nullptr;
    bool FContextTried = false;
    std::map<std::string, std::chrono::steady_clock::time_point> FFailedAt;
#endif
#ifdef ZEL_HAVE_X11
    Display* FDisplay = nullptr;
    bool FDisplayTried = false;
#endif
};

}  // namespace

BOOL MessageBeep(UINT uType) {
    MessageBeepHook hook;
    {
        std::lock_guard<std::mutex> g(HookLock());
        hook = Hook();
    }
    if (hook) return hook(uType);
    SoundQueue::Instance().Push(EventId(uType));
    return TRUE;
}

void SetMessageBeepHook(MessageBeepHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    Hook() = std::move(hook);
}

}  // namespace win
