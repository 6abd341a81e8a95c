#pragma once
// Alerts and status codes. An alert is a small modal dialog from a dialog resource: kernel alert n
// is the kernel's dialog 32000 + n, whose caption is the title, whose static 100 holds the message
// as a printf format over the alert's arguments, with one icon static (31000 question, 31001
// warning, 31002 error, 31003 severe error, 31004 information) and push buttons 1 to 3. While the
// kernel starts or stops, and while the setup switches "Warnings" and "Messages" are both off,
// alerts answer their default button at once.

#include <cstddef>
#include <cstdint>

// Shows kernel alert n with the further arguments as its format's arguments and answers the id of
// the pressed button; 0 when the kernel has no alert n. n -1: the first further argument is a
// loaded dialog resource of the caller's (null shows nothing and answers 0).
int16_t fom_alert(int16_t n, ...);
// Reports a status code by its class (its alert, the printer's report, or nothing) and answers the
// code unchanged.
int32_t fom_stat(int32_t code);
// 1 for codes that fom_stat does not report (silent codes and codes without an alert), 0 for
// success and for codes it reports.
int16_t fom_die(int32_t code);
// Records up to 30 characters of tag in the ring of the last four checkpoints.
void fom_debug(const char* tag);
// The font name (FOM_FONTNAMELEN characters) that alert 122 shows for the status -342; callers
// fill it before they answer -342.
constexpr size_t FOM_FONTNAMELEN = 260;
char* fom_xdebug();
