/*
 * Reads a file into memory and publishes bytes through a named shared memory block backed by the
 * paging file. ReadWholeFile produces the content, taking the file's bytes as they are or through
 * the text notation. CreateBlock makes and maps the block once at a fixed size, Publish writes a
 * 4-byte total (header plus content) followed by the content into the view, and CloseBlock lets it
 * go. A block of N bytes therefore holds at most N-4 bytes of content. Publish expects the first
 * four bytes to hold the previous total, which is zero in a freshly made mapping.
 */
#include "tools/host_block.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "tools/console_text.h"
#include "tools/host_content.h"

namespace {

constexpr char kBlockName[] = "Ridava";

} // namespace

bool ReadWholeFile(const std::wstring& wide_path, bool text, std::string& out, std::string& error)
{
    const std::string path = Utf8(wide_path);
    HANDLE file = CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path + ": " + SystemMessage(GetLastError());
        return false;
    }
    // Shared by the size check before reading and by the check while the file grows, so both
    // report the same limit.
    const auto too_large = [&](std::uint64_t size) {
        error = path + " holds " + std::to_string(size) + " bytes; a block's content holds at most " +
                std::to_string(kMaxContent);
    };
    LARGE_INTEGER size{};
    std::uint64_t wanted = 0;
    // The size is checked before anything is allocated, so an oversized file fails without trying
    // to reserve its size.
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (!ok)
        error = "cannot read " + path + ": " + SystemMessage(GetLastError());
    else if ((wanted = std::uint64_t(size.QuadPart)) > kMaxContent)
        too_large(wanted), ok = false;
    try {
        std::string bytes;
        if (ok)
            bytes.resize(std::size_t(wanted));
        std::size_t done = 0;
        // The size the file had when it was opened, then whatever it grew by.
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            // ReadFile takes a DWORD count, so each call asks for at most 1 GiB; for example, a 3
            // GiB file is read in three calls.
            const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
                error = "cannot read " + path + ": " + SystemMessage(GetLastError());
                ok = false;
            } else if (got == 0) {
                bytes.resize(done); // it shrank while read: what it still held
            }
            done += got;
        }
        char more[1 << 16];
        // `got` starts at 1 only to enter the loop, which reads on in 64 KiB pieces until a read
        // returns nothing.
        for (DWORD got = 1; ok && got > 0;) {
            if (!ReadFile(file, more, sizeof more, &got, nullptr)) {
                error = "cannot read " + path + ": " + SystemMessage(GetLastError());
                ok = false;
            } else if (bytes.size() + got > kMaxContent) {
                too_large(bytes.size() + got); // it grew while read
                ok = false;
            } else {
                bytes.append(more, got);
            }
        }
        if (ok) {
            // It is reset to the conversion's estimate, so an allocation failure reports it. For
            // example, 1600 bytes gives 1700, the same room FromTextNotation reserves.
            wanted = bytes.size() + bytes.size() / 16; // what the text notation may take
            out = text ? FromTextNotation(bytes) : std::move(bytes);
            // The text notation turns each bare LF into CR LF, so content can exceed the limit
            // even when the file did not.
            if (out.size() > kMaxContent) {
                error = path + " gives " + std::to_string(out.size()) + " bytes of content; at most " +
                        std::to_string(kMaxContent) + " fit";
                ok = false;
            }
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + std::to_string(wanted) + " bytes to read " + path;
        ok = false;
    }
    // Reached on every path once the file is open, including an allocation failure.
    CloseHandle(file);
    return ok;
}

bool CreateBlock(std::uint64_t size, Block& block, std::string& error, DWORD& last_error)
{
    // The 64-bit size is split into its high and low halves: 0x100000004 gives 1 and 4.
    block.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32), DWORD(size),
                                       kBlockName);
    // Read at once, because a successful call also sets it: ERROR_ALREADY_EXISTS comes with a
    // valid handle to the existing mapping.
    const DWORD last = last_error = GetLastError();
    if (!block.mapping) {
        error = last == ERROR_INVALID_HANDLE
                    ? std::string("the name \"Ridava\" is taken by another kind of object")
                    : "cannot create the block: " + SystemMessage(last);
        return false;
    }
    if (last == ERROR_ALREADY_EXISTS) {
        // The handle to the other mapping is closed, so this host does not keep someone else's
        // block alive. `last_error` lets the caller retry.
        CloseHandle(block.mapping);
        block.mapping = nullptr;
        error = "a block named \"Ridava\" exists already (is another host running?)";
        return false;
    }
    // A size of 0 maps the whole mapping.
    block.view = static_cast<unsigned char*>(MapViewOfFile(block.mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!block.view) {
        error = "cannot map the block: " + SystemMessage(GetLastError());
        CloseHandle(block.mapping);
        block.mapping = nullptr;
        return false;
    }
    block.size = size;
    return true;
}

bool Publish(Block& block, const std::string& content, std::string& error)
{
    // The 4 covers the header. A block of 104 bytes takes content of up to 100 bytes.
    if (content.size() + 4 > block.size) {
        error = "the content (" + std::to_string(content.size()) + " bytes) no longer fits the block of " +
                std::to_string(block.size) + " bytes; restart the host to publish it";
        return false;
    }
    const auto total = std::uint32_t(content.size() + 4);
    std::uint32_t old_total;
    // The previous total decides which of the two write orders below is used.
    std::memcpy(&old_total, block.view, 4);
    // Volatile, so the header is written as one store at the point where it stands.
    volatile auto* header = reinterpret_cast<volatile std::uint32_t*>(block.view);
    if (total >= old_total) {
        std::memcpy(block.view + 4, content.data(), content.size());
        // Growing or equal: the content is written before the total that covers it, with a barrier
        // so the stores are not reordered.
        MemoryBarrier();
        *header = total;
    } else {
        *header = total;
        // Shrinking: the smaller total goes first, so a reader is never told of more bytes than
        // are being written.
        MemoryBarrier();
        std::memcpy(block.view + 4, content.data(), content.size());
    }
    return true;
}

void CloseBlock(Block& block)
{
    if (block.view)
        UnmapViewOfFile(block.view);
    if (block.mapping)
        CloseHandle(block.mapping);
    // Resets the handles to null and the size to zero, so a second CloseBlock does nothing, and
    // the replay's test of `block.mapping` sees the block as gone.
    block = Block{};
}
