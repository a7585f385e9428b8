// ridava-dump's output for scripts: one value at a time, and JSON. Their
// watches are in dump_watch. Every print goes through Output or the frame's
// WriteOut (tools/console_frame.h), and ends as the other modes do
// (tools/dump_modes.h): 3 on a failed write, 5 when memory runs out.
#pragma once

#include <string>
#include <vector>

// The code page of --codepage N: a plain decimal number naming a readable
// code page (platform/code_page_text.h).
bool ParseCodePage(const std::wstring& text, unsigned& code_page);

// --get: each value's bytes then CR LF, or with `json` each as a JSON string
// on its line, in the order asked. Names are UTF-16 from the command line,
// looked up as bytes of `code_page`; a name the code page cannot spell is
// missing. Any missing name: nothing on standard output, each missing name
// on standard error, kNamesMissing.
int PrintValues(const std::vector<std::wstring>& names, unsigned code_page, bool json);

// --json: the table, or with `status` the two numbers, as one JSON line.
int PrintJson(bool status, unsigned code_page);
