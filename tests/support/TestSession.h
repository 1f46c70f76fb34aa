#pragma once
// The session every test binary runs in: headless unless a display is asked
// for, a private XDG runtime folder, the application object started.
#include <sys/resource.h>

#include <string>

namespace zeltest {

// Before anything touches Qt: picks the platform and the private folders.
void PrepareSession();
// Starts the application object (the windowing system).
void StartSession(int& argc, char** argv);
void EndSession();

// A fresh temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return FPath; }
    std::string file(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// While it lives, files of this process grow to Bytes at most: a write past
// that fails (EFBIG; SIGXFSZ is ignored meanwhile), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FHandler)(int) = nullptr;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
// A Unix socket bound at path (a file of its own kind), or -1; close it when done.
int BindSocket(const std::string& path);

}  // namespace zeltest
