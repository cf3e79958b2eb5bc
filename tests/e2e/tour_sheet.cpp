// The tour's pictures on disk: one PNG per state and a contact sheet of them all with their names.
#include "tour.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tour {

namespace {

// PasteThumbnail averages blocks with a literal 4, so this divisor and that block size must change
// together.
constexpr int kThumbWidth = kScreenWidth / 4;
constexpr int kThumbHeight = kScreenHeight / 4;
// Labels start 4 pixels below the thumbnail and are 7 rows tall, so they use 11 of these 14 rows;
// a larger kGlyphScale needs a taller strip.
constexpr int kLabelHeight = 14;
constexpr int kGap = 6;
constexpr int kColumns = 6;
constexpr int kGlyphScale = 1;

// Rows of a 5 x 7 pixel font for the labels: letters, then digits; anything else is a space.
constexpr unsigned char kLetters[26][7] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {28, 18, 17, 17, 17, 18, 28}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 17, 10, 4, 4, 4},    {31, 1, 2, 4, 8, 16, 31},
};
// Each row is a 5-bit mask with bit 4 as the leftmost pixel: 14 is 01110, the three middle pixels.
constexpr unsigned char kDigits[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},  {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2}, {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},   {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12},
};

// pixels must already hold width * height entries when Put is called, because Put checks only
// against the two dimensions.
struct SHEET {
    int width = 0, height = 0;
    std::vector<KOV::u32> pixels;
    void Put(int x, int y, KOV::u32 argb) {
        // Anything outside the sheet is dropped, so a long label in the last column is cut at the
        // edge instead of wrapping into the next row of pixels.
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = argb;
    }
};

void DrawLabel(SHEET& sheet, int x, int y, const std::string& text) {
    for (char c : text) {
        const unsigned char* rows = nullptr;
        // Both cases share one glyph, as the index comes from the lower-case letter: 'C' and 'c'
        // both give row set 2.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) rows = kLetters[std::tolower(c) - 'a'];
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) rows = kDigits[c - '0'];
        // A character without a glyph, such as the underscore in file names, leaves rows null and
        // draws nothing, but x still advances below.
        for (int r = 0; rows != nullptr && r < 7; ++r)
            for (int b = 0; b < 5; ++b)
                if ((rows[r] >> (4 - b) & 1) != 0)
                    for (int s = 0; s < kGlyphScale * kGlyphScale; ++s)
                        sheet.Put(x + b * kGlyphScale + s % kGlyphScale,
                                  y + r * kGlyphScale + s / kGlyphScale, 0xFFFFFFFFu);
        // Five pixels of glyph and one blank column, so the second character starts 6 pixels to
        // the right at scale 1.
        x += 6 * kGlyphScale;
    }
}

// PNG bytes are R, G, B, A; the pictures hold 0xAARRGGBB, drawn opaque.
std::vector<unsigned char> ToBytes(const std::vector<KOV::u32>& pixels) {
    std::vector<unsigned char> bytes(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The cast keeps the low 8 bits of the shifted value: 0xFF204060 shifted by 16 is 0xFF20,
        // which becomes 0x20.
        bytes[i * 4 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
        bytes[i * 4 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        bytes[i * 4 + 2] = static_cast<unsigned char>(pixels[i]);
        // The source alpha is ignored, so a pixel stored with alpha 0 still shows in the PNG.
        bytes[i * 4 + 3] = 255;
    }
    return bytes;
}

void WritePng(const std::filesystem::path& path, int width, int height, const std::vector<KOV::u32>& pixels) {
    std::vector<unsigned char> png;
    const std::vector<unsigned char> bytes = ToBytes(pixels);
    // STBI_WRITE_NO_STDIO leaves out stb's own file writer, so the encoder hands its output to
    // this callback, which appends each piece to png through the context pointer. The stride of
    // width * 4 means rows follow each other without padding.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            out->insert(out->end(), static_cast<unsigned char*>(data),
                        static_cast<unsigned char*>(data) + size);
        },
        &png, width, height, 4, bytes.data(), width * 4);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// A state's picture shrunk to a quarter, each thumbnail pixel the mean of its 4 x 4 block.
void PasteThumbnail(SHEET& sheet, int left, int top, const unsigned char* rgba, int width, int height) {
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
            unsigned sum[3] = {0, 0, 0};
            // Counts the pixels really added, so a block that hangs over the picture's edge is
            // divided by its own share. With a width of 6, thumbnail column 1 reads source columns
            // 4 and 5 and skips 6 and 7, giving n = 8 for a full-height block.
            int n = 0;
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx) {
                    const int sx = x * 4 + dx, sy = y * 4 + dy;
                    if (sx >= width || sy >= height) continue;
                    const unsigned char* p =
                        rgba + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(sx)) *
                                   4;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++n;
                }
            // A block wholly outside a smaller picture keeps the sheet's background, and the
            // division below never sees zero.
            if (n == 0) continue;
            sheet.Put(left + x, top + y,
                      0xFF000000u | (sum[0] / static_cast<unsigned>(n)) << 16 |
                          (sum[1] / static_cast<unsigned>(n)) << 8 | (sum[2] / static_cast<unsigned>(n)));
        }
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators read raw bytes without skipping whitespace; a file that cannot be
    // opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::filesystem::path PictureFolder() {
    return std::filesystem::path(KOV_TEST_BINARY_DIR) / "tour";
}

void WritePicture(const PICTURE& picture, const std::string& part, int number, const std::string& name) {
    if (picture.Empty()) return;
    std::filesystem::create_directories(PictureFolder());
    char file[160];
    // Part "play", number 3 and name "title" give play_03_title.png. The leading part and
    // underscore are what RemoveOldPictures matches, and the two-digit padding keeps numbers up to
    // 99 in order when the sheet sorts by name.
    std::snprintf(file, sizeof file, "%s_%02d_%s.png", part.c_str(), number, name.c_str());
    // The picture must hold a full screen of pixels, since the size passed is the screen's and not
    // one taken from the picture.
    WritePng(PictureFolder() / file, kScreenWidth, kScreenHeight, picture.pixels);
}

void WriteContactSheet() {
    std::vector<std::filesystem::path> files;
    // Iterating a folder that does not exist would throw.
    if (!std::filesystem::exists(PictureFolder())) return;
    // The sheet lies in the same folder as the pictures, so an earlier one is left out here or it
    // would become a thumbnail of itself.
    for (const auto& entry : std::filesystem::directory_iterator(PictureFolder()))
        if (entry.path().extension() == ".png" && entry.path().filename() != "contact_sheet.png")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting by path groups the pictures by part and then by
    // number.
    std::sort(files.begin(), files.end());
    if (files.empty()) return;
    // Rounds up so that a partly filled last row gets its space: 13 files give 18 / 6 = 3 rows.
    const int rows = static_cast<int>((files.size() + kColumns - 1) / kColumns);
    SHEET sheet;
    // Each column brings one gap and the extra one closes the far edge; the height below works the
    // same way.
    sheet.width = kColumns * (kThumbWidth + kGap) + kGap;
    sheet.height = rows * (kThumbHeight + kLabelHeight + kGap) + kGap;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width * sheet.height), 0xFF202020u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The remainder picks the column and the quotient the row, so file 7 lands in column 1 of
        // row 1, counted from zero.
        const int left = kGap + static_cast<int>(i % kColumns) * (kThumbWidth + kGap);
        const int top = kGap + static_cast<int>(i / kColumns) * (kThumbHeight + kLabelHeight + kGap);
        const std::vector<unsigned char> png = ReadBytes(files[i]);
        int width = 0, height = 0, channels = 0;
        // The final 4 asks for four channels whatever the file holds, which PasteThumbnail's
        // indexing relies on.
        unsigned char* rgba =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
        // A file that does not decode keeps its slot and its label, with only background above the
        // name.
        if (rgba != nullptr) PasteThumbnail(sheet, left, top, rgba, width, height);
        stbi_image_free(rgba);
        DrawLabel(sheet, left, top + kThumbHeight + 4, files[i].stem().string());
    }
    WritePng(PictureFolder() / "contact_sheet.png", sheet.width, sheet.height, sheet.pixels);
}

}  // namespace tour
