// ridava-dump --record FILE: the block over time, into a recording
// (model/recording_write.h), as one more watch: every `seconds` a content
// that differs from the last one recorded is appended with its time, and
// so is the block going away or becoming empty, and coming back. It ends
// after `for_seconds` (when above 0), at Ctrl+C or a closed console (all
// 0), or when a write fails (3, with the reason). A killed recorder loses
// at most the frame it was writing: a reader reads up to it.
//
// FILE must not exist, unless `append`: then a recording there goes on (a
// torn end is trimmed first, with a note), a missing FILE is begun, and a
// file that is no recording (12) or a damaged one (13) is left as it is.
// On a console, a line on standard error keeps the figures current: the
// frames, the time span and the file's size; one line at the end says
// them again.
#pragma once

#include <string>

int Record(const std::wstring& path, double seconds, double for_seconds, bool append);
