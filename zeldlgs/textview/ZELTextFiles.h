#pragma once
// Plain text files read and written so that nothing is lost: the text
// viewer edits UTF-8 with LF between lines, and this unit turns a file's
// bytes into that text and back, remembering how the file wrote it
// (encoding, byte order mark, each line's own line break). A file opened and
// saved unchanged keeps its bytes, whatever they are.
#include <cstdint>
#include <string_view>
#include <vector>

#include "vcl/SysUtils.h"

namespace ZELTextFiles {

// UTF-8 (bytes that are not UTF-8 are kept as they are), Windows-1252 for
// a file that is plainly 8-bit, UTF-16 and UTF-32 when a byte order mark
// says so.
enum TTextEncoding : std::uint8_t { teUTF8, teWindows1252, teUTF16LE, teUTF16BE, teUTF32LE, teUTF32BE };
enum TLineBreak : std::uint8_t { lbLF, lbCRLF, lbCR };

struct TTextFormat {
    TTextEncoding Encoding = teUTF8;
    // The line break of new lines: the file's first one.
    TLineBreak LineBreak = lbLF;
    bool ByteOrderMark = false;
    // A text that came from no file (or an empty one): Save ends its last
    // line with a line break. A file's text is written as it stands.
    bool NewText = true;
    bool operator==(const TTextFormat&) const = default;
};

// One tag per LF of the text, saying which line break the file had there:
// 0 for the format's LineBreak, else 1 + the TLineBreak. Empty when every
// line break is the format's.
using TBreakTags = std::vector<std::uint8_t>;

// The format of a new text: UTF-8 without a byte order mark, LF line breaks,
// every line ended by one.
constexpr TTextFormat NewTextFormat{};

// The name of an encoding and of a line break as the status line shows them.
const char* EncodingName(TTextEncoding Encoding);
const char* LineBreakName(TLineBreak LineBreak);

// The text of a file's bytes: UTF-8 with LF for every line break (CR LF,
// CR and LF alike), the file's last line break included. Format receives
// how the file wrote it, Tags each line break's own kind. Takes the bytes
// by value so a caller can hand over a large file without a copy.
vcl::String Decode(vcl::String Bytes, TTextFormat& Format, TBreakTags* Tags = nullptr);

// Whether Encoding can hold every character of Text. Bytes of Text that
// are not UTF-8 are written as they are in UTF-8 and Windows-1252, but
// UTF-16 and UTF-32 cannot hold them.
bool CanEncode(std::string_view Text, TTextEncoding Encoding);

// The bytes of a file holding Text in Format, each LF written as its tag
// says. Raises EConvertError for a character the encoding cannot hold:
// check CanEncode first.
vcl::String Encode(std::string_view Text, const TTextFormat& Format, const TBreakTags& Tags = {});

// Reads and decodes a whole regular file; raises EInOutError when it cannot
// be read, is not a regular file (a FIFO, a device, a socket or a folder),
// or is too large for the memory its text would need. Never blocks.
vcl::String LoadFile(const vcl::String& FileName, TTextFormat& Format, TBreakTags* Tags = nullptr);

// Makes Bytes the content of FileName without ever leaving a half-written
// file. Only a regular file is written, or the one a symbolic link names
// (the link stays; a dangling link's target is created); a folder, a
// device, a FIFO, a socket or a looping link is refused and left alone.
// The bytes go to a new file beside the target, which then replaces it in
// one step; where the folder lets no new file be made there, the file is
// written in place and its old bytes put back if that fails. An existing
// target keeps its permissions (and, where the system allows, its owner).
// Raises EInOutError naming the file and why when it cannot be written; the
// old file is then as it was and nothing else stays behind.
void WriteFileSafely(const vcl::String& FileName, std::string_view Bytes);

// How the last successful WriteFileSafely wrote its file.
enum TSaveWay : std::uint8_t { swReplaced, swInPlace };
TSaveWay LastSaveWay();

}  // namespace ZELTextFiles
