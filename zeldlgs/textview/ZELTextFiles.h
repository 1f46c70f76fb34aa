#pragma once
// Plain text files read and written so that nothing is lost: the text
// viewer edits UTF-8 with LF line breaks, and this unit turns a file's bytes
// into that text and back, remembering how the file wrote it (encoding,
// byte order mark, line-break convention, whether the last line ends with a
// break). A file opened and saved unchanged keeps its bytes.
#include <cstdint>
#include <string_view>

#include "vcl/SysUtils.h"

namespace ZELTextFiles {

// UTF-8 when the bytes are valid UTF-8 (plain ASCII included), otherwise
// Windows-1252, which gives every byte a character: its five unassigned
// bytes stand for the control characters of the same code.
enum TTextEncoding : std::uint8_t { teUTF8, teWindows1252 };
enum TLineBreak : std::uint8_t { lbLF, lbCRLF, lbCR };
// How the text's last line ends in the file.
enum TLastLine : std::uint8_t {
    llOpen,             // no line break after it
    llBreak,            // a line break after it
    llBreakUnlessEmpty  // a new text: a line break after a last line, none in an empty file
};

struct TTextFormat {
    TTextEncoding Encoding = teUTF8;
    TLineBreak LineBreak = lbLF;
    TLastLine LastLine = llBreakUnlessEmpty;
    bool ByteOrderMark = false;  // UTF-8 only: the file starts with EF BB BF
    bool operator==(const TTextFormat&) const = default;
};

// The format of a new text: UTF-8 without a byte order mark, LF line breaks,
// every line ended by one.
constexpr TTextFormat NewTextFormat{};

// The text of a file's bytes: UTF-8, LF between lines, without the line
// break that ends the last line. Format receives how the file wrote it. The
// line-break convention is the first one the file uses; CR LF and CR are
// read as line breaks wherever they stand. A file with no line break or no
// text at all gives the new-text convention. Takes the bytes by value so a
// caller can hand over a large file without a copy.
vcl::String Decode(vcl::String Bytes, TTextFormat& Format);

// Whether Encoding can hold every character of Text (UTF-8 holds all).
bool CanEncode(std::string_view Text, TTextEncoding Encoding);

// The bytes of a file holding Text (UTF-8 with LF between lines) in Format.
// Bytes of Text that are not UTF-8 are taken as Windows-1252 characters.
// Raises EConvertError for a character the encoding cannot hold: check
// CanEncode first.
vcl::String Encode(std::string_view Text, const TTextFormat& Format);

// Reads and decodes a whole file; raises EInOutError when it cannot be read.
vcl::String LoadFile(const vcl::String& FileName, TTextFormat& Format);

// Makes Bytes the content of FileName without ever leaving a half-written
// file: the bytes go to a new file beside the target, which then replaces
// it in one step. An existing target keeps its permissions (and, where the
// system allows, its owner); a symbolic link keeps pointing at the file it
// names, which is the one replaced. Raises EInOutError when the file cannot
// be written; the old file is then left as it was and nothing else stays
// behind.
void WriteFileSafely(const vcl::String& FileName, std::string_view Bytes);

}  // namespace ZELTextFiles
