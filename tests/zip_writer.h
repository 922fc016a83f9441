// Writes small ZIP archives for tests: members stored without compression, any byte in their
// names, so that a test needs no zip program and controls every name exactly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zebu::testing {

struct ZipMember {
    std::string name;
    std::string bytes;
};

inline uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The bytes of an archive that holds `members` in their order.
inline std::string ZipArchive(const std::vector<ZipMember>& members) {
    auto put16 = [](std::string& out, uint32_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& out, uint32_t value) {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    };
    constexpr uint32_t kVersion = 20;
    constexpr uint32_t kDate = (1 << 5) | 1;  // 1 Jan 1980
    std::string archive, directory;
    for (const ZipMember& member : members) {
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        const uint32_t crc = Crc32(member.bytes);
        const auto size = static_cast<uint32_t>(member.bytes.size());
        const auto name_length = static_cast<uint32_t>(member.name.size());
        put32(archive, 0x04034B50);
        put16(archive, kVersion);
        put16(archive, 0);  // flags
        put16(archive, 0);  // stored
        put16(archive, 0);  // time
        put16(archive, kDate);
        put32(archive, crc);
        put32(archive, size);
        put32(archive, size);
        put16(archive, name_length);
        put16(archive, 0);  // extra field
        archive += member.name;
        archive += member.bytes;

        put32(directory, 0x02014B50);
        put16(directory, kVersion);
        put16(directory, kVersion);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, kDate);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, name_length);
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += member.name;
    }
    const auto count = static_cast<uint32_t>(members.size());
    const auto directory_offset = static_cast<uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, count);
    put16(archive, count);
    put32(archive, static_cast<uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, 0);  // comment
    return archive;
}

}  // namespace zebu::testing
