/*
 * Keeps a platform edit hold on one path for as long as the object lives.
 */
#include "zo/file_edit.h"

#include "zo/platform.h"

namespace zo {

FileEdit::FileEdit(const std::string& path)
    : hold_(std::make_unique<platform::EditHold>(platform::holdForEditing(path))) {}

FileEdit::~FileEdit() = default;

bool FileEdit::holds() const noexcept { return hold_->holds(); }

}  // namespace zo
