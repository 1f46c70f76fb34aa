/*
 * Keeps a text as a row of chunks made of whole lines, and finds places in it by binary search.
 * FChunkPos and FChunkLine run parallel to FChunks and give the first byte and first line of each
 * chunk; inside a chunk, starts gives the line offsets. Both assign and replace cut bytes with
 * split, which calls index on each piece, and then call renumber, which must come last because the
 * lookups rely on its tables. There is always at least one chunk, so the lookups need no case for
 * an empty text.
 */
#include "vcl/qt/TextStore_p.h"

#include <algorithm>

#include "vcl/SysUtils.h"

namespace vcl::qt {

namespace {

// Chunks aim at this many bytes (a line longer than that is a chunk of its
// own); an edited chunk is cut again past twice the size, and one left
// small takes in its neighbour.
constexpr std::size_t kChunk = 16 * 1024;

}  // namespace

TextStore::TextStore() { assign(std::string()); }

// Rebuilds the line starts of one chunk. A chunk inside the text has as many starts as LFs, the
// last chunk one more: "a\nb\n" gives {0, 2} inside the text and {0, 2, 4} at its end, where 4 is
// the empty last line.
void TextStore::index(Chunk& c, bool last) {
    const std::string& b = c.bytes;
    std::size_t breaks = static_cast<std::size_t>(std::count(b.begin(), b.end(), '\n'));
    c.starts.clear();
    c.starts.shrink_to_fit();
    c.starts.reserve(last ? breaks + 1 : std::max<std::size_t>(breaks, 1));
    c.starts.push_back(0);
    for (std::size_t i = b.find('\n'); i != std::string::npos; i = b.find('\n', i + 1)) {
        // The break that ends a chunk starts the next chunk's first line.
        if (i + 1 < b.size() || last) c.starts.push_back(static_cast<std::uint32_t>(i + 1));
    }
}

// The search for an LF begins at the last byte of a full-sized chunk, so a cut piece has at least
// kChunk bytes. With 40000 bytes left it cuts at the first LF from offset 16383 on; the rest is
// under twice kChunk and stays whole.
std::vector<TextStore::Chunk> TextStore::split(std::string_view bytes, bool last) {
    std::vector<Chunk> out;
    std::size_t i = 0, n = bytes.size();
    while (i < n) {
        std::size_t cut = n - i <= 2 * kChunk ? std::string_view::npos : bytes.find('\n', i + kChunk - 1);
        std::size_t end = cut == std::string_view::npos ? n : cut + 1;
        out.push_back(Chunk{std::string(bytes.substr(i, end - i)), {}});
        i = end;
    }
    // An empty text still needs a chunk to hold its one empty line.
    if (out.empty()) out.push_back(Chunk{});
    for (std::size_t k = 0; k < out.size(); ++k) index(out[k], last && k + 1 == out.size());
    return out;
}

void TextStore::assign(std::string text) {
    FChunks = split(text, true);
    text = std::string();  // the chunks hold the bytes now
    FSize = 0;
    for (const Chunk& c : FChunks) FSize += static_cast<Pos>(c.bytes.size());
    renumber(0);
}

// Rebuilds the chunks from the one holding from to the one holding to. When the LF that ends a
// chunk is deleted, to is the first byte of the next chunk, so that chunk is taken in too and the
// joined line stays whole.
void TextStore::replace(Pos from, Pos to, std::string_view s) {
    from = std::clamp<Pos>(from, 0, FSize);
    to = std::clamp<Pos>(to, from, FSize);
    if (from == to && s.empty()) return;
    std::size_t first = chunkAt(from), last = chunkAt(to);
    const std::string& a = FChunks[first].bytes;
    const std::string& b = FChunks[last].bytes;
    auto aCut = static_cast<std::size_t>(from - FChunkPos[first]);
    auto bCut = static_cast<std::size_t>(to - FChunkPos[last]);
    std::string merged;
    merged.reserve(aCut + s.size() + (b.size() - bCut));
    // The kept head, the new bytes and the kept tail are copied before any chunk is erased, so s
    // may be a view into this store.
    merged.append(a, 0, aCut).append(s).append(b, bCut);
    std::size_t end = last + 1;
    // This also covers a merge that came out empty in the middle of the text: it takes the next
    // chunk's bytes, so an empty chunk can only stand at the end.
    if (merged.size() < kChunk / 4 && end < FChunks.size()) merged += FChunks[end++].bytes;
    std::vector<Chunk> pieces = split(merged, end == FChunks.size());
    auto at = FChunks.begin() + static_cast<std::ptrdiff_t>(first);
    at = FChunks.erase(at, FChunks.begin() + static_cast<std::ptrdiff_t>(end));
    FChunks.insert(at, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    FSize += static_cast<Pos>(s.size()) - (to - from);
    renumber(first);
}

// Continues from the entry before from, which must still be right; later entries are computed
// afresh. Replace passes its first rebuilt chunk, as nothing before it has moved.
void TextStore::renumber(std::size_t from) {
    std::size_t n = FChunks.size();
    FChunkPos.resize(n);
    FChunkLine.resize(n);
    Pos pos = from == 0 ? 0 : FChunkPos[from - 1] + static_cast<Pos>(FChunks[from - 1].bytes.size());
    int line = from == 0 ? 0 : FChunkLine[from - 1] + static_cast<int>(FChunks[from - 1].starts.size());
    for (std::size_t c = from; c < n; ++c) {
        FChunkPos[c] = pos;
        FChunkLine[c] = line;
        pos += static_cast<Pos>(FChunks[c].bytes.size());
        line += static_cast<int>(FChunks[c].starts.size());
    }
    FLines = line;
}

// Finds the first chunk that starts after p and steps back one. With starts at 0 and 20000, p =
// 19999 gives chunk 0 and p = 20000 gives chunk 1.
std::size_t TextStore::chunkAt(Pos p) const {
    auto it = std::upper_bound(FChunkPos.begin(), FChunkPos.end(), p);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - FChunkPos.begin() - 1));
}

std::size_t TextStore::chunkOfLine(int index) const {
    auto it = std::upper_bound(FChunkLine.begin(), FChunkLine.end(), index);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - FChunkLine.begin() - 1));
}

// A line never crosses a chunk border, which is what lets this return a view into the chunk's
// bytes instead of a copy.
std::string_view TextStore::line(int index) const {
    index = std::clamp(index, 0, FLines - 1);
    std::size_t c = chunkOfLine(index);
    const Chunk& ch = FChunks[c];
    auto k = static_cast<std::size_t>(index - FChunkLine[c]);
    std::size_t begin = ch.starts[k];
    // A line ends before the break that starts the next one; the last line
    // of the text runs to the end.
    std::size_t end = k + 1 < ch.starts.size() ? ch.starts[k + 1] - 1
                      : c + 1 < FChunks.size() ? ch.bytes.size() - 1
                                               : ch.bytes.size();
    return std::string_view(ch.bytes).substr(begin, end - begin);
}

TextStore::Pos TextStore::lineStart(int index) const {
    index = std::clamp(index, 0, FLines - 1);
    std::size_t c = chunkOfLine(index);
    return FChunkPos[c] + FChunks[c].starts[static_cast<std::size_t>(index - FChunkLine[c])];
}

// An LF belongs to the line it ends: with starts {0, 4}, offset 3 is on the first line and offset
// 4 on the second.
int TextStore::lineAt(Pos p) const {
    p = std::clamp<Pos>(p, 0, FSize);
    std::size_t c = chunkAt(p);
    const auto& starts = FChunks[c].starts;
    auto off = static_cast<std::uint32_t>(p - FChunkPos[c]);
    auto k = std::upper_bound(starts.begin(), starts.end(), off) - starts.begin() - 1;
    return FChunkLine[c] + static_cast<int>(k);
}

std::string TextStore::text(Pos from, Pos to) const {
    from = std::clamp<Pos>(from, 0, FSize);
    to = std::clamp<Pos>(to, from, FSize);
    std::string r;
    r.reserve(static_cast<std::size_t>(to - from));
    // Takes from each chunk the part that overlaps [from, to); chunks between the first and the
    // last are copied whole.
    for (std::size_t c = chunkAt(from); c < FChunks.size() && FChunkPos[c] < to; ++c) {
        Pos begin = std::max(from, FChunkPos[c]) - FChunkPos[c];
        Pos end = std::min<Pos>(to - FChunkPos[c], static_cast<Pos>(FChunks[c].bytes.size()));
        r.append(FChunks[c].bytes, static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    }
    return r;
}

TextStore::Pos TextStore::characterStart(Pos p) const {
    p = std::clamp<Pos>(p, 0, FSize);
    if (p == 0 || p == FSize) return p;
    auto byteAt = [this](Pos q) {
        std::size_t c = chunkAt(q);
        return static_cast<unsigned char>(FChunks[c].bytes[static_cast<std::size_t>(q - FChunkPos[c])]);
    };
    // A byte that does not have the form 10xxxxxx cannot be inside a character, so p stands.
    if ((byteAt(p) & 0xC0) != 0x80) return p;
    // Back to the lead byte of a well-formed sequence that spans p; a
    // continuation byte that belongs to none is a character of its own.
    for (Pos lead = p - 1; lead >= 0 && lead >= p - 3; --lead) {
        const unsigned char b = byteAt(lead);
        if ((b & 0xC0) == 0x80) continue;
        char bytes[4];
        std::size_t n = 0;
        for (Pos q = lead; q < FSize && n < 4; ++q) bytes[n++] = static_cast<char>(byteAt(q));
        char32_t cp;
        std::size_t len = DecodeUtf8(std::string_view(bytes, n), 0, cp);
        // The sequence counts only if it reaches past p. In C3 A9 A9 the lead byte's sequence is
        // two bytes long, so the second byte moves back to the first, while the third stays where
        // it is.
        return static_cast<Pos>(len) > p - lead ? lead : p;
    }
    return p;
}

// Looks only at the line starts and not at the text, so the cost grows with the number of lines.
int TextStore::longestLine() const {
    int best = 0;
    std::size_t bestLength = 0;
    for (std::size_t c = 0; c < FChunks.size(); ++c) {
        const Chunk& ch = FChunks[c];
        for (std::size_t k = 0; k < ch.starts.size(); ++k) {
            std::size_t end = k + 1 < ch.starts.size() ? ch.starts[k + 1] : ch.bytes.size();
            if (end - ch.starts[k] > bestLength) {
                bestLength = end - ch.starts[k];
                best = FChunkLine[c] + static_cast<int>(k);
            }
        }
    }
    return best;
}

}  // namespace vcl::qt
