// The hold a program keeps on the file it edits in place, from before its
// load to after its save: two editors of one file take turns, the second
// loading what the first saved, and neither edit is lost.
#pragma once

#include <memory>
#include <string>

namespace zo {

namespace platform {
class EditHold;
}

// Made before the load, kept until after the save: waits until no other
// program edits the file at `path`, then holds it until it goes (or the
// program ends, however it ends). A name that is no regular file (a device, a
// pipe, a missing file) or a system that cannot lock holds nothing, and the
// edit goes on without a hold; the load then says what is wrong.
class FileEdit {
public:
    explicit FileEdit(const std::string& path);
    FileEdit(const FileEdit&) = delete;
    FileEdit& operator=(const FileEdit&) = delete;
    ~FileEdit();

    // True while the file is held.
    bool holds() const noexcept;

private:
    std::unique_ptr<platform::EditHold> hold_;
};

}  // namespace zo
