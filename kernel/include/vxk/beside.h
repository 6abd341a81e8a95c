#pragma once
// Saving a whole file without losing the old one: the new file is written beside it and takes its
// place only when complete. The kernel saves its own files so; modules, drivers and filter
// plug-ins that write a file call the same.

#include <cstdint>
#include <functional>

// Writes a new file in pfspec's folder through write (0 or a negative code; it does not close
// fh) and puts it in place of pfspec, whose old file becomes its backup when backup is set. On
// failure the new file is gone and the old one stays. Answers write's answer or the file status.
int32_t save_beside(const char* pfspec, bool backup, const std::function<int32_t(int fh)>& write);
