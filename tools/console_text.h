// Text for the console programs' users: UTF-16 command lines and file names
// in, messages out in a form the terminal reads.
#pragma once

#include <windows.h>

#include <string>

// UTF-16 to UTF-8 and back.
std::string Utf8(const std::wstring& text);
std::wstring Utf16(const std::string& utf8);

// "program: message" and a line end on standard error: UTF-16 to a
// console, UTF-8 bytes anywhere else (a pipe, a file, the terminal that
// runs Wine).
void PrintError(const char* program, const std::string& utf8);

// The system's text for an error code, without its trailing full stop, and
// the code: "Access denied (error 5)".
std::string SystemMessage(DWORD error);
