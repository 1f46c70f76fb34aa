#pragma once
// The text of the editor control: UTF-8 with LF between lines, held in
// chunks of whole lines so that a text of hundreds of megabytes costs little
// more than its bytes, and an edit touches only the chunks it spans. Not
// installed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::qt {

class TextStore {
public:
    // A byte offset into the text.
    using Pos = std::int64_t;

    TextStore();

    // Replaces the whole text; takes the bytes by value so a caller can hand
    // over a large text without a copy of its own.
    void assign(std::string text);
    // Replaces the bytes [from, to) by s; offsets are clamped to the text.
    void replace(Pos from, Pos to, std::string_view s);

    Pos size() const { return FSize; }
    // Lines are what the LFs separate: an empty text has one empty line, and
    // a text ending in LF has an empty last line.
    int lineCount() const { return FLines; }
    // The line's bytes without its LF; valid until the next change.
    std::string_view line(int index) const;
    Pos lineStart(int index) const;
    Pos lineEnd(int index) const { return lineStart(index) + static_cast<Pos>(line(index).size()); }
    // The line holding the byte at p (the last line for p == size()).
    int lineAt(Pos p) const;
    // The bytes [from, to), clamped to the text.
    std::string text(Pos from, Pos to) const;
    std::string text() const { return text(0, FSize); }
    // The offset of the character that p falls inside (p itself when it
    // starts one), clamped to the text. A byte that is not part of a
    // well-formed UTF-8 sequence is a character of its own.
    Pos characterStart(Pos p) const;
    // The number of the longest line in bytes.
    int longestLine() const;

private:
    struct Chunk {
        std::string bytes;            // whole lines; all but the last chunk end in LF
        std::vector<std::uint32_t> starts;  // where each line begins in bytes
    };
    static void index(Chunk& c, bool last);
    // Cuts bytes into chunks of whole lines; the last piece ends the text
    // when last is set.
    static std::vector<Chunk> split(std::string_view bytes, bool last);
    // The chunk holding the byte at p (the last one for p == size()).
    std::size_t chunkAt(Pos p) const;
    std::size_t chunkOfLine(int index) const;
    // Renumbers the chunks from the first changed one on.
    void renumber(std::size_t from);

    std::vector<Chunk> FChunks;
    std::vector<Pos> FChunkPos;    // the first byte of each chunk
    std::vector<int> FChunkLine;   // the first line of each chunk
    Pos FSize = 0;
    int FLines = 1;
};

}  // namespace vcl::qt
