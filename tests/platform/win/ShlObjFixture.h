#pragma once
// A private desktop for shell namespace tests: HOME and the XDG variables
// point into a fresh temporary folder, PATH can be extended, and the test
// fails when it leaves an item list or a shell object behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "TestSession.h"
#include "win/ShlObj.h"

namespace zeltest {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    ~ScopedEnv() {
        for (auto& [name, old] : FOld) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!FOld.count(name)) {
            const char* v = std::getenv(name.c_str());
            FOld[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> FOld;
};

inline void MakeDirs(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0755);
}

inline void WriteFileIn(const std::string& path, const std::string& data) {
    MakeDirs(path.substr(0, path.rfind('/')));
    WriteFile(path, data);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        FBaseAllocs = win::ShellAllocationsOutstanding();
        FBaseObjects = win::ShellObjectsOutstanding();
        Home = Tmp.path() + "/home";
        MakeDirs(Home);
        Env.Set("HOME", Home);
        Env.Set("XDG_CONFIG_HOME", std::nullopt);
        Env.Set("XDG_DATA_HOME", std::nullopt);
        // The system's own settings entries stay out of the picture.
        SystemData = Tmp.path() + "/system";
        MakeDirs(SystemData);
        Env.Set("XDG_DATA_DIRS", SystemData);
    }
    void TearDown() override {
        EXPECT_EQ(win::ShellAllocationsOutstanding(), FBaseAllocs) << "an item list was left allocated";
        EXPECT_EQ(win::ShellObjectsOutstanding(), FBaseObjects) << "a shell object was not released";
    }

    // A shell-allocated list from an absolute path (nullptr when it fails).
    win::LPITEMIDLIST Parse(const std::string& path) {
        win::IShellFolder* desktop = nullptr;
        EXPECT_EQ(win::SHGetDesktopFolder(&desktop), win::S_OK);
        win::LPITEMIDLIST pidl = nullptr;
        std::u16string wide = win::BytesToWide(path);
        desktop->ParseDisplayName(nullptr, nullptr, wide.c_str(), nullptr, &pidl, nullptr);
        desktop->Release();
        return pidl;
    }
    static std::string PathOf(win::LPCITEMIDLIST pidl) {
        char buf[win::MAX_PATH];
        return win::SHGetPathFromIDListA(pidl, buf) ? std::string(buf) : std::string("<none>");
    }

    TempDir Tmp;
    ScopedEnv Env;
    std::string Home, SystemData;

private:
    long FBaseAllocs = 0, FBaseObjects = 0;
};

// A folder for many entries: in memory where the machine offers it, since
// making and removing 100,000 folders on a disk takes most of a minute.
class BigFolder {
public:
    BigFolder() {
        char tmpl[] = "/dev/shm/zeltest-big-XXXXXX";
        if (access("/dev/shm", W_OK) == 0 && mkdtemp(tmpl)) FPath = tmpl;
        else FDisk = std::make_unique<TempDir>(), FPath = FDisk->path();
    }
    ~BigFolder() {
        std::error_code ec;
        if (!FDisk) std::filesystem::remove_all(FPath, ec);
    }
    const std::string& path() const { return FPath; }

private:
    std::unique_ptr<TempDir> FDisk;
    std::string FPath;
};

// Frees a shell-allocated list at the end of a scope.
struct ListGuard {
    win::LPITEMIDLIST p = nullptr;
    explicit ListGuard(win::LPITEMIDLIST q = nullptr) : p(q) {}
    ~ListGuard() { win::CoTaskMemFree(p); }
    ListGuard(const ListGuard&) = delete;
    ListGuard& operator=(const ListGuard&) = delete;
    operator win::LPITEMIDLIST() const { return p; }
};

}  // namespace zeltest
