// The change from one content to the next as a short list of edits, so that
// a recording stores about the bytes that changed. The edits, in order, each
// a triple of unsigned LEB128 numbers and bytes:
//   keep K    copy the next K bytes of the previous content
//   drop D    skip the next D bytes of the previous content
//   insert N  then N bytes, taken as they are
// after the resulting size R, which comes first. Bytes of the previous
// content after the last edit are dropped. Reading never leaves the
// previous content or the delta, and never makes more than R bytes, which
// may be at most the previous content's size plus the delta's own size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/shared_block.h"

// The delta that turns `before` into `after`. Lines (runs ending in LF) that
// were changed, added or removed cost their new bytes and a few bytes more;
// other differences cost their bytes.
ByteString MakeDelta(const ByteString& before, const ByteString& after);

// `after` from `before` and a delta [delta, delta + size). False when the
// delta leaves `before` or itself, declares more than it may, or ends before
// its edits make R bytes; `after` is then unspecified.
bool ApplyDelta(const ByteString& before, const char* delta, std::size_t size, ByteString& after);

// What ApplyDelta checks, on the previous content's size alone: true with
// the size the result would have, without making it.
bool CheckDelta(std::size_t before_size, const char* delta, std::size_t size, std::size_t& after_size);

// An unsigned LEB128 number appended to `out`.
void PutVarint(ByteString& out, std::uint64_t value);

// Reads an unsigned LEB128 number at [*p, end) of at most 10 bytes whose
// value fits 63 bits, and moves *p past it; false when it does not.
bool GetVarint(const char*& p, const char* end, std::uint64_t& value);
