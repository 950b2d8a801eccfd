/*
 * Opens one face of a font file, measures and shapes text with it, and renders its glyphs to
 * coverage bitmaps. Load builds an FT_Face and a HarfBuzz font over that same face, and both live
 * in Impl until the Font dies. HasGlyph, Advance and Shape ask HarfBuzz and give ems that do not
 * depend on a pixel size. Rasterize goes to FreeType with the glyph ids that Shape produced, and
 * it changes the face's current size and glyph slot even though it is const.
 */
#include "engine/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <hb-ft.h>
#include <hb.h>

#include <cstring>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"

namespace engine::text {

namespace {

// The result of the first call is kept, including a null after a failed start, so the error is
// logged once and each Load then returns null early.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("font: FreeType initialisation failed");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    float upem = 1000;
    // Starts at 0, which Rasterize refuses as a size, so the first glyph always sets the face's
    // size.
    int pixelSize = 0;  // size the FreeType face is set to

    // The HarfBuzz face holds its own reference to the FT_Face, so this drops two references. Both
    // handles may be null when Load gives up halfway.
    ~Impl() {
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);
    }
};

std::shared_ptr<Font> Font::Load(const std::string& path, int faceIndex) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    int index = faceIndex < 0 ? 0 : faceIndex;
    if (faceIndex < 0) {
        FT_Face probe = nullptr;
        // Index -1 opens no particular face; it only makes the face count available.
        if (FT_New_Face(lib, path.c_str(), -1, &probe) == 0) {
            const long faces = probe->num_faces;
            FT_Done_Face(probe);
            for (long i = 0; i < faces; ++i) {
                FT_Face f = nullptr;
                // A face that will not open is passed over, and index stays 0 when no family name
                // matches.
                if (FT_New_Face(lib, path.c_str(), i, &f) != 0) continue;
                const bool sc = f->family_name && EndsWith(f->family_name, " SC");
                FT_Done_Face(f);
                if (sc) {
                    index = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    // From here each early return releases whatever was opened, through the destructor of Impl.
    std::shared_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    Impl& im = *font->impl_;
    if (FT_New_Face(lib, path.c_str(), index, &im.face) != 0) {
        im.face = nullptr;
        Log::Error("font: cannot open " + path + " (face " + std::to_string(index) + ")");
        return nullptr;
    }
    if (!FT_IS_SCALABLE(im.face)) {
        Log::Error("font: not a scalable face: " + path);
        return nullptr;
    }
    FT_Select_Charmap(im.face, FT_ENCODING_UNICODE);
    font->path_ = path;
    font->faceIndex_ = index;
    font->family_ = im.face->family_name ? im.face->family_name : "";
    // Every metric is divided by this, so a face that reports 0 units gets 1000 instead.
    im.upem = static_cast<float>(im.face->units_per_EM ? im.face->units_per_EM : 1000);

    // Typographic metrics where the face has them: they keep one line at one
    // em for the CJK faces, where the hhea values add almost half an em.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(im.face, FT_SFNT_OS2));
    // Version 0xFFFF marks a face without a usable OS/2 table. With ascender 880, descender -120,
    // gap 0 and 1000 units per em, the results are 0.88, -0.12 and a line height of 1.0.
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender > 0) {
        font->ascender_ = static_cast<float>(os2->sTypoAscender) / im.upem;
        font->descender_ = static_cast<float>(os2->sTypoDescender) / im.upem;
        font->lineHeight_ = static_cast<float>(os2->sTypoAscender - os2->sTypoDescender + os2->sTypoLineGap) / im.upem;
    } else {
        font->ascender_ = static_cast<float>(im.face->ascender) / im.upem;
        font->descender_ = static_cast<float>(im.face->descender) / im.upem;
        font->lineHeight_ = static_cast<float>(im.face->height) / im.upem;
    }

    // The font keeps its own reference to hbFace, so the local one can be dropped right after
    // creation.
    hb_face_t* hbFace = hb_ft_face_create_referenced(im.face);
    im.hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // A scale equal to the units per em makes HarfBuzz answer in font units, so dividing by upem
    // gives ems: 500 of 1000 units is 0.5.
    const int scale = static_cast<int>(im.upem);
    hb_font_set_scale(im.hb, scale, scale);
    return font;
}

std::string Font::DefaultPath() { return Settings::Main().GetString("fontPath", kDefaultPath); }

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font;
    static bool tried = false;
    // Set before loading, so a failed load is not repeated, and a later change of the setting has
    // no effect here.
    if (!tried) {
        tried = true;
        font = Load(DefaultPath());
    }
    return font;
}

Font::~Font() = default;

bool Font::HasGlyph(char32_t c) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(impl_->hb, c, &g) && g != 0;
}

float Font::Advance(char32_t c) const {
    hb_codepoint_t g = 0;
    // When the lookup fails g stays 0, the missing-glyph box, and its advance is used.
    hb_font_get_nominal_glyph(impl_->hb, c, &g);
    return static_cast<float>(hb_font_get_glyph_h_advance(impl_->hb, g)) / impl_->upem;
}

std::vector<ShapedGlyph> Font::Shape(std::u32string_view text) const {
    std::vector<ShapedGlyph> out;
    if (text.empty()) return out;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    // The guess also fills in script and language, which shaping needs, so it must run before the
    // direction is overridden.
    hb_buffer_guess_segment_properties(buf);
    // Lines run left to right here; a right-to-left guess would reverse the run.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_shape(impl_->hb, buf, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.reserve(n);
    const float k = 1.0f / impl_->upem;
    for (unsigned int i = 0; i < n; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) * k,
                       static_cast<float>(pos[i].x_offset) * k, static_cast<float>(pos[i].y_offset) * k});
    hb_buffer_destroy(buf);
    return out;
}

bool Font::Rasterize(std::uint32_t glyph, int pixelSize, bool bold, bool italic, GlyphBitmap& out) const {
    FT_Face face = impl_->face;
    if (pixelSize <= 0 || glyph >= static_cast<std::uint32_t>(face->num_glyphs)) return false;
    // Glyphs of one size usually come in runs, so the face is resized only when the size differs
    // from the last one set.
    if (impl_->pixelSize != pixelSize) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
        impl_->pixelSize = pixelSize;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // The strength is in 1/64 pixel and amounts to 1/24 em: at 48 pixels it is 128, or 2 pixels.
    if (bold) FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(pixelSize) * 64 / 24);
    if (italic) {
        // The matrix is 16.16 fixed point, so 0x3000 is 0.1875: a point 16 pixels above the
        // baseline moves 3 pixels right.
        FT_Matrix shear{0x10000, 0x3000, 0, 0x10000};  // about 11 degrees
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // A blank glyph such as a space leaves an empty array here and still counts as success.
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        // Rows may be wider in memory than the glyph, so they are copied one by one. With a
        // negative pitch the bottom row is stored first: of 3 rows, output row 0 reads stored row
        // 2.
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + y * bm.pitch
                                                 : bm.buffer + (out.height - 1 - y) * -bm.pitch;
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width), row,
                    static_cast<std::size_t>(out.width));
    }
    return true;
}

}  // namespace engine::text
