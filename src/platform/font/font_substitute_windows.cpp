#include "platform/font/font_substitute.h"

#include <windows.h>

#include <algorithm>

#include "platform/system/wide_text_windows.h"

namespace platform {

namespace {

// GetFontData's table tag of a font collection, "ttcf" read as a DWORD.
constexpr DWORD kCollectionTable = 0x66637474;

uint32_t BigEndian32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

}  // namespace

// The TrueType font GDI chooses for the face name, as CreateFont would: the
// font itself where it is installed, GDI's substitute otherwise. Its bytes
// come from GDI, wherever the file lies. A collection offers each of its faces.
void OfferSubstituteFonts(const char* faceName, const std::function<bool(SubstituteFont&)>& take) {
    LOGFONTW request = {};
    request.lfHeight = -64;
    request.lfCharSet = DEFAULT_CHARSET;
    request.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    const std::wstring name = Widen(faceName ? faceName : "");
    lstrcpynW(request.lfFaceName, name.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&request);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!font || !dc) {
        if (font) DeleteObject(font);
        if (dc) DeleteDC(dc);
        return;
    }
    HGDIOBJ previous = SelectObject(dc, font);
    SubstituteFont whole;
    DWORD table = kCollectionTable;
    DWORD size = GetFontData(dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) {
        table = 0;
        size = GetFontData(dc, table, 0, nullptr, 0);
    }
    if (size != GDI_ERROR && size > 0) {
        whole.bytes.resize(size);
        if (GetFontData(dc, table, 0, whole.bytes.data(), size) != size) whole.bytes.clear();
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    if (whole.bytes.empty()) return;
    int faces = 1;
    if (table == kCollectionTable && whole.bytes.size() >= 12) {
        faces = static_cast<int>(std::min<uint32_t>(BigEndian32(&whole.bytes[8]), 64));
    }
    for (int face = 0; face < faces; ++face) {
        SubstituteFont offered;
        offered.bytes = face + 1 < faces ? whole.bytes : std::move(whole.bytes);
        offered.faceIndex = face;
        if (take(offered)) return;
    }
}

}  // namespace platform
