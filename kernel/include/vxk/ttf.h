#pragma once
// TrueType font registration: every font file the program uses is added to the system's font
// table while its font object lives, and files made by conversion are deleted with it. Two lists
// make that possible: the registered files in registration order, and the converted ones.

#include <cstdint>

// Room for a font name or a file name.
constexpr int32_t TTF_NAMELEN = 260;

// Empty lists; pdir is not used.
void ttf_init(const char* pdir);
// Shut-down: every registered font removed, every converted file deleted. 1.
int32_t ttf_close();
// Reads the full font name of pfname into pname (TTF_NAMELEN characters) and registers the file;
// conv non-zero enters it as a converted file. Non-zero on success, 0 when the file has no full
// name or the system refuses it.
int32_t ttf_afont(const char* pfname, char* pname, int16_t conv);
// Unregisters pfname (exact name); deletes it when it was a converted file. 1 when it was deleted,
// 0 otherwise (also when it was never registered).
int32_t ttf_rfont(const char* pfname);
// 1 and the full font name (platform 3, name id 4) in mb_str (TTF_NAMELEN characters), or 0.
int32_t ttf_getname(const char* filename, char* mb_str);
