// Wide-string (UTF-16) versions of a few run-time routines that exist only for narrow
// strings: null-terminated wide buffers, files with wide names, system error texts and full
// path names; and the case folding the wide lists and the search compare with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/WideString.h"

using PWideChar = char16_t*;

PWideChar WStrEnd(const char16_t* s);
size_t WStrLen(const char16_t* s);
// A buffer for n characters; its total byte size (2 n + 4) sits in the 4 bytes before it.
PWideChar WStrAlloc(size_t n);
// The byte size kept in front of a buffer of WStrAlloc.
uint32_t WStrBufSize(const char16_t* s);
// A copy including the terminator; nullptr for nullptr.
PWideChar WStrNew(const char16_t* s);
void WStrDispose(char16_t* s);
PWideChar WStrMove(char16_t* dest, const char16_t* source, size_t count);

// Create or truncate for reading and writing, no sharing. A handle, or -1.
int32_t FileCreateW(const rtl::WideString& fileName);
// Access from mode & 3 (0 read, 1 write, 2 both), sharing from mode & $F0 ($00 and $10
// none, $20 read, $30 write, $40 both); any larger value gives -1 without opening.
int32_t FileOpenW(const rtl::WideString& fileName, uint32_t mode);
void FileCloseW(int32_t handle);
// The system's text for an error code, without trailing blanks, control characters and ".".
rtl::WideString SysErrorMessageW(uint32_t code);
rtl::WideString ExpandFileNameW(const rtl::WideString& fileName);

rtl::WideString WideUpperCase(const rtl::WideString& s);
rtl::WideString WideLowerCase(const rtl::WideString& s);
bool WideSameText(const rtl::WideString& a, const rtl::WideString& b);
// The system's comparison (the user's locale's collation), case-sensitive or not: -1, 0, 1.
int32_t WideCompareStr(const rtl::WideString& a, const rtl::WideString& b);
int32_t WideCompareText(const rtl::WideString& a, const rtl::WideString& b);
