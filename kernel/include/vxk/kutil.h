#pragma once
// Small services of the kernel for itself and the modules: a constant added to one field of every
// record of an array, exchanges, comparisons without regard to case, numbers as text in bases 2 to
// 16, the one claim on the Edit menu's clipboard commands, and the "Frame Coordinates" dialog.

#include <cstdint>

// Adds ladd to the 32-bit field at byte offset loff of each of n records of ssize bytes from pbuf.
void x_offadd(void* pbuf, uint32_t ssize, uint32_t loff, uint32_t n, int32_t ladd);
// The same for a 16-bit field.
void x_woffadd(void* pbuf, uint32_t ssize, uint32_t loff, uint32_t n, int16_t wadd);

void x_exgb(char* a, char* b);
void x_exgub(uint8_t* a, uint8_t* b);
void x_exgw(int16_t* a, int16_t* b);
void x_exguw(uint16_t* a, uint16_t* b);
void x_exgl(int32_t* a, int32_t* b);
void x_exgul(uint32_t* a, uint32_t* b);

// Negative, 0 or positive as s1 sorts before, with or after s2 in upper case (nkc_toupper).
int16_t x_cistrcmp(const char* s1, const char* s2);
// The same over at most len characters.
int16_t x_cistrncmp(const char* s1, const char* s2, uint32_t len);

// The value as text in base 2..16 (digits "0123456789abcdef", "-" before a negative value) into
// buffer, which holds X_ITOALEN characters; an empty text for any other base. Returns buffer.
constexpr uint32_t X_ITOALEN = 34;
char* x_itoa(int32_t value, char* buffer, int32_t base);

// Claims (setflag non-zero) or releases the Edit menu's clipboard commands for module id: a claim
// needs a free claim, a release the owner. 0, or -1 when refused.
int32_t wcb_redirect(int32_t id, int16_t setflag);
// The owner's module id, 0 for none.
int32_t wcb_getid();

// "Frame Coordinates": pfr is x, y, width and height in unit smtype, shown in unit dmtype and x, y
// from the current page's ruler origin. mask bits 0..3 show the four fields, bit 15 keeps the
// proportions; field (0..3) gets the focus. 0 when confirmed (pfr then updated), 160 otherwise.
constexpr uint16_t UCO_X = 0x1;
constexpr uint16_t UCO_Y = 0x2;
constexpr uint16_t UCO_W = 0x4;
constexpr uint16_t UCO_H = 0x8;
constexpr uint16_t UCO_PROPORTIONAL = 0x8000;
int16_t usi_coedit(uint16_t mask, int16_t field, int16_t smtype, int16_t dmtype, int32_t pfr[4]);
