#pragma once

#include "core/jobs/child_runner.h"
#include "core/jobs/file_manager.h"

namespace zelq {

// The child runner and the file manager in use: the real ones unless a test installed others.
// Every start of another program and every call of the file manager goes through them.
ChildRunner &SystemRunner();
FileManager &SystemFileManager();

// Installs stand-ins (not owned) in place of the real ones; nullptr restores the real one.
void InstallServices(ChildRunner *runner, FileManager *fileManager);

} // namespace zelq
