// A fresh temporary directory per test, removed at the end. CTest runs tests in parallel
// processes, so fixtures must never share a fixed directory name.
#pragma once

#include <filesystem>
#include <string>

namespace quarnel::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    // The path of a file in the directory.
    std::string file(const std::string& name) const { return (root / name).string(); }

private:
    std::filesystem::path root;
};

} // namespace quarnel::test
