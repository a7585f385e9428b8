// The host's side of the platform: the file it reads and the named block it
// publishes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The largest content a block can hold: its header is 32 bits.
constexpr std::uint64_t kMaxContent = 0xFFFFFFFFull - 4;

// Reads a whole file as it is while it is read: a file that shrinks gives
// what it still held, one that grows gives what it grew by; `text` takes it
// in the text notation. False with the reason when it cannot be read, is
// too large for a block, or does not fit in memory.
bool ReadWholeFile(const std::wstring& wide_path, bool text, std::string& out, std::string& error);

// The block "Ridava", made and mapped by this host.
struct Block {
    HANDLE mapping;
    unsigned char* view;
    std::uint64_t size;
};

// Makes the block of `size` bytes. False with the reason when the name is
// taken (ERROR_ALREADY_EXISTS in `last_error`: another host, or readers
// that still hold a block this host let go) or it cannot be made.
bool CreateBlock(std::uint64_t size, Block& block, std::string& error, DWORD& last_error);

// Header and content in an order that never lets a reader see a header that
// covers bytes not yet written: a growing content is written before its
// header, a shrinking one after it. False when the content does not fit.
bool Publish(Block& block, const std::string& content, std::string& error);

// Unmaps and closes the block: it is gone once no reader holds it.
void CloseBlock(Block& block);
