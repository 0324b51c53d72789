#pragma once
// Writes a whole file so that a failure never leaves a half-written file where the caller's file was:
// the bytes go to a temporary file beside the target, are flushed to the disk, and only then is the
// temporary file renamed over the target (and the folder flushed, so the rename survives a power loss).
// In a folder the user may not create files in, a target the user may write is written in place
// instead (truncated, written, flushed): the save still works, without the guarantee. Used by every
// file save of the core.

#include <functional>
#include <string>
#include <string_view>

namespace core {

// True only when every byte reached the file and it was closed without error (a full disk is a
// failure). On failure the previous file, if any, is left as it was and no temporary file remains;
// only a save written in place can leave its target half-written, and it then reports the failure.
// An existing file keeps its permission bits; a target that may not be opened for writing is refused.
// A path naming something other than a regular file (a device, a pipe, a dangling link) is written in
// place, since renaming over it would replace the node instead of writing to it.
bool writeFileAtomically(const std::string& path, std::string_view contents);

// The same for writers that open the file by name themselves (libraries, stream writers): `write` gets
// the path to write, a new temporary file beside the target, and answers whether it wrote and closed
// the whole file; only then is it flushed to the disk and renamed over the target. An exception of
// `write` is passed on, with the previous file left as on a failure and no temporary file remaining.
bool writeFileAtomicallyWith(const std::string& path, const std::function<bool(const std::string&)>& write);

} // namespace core
