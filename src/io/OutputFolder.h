// A folder of output files (the decompiler's description and pictures) that appears whole or not
// at all: everything is written into a fresh folder beside the target and moved into place by
// commit(); a failed or abandoned run removes what it wrote and leaves the target as it was.
#pragma once

#include <string>

namespace quarnel {

class OutputFolder {
public:
    OutputFolder() = default;
    // Removes the staging folder with everything in it unless commit() succeeded.
    virtual ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Makes the staging folder beside `target` (whose parent folder must exist). False with the
    // reason in error.
    bool open(const std::string& target, std::string* error);
    // Where the files are to be written while the folder is open.
    const std::string& path() const { return staging; }
    // A missing target becomes the staging folder; into an existing one each file is moved (by
    // the rule of OutputFile: links written through, devices and FIFOs written into).
    bool commit(std::string* error);
    // Removes the staging folder and everything in it.
    void abandon();

private:
    std::string target;
    std::string staging; // empty when none is open
};

} // namespace quarnel
